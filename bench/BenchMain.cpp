#include "Bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velmora::bench
{
namespace
{
    struct Registered
    {
        const char* name;
        void (*fn)();
        bool onRequestOnly;
    };

    std::vector<Registered>& registry()
    {
        static std::vector<Registered> benches;
        return benches;
    }
} // namespace

int registerBench (const char* name, void (*fn)(), bool onRequestOnly)
{
    registry().push_back ({ name, fn, onRequestOnly });
    return static_cast<int> (registry().size());
}

double medianSeconds (const std::function<void()>& fn, int repeats)
{
    fn();
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        fn();
        times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

void report (const std::string& name, double seconds, double audioSeconds, double baselineSeconds)
{
    std::printf ("%-58s %9.3f ms  %8.4f x real time", name.c_str(), seconds * 1000.0, seconds / audioSeconds);
    if (baselineSeconds > 0.0)
        std::printf ("  ratio to baseline %.3f", seconds / baselineSeconds);
    std::printf ("\n");
    std::fflush (stdout);
}
} // namespace velmora::bench

// velmora_bench [name-substring ...]: runs every registered benchmark, or those whose names match
// (benchmarks run on request only: their exact names).
int main (int argc, char** argv)
{
    for (const auto& bench : velmora::bench::registry())
    {
        bool selected = argc < 2 && ! bench.onRequestOnly;
        for (int i = 1; i < argc; ++i)
            selected = selected || (bench.onRequestOnly ? std::strcmp (bench.name, argv[i]) == 0
                                                        : std::strstr (bench.name, argv[i]) != nullptr);
        if (! selected)
            continue;
        if (! bench.onRequestOnly)
            std::printf ("== %s\n", bench.name);
        bench.fn();
    }
    return 0;
}
