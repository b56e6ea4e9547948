#!/usr/bin/env bash
# Saves the shared-list screens as PNG files, drawn in a real X server (Xvfb) by their render test: the
# overview, a list page with its done section open, the task editor and the members sheet, each in a light
# and a dark theme pack (shared_<view>_<pack>_<mode>.png).
# Usage: scripts/shared-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=SharedRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/shared/tst_ui_shared_lists" >/dev/null
ls "$OUT"/shared_*.png
