#!/bin/sh
# Runs one fuzz target for a bounded time:  run_fuzzer.sh PROGRAM SECONDS [libFuzzer options...]
# PROGRAM is <build>/bin/fuzz_<target>. It starts from the seed corpus of the repository
# (tests/fuzz/corpus/<target>) and from what earlier runs found (<build>/fuzz/corpus/<target>, where
# new inputs go); a crash, a leak, undefined behaviour, a hang or a broken invariant ends the run with
# status 1 and leaves the input in <build>/fuzz/artifacts/<target>/.
set -eu
program=${1:?usage: run_fuzzer.sh PROGRAM SECONDS [libFuzzer options...]}
seconds=${2:?usage: run_fuzzer.sh PROGRAM SECONDS [libFuzzer options...]}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$program")
target=${name#fuzz_}
work=$(cd "$(dirname "$program")/.." && pwd)/fuzz
seeds=$here/corpus/$target
corpus=$work/corpus/$target
artifacts=$work/artifacts/$target
mkdir -p "$corpus" "$artifacts"
dict=""
[ -f "$here/dict/$target.dict" ] && dict="-dict=$here/dict/$target.dict"

# Undefined behaviour aborts (the tree is built without recovery); stack traces for every report.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}"
before=$(ls "$artifacts" | wc -l)
status=0
# shellcheck disable=SC2086
"$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" $dict "$@" "$corpus" "$seeds" || status=$?
after=$(ls "$artifacts" | wc -l)
if [ "$after" -ne "$before" ]; then
    echo "fuzz_$target FAILED (status $status); the input is in $artifacts/:" >&2
    ls -t "$artifacts" | head -5 >&2
    echo "replay it with: $program $artifacts/<file>" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    # 72 is libFuzzer's status after SIGINT or SIGTERM.
    echo "fuzz_$target FAILED (status $status) without leaving an input: interrupted or unable to start" >&2
    exit 1
fi
echo "fuzz_$target: ${seconds}s without a finding; corpus $corpus ($(ls "$corpus" | wc -l) inputs)"
