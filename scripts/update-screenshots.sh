#!/usr/bin/env bash
# Saves the update dialog in two theme packs, drawn in a real X server (Xvfb) by its render test:
# update_offer_<pack>.png, update_downloading_<pack>.png, update_failed_<pack>.png,
# update_ask_install_<pack>.png (the question after a background download) and update_forced_<pack>.png.
# Usage: scripts/update-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=UpdateRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/update/tst_ui_update" >/dev/null
ls "$OUT"/update_*.png
