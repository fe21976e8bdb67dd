#pragma once

#include <functional>
#include <string>

namespace velmora::bench
{
// Runs fn `repeats` times after one warm-up run and returns the median wall time in seconds.
double medianSeconds (const std::function<void()>& fn, int repeats = 5);

// Prints one line: the case, its cost as a fraction of real time for `audioSeconds` of audio,
// and its ratio to a baseline measured in the same run (baselineSeconds <= 0: no ratio).
void report (const std::string& name, double seconds, double audioSeconds, double baselineSeconds);

// onRequestOnly: runs only when its exact name is given, and prints no header of its own (a part
// of another benchmark's report, run in a process of its own).
int registerBench (const char* name, void (*fn)(), bool onRequestOnly = false);
} // namespace velmora::bench

#define VELMORA_BENCH(fnName)                                                                     \
    static void fnName();                                                                         \
    [[maybe_unused]] static const int fnName##Registered = velmora::bench::registerBench (#fnName, fnName); \
    static void fnName()

#define VELMORA_BENCH_ON_REQUEST(fnName)                                                                     \
    static void fnName();                                                                                    \
    [[maybe_unused]] static const int fnName##Registered = velmora::bench::registerBench (#fnName, fnName, true); \
    static void fnName()
