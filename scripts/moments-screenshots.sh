#!/usr/bin/env bash
# Saves the Moments tab (empty, without and with a birth date, folded disc) at 800 and 1400 px in two theme
# packs, and the routines page, as PNG files drawn in a real X server (Xvfb) by their render tests:
# moments_*.png and routines_*.png in the output folder (from the test build).
# Usage: scripts/moments-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
for class in MomentsRenderTest; do
    XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
        ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS="$class" \
        xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tests/ui/moments/tst_ui_moments" >/dev/null
done
ls "$OUT"/moments_*.png "$OUT"/routines_*.png
