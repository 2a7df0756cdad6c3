#!/usr/bin/env bash
# Builds the demo presets data/demo/*.fxp from named parameter settings, with the
# quenmira-render and quenmira.so of a build folder:
#   scripts/make_demo_presets.sh [BUILD_DIR]     (default: build)
# Parameters that read text (volumes, waves, ratios, times, mod targets, LFO shape,
# mode and sync) are set with --set "NAME=TEXT", as typed into a host. The others
# have no text entry in the plug-in and are set with --set-value "NAME=X", X being
# the normalised value from 0 to 1; the comment beside each says what it shows.
# Every preset starts from the plug-in's default sound: one sine carrier.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$root/data/demo"

preset() {
  local file="$1"; shift
  "$build/quenmira-render" --plugin "$build/quenmira.so" "$@" --save-preset "$out/$file"
  echo "wrote data/demo/$file"
}

# Electric piano: a 1:1 modulator with a quick decay gives the bark of the attack,
# operator 3 at ratio 8 adds a short metallic tine.
epiano=(
  --program-name "E. Piano"
  --set-value "Master volume=0.75"       # 3.52 dB
  --set "Op. 1 volume=2" --set "Op. 1 decay time=2.5" --set "Op. 1 release time=0.5"
  --set-value "Op. 1 decay vol=0.25"     # sustain at a quarter
  --set "Op. 2 volume=1" --set "Op. 2 freq ratio=1"
  --set-value "Op. 2 mod index=0.4"      # 2.0000
  --set "Op. 2 decay time=0.8" --set "Op. 2 release time=0.4"
  --set-value "Op. 2 decay vol=0.15"
  --set "Op. 3 volume=0.4" --set "Op. 3 freq ratio=8" --set "Op. 3 mod out=1"
  --set-value "Op. 3 mod index=0.22"     # 0.2600
  --set "Op. 3 decay time=0.08" --set "Op. 3 release time=0.05"
  --set-value "Op. 3 decay vol=0"
)

# Bell: an inharmonic 3.5:1 modulator and a slow decay to silence.
bell=(
  --program-name "Bell"
  --set-value "Master volume=0.55"       # 0.83 dB
  --set "Op. 1 volume=2" --set "Op. 1 decay time=4" --set "Op. 1 release time=2.5"
  --set-value "Op. 1 decay vol=0"
  --set "Op. 2 volume=1" --set "Op. 2 freq ratio=3.5"
  --set-value "Op. 2 mod index=0.45"     # 2.5000
  --set "Op. 2 decay time=3" --set "Op. 2 release time=2"
  --set-value "Op. 2 decay vol=0"
  --set "Op. 3 volume=0.4" --set "Op. 3 freq ratio=1.45" --set "Op. 3 mod out=1"
  --set-value "Op. 3 mod index=0.3"      # 0.8500
  --set "Op. 3 decay time=1.5" --set "Op. 3 release time=1.5"
  --set-value "Op. 3 decay vol=0"
)

# Bass: feedback on the carrier for a saw-like edge, under a plucked 1:1 modulator.
bass=(
  --program-name "Feedback Bass"
  --set-value "Master volume=0.75"       # 3.52 dB
  --set "Op. 1 volume=2"
  --set-value "Op. 1 feedback=0.45"      # 45.00%
  --set "Op. 1 decay time=0.6" --set "Op. 1 release time=0.12"
  --set-value "Op. 1 decay vol=0.6"
  --set "Op. 2 volume=0.9"
  --set-value "Op. 2 mod index=0.37"     # 1.6000
  --set "Op. 2 decay time=0.25" --set "Op. 2 release time=0.1"
  --set-value "Op. 2 decay vol=0.2"
)

# Pad: slow attack and release, a slightly detuned octave sent straight to the output
# on the right, and LFO 1 sweeping the carrier from the left to the right, in time
# with the piece.
pad=(
  --program-name "Wide Pad"
  --set-value "Master volume=0.5"        # 0.00 dB
  --set "Op. 1 volume=2" --set "Op. 1 attack time=1.2" --set "Op. 1 decay time=2"
  --set "Op. 1 release time=2.5"
  --set-value "Op. 1 decay vol=0.8"
  --set-value "Op. 1 pan=0.2"            # -29L (left)
  --set "Op. 2 volume=1.4" --set "Op. 2 freq ratio=2"
  --set-value "Op. 2 freq fine=0.5625"   # 1.0050
  --set-value "Op. 2 additive=0.6"       # 60.00%
  --set-value "Op. 2 mod index=0.2"      # 0.2000
  --set-value "Op. 2 pan=0.8"            # 30R (right)
  --set "Op. 2 attack time=1.5" --set "Op. 2 decay time=2" --set "Op. 2 release time=2.5"
  --set-value "Op. 2 decay vol=0.8"
  --set-value "LFO 1 target=0.09375"     # Op. 1 pan
  --set "LFO 1 bpm sync=on" --set "LFO 1 shape=triangle" --set "LFO 1 mode=forever"
  --set-value "LFO 1 freq ratio=0.375"   # 0.5000: one sweep in 2.4 s at 100 BPM
  --set-value "LFO 1 amount=0.65"        # 0.6000: pan from -29L to 30R
)

# Noise percussion: a noise carrier with a short decay to silence over a sine body two
# octaves down, sent straight out.
noise_perc=(
  --program-name "Noise Perc"
  --set-value "Master volume=0.63"       # 2.01 dB
  --set "Op. 1 volume=1.4" --set "Op. 1 wave=noise" --set "Op. 1 decay time=0.12"
  --set "Op. 1 release time=0.08"
  --set-value "Op. 1 decay vol=0"
  --set "Op. 2 volume=2" --set "Op. 2 freq ratio=0.25"
  --set-value "Op. 2 additive=1"         # 100.00%
  --set-value "Op. 2 mod index=0"        # 0.0000: the body does not modulate the noise
  --set "Op. 2 decay time=0.2" --set "Op. 2 release time=0.1"
  --set-value "Op. 2 decay vol=0"
)

preset epiano.fxp "${epiano[@]}"
preset bell.fxp "${bell[@]}"
preset bass.fxp "${bass[@]}"
preset pad.fxp "${pad[@]}"
preset noise_perc.fxp "${noise_perc[@]}"
