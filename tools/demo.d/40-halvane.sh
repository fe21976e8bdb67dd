#!/usr/bin/env bash
# Halvane: a generated first-order ambiX signal through the convolution reverb with its built-in
# default room (mix 50 %), then with a 30 ms pre-delay and the wet signal only.
set -euo pipefail
build=$1 out=$2
plugin="$build/plugins/halvane/Halvane_artefacts/Release/VST3/Halvane.vst3"
echo "-- Halvane: generated first-order ambiX signal through the reverb (default room, 50 % wet)"
"$build/tools/render/velmora-render" "$plugin" --generate 6 --channels 4 --rate 48000 --out "$out/halvane.wav"
echo "-- Halvane: the same, wet only, 30 ms pre-delay"
"$build/tools/render/velmora-render" "$plugin" --generate 6 --channels 4 --rate 48000 \
    --set "DryWet=1" --set "PreDelay=0.3" --out "$out/halvane-wet.wav"
