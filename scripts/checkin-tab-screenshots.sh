#!/usr/bin/env bash
# Saves the check-in tab in two theme packs as PNG files: the running program, started against the in-process
# service and reached from the side rail, draws its window in a real X server (Xvfb) for personal goals,
# circles, a day all done, no goals and a first load without a network (checkin_tab_<case>_<pack>.png).
# Usage: scripts/checkin-tab-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=TstCheckinTabRender \
    xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tests/ui/checkins/tab/tst_ui_checkin_tab" >/dev/null
ls "$OUT"/checkin_tab_*.png
