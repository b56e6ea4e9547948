#!/usr/bin/env bash
# Saves the main window at 800, 1280 and 1400 px wide, signed in with a busy day: every tab, the narrow
# to-do tab's matrix (window_800_tab0_matrix.png), each item tab beside the detail panel
# (window_<width>_tab<n>_detail.png), the pushed pages and two long-named special days
# (window_<width>_special_day_<n>.png) — the pin handle in its strip, no control under another, no text
# cut — a tab just switched to (window_<width>_tab*_to_tab*.png) and the file-open dialog over the window in
# a folder of backups (file_dialog_<width>.png), drawn in a real X server (Xvfb) by their tests (from the
# test build). The avatar sheet, the birth-date picker, the day poster and the check-in circle templates'
# goal sheets are opened from their pages at each width (window_<width>_avatar_sheet.png, _birth_picker.png,
# _day_poster.png, _template_<id>.png); the plan change preview is drawn by the plan pages' render test
# (plan_indigo_<width>_preview.png).
# Usage: scripts/window-screenshots.sh [build dir] [output dir]
# XVFB_DISPLAY=<n> draws on display :n (a free one is picked otherwise).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XVFB_PICK=(-a)
if [ -n "${XVFB_DISPLAY:-}" ]; then XVFB_PICK=(-n "$XVFB_DISPLAY"); fi
run() {
    XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
        ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS="$2" \
        xvfb-run "${XVFB_PICK[@]}" -s "-screen 0 1600x1000x24" "$1" >/dev/null
}
run "$BUILD/tests/ui/app/tst_ui_app" TstWindowReach
run "$BUILD/tests/ui/kit/tst_ui_widgets" TstFileOpenDialog
run "$BUILD/tests/ui/plans/pages/tst_ui_plan_pages" TstPlanPagesRender
ls "$OUT"/window_*.png "$OUT"/file_dialog_*.png "$OUT"/plan_indigo_*_preview.png
