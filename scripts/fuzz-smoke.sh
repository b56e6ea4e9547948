#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly. A crash fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDO_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${PLINDO_FUZZ_SECONDS:-30}"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLINDO_BUILD_UI=OFF -DPLINDO_BUILD_TESTS=OFF -DPLINDO_BUILD_FUZZERS=ON
cmake --build "$BUILD" -j "${PLINDO_JOBS:-$(nproc)}"

for fuzzer in "$BUILD"/fuzz/fuzz_*; do
    [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
    name="$(basename "$fuzzer")"
    corpus="$ROOT/fuzz/corpus/${name#fuzz_}"
    work="$(mktemp -d)"
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    dict=()
    [ -f "$ROOT/fuzz/dict/${name#fuzz_}.dict" ] && dict=(-dict="$ROOT/fuzz/dict/${name#fuzz_}.dict")
    echo "fuzz smoke: $name for ${SECONDS_EACH}s"
    TZ=Asia/Shanghai ASAN_OPTIONS=detect_leaks=0 "$fuzzer" -max_total_time="$SECONDS_EACH" -timeout=5 \
        -rss_limit_mb=4096 "${dict[@]}" "$work" >"$work.log" 2>&1 || { tail -50 "$work.log"; exit 1; }
    tail -2 "$work.log"
done
