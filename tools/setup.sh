#!/usr/bin/env bash
# One command on a fresh Debian 12 machine: installs every package the suite needs, builds
# everything, installs the plug-ins for the current user and renders the built-in demo.
#
#   VST3       -> ~/.vst3/<Name>.vst3
#   LV2        -> ~/.lv2/<Name>.lv2
#   Standalone -> ~/.local/share/velmora/<Name>/ with a link ~/.local/bin/<Name>
#   the render tool -> ~/.local/bin/velmora-render
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Compiler cache keyed on paths relative to the checkout, so another clone reuses it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build"

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

echo "== installing Debian packages"
sudo_if_needed apt-get update -qq
sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $(grep -v '^#' tools/packages.txt) > /dev/null

echo "== building (Release)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j "$(nproc)"

echo "== installing the plug-ins for $(whoami)"
mkdir -p ~/.vst3 ~/.lv2 ~/.local/bin ~/.local/share/velmora
while read -r artefacts; do
    name=$(basename "$(dirname "$artefacts")")
    name=${name%_artefacts}
    rm -rf ~/.vst3/"$name".vst3 ~/.lv2/"$name".lv2 ~/.local/share/velmora/"$name"
    cp -r "$artefacts/VST3/$name.vst3" ~/.vst3/
    cp -r "$artefacts/LV2/$name.lv2" ~/.lv2/
    # The Standalone keeps the files it ships beside it (Halvane's room library).
    cp -r "$artefacts/Standalone" ~/.local/share/velmora/"$name"
    ln -sf ~/.local/share/velmora/"$name/$name" ~/.local/bin/"$name"
    echo "   $name: ~/.vst3/$name.vst3 ~/.lv2/$name.lv2 ~/.local/bin/$name"
done < <(find "$build/plugins" -type d -path '*_artefacts/Release' | sort)
cp "$build/tools/render/velmora-render" ~/.local/bin/

echo "== demo"
"$root/tools/demo.sh" "$build"
