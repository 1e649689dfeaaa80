#!/bin/sh
# Builds the libFuzzer targets (tests/fuzz) in their own tree, with clang and the address and
# undefined-behaviour sanitizers, and runs them.
#
#   scripts/fuzz.sh                  every target for 30 s (ORVANTA_FUZZ_SECONDS), as CI does
#   scripts/fuzz.sh TARGET SECONDS   one target (request_decoder, form_params, route_name, static_file,
#                                    number_texts, gb18030) for as long as you like
#
# The tree is build-fuzz/ (ORVANTA_FUZZ_BUILD to change it). New inputs a run finds collect in
# build-fuzz/fuzz/corpus/TARGET; the input of a finding is left in build-fuzz/fuzz/artifacts/TARGET/
# and the run fails.
set -eu
cd "$(dirname "$0")/.."
build=${ORVANTA_FUZZ_BUILD:-build-fuzz}
seconds=${ORVANTA_FUZZ_SECONDS:-30}
if [ $# -ne 0 ] && [ $# -ne 2 ]; then
    sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
    exit 64
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DORVANTA_BUILD_FUZZERS=ON -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_CONSOLE=OFF \
    -DORVANTA_BUILD_BENCH=OFF -DORVANTA_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build" -j2 --target orvanta_fuzzers
if [ $# -eq 0 ]; then
    ctest --test-dir "$build" -L fuzz --output-on-failure
else
    [ -x "$build/bin/fuzz_$1" ] || { echo "no fuzz target '$1'" >&2; exit 64; }
    sh tests/fuzz/run_fuzzer.sh "$build/bin/fuzz_$1" "$2"
fi
