#!/usr/bin/env bash
# Remakes the seed corpus of the fuzz targets, tests/fuzz/corpus/<target>/, from the inputs the
# tests build for the readers: every state blob the frame, processor and plug-in tests make
# (valid states of all four plug-ins and the damaged ones), the SOFA files of Corvina's reader
# tests (valid, and each refused kind) and the response files of Halvane's tests (float WAV,
# valid and damaged), plus a few integer WAV and AIFF files made here. The tests keep their
# inputs while VELMORA_FUZZ_SEEDS names a folder (tests/support/FuzzSeeds.h).
#
# With a libFuzzer build (tools/fuzz.sh makes build-fuzz/), the seeds are reduced to a set that
# reaches the same code; without one, all distinct seeds are kept.
#
# Usage: tests/fuzz/make-corpus.sh <build> [<libFuzzer build>]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 <build> [<libFuzzer build>]}" && pwd)
fuzz_build=${2:+$(cd "$2" && pwd)}

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
cmake --build "$build" --target velmora_engine_tests velmora_tests velmora_plugin_tests > /dev/null
for tests in velmora_engine_tests velmora_tests velmora_plugin_tests; do
    VELMORA_FUZZ_SEEDS="$seeds" "$build/tests/$tests" > "$seeds/$tests.log" 2>&1 \
        || { tail -n 30 "$seeds/$tests.log"; exit 1; }
done

# The tests write 32-bit float WAV files only; the other sample formats of WAV and AIFF that the
# reader takes, small and short (300 frames of a decaying sine per channel).
mkdir -p "$seeds/response"
python3 -W ignore::DeprecationWarning - "$seeds/response" <<'PYTHON'
import aifc, math, struct, sys, wave
folder = sys.argv[1]

def sample(i, c):
    return 0.5 * math.sin(0.1 * i + c) * math.exp(-i / 200.0)

def frames(channels, encode):
    return b"".join(encode(sample(i, c)) for i in range(300) for c in range(channels))

encoders = {
    1: lambda v: struct.pack("<B", int(v * 127 + 128)),
    2: lambda v: struct.pack("<h", int(v * 32767)),
    3: lambda v: struct.pack("<i", int(v * 8388607))[:3],
}
for width, channels, rate in ((1, 1, 22050), (2, 4, 48000), (2, 2, 44100), (3, 4, 96000), (3, 3, 48000)):
    with wave.open(f"{folder}/pcm{8 * width}-{channels}ch-{rate}.wav", "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(frames(channels, encoders[width]))
for channels, rate in ((4, 48000), (1, 44100)):
    out = aifc.open(f"{folder}/pcm16-{channels}ch-{rate}.aiff", "wb")
    out.setnchannels(channels)
    out.setsampwidth(2)
    out.setframerate(rate)
    out.writeframes(frames(channels, lambda v: struct.pack(">h", int(v * 32767))))
    out.close()
PYTHON

for target in state sofa response; do
    [ -d "$seeds/$target" ] || continue
    corpus="$here/corpus/$target"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    if [ -n "$fuzz_build" ]; then
        ASAN_OPTIONS=detect_leaks=0 "$fuzz_build/tests/fuzz/velmora_${target}_fuzz" -merge=1 "$corpus" "$seeds/$target" \
            > "$seeds/$target.merge.log" 2>&1 || { tail -n 30 "$seeds/$target.merge.log"; exit 1; }
    else
        cp "$seeds/$target"/* "$corpus/"
    fi
    echo "$target: $(ls "$corpus" | wc -l) seeds of $(ls "$seeds/$target" | wc -l) ($(du -sh "$corpus" | cut -f1))"
done
