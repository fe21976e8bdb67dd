#!/usr/bin/env bash
# The main job on built-in defaults: generated test signals rendered through each built plug-in.
# Each plug-in's part lives in tools/demo.d/ and takes the build folder and an output folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=$(mktemp -d)
for part in "$here"/demo.d/*.sh; do
    bash "$part" "$build" "$out"
done
echo "rendered files are in $out"
