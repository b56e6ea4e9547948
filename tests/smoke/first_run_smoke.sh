#!/usr/bin/env bash
# The first run of a new user, as separate processes under Xvfb: the real program of this build and the
# real local service, each scenario in its own private D-Bus session and fresh HOME.
# usage: first_run_smoke.sh NORVANE PLINDO_SERVICE [pending-phone loop count]
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
NORVANE="$1"
SERVICE="$2"
LOOPS="${3:-3}"
for tool in xvfb-run xdotool dbus-run-session gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "first_run_smoke: $tool is missing (scripts/install.sh installs it)" >&2; exit 1; }
done

if [ -z "${PLINDO_SMOKE_IN_X:-}" ]; then
    export PLINDO_SMOKE_IN_X=1
    # -noreset: between two scenarios no client is connected, and a server that resets then can refuse the
    # next program's connection ("could not connect to display") on a loaded machine.
    exec xvfb-run -a -s "-screen 0 1400x900x24 -noreset" bash "${BASH_SOURCE[0]}" "$@"
fi

DRIVER=(/usr/bin/python3 "$HERE/first_run_driver.py" "$NORVANE" "$SERVICE")

# Without a keyring: a session bus that offers no secret service (the standard one would start
# gnome-keyring on demand, locked). The accessibility bus stays, since the driver reads the tree.
without_keyring() {
    local home runtime status=0
    home="$(mktemp -d)"
    runtime="$(mktemp -d)"
    chmod 700 "$runtime"
    mkdir -p "$home/dbus-services"
    ln -s /usr/share/dbus-1/services/org.a11y.Bus.service "$home/dbus-services/"
    cat >"$home/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$runtime</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$home/dbus-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    HOME="$home" XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME="$home/.local/share" \
        dbus-run-session --config-file="$home/session.conf" -- "$@" || status=$?
    rm -rf "$home" "$runtime"
    return $status
}

bash "$ROOT/scripts/with-keyring.sh" "${DRIVER[@]}" first-run "林小满"
without_keyring "${DRIVER[@]}" first-run-no-keyring

# Registration with a nickname, then a start on the phone-binding screen, a few times over: the faults
# here came and went between runs.
nicknames=("小林" "Lin 小林" "一二三四五六七八九十一二三四五六七八九十多出来的字")
for ((i = 0; i < LOOPS; i++)); do
    bash "$ROOT/scripts/with-keyring.sh" "${DRIVER[@]}" pending-phone "${nicknames[i % ${#nicknames[@]}]}"
done
echo "first_run_smoke: all scenarios passed"
