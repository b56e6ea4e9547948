#!/usr/bin/env bash
# Saves the focus sheets and the check-in settings in two theme packs, drawn in a real X server (Xvfb) by
# their render tests: focus_settings_<pack>.png (the focus settings sheet), focus_picker_<pack>.png (the
# target picker), focus_finish_offer_<pack>.png (the finish bar offering a check-in),
# focus_mini_focus_<pack>.png and focus_mini_break_<pack>.png (the mini window), settings_checkin_<pack>.png
# (the check-in group), settings_checkin_option_<pack>.png and settings_checkin_day_start_<pack>.png (its
# sheets).
# Usage: scripts/focus-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
run() {
    XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
        ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS="$2" \
        xvfb-run -a -s "-screen 0 1400x1000x24" "$1" >/dev/null
}
run "$BUILD/tests/ui/focus/tst_ui_focus" FocusRenderTest
run "$BUILD/tests/ui/settings/tst_ui_settings" SettingsCheckinRenderTest
ls "$OUT"/focus_*.png "$OUT"/settings_checkin_*.png
