#!/usr/bin/env bash
# The fuzz targets of tests/fuzz under libFuzzer, with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer: builds build-fuzz/ with clang 22 (only the fuzz targets; the pictures
# and rooms generated at build time come from the Release build in build/), then runs each target
# from its seed corpus for the given time. A crash, a leak, undefined behaviour, an input running
# longer than 30 s, one allocation above 512 MB or a resident size above 3072 MB fails the run.
#
# Usage: tools/fuzz.sh [seconds per target (default 60)] [state|sofa|response ...]
# Inputs that reach new code collect in build-fuzz/corpus/<target>/ and are kept for the next
# run; a failing input is written to build-fuzz/artifacts/ and reproduced with
#   build-fuzz/tests/fuzz/velmora_<target>_fuzz <file>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(state sofa response)

if [ ! -f "$root/build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1 with line tables only: quick to build, and enough for the sanitizers' stack traces.
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVELMORA_LIBFUZZER=ON -DVELMORA_BENCH=OFF -DVELMORA_GENERATED_FROM="$root/build" > /dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)" --target $(printf 'velmora_%s_fuzz ' "${targets[@]}")

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0"
# True when the first stack frame of the sanitizer report that names a library or one of our
# source folders is inside HDF5 or netCDF: damaged HDF5 files can make Debian's HDF5 1.10 free
# uninitialised pointers while nc_open lists a group (a crash we cannot mend from outside; the
# input is kept with the artifacts and the run goes on).
third_party_crash() {
    grep -m1 -E '^ +#[0-9]+ .*(libhdf5|libnetcdf|/(plugins|frame|tests)/)' "$1" | grep -qE 'libhdf5|libnetcdf'
}

status=0
mkdir -p "$root/build-fuzz/artifacts" "$root/build-fuzz/logs"
for target in "${targets[@]}"; do
    corpus="$root/build-fuzz/corpus/$target"
    mkdir -p "$corpus"
    echo "== fuzzing $target for ${seconds} s"
    end=$((SECONDS + seconds))
    run=0
    while [ $SECONDS -lt $end ]; do
        run=$((run + 1))
        log="$root/build-fuzz/logs/$target-$run.log"
        if "$root/build-fuzz/tests/fuzz/velmora_${target}_fuzz" "$corpus" "$root/tests/fuzz/corpus/$target" \
            -dict="$root/tests/fuzz/$target.dict" -max_total_time=$((end - SECONDS)) -timeout=30 \
            -malloc_limit_mb=512 -rss_limit_mb=3072 -print_final_stats=1 \
            -artifact_prefix="$root/build-fuzz/artifacts/$target-" > "$log" 2>&1; then
            grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
            break
        elif third_party_crash "$log"; then
            echo "-- $target: a crash inside HDF5/netCDF, input kept ($(grep -m1 -o 'Test unit written to .*' "$log")); going on"
        else
            status=1
            echo "!! $target failed: $log"
            tail -n 60 "$log"
            break
        fi
    done
done
exit $status
