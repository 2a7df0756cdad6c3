#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quenmira need.
# Idempotent: when every package is present it touches nothing and returns at once.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsleef-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  libxcb1-dev libxcb-shm0-dev libcairo2-dev libfreetype-dev fonts-open-sans
  libsndfile1-dev libcli11-dev
  lv2-dev liblilv-dev lilv-utils sordi
  xvfb xdotool x11-utils x11-xserver-utils imagemagick amsynth sox python3
  qtractor # its plug-in scanner lists the VST 2.4 and CLAP builds, a host none of us wrote
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing packages: ${missing[*]}" >&2
  echo "bootstrap: run as root (or: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
