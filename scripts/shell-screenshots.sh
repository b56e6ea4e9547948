#!/usr/bin/env bash
# Starts the program under Xvfb at several window widths (signed in through the developer option) and saves
# one PNG of the window per width: shell_<width>.png in the output folder.
# Usage: scripts/shell-screenshots.sh [build dir] [output dir] [widths...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$ROOT/build/screenshots}"
shift $(( $# > 2 ? 2 : $# ))
WIDTHS=("${@:-800 1000 1400}")
mkdir -p "$OUT"

for width in ${WIDTHS[@]}; do
    XDG_RUNTIME_DIR="$(mktemp -d)" HOME="$(mktemp -d)" PLINDO_DEV_SIGNED_IN=1 ASAN_OPTIONS=detect_leaks=0 \
    xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
        chmod 700 "$XDG_RUNTIME_DIR"
        "$0/src/norvane" -geometry "$1x720+10+10" >/dev/null 2>&1 &
        pid=$!
        sleep 4
        import -window root "$2/root_$1.png"
        kill "$pid"' "$BUILD" "$width" "$OUT"
    /usr/bin/convert "$OUT/root_$width.png" -crop "${width}x720+10+10" +repage "$OUT/shell_$width.png"
    rm -f "$OUT/root_$width.png"
    echo "$OUT/shell_$width.png"
done
