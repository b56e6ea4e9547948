#!/usr/bin/env bash
# Saves the focus statistics screen over a seeded month of sessions and the focus session editor in two
# theme packs, drawn in a real X server (Xvfb) by their render test: focus_stats_<pack>.png (the whole
# screen), focus_stats_quadrant_<pack>.png (the distribution by quadrant), focus_editor_<pack>.png (adding
# a record that overlaps another) and focus_editor_future_<pack>.png (one that would end in the future).
# Usage: scripts/focus-stats-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=FocusStatsRenderTest \
    xvfb-run -a -s "-screen 0 1400x1800x24" "$BUILD/tests/ui/focus/stats/tst_ui_focus_stats" >/dev/null
ls "$OUT"/focus_stats_*.png "$OUT"/focus_editor_*.png
