#!/usr/bin/env bash
# The main job on built-in defaults: generated test signals rendered through the built plug-ins.
set -euo pipefail
build=${1:-"$(dirname "$0")/../build"}
render="$build/tools/render/velmora-render"
out=$(mktemp -d)

echo "-- Tessane: a loud generated 16-channel ambiX signal, limited at the default 0 dB ceiling"
"$render" "$build/plugins/tessane/Tessane_artefacts/Release/VST3/Tessane.vst3" \
    --generate 5 --channels 16 --rate 48000 --out "$out/tessane.wav"
echo "   written: $out/tessane.wav"
