#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly, as many side by side as there are cores.
# A crash fails the run. PLINDO_FUZZ_SECONDS sets each fuzzer's time (longer runs by hand, e.g. 300).
# PLINDO_FUZZ_STEPS picks "build", "run" or both (the default): the test command builds while ctest runs.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDO_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${PLINDO_FUZZ_SECONDS:-10}"
JOBS="${PLINDO_JOBS:-$(nproc)}"
STEPS="${PLINDO_FUZZ_STEPS:-build run}"

# CI builds once, from cold, and fuzzes each target for seconds: larger unity batches, as the test command
# uses there, and -O1 with line tables only, which builds the fuzzers in 0.85 of the time -O2 with full
# debug info takes and still names file and line in a crash's stack. Long runs by hand keep -O2.
UNITY_BATCH=6
OPT="-O2 -g -DNDEBUG"
if [ "${CI:-}" = "true" ]; then
    UNITY_BATCH=12
    OPT="-O1 -gline-tables-only -DNDEBUG"
fi

targets=()
for src in "$ROOT"/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
done

build_fuzzers() {
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPLINDO_BUILD_UI=OFF -DPLINDO_BUILD_TESTS=OFF -DPLINDO_BUILD_FUZZERS=ON \
        -DPLINDO_UNITY_BATCH="$UNITY_BATCH" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$OPT" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$OPT"
    # Only the fuzzers and what they link: the service library and its program are not needed here.
    cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"
}
if [[ " $STEPS " == *" build "* ]]; then build_fuzzers; fi
[[ " $STEPS " == *" run "* ]] || exit 0

LOGS="$(mktemp -d)"
run_one() {
    local name="$1" root="$2" build="$3" seconds="$4" logs="$5"
    local corpus="$root/fuzz/corpus/${name#fuzz_}" work
    work="$(mktemp -d)"
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    local dict=()
    [ -f "$root/fuzz/dict/${name#fuzz_}.dict" ] && dict=(-dict="$root/fuzz/dict/${name#fuzz_}.dict")
    if TZ=Asia/Shanghai ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/$name" -max_total_time="$seconds" -timeout=5 \
        -rss_limit_mb=4096 "${dict[@]}" "$work" >"$logs/$name.log" 2>&1; then
        echo "fuzz smoke: $name ${seconds}s: $(tail -1 "$logs/$name.log")"
        rm -rf "$work"
    else
        echo "fuzz smoke: $name FAILED (corpus kept in $work)"
        tail -50 "$logs/$name.log"
        return 1
    fi
}
export -f run_one

echo "fuzz smoke: ${#targets[@]} fuzzers, ${SECONDS_EACH}s each, $JOBS at a time"
printf '%s\n' "${targets[@]}" |
    xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {} "$ROOT" "$BUILD" "$SECONDS_EACH" "$LOGS"
