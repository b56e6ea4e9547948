#!/usr/bin/env bash
# Saves the wish-plan page (top and end), the adjust sheet, a re-plan's preview, the routine editor of a plan routine and the Today
# tab's plan card in two theme packs as PNG files, drawn in a real X server (Xvfb) by their render test over
# a plan adopted from the in-process local planning service: plan_*.png in the output folder (from the test
# build).
# Usage: scripts/plan-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=TstPlanPagesRender \
    xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tests/ui/plans/pages/tst_ui_plan_pages" >/dev/null
ls "$OUT"/plan_*.png
