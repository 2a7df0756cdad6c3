#!/usr/bin/env bash
# Installs what is missing, builds, installs the plug-in as ~/.vst/quenmira.so and
# shows what a host sees when it loads the installed file.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

mkdir -p "$HOME/.vst"
install -m 0755 build/quenmira.so "$HOME/.vst/quenmira.so.new"
mv -f "$HOME/.vst/quenmira.so.new" "$HOME/.vst/quenmira.so"
echo "installed $HOME/.vst/quenmira.so"
./build/vst-info "$HOME/.vst/quenmira.so"
