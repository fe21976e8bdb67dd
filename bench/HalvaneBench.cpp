// Cost of Halvane's AmbixConvolver beside zita-convolver doing the same convolutions in the same
// run: the 1,024,000-sample response (21.3 s) with the spread locked (W with four response
// channels) and unlocked (plus the directional channels each with six seconds of the
// omnidirectional response), the longest library room and the built-in default response. Costs
// are process CPU time (zita computes its longer partitions on threads of its own), in 512-sample
// blocks; zita's figure is the better of its plain and its FFTW-measured vector configuration, both
// with partitions from 512 to 8192 samples. Then the cost of single callbacks at 64 and 512
// samples (the calling thread's CPU time, which other processes' load leaves out; each callback's
// least over a few runs, see kCallbackRuns): worst and 99.9th percentile beside mean; in a run with
// a keep swap, the worst and the mean of the callbacks from its claim to its swap beside the mean.

#include "AmbixConvolver.h"
#include "Bench.h"
#include "HalvaneBenchResponses.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if HALVANE_BENCH_PROCESSOR
    #include "HalvaneProcessor.h"
    #include "ResponseTable.h"

    #include <sys/wait.h>
    #include <unistd.h>
#endif

#if HALVANE_BENCH_ZITA
    #include <sched.h>
    #include <zita-convolver.h>
#endif

