#!/usr/bin/env bash
# Corvina: a generated third-order ambiX scene (a click train circling the head, a tone on the
# left, noise from behind and above) rendered to headphones with the default "Neumann KU 100"
# set; then the same scene turned a quarter turn (Yaw 0.75: the tone moves to the front).
set -euo pipefail
build=$1 out=$2
bundle="$build/plugins/corvina/Corvina_artefacts/Release/VST3/Corvina.vst3"
echo "-- Corvina: generated 16-channel order-3 scene rendered binaurally (16 in, 2 out)"
"$build/tools/hrtf/corvina-scene" "$out/corvina-scene.wav" 8 48000
"$build/tools/render/velmora-render" "$bundle" --in "$out/corvina-scene.wav" --outputs 2 --out "$out/corvina-binaural.wav" \
    --compensate-latency
"$build/tools/render/velmora-render" "$bundle" --in "$out/corvina-scene.wav" --outputs 2 --out "$out/corvina-binaural-yaw.wav" \
    --compensate-latency --set "Yaw=0.75"
