#!/bin/sh
# Regenerates the editor snapshots in this folder with velmora-snapshot (look at them after!).
#
#   tests/snapshots/regenerate.sh <build directory>
#
# Each picture is the editor painted after 40 blocks of a 997 Hz tone (each ambisonic degree, or
# each further input channel, 4 dB quieter), on 16-channel buses unless stated. Corvina's head view
# is drawn by OpenGL (Mesa's software renderer under Xvfb); its SOFA pictures use the MIT KEMAR file
# of Debian's libmysofa1 and a damaged file written here. Pivora's scene picture is its "Mirelle HD"
# window with three instances. Halvane's use the room library of the build; its user file and the
# picture beside it are made here (ImageMagick).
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
    plugin="$1"
    name="$2"
    shift 2
    xvfb-run -a "$tool" "$plugin" --out "$here/$name.png" "$@"
}

snap tessane tessane-plain
snap tessane tessane-settings --open settings --channels 9
snap tessane tessane-about --open about
snap tessane tessane-order1 --order 1
snap tessane tessane-order3 --order 3 --signal-db -3
snap tessane tessane-limiting-hard --signal-db 0 --set "Input Gain=0.3" --set "Max Peak Level=0.35"

kemar=/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa
damaged=/tmp/velmora-snapshots/damaged.sofa
mkdir -p "$(dirname "$damaged")"
printf 'not a netCDF file\n' > "$damaged"
snap corvina corvina-plain --set "Yaw=0.6" --set "Pitch=0.54"
snap corvina corvina-settings --open settings --channels 9
snap corvina corvina-sofa-loaded --drop "$kemar" --open settings
snap corvina corvina-sofa-refused --drop "$damaged" --open settings
snap corvina corvina-lissajous --state-value "idxGUI=1" --state-value "idxDefaultFilterType=1" --order 1
snap corvina corvina-about --open about
rm -f "$damaged"

# Pivora: a stereo source 45 degrees right, 2.2 m away, 30 degrees up, spread 60 %.
pivora_source="--set Azimuth=0.625 --set Elevation=0.6667 --set Distance=0.55 --set Width=0.6"
snap pivora pivora-distance --inputs 2 $pivora_source
snap pivora pivora-map --inputs 2 --state-value idxGUI=1 $pivora_source
snap pivora pivora-options --inputs 2 --open settings --state-value widgetLabel=Vocals $pivora_source
snap pivora pivora-51 --inputs 6 --state-value inputConfigID=5 --set Azimuth=0.45 --set Distance=0.8 --set Width=1
snap pivora pivora-80-map --inputs 8 --state-value inputConfigID=13 --state-value idxGUI=1 --order 2 \
    --set Azimuth=0.55 --set Elevation=0.55 --set Distance=0.2 --set Width=0.7
snap pivora pivora-scene --inputs 2 --open scene --instances 3 --state-value widgetLabel=Vocals $pivora_source

# Halvane with the room library the build generated; the user's response is a copy of room 18
# with a picture beside it, made here, and the refused file is not audio at all.
user=/tmp/velmora-snapshots/Studio\ take.wav
refused=/tmp/velmora-snapshots/broken.wav
cp "$1/halvane-rooms/IRsamp/IR18.wav" "$user"
roboto=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
convert -size 600x300 radial-gradient:'#3a2b1d'-'#0b0a08' \
    -fill none -stroke '#e8a33c' -strokewidth 2 -draw 'roundrectangle 330,70 560,250 12,12' \
    -stroke '#e8a33c80' -draw 'line 330,160 560,160' -draw 'line 445,70 445,250' \
    -stroke none -fill '#eef3f7' -font "$roboto" -pointsize 28 -annotate +24+52 'Studio take' \
    -fill '#e8a33c' -pointsize 11 -annotate +25+74 'MY OWN RESPONSE  ·  ROOM B' \
    "${user%.wav}.png"
printf 'not a RIFF file\n' > "$refused"
snap halvane halvane-plain --state-value "idxRir=1"
snap halvane halvane-table-by-decay --state-value "idxRir=2" --open table:Decay
snap halvane halvane-table-custom --state-value "idxRir=127" --open table
snap halvane halvane-custom --drop "$user" --set "Spread=1" --state-value "lockSpread=1" --order 1
snap halvane halvane-refused --drop "$refused" --open table
snap halvane halvane-refused-closed --drop "$refused"
snap halvane halvane-settings --state-value "idxRir=14" --open settings --channels 9
snap halvane halvane-about --state-value "idxRir=1" --open about
rm -f "$user" "${user%.wav}.png" "$refused"

# The contact sheet of the about cards the artwork generator drew (Corvina, Pivora, Halvane).
pictures="$1/tools/artwork/pictures"
montage "$pictures/corvina_about.png" "$pictures/pivora_about.png" "$pictures/halvane_about.png" \
    -tile 3x1 -geometry +6+6 -background '#333333' "$here/artwork/about-cards.png"
