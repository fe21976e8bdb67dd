#!/usr/bin/env bash
# The fuzz targets of tests/fuzz under libFuzzer, with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer: builds build-fuzz/ with clang 22 (only the fuzz targets; the pictures
# and rooms generated at build time come from the Release build in build/), then runs each target
# from its seed corpus for the given time. A crash, a leak, undefined behaviour, an input running
# longer than the target's time limit, a resident size above 3072 MB or one allocation above the
# target's bound fails the run. The bounds are the largest buffers the readers may allocate for a
# file they accept:
#   state     64 MB   (a blob is parsed as it is; the processors allocate at construction)
#   response  64 MB   (4 channels of at most 1,024,016 floats, twice while resampling)
#   sofa     512 MB   (the SOFA reader's limit of 2^27 kept samples, refused beyond)
#
# Usage: tools/fuzz.sh [seconds per target (default 60)] [state|sofa|response ...]
# Inputs that reach new code collect in build-fuzz/corpus/<target>/ and are kept for the next
# run; a failing input is written to build-fuzz/artifacts/ and reproduced with
#   build-fuzz/tests/fuzz/velmora_<target>_fuzz <file>
# (with the ASAN_OPTIONS and LSAN_OPTIONS below). Each target ends with a line of figures:
# executions, executions per second, coverage (cov: edges, ft: features) and peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(state sofa response)
declare -A malloc_limit_mb=([state]=64 [response]=64 [sofa]=512)
# Seconds an input may run. SOFA files: the 10 s that Corvina's check program gives a read before
# it refuses the file; HDF5 never returns on some damaged files (README, Fuzzing), and each such
# input, which libFuzzer keeps finding near others, would otherwise stop the search for 30 s.
declare -A time_limit=([state]=30 [response]=30 [sofa]=10)
# Inputs a process runs (-1: no limit) before a fresh one takes over: the SOFA target's resident
# size grew by about 330 kB an input, past the 3072 MB limit after some ten thousand inputs, while
# the leak checker finds a few bytes lost an input at most (what the libraries keep of the damaged
# files stays reachable).
declare -A inputs_per_process=([state]=-1 [response]=-1 [sofa]=4000)
# libFuzzer looks for leaks after every input that allocated more than it freed, running it again.
# netCDF leaks on about half of the damaged SOFA files (README, Fuzzing), which made that check
# cost seven runs in eight; the SOFA target is run without it, and its corpus is replayed once
# with it at the end (below).
declare -A leaks_per_input=([state]=1 [response]=1 [sofa]=0)

if [ ! -f "$root/build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
# JUCE's modules that no reader of outside data runs, compiled plainly: the build takes minutes
# instead of a quarter of an hour. Checked: juce_core (XML, streams, files), juce_data_structures,
# juce_audio_basics (buffers, interpolators) and juce_audio_formats (the WAV and AIFF readers).
unchecked_juce="juce_events;juce_graphics;juce_gui_basics;juce_gui_extra;juce_audio_devices"
unchecked_juce+=";juce_audio_processors;juce_audio_processors_lv2_libs;juce_audio_utils;juce_opengl"
# JUCE's WAV reader names the channels of a file it has no speaker names for by casting numbers
# past discreteChannel0 to AudioChannelSet::ChannelType, beyond the enumeration's range
# (WavAudioFormatReader::getChannelLayoutFromMask calling AudioChannelSet::addChannel for files of
# more than 128 channels): undefined by the letter, harmless in fact (the number only sets a bit of
# a BigInteger), so JUCE's sources go without the enumeration check. Ours keep it. Narrower
# exceptions, function by function, are in tests/fuzz/juce-sanitizer-ignorelist.txt.
juce_options="-fno-sanitize=enum"
# -O1 with line tables only: quick to build, and enough for the sanitizers' stack traces.
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVELMORA_LIBFUZZER=ON -DVELMORA_COVERAGE_IGNORELIST="$root/tests/fuzz/coverage-ignore.txt" \
    -DVELMORA_JUCE_SANITIZER_IGNORELIST="$root/tests/fuzz/juce-sanitizer-ignorelist.txt" \
    -DVELMORA_BENCH=OFF -DVELMORA_GENERATED_FROM="$root/build" \
    -DVELMORA_JUCE_UNCHECKED="$unchecked_juce" -DVELMORA_JUCE_OPTIONS="$juce_options" > /dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)" --target $(printf 'velmora_%s_fuzz ' "${targets[@]}")

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0"
export ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-22 || true)
# Faults of Debian's HDF5 1.10.8 on damaged files (README, Fuzzing): nothing of ours runs at the
# fault, and no check of ours can tell such a file apart cheaply. The free of garbage pointers in
# H5G__link_release_table (under nc_open) is defused inside the SOFA target (Hdf5FreeGuard.cpp);
# any other, such as the read past a global heap object in H5HG_read (under nc_inq_varndims,
# reading dimension scales), keeps its input with the artifacts, and the run goes on in a fresh
# process. True when the report's first stack frame in HDF5, netCDF or one of our source files is
# in HDF5 or netCDF (the sanitizer's own frames come first and name neither).
third_party_crash() {
    grep -m1 -E '^ +#[0-9]+ .*(libhdf5|libnetcdf|/(plugins|frame|tests)/[^ ]*\.(cpp|h):)' "$1" | grep -qE 'libhdf5|libnetcdf'
}

