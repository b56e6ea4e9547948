#!/usr/bin/env bash
# Saves the goal detail page in two theme packs as PNG files, drawn in a real X server (Xvfb) by its render
# test against the in-process service: a personal goal with the make-up sheet, a circle as its owner
# (also with a partner's month in view) and as a member, and a circle of one (checkin_detail_*.png).
# Usage: scripts/checkin-detail-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=TstCheckinDetailRender \
    xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tests/ui/checkins/detail/tst_ui_checkin_detail" >/dev/null
ls "$OUT"/checkin_detail_*.png
