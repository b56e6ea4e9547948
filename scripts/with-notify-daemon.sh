#!/usr/bin/env bash
# Runs a command with its own session bus, a virtual X display and the dunst notification daemon, so a
# test can watch real desktop notifications and press their buttons with dunstctl.
#   with-notify-daemon.sh --config <dunstrc template> command [args...]
# In the template, @PICK_SCRIPT@ stands for a menu program that picks the context-menu line holding the
# text the test wrote to the file named by $PLINDO_NOTIFY_PICK_FILE (dunstctl context then presses it).
set -euo pipefail

CONFIG=""
if [ "${1:-}" = "--config" ]; then
    CONFIG="$2"
    shift 2
fi
if [ -z "$CONFIG" ] || [ $# -eq 0 ]; then
    echo "usage: $0 --config <dunstrc> command [args...]" >&2
    exit 2
fi

if [ -z "${PLINDO_NOTIFY_SESSION:-}" ]; then
    export PLINDO_NOTIFY_SESSION=1
    XDG_RUNTIME_DIR="$(mktemp -d)"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    status=0
    xvfb-run -a dbus-run-session -- "$0" --config "$CONFIG" "$@" || status=$?
    rm -rf "$XDG_RUNTIME_DIR"
    exit "$status"
fi

WORK="$(mktemp -d)"
export PLINDO_NOTIFY_PICK_FILE="$WORK/pick"
: > "$PLINDO_NOTIFY_PICK_FILE"
cat > "$WORK/pick.sh" <<'PICK'
#!/usr/bin/env bash
want="$(cat "$PLINDO_NOTIFY_PICK_FILE")"
grep -F -m1 -- "$want" || true
PICK
chmod +x "$WORK/pick.sh"
sed "s|@PICK_SCRIPT@|$WORK/pick.sh|g" "$CONFIG" > "$WORK/dunstrc"

dunst -config "$WORK/dunstrc" > "$WORK/dunst.log" 2>&1 &
DUNST_PID=$!
cleanup() {
    kill "$DUNST_PID" 2>/dev/null || true
    wait "$DUNST_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# Wait for our daemon to own the name (asking NameHasOwner never starts another one by activation).
for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q "true"; then
        break
    fi
    if ! kill -0 "$DUNST_PID" 2>/dev/null; then
        echo "dunst did not start:" >&2
        cat "$WORK/dunst.log" >&2
        exit 1
    fi
    sleep 0.1
done

"$@"
