#!/usr/bin/env bash
# Start-up check, run by hand (not part of the test command). Each start runs in a fresh HOME under Xvfb and
# is timed from launch until the first screen the user lands on has been painted with its content: the
# program appends "<screen> <ms since the epoch>" to the file named by PLINDO_FIRST_PAINT_FILE once that
# frame is on screen. Resident memory is read once the process has settled (two reads 250 ms apart within
# 1 MB, at least 1 s after the paint, at most 15 s).
#
#   signed in  (the home shell with its items): 10, 10,000 and 100,000 stored items
#              passes when 10,000 take at most 1.3 times the 10-item start, 100,000 at most 2.5 times,
#              and 100,000 settle at most at 130 MB
#   signed out (the sign-in screen):             no items and 10,000 stored items
#              passes when 10,000 stored items take at most 1.2 times the empty start
#   worst      (signed in, not run by default):  the stores as the imports of the program's own backup of
#              100,000 items (seed_items ... own) and of the worst backup the import accepts (seed_items ...
#              worst) leave them
#              passes when the worst account takes at most twice the own backup's start
#
# The cases of one mode are taken in turn in every round, so a busy moment of the machine falls on all of
# them; medians over the rounds.
# Usage: scripts/startup-check.sh [build dir (Release, with tools)] [rounds]
# PLINDO_STARTUP_MODES picks the modes ("signed-in signed-out" by default).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build-release}"
RUNS="${2:-5}"
MODES="${PLINDO_STARTUP_MODES:-signed-in signed-out}"

# An X server for the whole check; each mode gets its own session bus and keyring (a signed-in mode keeps
# a session there that a signed-out start must not find).
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24 -noreset" bash "$0" "$BUILD" "$RUNS"
fi
if [ -z "${PLINDO_STARTUP_MODE:-}" ]; then
    status=0
    for mode in $MODES; do
        PLINDO_STARTUP_MODE="$mode" bash "$ROOT/scripts/with-keyring.sh" bash "$0" "$BUILD" "$RUNS" || status=1
    done
    exit "$status"
fi

for tool in "$BUILD/src/norvane" "$BUILD/tools/seed_items"; do
    [ -x "$tool" ] || { echo "startup-check: $tool is missing (build $BUILD first)" >&2; exit 2; }
done

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

SEED_MODE=()
EXPECTED_SCREEN=sign-in
if [ "$PLINDO_STARTUP_MODE" != signed-out ]; then
    SEED_MODE=(--signed-in)
    EXPECTED_SCREEN=home
fi

# One start with `count` stored items: prints "<ms until painted> <settled RSS kB>".
one_run() {
    local count=$1 home pid start painted mark screen rss previous deadline
    home="$(mktemp -d)"
    mkdir -p "$home/.local/share/Norvane/Plindo"
    "$BUILD/tools/seed_items" "$home/.local/share/Norvane/Plindo/prefs.sqlite" "$count" "${SEED_MODE[@]}"
    sync
    start=$(now_ms)
    # TZ unset, as on a desktop: local times follow /etc/localtime. No service answers at that address.
    env -u TZ HOME="$home" XDG_DATA_HOME="$home/.local/share" PLINDO_SERVICE_BASE_URL="http://127.0.0.1:9" \
        PLINDO_FIRST_PAINT_FILE="$home/painted" "$BUILD/src/norvane" >"$home/out.log" 2>&1 &
    pid=$!
    until [ -s "$home/painted" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "startup-check: the program ended before its first screen was painted:" >&2
            cat "$home/out.log" >&2
            exit 1
        fi
        if [ $(( $(now_ms) - start )) -gt 60000 ]; then
            echo "startup-check: nothing painted within 60 s" >&2
            kill "$pid"
            exit 1
        fi
        sleep 0.005
    done
    read -r screen mark <"$home/painted"
    if [ "$screen" != "$EXPECTED_SCREEN" ]; then
        echo "startup-check: the first screen was '$screen', not '$EXPECTED_SCREEN'" >&2
        kill "$pid"
        exit 1
    fi
    painted=$(( mark - start ))
    sleep 1
    previous=$(rss_kb "$pid")
    deadline=$(( $(now_ms) + 14000 ))
    while :; do
        sleep 0.25
        rss=$(rss_kb "$pid")
        if [ $(( rss > previous ? rss - previous : previous - rss )) -le 1024 ] || [ "$(now_ms)" -gt "$deadline" ]; then
            break
        fi
        previous=$rss
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    echo "$painted $rss"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ "$PLINDO_STARTUP_MODE" = signed-in ]; then
    COUNTS=(10 10000 100000)
elif [ "$PLINDO_STARTUP_MODE" = worst ]; then
    COUNTS=(own worst)
else
    COUNTS=(0 10000)
fi
declare -A MS RSS
one_run "${COUNTS[0]}" >/dev/null # warm-up: libraries and fonts into the page cache
for _ in $(seq "$RUNS"); do
    for count in "${COUNTS[@]}"; do
        read -r ms rss < <(one_run "$count")
        MS[$count]="${MS[$count]:-} $ms"
        RSS[$count]="${RSS[$count]:-} $rss"
    done
done

echo "mode: $PLINDO_STARTUP_MODE (first screen: $EXPECTED_SCREEN)"
declare -A MED_MS MED_RSS
for count in "${COUNTS[@]}"; do
    MED_MS[$count]=$(printf '%s\n' ${MS[$count]} | median)
    MED_RSS[$count]=$(printf '%s\n' ${RSS[$count]} | median)
    echo "$count items: painted ms:${MS[$count]} -> median ${MED_MS[$count]}; settled RSS kB:${RSS[$count]} -> median ${MED_RSS[$count]}"
done

if [ "$PLINDO_STARTUP_MODE" = signed-in ]; then
    awk -v s="${MED_MS[10]}" -v m="${MED_MS[10000]}" -v l="${MED_MS[100000]}" -v lr="${MED_RSS[100000]}" 'BEGIN {
        s = (s > 0 ? s : 1)
        printf "10,000 items: %.2f x the 10-item start (at most 1.30)\n", m / s
        printf "100,000 items: %.2f x the 10-item start (at most 2.50), RSS %.1f MB (at most 130)\n", l / s, lr / 1024
        exit !(m / s <= 1.3 && l / s <= 2.5 && lr / 1024 <= 130)
    }' && echo "startup-check (signed in): pass" || { echo "startup-check (signed in): FAIL"; exit 1; }
elif [ "$PLINDO_STARTUP_MODE" = worst ]; then
    awk -v l="${MED_MS[own]}" -v w="${MED_MS[worst]}" -v wr="${MED_RSS[worst]}" 'BEGIN {
        l = (l > 0 ? l : 1)
        printf "worst account: %.2f x the start after the own 100,000-item backup (at most 2.00), RSS %.1f MB\n", w / l, wr / 1024
        exit !(w / l <= 2.0)
    }' && echo "startup-check (worst): pass" || { echo "startup-check (worst): FAIL"; exit 1; }
else
    awk -v e="${MED_MS[0]}" -v m="${MED_MS[10000]}" 'BEGIN {
        e = (e > 0 ? e : 1)
        printf "10,000 stored items: %.2f x the empty start (at most 1.20)\n", m / e
        exit !(m / e <= 1.2)
    }' && echo "startup-check (signed out): pass" || { echo "startup-check (signed out): FAIL"; exit 1; }
fi
