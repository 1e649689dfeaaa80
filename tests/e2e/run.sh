#!/usr/bin/env bash
# Browser tests of the site: Debian Chromium (/usr/bin/chromium) driven by playwright-core, run by
# node's built-in test runner.
#
#   tests/e2e/run.sh BUILD_DIR [TEST_FILE...]
#
# BUILD_DIR is the CMake build tree; the tests get it as ORVANTA_BUILD_DIR and take their programs from
# BUILD_DIR/bin (lib/build.mjs). Without TEST_FILE every tests/e2e/*.test.mjs runs, one file at a time.
#
# Adding tests: write NAME.test.mjs here with node:test and node:assert, start the browser with
# launchBrowser() from lib/browser.mjs (it holds the Chromium flags), and register the file with CTest
# by appending to tests/CMakeLists.txt:
#   add_test(NAME e2e_NAME COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run.sh ${CMAKE_BINARY_DIR} NAME.test.mjs)
#   set_tests_properties(e2e_NAME PROPERTIES TIMEOUT 300)
# node_modules is installed from package-lock.json (npm ci) when missing. Screenshots go to artifacts/.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ $# -lt 1 ]]; then
    echo "usage: $0 BUILD_DIR [TEST_FILE...]" >&2
    exit 2
fi
export ORVANTA_BUILD_DIR="$(cd "$1" && pwd)"
shift

cd "$here"
if [[ ! -d node_modules/playwright-core ]]; then
    # Several CTest entries may start at once: one installs, the others wait for it.
    (
        flock 9
        if [[ ! -d node_modules/playwright-core ]]; then
            npm ci --no-audit --no-fund
        fi
    ) 9>"${TMPDIR:-/tmp}/orvanta-e2e-npm-$(id -u).lock"
fi
mkdir -p artifacts

if [[ $# -eq 0 ]]; then
    shopt -s nullglob
    set -- *.test.mjs
    if [[ $# -eq 0 ]]; then
        echo "no *.test.mjs files in $here" >&2
        exit 1
    fi
fi
exec node --test --test-concurrency=1 "$@"
