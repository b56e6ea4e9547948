#!/usr/bin/env bash
# Saves the wishes section, the wish editor, the template sheet and every step of the planning wizard (against
# the in-process local service) in two theme packs as PNG files, drawn in a real X server (Xvfb) by their
# render test: wish_*.png in the output folder (from the test build).
# Usage: scripts/wish-plan-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=TstWishRender \
    xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tests/ui/plans/wishes/tst_ui_wishes" >/dev/null
ls "$OUT"/wish_*.png
