#!/usr/bin/env bash
# Saves the day timeline (today, its poster dialog, and yesterday loaded from the service), the review and the
# annual report pages, and both posters exactly as written to the Downloads folder, in two theme packs, drawn
# in a real X server (Xvfb) by their render test against the in-process service: look_back_*.png.
# Usage: scripts/look-back-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=TstLookBackRender \
    xvfb-run -a -s "-screen 0 1400x1800x24" "$BUILD/tests/ui/lookback/tst_ui_look_back" >/dev/null
ls "$OUT"/look_back_*.png
