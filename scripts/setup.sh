#!/usr/bin/env bash
# Installs every Debian package the program, its tests and benchmarks need. When all
# of them are installed already it asks apt nothing, so a second start takes seconds.
set -euo pipefail
if [ "${K29_SKIP_SETUP:-0}" = "1" ]; then exit 0; fi
packages=(
  build-essential g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcanberra-dev sound-theme-freedesktop
  fonts-liberation fontconfig locales
  xvfb xauth libxcb1-dev
  libxcb-xtest0-dev openbox   # real input and a window manager on the tests' own X server
  poppler-utils
  valgrind   # callgrind and its header: the display benchmark's per-row profiles
)
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# A German locale, so the tests can show that numbers are read the same in any locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
