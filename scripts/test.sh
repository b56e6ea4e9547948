#!/usr/bin/env bash
# Installs, builds (Debug, AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
# Exits non-zero on any failure.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDO_TEST_BUILD_DIR:-$ROOT/build-test}"
JOBS="${PLINDO_JOBS:-$(nproc)}"

bash "$ROOT/scripts/install.sh"

WERROR=OFF
# A CI machine builds once, from cold: larger unity batches compile the shared inline code fewer times.
# People keep the small batches, which make a one-file edit quick to rebuild.
UNITY_BATCH=6
UNITY_BATCH_UI=3
if [ "${CI:-}" = "true" ]; then WERROR=ON; UNITY_BATCH=12; UNITY_BATCH_UI=9; fi
# A compiler cache with nothing in it cannot hit, and a new CI machine keeps nothing it builds: filling the
# cache would only add its bookkeeping (a second preprocessor pass, then storing the object) to every compile.
if [ "${CI:-}" = "true" ] && command -v ccache >/dev/null 2>&1 &&
    [ "$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }')" = "0" ]; then
    export CCACHE_DISABLE=1
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DPLINDO_SANITIZE=ON -DPLINDO_WERROR="$WERROR" \
    -DPLINDO_BUILD_TESTS=ON -DPLINDO_BUILD_BENCHMARKS=ON -DPLINDO_SHARED_LIBS=ON \
    -DPLINDO_UNITY_BATCH="$UNITY_BATCH" -DPLINDO_UNITY_BATCH_UI="$UNITY_BATCH_UI"
# What ctest runs comes first; the benchmarks and tools build beside ctest (below).
cmake --build "$BUILD" -j "$JOBS" --target plindo_ctest_programs

# Tests that need a session bus, a keyring or a notification daemon get them from the wrappers
# scripts/with-keyring.sh and scripts/with-notify-daemon.sh; everything else runs headless (offscreen) as
# set in CTest.
export HOME_FOR_TESTS="$(mktemp -d)"

# Fuzz smoke runs: only where clang is present.
FUZZ=false
if command -v clang++ >/dev/null 2>&1 && [ -d "$ROOT/fuzz" ] && ls "$ROOT"/fuzz/*.cpp >/dev/null 2>&1; then
    FUZZ=true
fi
# The rest of the test build (benchmarks, developer tools), then the fuzzers' build, run beside ctest at the
# lowest priority: many test areas spend much of their time waiting on timers and on the local service, and
# these builds take that idle time without taking the CPU from a test that wants it.
build_rest() {
    cmake --build "$BUILD" -j "$JOBS" || { echo "test build: the benchmarks or tools failed to build"; return 1; }
    if $FUZZ; then
        PLINDO_FUZZ_STEPS=build bash "$ROOT/scripts/fuzz-smoke.sh" || { echo "fuzz smoke: the build failed"; return 1; }
    fi
}
REST_LOG="$(mktemp)"
# Its own process group (job control), so that a failing ctest can stop the whole build; not its own
# session, which the scheduler would weigh as a peer of ctest's whatever its priority.
set -m
( renice -n 19 -p "$BASHPID" >/dev/null; build_rest ) >"$REST_LOG" 2>&1 &
rest_build=$!
set +m
trap '[ -z "$rest_build" ] || kill -- "-$rest_build" 2>/dev/null || true' EXIT

ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 600

if ! wait "$rest_build"; then
    rest_build=""
    cat "$REST_LOG"
    exit 1
fi
rest_build=""
tail -1 "$REST_LOG"
if $FUZZ; then
    PLINDO_FUZZ_STEPS=run bash "$ROOT/scripts/fuzz-smoke.sh"
fi
