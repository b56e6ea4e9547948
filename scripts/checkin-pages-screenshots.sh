#!/usr/bin/env bash
# Saves the check-in achievement statistics and the archived goals pages in two theme packs as PNG files,
# drawn in a real X server (Xvfb) by their render test against the in-process service: seeded data, empty,
# failed loads and the month card's past and failed months (checkin_stats_*.png, checkin_archived_*.png).
# Usage: scripts/checkin-pages-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=TstCheckinPagesRender \
    xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tests/ui/checkins/pages/tst_ui_checkin_pages" >/dev/null
ls "$OUT"/checkin_stats_*.png "$OUT"/checkin_archived_*.png
