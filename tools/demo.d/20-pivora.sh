#!/usr/bin/env bash
# Pivora: a generated stereo source panned to the right-front and up, encoded into ambiX order 3.
set -euo pipefail
build=$1 out=$2
echo "-- Pivora: generated stereo source panned to azimuth +45, elevation +18 degrees, into ambiX order 3"
"$build/tools/render/velmora-render" "$build/plugins/pivora/Pivora_artefacts/Release/VST3/Pivora.vst3" \
    --generate 5 --channels 2 --outputs 16 --rate 48000 --set "Azimuth=0.625" --set "Elevation=0.6" \
    --set "Width=0.5" --out "$out/pivora.wav"
