#!/usr/bin/env bash
# Runs the first-run smoke test once through and keeps what the screen showed: the register form at the
# window's 1280x720 (register_1280x720.png) and the phone-binding screen reached from registration
# (phone_bind_after_register.png) and opened at start with a session still pending a phone
# (phone_bind_at_start.png).
# Usage: scripts/first-run-screenshots.sh [build dir] [output dir]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build-test}"
OUT="$(mkdir -p "${2:-$BUILD/screenshots}" && cd "${2:-$BUILD/screenshots}" && pwd)"
PLINDO_SMOKE_SHOTS="$OUT" bash "$ROOT/tests/smoke/first_run_smoke.sh" "$BUILD/src/norvane" \
    "$BUILD/service/plindo-service" 1 >/dev/null
ls "$OUT"/register_1280x720.png "$OUT"/phone_bind_after_register.png "$OUT"/phone_bind_at_start.png
