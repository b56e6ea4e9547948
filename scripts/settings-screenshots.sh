#!/usr/bin/env bash
# Saves the settings page in two theme packs, drawn in a real X server (Xvfb) by its render test:
# settings_closed_<pack>.png (groups closed, the clock warning on the account card),
# settings_open_<pack>.png (every group open, the whole list), settings_open_window_<pack>.png and
# settings_ai_dialog_<pack>.png (the AI service dialog over the page).
# Usage: scripts/settings-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=SettingsRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/settings/tst_ui_settings" >/dev/null
ls "$OUT"/settings_*.png
