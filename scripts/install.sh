#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test, on a fresh machine.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache git mold
    qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev
    libqt6sql6-sqlite libsqlite3-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
    libqrencode-dev libsodium-dev libssl-dev
    libbenchmark-dev clang libclang-rt-14-dev
    libglib2.0-bin
    xvfb xauth x11-apps imagemagick fonts-noto-cjk fonts-noto-color-emoji
    dbus dbus-x11 gnome-keyring libsecret-1-0 dunst libnotify-bin xdg-utils tzdata zbar-tools locales
    xdotool at-spi2-core gir1.2-atspi-2.0 python3-gi
    unzip zip
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
