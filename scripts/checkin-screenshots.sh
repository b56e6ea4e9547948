#!/usr/bin/env bash
# Saves the check-in page of the UI kit gallery in three looks as PNG files, drawn in a real X server (Xvfb):
# the check button mid-fill, mid-shake and final, the reaction sheet, the undo and note dialogs, both
# celebrations with their burst, and the goal editor for a new goal, a new circle and an edit
# (checkin_*.png in the output folder).
# Usage: scripts/checkin-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 \
    xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tools/ui_kit_gallery" --checkin-screenshots "$OUT" >/dev/null
ls "$OUT"/checkin_*.png
