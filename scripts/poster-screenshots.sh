#!/usr/bin/env bash
# Saves the focus, check-in and circle posters (a long title, twelve members, emoji icons) through their
# own "保存海报" action in two theme packs, drawn in a real X server (Xvfb): poster_<kind>_<pack>.png as
# written at three image pixels per card pixel, and poster_dialog_*.png showing two of the dialogs.
# Usage: scripts/poster-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=PosterRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/lookback/posters/tst_ui_posters" >/dev/null
ls "$OUT"/poster_*.png
