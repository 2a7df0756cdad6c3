#!/usr/bin/env bash
# Installs what is missing, builds, installs the plug-in as ~/.vst/quenmira.so with the
# factory sounds beside it in ~/.vst/quenmira-factory/, the LV2 bundle as
# ~/.lv2/quenmira.lv2 and the CLAP plug-in as ~/.clap/quenmira.clap, renders the
# demo piece with every demo preset into demo/*.wav, and every factory sound playing
# its group's phrase into demo/factory/NN-name.wav.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

# Installed stripped (a tenth of the size); build/ keeps the copies with their debug
# information, for debuggers and crash reports.
mkdir -p "$HOME/.vst"
install -m 0755 -s build/quenmira.so "$HOME/.vst/quenmira.so.new"
mv -f "$HOME/.vst/quenmira.so.new" "$HOME/.vst/quenmira.so"
echo "installed $HOME/.vst/quenmira.so"
# The factory sounds: the bank (programs 1-32) and one preset file per sound.
factory="$HOME/.vst/quenmira-factory"
mkdir -p "$factory"
install -m 0644 data/factory/factory.fxb data/factory/presets/*.fxp "$factory/"
echo "installed the factory bank and $(ls data/factory/presets/*.fxp | wc -l) presets in $factory"
# What a host sees when it loads the installed file (the parameter list left out).
./build/vst-info "$HOME/.vst/quenmira.so" | grep -v '^  '

# The LV2 bundle beside it, replaced whole.
mkdir -p "$HOME/.lv2"
rm -rf "$HOME/.lv2/quenmira.lv2.new"
cp -r build/lv2/quenmira.lv2 "$HOME/.lv2/quenmira.lv2.new"
for module in build/lv2/quenmira.lv2/*.so; do
  install -m 0755 -s "$module" "$HOME/.lv2/quenmira.lv2.new/$(basename "$module")"
done
rm -rf "$HOME/.lv2/quenmira.lv2"
mv "$HOME/.lv2/quenmira.lv2.new" "$HOME/.lv2/quenmira.lv2"
echo "installed $HOME/.lv2/quenmira.lv2"
lv2ls | grep -x 'urn:trelvane:quenmira'

# The CLAP plug-in, and what Qtractor's plug-in scanner lists of it.
mkdir -p "$HOME/.clap"
install -m 0755 -s build/clap/quenmira.clap "$HOME/.clap/quenmira.clap.new"
mv -f "$HOME/.clap/quenmira.clap.new" "$HOME/.clap/quenmira.clap"
echo "installed $HOME/.clap/quenmira.clap"
qtractor_scan=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ -x "$qtractor_scan" ]; then
  echo "CLAP:$HOME/.clap/quenmira.clap" | QT_QPA_PLATFORM=offscreen "$qtractor_scan" 2>/dev/null || true
fi

# The demo: the piece in data/demo played with each demo preset through the installed
# plug-in, one WAV file per preset.
mkdir -p demo
for preset in data/demo/*.fxp; do
  ./build/quenmira-render data/demo/demo.mid --plugin "$HOME/.vst/quenmira.so" \
    --preset "$preset" --format s24 -o "demo/$(basename "$preset" .fxp).wav"
done

# Each factory sound plays the phrase of its group (chords for keys and pads, a bass
# line, single hits for percussion ...).
mkdir -p demo/factory
for sound in data/factory/sounds/*.sound; do
  name=$(basename "$sound" .sound)
  group=$(awk '$1 == "group" { print $2 }' "$sound")
  ./build/quenmira-render "data/factory/phrases/$group.mid" --plugin "$HOME/.vst/quenmira.so" \
    --preset "$factory/$name.fxp" --format s24 -o "demo/factory/$name.wav"
done
echo "demo renders are in $(pwd)/demo/ and $(pwd)/demo/factory/"
