#!/usr/bin/env bash
# Saves the to-do screens as PNG files, drawn in a real X server (Xvfb) by their render test: the list
# with an open project and the done section, the AI breakdown sheet, the quadrant matrix (wide tab and the
# narrow switch) and the item search, each in a light and a dark theme pack (todo_<view>_<pack>_<mode>.png).
# Usage: scripts/todo-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=TodoRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/todo/tst_ui_todo" >/dev/null
ls "$OUT"/todo_*.png