namespace
{
using halvane::AmbixConvolver;
using halvane::ResponseSpectra;
using namespace halvane::bench;

constexpr int kBlock = 512;
constexpr int kSeconds = 4;

volatile float sink = 0.0f;

// Median process CPU time of fn (all threads), seconds.
double medianCpuSeconds (const std::function<void()>& fn)
{
    double runs[3];
    fn();
    for (auto& t : runs)
    {
        const auto start = std::clock();
        fn();
        t = static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC;
    }
    std::sort (std::begin (runs), std::end (runs));
    return runs[1];
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

// Both engines loaded as the processor loads them.
struct Engines
{
    explicit Engines (const Channels& response)
    {
        const auto length = (int) response[0].size();
        const float* full[4] { response[0].data(), response[1].data(), response[2].data(), response[3].data() };
        const auto spectra = std::make_shared<const ResponseSpectra> (full, 4, length);
        fromW.loadSpectra (spectra, AmbixConvolver::Swap::reset);
        if (length <= kPerChannelLength)
        {
            perChannel.loadSpectra (spectra, AmbixConvolver::Swap::reset, true);
        }
        else
        {
            const float* omni[1] { response[0].data() };
            perChannel.loadSpectra (std::make_shared<const ResponseSpectra> (omni, 1, kPerChannelLength), AmbixConvolver::Swap::reset);
        }
    }

    void process (const float* const* in, bool locked)
    {
        if (! locked)
            perChannel.processPerChannel (in, perWet, 4, blockSize);
        fromW.processFromW (in, wet, 4, blockSize);
        sink = sink + wet[3][blockSize - 1];
    }

    AmbixConvolver fromW { AmbixConvolver::Operation::fromW };
    AmbixConvolver perChannel { AmbixConvolver::Operation::perChannel };
    int blockSize = kBlock;
    std::vector<float> out = std::vector<float> ((size_t) 8 * AmbixConvolver::maxBlock);
    float* wet[4] { out.data(), out.data() + 8192, out.data() + 2 * 8192, out.data() + 3 * 8192 };
    float* perWet[4] { out.data() + 4 * 8192, out.data() + 5 * 8192, out.data() + 6 * 8192, out.data() + 7 * 8192 };
};

double runOurs (const Channels& response, bool locked)
{
    const auto input = makeInput (kSeconds);
    Engines engines (response);
    return medianCpuSeconds ([&] {
        for (int start = 0; start + kBlock <= kSeconds * kRate; start += kBlock)
        {
            const float* in[4] { input[0].data() + start, input[1].data() + start, input[2].data() + start, input[3].data() + start };
            engines.process (in, locked);
        }
    });
}

// Callback costs are thread CPU time, which on this virtual machine also counts the moments its
// host takes the processor away: they land on random callbacks, hundreds of microseconds to
// milliseconds each, different in every run. The engine's work per callback follows from sample
// counts alone, the same in every run of the same audio through fresh engines, so each callback's
// least cost over a few such runs is its own; each run's raw worst is reported beside it.
constexpr int kCallbackRuns = 3;

// The least over the runs of each callback's cost; runs: one cost per callback each, in order.
std::vector<double> leastOfRuns (const std::vector<std::vector<double>>& runs)
{
    auto least = runs.front();
    for (const auto& run : runs)
        for (size_t i = 0; i < least.size(); ++i)
            least[i] = std::min (least[i], run[i]);
    return least;
}

double meanOf (const std::vector<double>& costs, size_t first, size_t end)
{
    double total = 0.0;
    for (auto i = first; i < end; ++i)
        total += costs[i];
    return total / (double) (end - first);
}

std::string rawWorstOfEachRun (const std::vector<std::vector<double>>& runs, size_t first, size_t end, double mean)
{
    std::string text;
    for (const auto& run : runs)
    {
        const auto worst = *std::max_element (run.begin() + (std::ptrdiff_t) first, run.begin() + (std::ptrdiff_t) end);
        char figure[64];
        std::snprintf (figure, sizeof figure, "%s%.1f us (%.2f x)", text.empty() ? "" : ", ", worst * 1.0e6, worst / mean);
        text += figure;
    }
    return text;
}

struct CallbackCosts
{
    double mean, worst, nearWorst; // seconds, of each callback's least cost; nearWorst: the 99.9th percentile
    int overEightTimesMean;
    std::string rawWorst;
};

// Thread CPU time of each callback over eight seconds of audio, spread unlocked, after eight
// seconds that warm up.
CallbackCosts callbackCosts (const Channels& response, int blockSize)
{
    constexpr int seconds = 8;
    const auto input = makeInput (seconds);
    std::vector<std::vector<double>> runs;
    for (int run = 0; run < kCallbackRuns; ++run)
    {
        Engines engines (response);
        engines.blockSize = blockSize;
        std::vector<double> costs;
        for (int pass = 0; pass < 2; ++pass)
            for (int start = 0; start + blockSize <= seconds * kRate; start += blockSize)
            {
                const float* in[4] { input[0].data() + start, input[1].data() + start, input[2].data() + start, input[3].data() + start };
                const auto before = threadCpuSeconds();
                engines.process (in, false);
                if (pass == 1)
                    costs.push_back (threadCpuSeconds() - before);
            }
        runs.push_back (std::move (costs));
    }
    auto least = leastOfRuns (runs);
    const auto mean = meanOf (least, 0, least.size());
    const auto over = (int) std::count_if (least.begin(), least.end(), [mean] (double cost) { return cost > 8.0 * mean; });
    const auto rawWorst = rawWorstOfEachRun (runs, 0, least.size(), mean);
    std::sort (least.begin(), least.end());
    return { mean, least.back(), least[least.size() * 999 / 1000], over, rawWorst };
}

// Thread CPU time of the callbacks of four seconds of audio with a keep swap (the response at half
// its level, as a reshaped decay of the same length) raised at input sample requestAt (about two
// seconds in): the worst and the mean of the callbacks from its claim to its swap (up to the callback
// after the swap partition), and the mean of those in the last second.
struct KeepSwapCosts
{
    double mean, preparationWorst, preparationMean; // seconds, of each callback's least cost
    int preparationCallbacks;
    std::string rawWorst;
};

KeepSwapCosts keepSwapCosts (const Channels& response, int blockSize, int requestAt)
{
    constexpr int seconds = 4;
    const auto input = makeInput (seconds);
    const auto length = (int) response[0].size();
    Channels reshaped = response;
    for (auto& channel : reshaped)
        for (auto& sample : channel)
            sample *= 0.5f;
    const float* full[4] { reshaped[0].data(), reshaped[1].data(), reshaped[2].data(), reshaped[3].data() };
    const float* omni[1] { reshaped[0].data() };
    const auto claimedAt = (requestAt + blockSize - 1) / blockSize * blockSize;
    const auto preparationEnd = claimedAt + AmbixConvolver::keepSwapDelay + AmbixConvolver::partitionSize + blockSize;

    std::vector<std::vector<double>> runs;
    for (int run = 0; run < kCallbackRuns; ++run)
    {
        Engines engines (response);
        engines.blockSize = blockSize;
        // New sets each run: the loader's writes, which leave the claiming callback's caches cold,
        // are part of what is measured.
        const auto spectra = std::make_shared<const ResponseSpectra> (full, 4, length);
        const auto omniSpectra = length <= kPerChannelLength ? spectra
                                                             : std::make_shared<const ResponseSpectra> (omni, 1, kPerChannelLength);
        std::vector<double> costs;
        for (int start = 0; start + blockSize <= seconds * kRate; start += blockSize)
        {
            if (start == claimedAt)
            {
                // On a thread of its own, as the processor's loader runs beside the audio thread.
                std::thread loader ([&] {
                    engines.fromW.loadSpectra (spectra, AmbixConvolver::Swap::keep);
                    engines.perChannel.loadSpectra (omniSpectra, AmbixConvolver::Swap::keep, length <= kPerChannelLength);
                });
                loader.join();
            }
            const float* in[4] { input[0].data() + start, input[1].data() + start, input[2].data() + start, input[3].data() + start };
            const auto before = threadCpuSeconds();
            engines.process (in, false);
            costs.push_back (threadCpuSeconds() - before);
        }
        runs.push_back (std::move (costs));
    }
    const auto least = leastOfRuns (runs);
    const auto first = (size_t) (claimedAt / blockSize), end = (size_t) ((preparationEnd + blockSize - 1) / blockSize);
    const auto afterFirst = (size_t) ((requestAt + kRate) / blockSize + 1);
    KeepSwapCosts costs {};
    costs.mean = meanOf (least, afterFirst, least.size());
    costs.preparationWorst = *std::max_element (least.begin() + (std::ptrdiff_t) first, least.begin() + (std::ptrdiff_t) end);
    costs.preparationMean = meanOf (least, first, end);
    costs.preparationCallbacks = (int) (end - first);
    costs.rawWorst = rawWorstOfEachRun (runs, first, end, costs.mean);
    return costs;
}

#if HALVANE_BENCH_ZITA
double runZitaWith (const Channels& response, bool locked, unsigned options)
{
    const auto input = makeInput (kSeconds);
    const auto length = (int) response[0].size();
    Convproc convolver;
    convolver.set_options (options);
    if (convolver.configure (4, 4, (unsigned) length, kBlock, kBlock, Convproc::MAXPART, 0.0f) != 0)
        return -1.0;
    for (int c = 0; c < 4; ++c)
        convolver.impdata_create (0, (uint32_t) c, 1, const_cast<float*> (response[(size_t) c].data()), 0, length);
    if (! locked)
        for (int c = 1; c < 4; ++c)
            convolver.impdata_create ((uint32_t) c, (uint32_t) c, 1, const_cast<float*> (response[0].data()), 0,
                                      std::min (length, kPerChannelLength));
    if (convolver.start_process (0, SCHED_OTHER) != 0)
        return -1.0;

    const auto seconds = medianCpuSeconds ([&] {
        for (int start = 0; start + kBlock <= kSeconds * kRate; start += kBlock)
        {
            for (uint32_t c = 0; c < 4; ++c)
                std::copy (input[c].data() + start, input[c].data() + start + kBlock, convolver.inpdata (c));
            convolver.process (true);
            sink = sink + convolver.outdata (3)[kBlock - 1];
        }
    });
    convolver.stop_process();
    convolver.cleanup();
    return seconds;
}

double runZita (const Channels& response, bool locked)
{
    const auto plain = runZitaWith (response, locked, 0);
    const auto measured = runZitaWith (response, locked, Convproc::OPT_FFTW_MEASURE | Convproc::OPT_VECTOR_MODE);
    return plain > 0.0 && measured > 0.0 ? std::min (plain, measured) : std::max (plain, measured);
}
#else
double runZita (const Channels&, bool) { return -1.0; }
#endif

#if HALVANE_BENCH_PROCESSOR
using Processor = halvane::TexturePlugAudioProcessor;

std::size_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (std::size_t) sysconf (_SC_PAGESIZE);
}

// Plays 16-channel blocks of noise on the first four channels until the processor has handed its
// response over, and frees what the engines gave up, as the timer does.
void settle (Processor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    for (int block = 0; block < 400 && (block < 8 || processor.isResponseHandOverPending()); ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        processor.timerCallback();
    }
}

// Resident memory one processor adds, measured in a fresh process (this program run again for
// halvaneProcessorMemory alone): from before its construction to after its response was handed
// over. `load`: "default", "file:<path>" or "library:<folder>:<number>".
void reportMemory (const std::string& load)
{
    std::fflush (stdout);
    const auto child = fork();
    if (child == 0)
    {
        setenv ("HALVANE_BENCH_MEMORY", load.c_str(), 1);
        execl ("/proc/self/exe", "velmora_bench", "halvaneProcessorMemory", static_cast<char*> (nullptr));
        _exit (1);
    }
    waitpid (child, nullptr, 0);
}

void measureMemory (const std::string& load)
{
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    const auto before = residentBytes();
    auto processor = std::make_unique<Processor> (velmora::HostKind::other);
    processor->prepareToPlay (kRate, kBlock);
    std::string name = "built-in default response";
    if (load.rfind ("file:", 0) == 0)
    {
        processor->setUserResponseFile (load.substr (5));
        processor->setIdxRir (halvane::customResponse);
        processor->loadImpulseResponse();
        name = "user's file of " + std::to_string (processor->getResponseUsedLength()) + " samples";
    }
    else if (load.rfind ("library:", 0) == 0)
    {
        const auto separator = load.rfind (':');
        processor->setLibraryFolder (juce::File (load.substr (8, separator - 8)));
        processor->setIdxRir (std::stoi (load.substr (separator + 1)));
        processor->loadImpulseResponse();
        name = "library room " + load.substr (separator + 1) + " of " + std::to_string (processor->getResponseUsedLength()) + " samples";
    }
    juce::AudioBuffer<float> buffer (16, kBlock);
    settle (*processor, buffer);
    const auto added = static_cast<double> (residentBytes()) - static_cast<double> (before);
    std::printf ("Halvane processor resident memory, %-40s %7.1f MB (%.1f MiB)\n", (name + ":").c_str(), added / 1.0e6,
                 added / 1048576.0);
}

juce::File writeResponseFile (const Channels& response)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("halvane-bench-response.wav");
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), kRate, 4, 32, {}, 0));
    const float* channels[4] { response[0].data(), response[1].data(), response[2].data(), response[3].data() };
    writer->writeFromFloatArrays (channels, 4, (int) response[0].size());
    return file;
}

