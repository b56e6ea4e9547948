#!/usr/bin/env bash
# Installs, builds (Release) and starts the program with the local service beside it. The service keeps
# its data under the user's data folder and writes each SMS sign-in code to this terminal (it sends none).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDO_RUN_BUILD_DIR:-$ROOT/build-release}"
PORT="${PLINDO_SERVICE_PORT:-8787}"

bash "$ROOT/scripts/install.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLINDO_BUILD_TESTS=OFF \
    -DPLINDO_SERVICE_BASE_URL="http://127.0.0.1:$PORT"
cmake --build "$BUILD" -j "${PLINDO_JOBS:-$(nproc)}"

DATA="${XDG_DATA_HOME:-$HOME/.local/share}/plindo-service"
mkdir -p "$DATA"
"$BUILD/service/plindo-service" --port "$PORT" --data "$DATA" &
SERVICE_PID=$!
trap 'kill "$SERVICE_PID" 2>/dev/null || true' EXIT

# The program may be asked to sign in at once: wait until the service answers (or has given up).
for _ in $(seq 50); do
    if ! kill -0 "$SERVICE_PID" 2>/dev/null; then
        echo "run.sh: the local service did not start (is port $PORT in use? set PLINDO_SERVICE_PORT)" >&2
        exit 1
    fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
        break
    fi
    sleep 0.1
done

"$BUILD/src/norvane" "$@"
