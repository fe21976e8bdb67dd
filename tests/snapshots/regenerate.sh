#!/bin/sh
# Regenerates the editor snapshots in this folder with velmora-snapshot (look at them after!).
#
#   tests/snapshots/regenerate.sh <build directory>
#
# Each picture is the editor painted after 40 blocks of a 997 Hz tone (each ambisonic degree 4 dB
# quieter), on a 16-channel bus unless stated.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 <build directory>" >&2
    exit 2
fi
tool="$1/tools/snapshot/velmora-snapshot"
if [ ! -x "$tool" ]; then
    echo "$0: $tool not built (ninja -C $1 velmora-snapshot)" >&2
    exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)

snap() {
    name="$1"
    shift
    xvfb-run -a "$tool" tessane --out "$here/$name.png" "$@"
}

snap tessane-plain
snap tessane-settings --open settings --channels 9
snap tessane-about --open about
snap tessane-order1 --order 1
snap tessane-order3 --order 3 --signal-db -3
snap tessane-limiting-hard --signal-db 0 --set "Input Gain=0.3" --set "Max Peak Level=0.35"
