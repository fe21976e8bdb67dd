#!/usr/bin/env bash
# Renders audio files through plug-ins in Ardour 7, headless (ardour7-lua), one track per job.
#
# usage: tools/ardour/ardour-render.sh [options] JOB_FILE [BUNDLE...]
#   JOB_FILE      one job per line, as render.lua describes (name=, input=, plugins=, outputs=,
#                 param=, output=)
#   BUNDLE        .vst3 or .lv2 bundles to install for this run (ours, or a peer's to compare),
#                 or the .so of a Linux VST2 plug-in (a peer's), scanned where it is
# options:
#   --home DIR    Ardour's home: its plug-in folders, scan cache and export presets. Default: a
#                 fresh temporary one, removed afterwards. Give "$HOME" to use the plug-ins the
#                 user has installed (tools/setup.sh puts ours in ~/.vst3 and ~/.lv2).
#   --rate HZ     session sample rate (default 48000)
#   --master N    master-bus channels, the export's width (default 16)
#   --work DIR    keep the session and Ardour's log here (default: a temporary folder, removed)
#   --measure N   render every job N times, the jobs taking turns, and print each render's
#                 plug-in processing time (render.lua's ROUNDS)
#
# Prints render.lua's "velmora-ardour:" lines. Exits 0 when every job was rendered and its file
# exists, 1 otherwise. Ardour 7.3 may crash while shutting down after a good export: a run is
# judged by its output, and a run that left a job unrendered is tried once more.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

home="" rate=48000 master=16 work="" rounds="" lxvst_path=""
while [ $# -gt 0 ]; do
    case "$1" in
        --home) home=$2; shift 2 ;;
        --rate) rate=$2; shift 2 ;;
        --master) master=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --measure) rounds=$2; shift 2 ;;
        -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "ardour-render: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || { echo "usage: $0 [options] JOB_FILE [BUNDLE...]" >&2; exit 2; }
jobs=$(realpath "$1"); shift
for tool in ardour7-lua ardour7-new_session; do
    command -v "$tool" > /dev/null || { echo "ardour-render: $tool not found (Debian package ardour)" >&2; exit 1; }
done
vst3_scanner=/usr/lib/ardour7/ardour-vst3-scanner vst2_scanner=/usr/lib/ardour7/ardour-vst-scanner

cleanup=()
trap 'rm -rf "${cleanup[@]}"' EXIT
if [ -z "$home" ]; then home=$(mktemp -d); cleanup+=("$home"); fi
if [ -z "$work" ]; then work=$(mktemp -d); cleanup+=("$work"); fi
mkdir -p "$home/.vst3" "$home/.lv2" "$home/.config/ardour7/export" "$work"
home=$(realpath "$home") work=$(realpath "$work")
export HOME="$home"
# Ardour 7.3's optimised mixing routines corrupt buffers on processors with AVX-512.
export ARDOUR_FPU_FLAGS=0

cp "$here"/export/velmora-float-wav.format "$here"/export/velmora-float-wav.preset "$home/.config/ardour7/export/"

for bundle in "$@"; do
    bundle=$(realpath "$bundle")
    name=$(basename "$bundle")
    case "$name" in
        *.vst3) target="$home/.vst3/$name" scanner=$vst3_scanner ;;
        *.lv2) target="$home/.lv2/$name" scanner="" ;;
        # Ardour looks for VST2 plug-ins in the folders LXVST_PATH names, and uses only those its
        # scan cache knows.
        *.so) target=$bundle scanner=$vst2_scanner lxvst_path+=${lxvst_path:+:}$(dirname "$bundle") ;;
        *) echo "ardour-render: not a .vst3 or .lv2 bundle or a VST2 .so: $bundle" >&2; exit 2 ;;
    esac
    if [ "$bundle" != "$target" ]; then rm -rf "$target"; cp -r "$bundle" "$target"; fi
    # Ardour ignores a scan entry older than the bundle's binary (one-second resolution).
    if [[ "$name" == *.vst3 ]]; then find "$target" -name '*.so' -exec touch -d '-2 seconds' {} +; fi
    if [ -n "$scanner" ]; then
        LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$target" > "$work/scan-$name.log" 2>&1 \
            || { echo "ardour-render: scanning $name failed:" >&2; tail -5 "$work/scan-$name.log" >&2; exit 1; }
    fi
done
[ -z "$lxvst_path" ] || export LXVST_PATH="$lxvst_path"

expected=$(( $(grep -cv '^[[:space:]]*\(#\|$\)' "$jobs" || true) * ${rounds:-1} ))
for attempt in 1 2; do
    session="$work/session-$attempt"
    rm -rf "$session"
    ardour7-new_session -s "$rate" -m "$master" "$session" render > "$work/new-session.log" 2>&1 \
        || { echo "ardour-render: ardour7-new_session failed:" >&2; tail -5 "$work/new-session.log" >&2; exit 1; }
    log="$work/ardour-$attempt.log"
    timeout $((900 * ${rounds:-1})) ardour7-lua "$here/render.lua" "$session" render "$jobs" $rounds > "$log" 2>&1 || true
    grep '^velmora-ardour:' "$log" || true
    rendered=0
    while read -r _ verb _ file _; do
        [ "$verb" = rendered ] && [ -s "$file" ] && rendered=$((rendered + 1))
    done < <(grep '^velmora-ardour: rendered ' "$log" || true)
    [ "$rendered" -eq "$expected" ] && exit 0
    echo "ardour-render: attempt $attempt rendered $rendered of $expected jobs; Ardour's last lines:" >&2
    grep -v 'Invalid Destination port' "$log" | tail -8 >&2
done
exit 1
