#!/usr/bin/env bash
# Start-up check, run by hand (not part of the test command): the time from launch to the first mapped
# window and the resident memory 3 s after launch, with 10 and with 10,000 items stored, each run in a fresh
# HOME under Xvfb. Passes when the 10,000-item start takes at most 1.5 times the 10-item start and its
# memory is at most 20 MB above it (medians over the runs, the two cases taken in turn).
# Usage: scripts/startup-check.sh [build dir (Release, with tools)] [runs]
# PLINDO_STARTUP_SIGNED_IN=1 keeps a session for the items' owner in the keyring, so each start restores it
# and builds the home screen before its first window; by default the program starts signed out.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build-release}"
RUNS="${2:-5}"
SMALL=10
LARGE=10000
SEED_MODE=()
[ "${PLINDO_STARTUP_SIGNED_IN:-0}" = 1 ] && SEED_MODE=(--signed-in)

# A desktop session as the program expects one: an X server, a session bus and an unlocked keyring.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" bash "$ROOT/scripts/with-keyring.sh" bash "$0" "$BUILD" "$RUNS"
fi
for tool in "$BUILD/src/norvane" "$BUILD/tools/seed_items"; do
    [ -x "$tool" ] || { echo "startup-check: $tool is missing (build $BUILD first)" >&2; exit 2; }
done
command -v xdotool >/dev/null || { echo "startup-check: xdotool is missing (scripts/install.sh)" >&2; exit 2; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# One start with `count` stored items: prints "<ms to the first mapped window> <RSS kB after 3 s>".
one_run() {
    local count=$1 home pid start mapped rss
    home="$(mktemp -d)"
    mkdir -p "$home/.local/share/Norvane/Plindo"
    "$BUILD/tools/seed_items" "$home/.local/share/Norvane/Plindo/prefs.sqlite" "$count" "${SEED_MODE[@]}"
    start=$(now_ms)
    # TZ unset, as on a desktop: local times follow /etc/localtime. No service answers at that address.
    env -u TZ HOME="$home" XDG_DATA_HOME="$home/.local/share" PLINDO_SERVICE_BASE_URL="http://127.0.0.1:9" \
        "$BUILD/src/norvane" >"$home/out.log" 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --classname norvane >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "startup-check: the program ended before its window appeared:" >&2
            cat "$home/out.log" >&2
            exit 1
        fi
        sleep 0.005
    done
    mapped=$(now_ms)
    sleep "$(awk -v left=$(( start + 3000 - $(now_ms) )) 'BEGIN { print (left > 0 ? left / 1000 : 0) }')"
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    echo "$(( mapped - start )) $rss"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one_run "$SMALL" >/dev/null # warm-up: libraries and fonts into the page cache
small_ms=() small_rss=() large_ms=() large_rss=()
for _ in $(seq "$RUNS"); do
    read -r ms rss < <(one_run "$SMALL"); small_ms+=("$ms"); small_rss+=("$rss")
    read -r ms rss < <(one_run "$LARGE"); large_ms+=("$ms"); large_rss+=("$rss")
done
s_ms=$(printf '%s\n' "${small_ms[@]}" | median)
l_ms=$(printf '%s\n' "${large_ms[@]}" | median)
s_rss=$(printf '%s\n' "${small_rss[@]}" | median)
l_rss=$(printf '%s\n' "${large_rss[@]}" | median)
echo "mode: $([ ${#SEED_MODE[@]} -gt 0 ] && echo "signed in (home screen)" || echo "signed out (sign-in screen)")"
echo "first mapped window, ms ($SMALL items): ${small_ms[*]} -> median $s_ms"
echo "first mapped window, ms ($LARGE items): ${large_ms[*]} -> median $l_ms"
echo "RSS after 3 s, kB ($SMALL items): ${small_rss[*]} -> median $s_rss"
echo "RSS after 3 s, kB ($LARGE items): ${large_rss[*]} -> median $l_rss"
awk -v s="$s_ms" -v l="$l_ms" -v sr="$s_rss" -v lr="$l_rss" 'BEGIN {
    ratio = l / (s > 0 ? s : 1); growth = (lr - sr) / 1024
    printf "start ratio %.2f (at most 1.50), RSS growth %.1f MB (at most 20)\n", ratio, growth
    exit !(ratio <= 1.5 && growth <= 20)
}' && echo "startup-check: pass" || { echo "startup-check: FAIL"; exit 1; }