# Each leaked descriptor counts against the limit of open files.
ulimit -n "$(ulimit -Hn)" 2> /dev/null || true

status=0
mkdir -p "$root/build-fuzz/artifacts" "$root/build-fuzz/logs"
for target in "${targets[@]}"; do
    corpus="$root/build-fuzz/corpus/$target"
    mkdir -p "$corpus"
    # The seeds, and the inputs that once failed this target.
    seeds=("$root/tests/fuzz/corpus/$target")
    [ ! -d "$root/tests/fuzz/findings/$target" ] || seeds+=("$root/tests/fuzz/findings/$target")
    rm -f "$root/build-fuzz/logs/$target"-*.log
    echo "== fuzzing $target for ${seconds} s"
    end=$((SECONDS + seconds))
    run=0
    while [ $SECONDS -lt $end ]; do
        run=$((run + 1))
        log="$root/build-fuzz/logs/$target-$run.log"
        # At most five minutes a process (and the target's inputs per process): netCDF leaks memory
        # and a file descriptor on many damaged files (README, Fuzzing), which a fresh process gives
        # back.
        slice=$((end - SECONDS < 300 ? end - SECONDS : 300))
        if "$root/build-fuzz/tests/fuzz/velmora_${target}_fuzz" "$corpus" "${seeds[@]}" \
            -dict="$root/tests/fuzz/$target.dict" -max_total_time=$slice -timeout="${time_limit[$target]}" \
            -malloc_limit_mb="${malloc_limit_mb[$target]}" -rss_limit_mb=3072 -runs="${inputs_per_process[$target]}" \
            -print_final_stats=1 \
            -detect_leaks="${leaks_per_input[$target]}" \
            -artifact_prefix="$root/build-fuzz/artifacts/$target-" > "$log" 2>&1; then
            continue
        elif third_party_crash "$log"; then
            echo "-- $target: a known crash inside HDF5/netCDF, input kept ($(grep -m1 -o 'Test unit written to .*' "$log")); going on"
        else
            status=1
            echo "!! $target failed: $log"
            tail -n 60 "$log"
            break
        fi
    done
    if [ $status -eq 0 ] && [ "${leaks_per_input[$target]}" = 0 ]; then
        log="$root/build-fuzz/logs/$target-leaks.log"
        if "$root/build-fuzz/tests/fuzz/velmora_${target}_fuzz" -runs=0 -detect_leaks=1 "$corpus" "${seeds[@]}" \
            -artifact_prefix="$root/build-fuzz/artifacts/$target-" > "$log" 2>&1; then
            echo "-- $target: the corpus replayed with leak checks: no leak"
        elif third_party_crash "$log"; then
            echo "-- $target: the leak replay stopped at a known crash inside HDF5/netCDF ($log)"
        else
            status=1
            echo "!! $target: the leak replay failed: $log"
            tail -n 60 "$log"
        fi
    fi
    # Figures over all runs of this target (a run after a known library crash starts afresh).
    awk -v target="$target" -v seconds="$seconds" '
        FNR == 1 { executions += last; last = 0 }
        /stat::number_of_executed_units/ { last = $2 }
        /stat::peak_rss_mb/ { if ($2 > rss) rss = $2 }
        /^#[0-9]+.* cov: / { for (i = 1; i < NF; ++i) { if ($i == "cov:") cov = $(i + 1); if ($i == "ft:") ft = $(i + 1) } }
        END { executions += last; printf "-- %s: %d executions in %d s (%d/s), cov %s, ft %s, peak %s MB\n",
                     target, executions, seconds, executions / (seconds > 0 ? seconds : 1), cov, ft, rss }' \
        /dev/null "$root/build-fuzz/logs/$target"-[0-9]*.log 2> /dev/null || true
done
exit $status
