#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the client.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ccache
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qttools5-dev qttools5-dev-tools
  libavcodec-dev libavutil-dev libswscale-dev libx264-dev
  libjsoncpp-dev libcrypto++-dev
  libx11-dev libxtst-dev libxext-dev libxrandr-dev libxdamage-dev libxfixes-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool
  imagemagick librsvg2-bin fontforge-nox ffmpeg
  iproute2 procps python3 python3-tk
  dpkg-dev desktop-file-utils appstream lintian man-db
  clang libclang-rt-14-dev
  qtwayland5 weston
  libpipewire-0.3-dev
  dbus mutter xdg-desktop-portal xdg-desktop-portal-gnome pipewire wireplumber util-linux
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
