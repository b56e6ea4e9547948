#!/usr/bin/env bash
# Installs, builds (Release) and starts the program; the local service is started beside it when built.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDO_RUN_BUILD_DIR:-$ROOT/build-release}"
PORT="${PLINDO_SERVICE_PORT:-8787}"

bash "$ROOT/scripts/install.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLINDO_BUILD_TESTS=OFF \
    -DPLINDO_SERVICE_BASE_URL="http://127.0.0.1:$PORT"
cmake --build "$BUILD" -j "${PLINDO_JOBS:-$(nproc)}"

SERVICE_PID=""
if [ -x "$BUILD/service/plindo-service" ]; then
    DATA="${XDG_DATA_HOME:-$HOME/.local/share}/plindo-service"
    mkdir -p "$DATA"
    "$BUILD/service/plindo-service" --port "$PORT" --data "$DATA" &
    SERVICE_PID=$!
    trap '[ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null || true' EXIT
fi

"$BUILD/src/norvane" "$@"
