#!/usr/bin/env bash
# Every test: the unit, processor, plug-in (built VST3/LV2 through a host) and fuzz tests of the
# Release build, then the concurrency tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Compiler cache keyed on paths relative to the checkout, so another clone reuses it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs=$(nproc)

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build" -j "$jobs"

# The sanitizer build compiles only what the concurrency tests need.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" > /dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target velmora_tests velmora_engine_tests

status=0
echo "== ThreadSanitizer: concurrency tests"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$root/build-tsan" --output-on-failure -R 'Concurrency|SeveralThreads|OtherThreads' || status=1

echo "== all tests"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" || status=1
exit $status
