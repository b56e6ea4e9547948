#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with a throwaway, unlocked gnome-keyring, so the secure
# store can be exercised for real without touching the user's own keyring.
set -euo pipefail
if [ $# -eq 0 ]; then
    echo "usage: with-keyring.sh command [args...]" >&2
    exit 2
fi
KEYRING_HOME="$(mktemp -d)"
KEYRING_RUNTIME="$(mktemp -d)"
chmod 700 "$KEYRING_RUNTIME"
cleanup() { rm -rf "$KEYRING_HOME" "$KEYRING_RUNTIME"; }
trap cleanup EXIT
export HOME="$KEYRING_HOME" XDG_RUNTIME_DIR="$KEYRING_RUNTIME" XDG_DATA_HOME="$KEYRING_HOME/.local/share"
# The unlock password only protects this temporary keyring; it must not be empty.
dbus-run-session -- bash -c '
    echo -n throwaway-test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$@"' with-keyring "$@"
