#!/usr/bin/env bash
# Tessane: a loud generated 16-channel ambiX signal, limited at the default 0 dB ceiling.
set -euo pipefail
build=$1 out=$2
echo "-- Tessane: loud generated 16-channel ambiX signal through the limiter (0 dB ceiling)"
"$build/tools/render/velmora-render" "$build/plugins/tessane/Tessane_artefacts/Release/VST3/Tessane.vst3" \
    --generate 5 --channels 16 --rate 48000 --out "$out/tessane.wav"
