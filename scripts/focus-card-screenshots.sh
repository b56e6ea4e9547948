#!/usr/bin/env bash
# Saves the focus timer on the Today tab as PNG files, drawn in a real X server (Xvfb) by its render test,
# narrow (420 px) and wide (1280 px), in a light and a dark theme pack (<view>_<width>_<pack>_<mode>.png):
# focus_card_bar (collapsed, idle), focus_card_bar_running (collapsed during a pomodoro), focus_card_pomodoro,
# focus_card_break, focus_card_countdown (at its start, with the preset chips), focus_card_stopwatch and
# focus_immersive and focus_immersive_controls (the immersive screen over the window, its controls hidden and
# shown).
# Usage: scripts/focus-card-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=FocusCardRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/today/tst_ui_today" >/dev/null
ls "$OUT"/focus_card_*.png "$OUT"/focus_immersive_*.png
