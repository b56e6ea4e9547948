#!/usr/bin/env bash
# Saves the sign-in and phone-binding screens as PNG files, drawn in a real X server (Xvfb) by their
# render test: auth_*.png and phone_bind_*.png in the output folder.
# Usage: scripts/auth-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=AuthRenderTest \
    xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tests/ui/account/auth/tst_ui_auth" >/dev/null
ls "$OUT"/auth_*.png "$OUT"/phone_bind_*.png