// Process CPU time of the processor with the spread unlocked, 512-sample blocks of 16 channels.
double runProcessor (const juce::File& responseFile)
{
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    Processor processor (velmora::HostKind::other);
    processor.prepareToPlay (kRate, kBlock);
    processor.setUserResponseFile (responseFile.getFullPathName());
    processor.setIdxRir (halvane::customResponse);
    processor.loadImpulseResponse();
    juce::AudioBuffer<float> buffer (16, kBlock);
    settle (processor, buffer);

    const auto input = makeInput (kSeconds);
    juce::MidiBuffer midi;
    return medianCpuSeconds ([&] {
        for (int start = 0; start + kBlock <= kSeconds * kRate; start += kBlock)
        {
            buffer.clear();
            for (int c = 0; c < 4; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + start, kBlock);
            processor.processBlock (buffer, midi);
            sink = sink + buffer.getSample (3, kBlock - 1);
        }
    });
}
#endif

void compare (const std::string& name, const Channels& response, bool locked)
{
    const auto zita = runZita (response, locked);
    const auto ours = runOurs (response, locked);
    const std::string mode = locked ? ", spread locked" : ", spread unlocked";
    if (zita > 0.0)
        velmora::bench::report ("zita-convolver, " + name + mode, zita, kSeconds, 0.0);
    else
        std::printf ("zita-convolver not available: no baseline for %s\n", name.c_str());
    velmora::bench::report ("Halvane AmbixConvolver, " + name + mode, ours, kSeconds, zita);
}
} // namespace

