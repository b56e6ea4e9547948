#!/usr/bin/env bash
# Saves the home shell at several window widths as shell_<width>.png in the output folder. The end-to-end
# test reaches the shell the way a user does (registers, binds a phone) against the in-process service,
# and draws the window in a real X server (Xvfb) at each width.
# Usage: scripts/shell-screenshots.sh [build dir] [output dir] [widths...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
shift $(( $# > 2 ? 2 : $# ))
WIDTHS="${*:-800 1000 1400}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_SCREENSHOT_WIDTHS="$WIDTHS" \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD/tests/ui/e2e/tst_ui_e2e" >/dev/null
for width in $WIDTHS; do
    echo "$OUT/shell_$width.png"
done
