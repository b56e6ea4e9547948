#!/usr/bin/env bash
# Saves the schedule tab and the trash page as PNG files, drawn in a real X server (Xvfb) by their render
# test: the calendar as a month, two weeks and a week in a wide and a narrow window, the crowded day with
# an item picked, and the trash with entries of several kinds, in a light and a dark theme pack
# (schedule_<format>_<wide|narrow>_<pack>_<light|dark>.png, schedule_pick_..., trash_<wide|narrow>_...).
# Usage: scripts/schedule-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=ScheduleRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/schedule/tst_ui_schedule" >/dev/null
ls "$OUT"/schedule_*.png "$OUT"/trash_*.png
