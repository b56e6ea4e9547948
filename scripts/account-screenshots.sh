#!/usr/bin/env bash
# Saves every page and sheet of the account and information area in two theme packs, drawn in a real X
# server (Xvfb) by its render test: the settings account card, 账号与安全 with its avatar sheet, nickname
# and e-mail dialogs, 换绑手机号, 使用帮助, 关于, a legal document, 联系与反馈 and 分享推荐.
# Usage: scripts/account-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$BUILD/screenshots}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
XDG_RUNTIME_DIR="$(mktemp -d)" QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 PLINDO_SCREENSHOT_DIR="$OUT" PLINDO_TEST_CLASS=AccountRenderTest \
    xvfb-run -a -s "-screen 0 1400x1000x24" "$BUILD/tests/ui/account/tst_ui_account" >/dev/null
ls "$OUT"/account_*.png "$OUT"/info_*.png
