#!/usr/bin/env bash
# Saves the ways into check-ins as PNG files, drawn in a real X server (Xvfb) through the running program's
# home shell: the empty check-in tab, the chooser behind "新建", the circle templates and the join dialog,
# each in a light and a dark theme pack (checkin_<view>_<pack>_<mode>.png).
# Usage: scripts/checkin-join-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=CheckinJoinRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/checkins/e2e/tst_ui_checkin_e2e" >/dev/null
ls "$OUT"/checkin_empty_*.png "$OUT"/checkin_create_chooser_*.png "$OUT"/checkin_templates_*.png \
    "$OUT"/checkin_join_dialog_*.png
