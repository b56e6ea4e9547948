#!/usr/bin/env bash
# Saves the item flows as PNG files, drawn in a real X server (Xvfb) by their render test: the quick-add
# bar with its bar of actions, the actions popup, the quick-add sheet, the item editor sheet and the
# detail panel beside the shell, each in light and dark theme packs (items_<view>_<pack>_<light|dark>.png).
# Usage: scripts/item-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=ItemsRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/items/tst_ui_items" >/dev/null
ls "$OUT"/items_*.png
