#!/usr/bin/env bash
# Corvina and Tessane against free peers doing the same work, in one headless Ardour session
# (ardour-render.sh --measure): Corvina at order 3 with its rotation against IEM BinauralDecoder,
# alone and after IEM SceneRotator; Tessane against IEM OmniCompressor (look-ahead on) and x42-dpl
# on each of 16 channels. The input is 16-channel noise at ±1.5, 48 kHz, in Ardour's 1024-frame
# cycles. Each figure is the track's plug-ins' own processing time per cycle as Ardour measures
# it, as a fraction of real time: the median of the rounds, in which the plug-ins take turns.
# Prints the README's table.
#
# usage: tools/ardour/peer-speed.sh [--seconds S] [--rounds N] [BUILD_DIR]
#   BUILD_DIR   the Release build holding Corvina's and Tessane's VST3 (default: build)
#   --seconds   length of the noise (default 60)
#   --rounds    renders of every job (default 3)
#
# Needs Debian's ardour, iem-plugin-suite-vst and x42-plugins (tools/packages.txt). The IEM
# plug-ins are Debian's VST2 builds, set to order 3: their automatic order would read their 64
# inputs as order 7.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

seconds=60 rounds=3 build="$here/../../build"
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        -*) echo "usage: $0 [--seconds S] [--rounds N] [BUILD_DIR]" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done

bundles=()
for name in Corvina Tessane; do
    bundle=$(find "$build/plugins" -type d -path "*/Release/VST3/$name.vst3" -print -quit 2>/dev/null || true)
    [ -n "$bundle" ] || { echo "peer-speed: no $name.vst3 in $build (build it first)" >&2; exit 1; }
    bundles+=("$bundle")
done
iem() {
    dpkg -L iem-plugin-suite-vst 2>/dev/null | grep "/lib$1\.so$" \
        || { echo "peer-speed: IEM $1 not installed (Debian package iem-plugin-suite-vst)" >&2; exit 1; }
}
iem_decoder=$(iem BinauralDecoder) iem_rotator=$(iem SceneRotator) iem_compressor=$(iem OmniCompressor)
bundles+=("$iem_decoder" "$iem_rotator" "$iem_compressor")
dpl=http://gareus.org/oss/lv2/dpl#mono
[ -e /usr/lib/lv2/dpl.lv2/manifest.ttl ] || { echo "peer-speed: x42-dpl not installed (Debian package x42-plugins)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One second of uniform noise repeated: every cycle costs the same as any other.
noise="$work/noise.wav"
perl -e '
    my ($path, $seconds, $channels, $rate) = @ARGV;
    srand 1;
    my $second = pack "f<*", map { rand (3.0) - 1.5 } 1 .. $rate * $channels;
    my $bytes = length ($second) * $seconds;
    open my $file, ">:raw", $path or die "$path: $!";
    print $file "RIFF", pack ("V", 36 + $bytes), "WAVE",
        "fmt ", pack ("VvvVVvv", 16, 3, $channels, $rate, $rate * 4 * $channels, 4 * $channels, 32),
        "data", pack ("V", $bytes);
    print $file $second for 1 .. $seconds;
' "$noise" "$seconds" 16 48000

# Parameters (normalised): Corvina's and SceneRotator's yaw at 36° and pitch at 18°, so that both
# rotate; the IEM plug-ins' order choice 0.5 is order 3; OmniCompressor's parameter 8 is its
# look-ahead. Corvina and Tessane take order 3 from the 16-channel track.
out="$work/out"
mkdir -p "$out"
cat > "$work/jobs.txt" <<EOF
name=corvina input=$noise plugins=VST3:Corvina outputs=2 param=1:0:0.6 param=1:3:0.55 output=$out/corvina.wav
name=iem-decoder input=$noise plugins=LXVST:BinauralDecoder outputs=2 param=1:0:0.5 output=$out/iem-decoder.wav
name=iem-rotator-decoder input=$noise plugins=LXVST:SceneRotator,LXVST:BinauralDecoder outputs=2 param=1:0:0.5 param=1:2:0.6 param=1:3:0.55 param=2:0:0.5 output=$out/iem-rotator-decoder.wav
name=tessane input=$noise plugins=VST3:Tessane output=$out/tessane.wav
name=iem-compressor input=$noise plugins=LXVST:OmniCompressor param=1:0:0.5 param=1:8:1 output=$out/iem-compressor.wav
name=dpl input=$noise plugins=LV2:$dpl output=$out/dpl.wav
EOF

"$here/ardour-render.sh" --measure "$rounds" --work "$work/ardour" "$work/jobs.txt" "${bundles[@]}" | tee "$work/renders.txt"

# The table: medians as fractions of real time, and ours over each peer.
awk -v seconds="$seconds" -v rounds="$rounds" '
    $2 == "rendered" {
        for (i = 5; i <= NF; ++i) { split ($i, kv, "="); field[kv[1]] = kv[2] }
        cost[$3, ++count[$3]] = field["plugin_us"] / (1e6 * field["block"] / field["rate"])
    }
    function median (job,    n, i, j, t, v) {
        n = count[job]
        for (i = 1; i <= n; ++i) v[i] = cost[job, i]
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    END {
        c = median("corvina"); d = median("iem-decoder"); rd = median("iem-rotator-decoder")
        t = median("tessane"); o = median("iem-compressor"); x = median("dpl")
        printf "\n%d s of 16-channel noise, median of %d rounds, fraction of real time:\n\n", seconds, rounds
        print "| Work | ours | peer | ratio |"
        print "|---|---|---|---|"
        printf "| order-3 binaural decoding 16 → 2 | Corvina, rotation included: %.4f | IEM BinauralDecoder: %.4f; IEM SceneRotator + BinauralDecoder: %.4f | %.2f / %.2f |\n", c, d, rd, c / d, c / rd
        printf "| linked limiting of 16 channels | Tessane: %.4f | IEM OmniCompressor (look-ahead): %.4f; x42-dpl × 16: %.4f | %.2f / %.2f |\n", t, o, x, t / o, t / x
    }' "$work/renders.txt"
echo
echo "measured $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
