#!/usr/bin/env bash
# Saves the Today tab as PNG files, drawn in a real X server (Xvfb) by its render test: inside the shell,
# narrow (420 px) and wide (1280 px), on an empty, a busy and an all-done day, in the indigo light and
# aurora dark packs (today_<day>_<narrow|wide>_<pack>_<light|dark>.png).
# Usage: scripts/today-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=TodayRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/today/tst_ui_today" >/dev/null
ls "$OUT"/today_*.png