VELMORA_BENCH (halvaneConvolver)
{
    const auto& longest = syntheticResponse();
    compare ("1,024,000-sample response", longest, true);
    compare ("1,024,000-sample response", longest, false);
    const auto room = longestLibraryRoom();
    if (! room.channels.empty())
        compare ("longest room (" + room.name + ", " + std::to_string (room.channels[0].size()) + " samples)", room.channels, false);
    compare ("built-in default response", defaultResponseChannels(), false);

#if HALVANE_BENCH_PROCESSOR
    const auto responseFile = writeResponseFile (longest);
    const auto zita = runZita (longest, false);
    const auto processor = runProcessor (responseFile);
    velmora::bench::report ("Halvane processor, 1,024,000-sample response, spread unlocked", processor, kSeconds, zita);

    reportMemory ("default");
    reportMemory ("file:" + responseFile.getFullPathName().toStdString());
    if (! room.channels.empty())
        reportMemory ("library:" HALVANE_ROOMS_DIR "/IRsamp:" + std::to_string (std::stoi (room.name.substr (2))));
    responseFile.deleteFile();
#endif
}

// The single callbacks, steady and around a keep swap (velmora_bench halvaneCallbacks runs these alone).
VELMORA_BENCH (halvaneCallbacks)
{
    const auto& longest = syntheticResponse();
    for (const auto blockSize : { 64, 512 })
    {
        const auto costs = callbackCosts (longest, blockSize);
        std::printf ("Halvane callbacks of %3d samples, 1,024,000-sample response, spread unlocked, each callback's least of %d runs: "
                     "mean %.1f us, 99.9th percentile %.1f us (%.2f x mean), worst %.1f us (%.2f x mean), %d of %d over 8 x mean; "
                     "raw worst of each run: %s\n",
                     blockSize, kCallbackRuns, costs.mean * 1.0e6, costs.nearWorst * 1.0e6, costs.nearWorst / costs.mean,
                     costs.worst * 1.0e6, costs.worst / costs.mean, costs.overEightTimesMean, 8 * kRate / blockSize,
                     costs.rawWorst.c_str());
    }
    // Claimed early in a period of the longest partitions (two of its windows computed again) and
    // late in one (one window).
    for (const auto requestAt : { 3 * 32768 + 512, 2 * kRate })
        for (const auto blockSize : { 64, 512 })
        {
            const auto costs = keepSwapCosts (longest, blockSize, requestAt);
            std::printf ("Halvane keep swap at sample %d (%d into a 32768-sample period), callbacks of %3d samples, "
                         "1,024,000-sample response: its %d callbacks from claim to swap, each callback's least of %d runs: worst "
                         "%.1f us (%.2f x the mean callback after it, %.1f us), mean %.1f us (%.2f x); raw worst of each run: %s\n",
                         requestAt, requestAt % 32768, blockSize, costs.preparationCallbacks, kCallbackRuns,
                         costs.preparationWorst * 1.0e6, costs.preparationWorst / costs.mean, costs.mean * 1.0e6,
                         costs.preparationMean * 1.0e6, costs.preparationMean / costs.mean, costs.rawWorst.c_str());
        }
}

#if HALVANE_BENCH_PROCESSOR
// Run by reportMemory in a process of its own.
VELMORA_BENCH_ON_REQUEST (halvaneProcessorMemory)
{
    if (const auto* load = std::getenv ("HALVANE_BENCH_MEMORY"))
        measureMemory (load);
}
#endif
