// AmbixConvolver against independent time-domain references: direct double-precision
// convolutions, crossfaded by the swap formulas for the swaps.

#include "AmbixConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
using halvane::AmbixConvolver;
using Swap = AmbixConvolver::Swap;
using Channels = std::vector<std::vector<float>>; // [channel][sample]

constexpr int block = AmbixConvolver::partitionSize;
constexpr int latency = AmbixConvolver::latency;

// Where a swap lands, by the engine's contract: a request raised before the callback that starts
// at input sample `requestAt` is claimed there; a reset swap is served at the first partition
// completed after the claim, a keep swap at the first partition completed at least 16384 samples
// after it. The result is the swap partition's start T (convolution time), where the crossfade
// begins.
int swapStartFor (bool keep, int requestAt)
{
    const auto completedAt = keep ? (requestAt + 16384 + block - 1) / block * block : requestAt / block * block + block;
    return completedAt - block;
}

std::vector<float> noise (int length, std::uint32_t seed, double decaySamples = 0.0)
{
    std::vector<float> samples ((size_t) length);
    auto state = seed * 2654435761u + 1u;
    for (int i = 0; i < length; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const auto uniform = static_cast<double> (state >> 8) / 8388608.0 - 1.0;
        samples[(size_t) i] = static_cast<float> (decaySamples > 0.0 ? uniform * std::exp (-i / decaySamples) : uniform);
    }
    return samples;
}

Channels noiseChannels (int length, std::uint32_t seed, double decaySamples = 0.0)
{
    Channels channels;
    for (int c = 0; c < 4; ++c)
        channels.push_back (noise (length, seed + (std::uint32_t) c * 101u, decaySamples));
    return channels;
}

std::vector<const float*> pointers (const Channels& channels)
{
    std::vector<const float*> result;
    for (const auto& channel : channels)
        result.push_back (channel.data());
    return result;
}

// Direct convolution in double precision; silent input samples cost nothing.
std::vector<double> convolve (const std::vector<float>& x, const std::vector<float>& h, int length)
{
    std::vector<double> y ((size_t) length, 0.0);
    for (int k = 0; k < std::min (length, (int) x.size()); ++k)
    {
        const double xk = x[(size_t) k];
        if (xk == 0.0)
            continue;
        const auto count = std::min ((int) h.size(), length - k);
        for (int i = 0; i < count; ++i)
            y[(size_t) (k + i)] += xk * h[(size_t) i];
    }
    return y;
}

// A noise burst of `burst` samples, then single pulses every `spacing` samples: input that reaches
// every partition of a long response for the cost of a few direct convolutions.
Channels sparseInput (int length, std::uint32_t seed, int burst, int spacing)
{
    auto channels = noiseChannels (length, seed);
    for (auto& channel : channels)
        for (int i = burst; i < length; ++i)
            if ((i - burst) % spacing != spacing - 1)
                channel[(size_t) i] = 0.0f;
    return channels;
}

using Operation = AmbixConvolver::Operation;

// Drives an engine through blocks of `blockSize` over `input`, returning its four output channels
// (a channel not produced keeps NaN). beforeBlock(start) runs before each block.
Channels run (AmbixConvolver& engine, Operation operation, const Channels& input, int blockSize, int numChannels = 4,
              const std::function<void (int)>& beforeBlock = {})
{
    const auto length = (int) input[0].size();
    Channels output (4, std::vector<float> ((size_t) length, std::numeric_limits<float>::quiet_NaN()));
    std::vector<float> scratch (4 * (size_t) AmbixConvolver::maxBlock);
    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        if (beforeBlock)
            beforeBlock (start);
        const float* in[4];
        float* out[4];
        for (int c = 0; c < 4; ++c)
        {
            in[c] = input[(size_t) c].data() + start;
            out[c] = output[(size_t) c].data() + start;
        }
        if (operation == Operation::fromW)
            engine.processFromW (in, out, numChannels, n);
        else
            engine.processPerChannel (in, out, numChannels, n);
    }
    return output;
}

// An engine holding `response` as its active set, with clear history and its partition phase at 0.
std::unique_ptr<AmbixConvolver> engineWith (const Channels& response, Operation operation)
{
    auto engine = std::make_unique<AmbixConvolver> (operation);
    EXPECT_TRUE (engine->loadResponse (pointers (response).data(), (int) response[0].size(), Swap::reset));
    run (*engine, operation, Channels (4, std::vector<float> (block, 0.0f)), block);
    EXPECT_FALSE (engine->isRequestOutstanding());
    return engine;
}

int inputChannelFor (Operation operation, int outputChannel) { return operation == Operation::fromW ? 0 : outputChannel; }
int firstProduced (Operation operation) { return operation == Operation::fromW ? 0 : 1; }

double peakOf (const std::vector<double>& values)
{
    double peak = 0.0;
    for (auto v : values)
        peak = std::max (peak, std::abs (v));
    return peak;
}

//==============================================================================
// Exact convolution (cut-offs disabled) at every host block size, both operations.
struct ReferenceCase
{
    Operation operation;
    int blockSize;
};

void PrintTo (const ReferenceCase& reference, std::ostream* stream)
{
    *stream << (reference.operation == Operation::fromW ? "fromW" : "perChannel") << " block " << reference.blockSize;
}

class HalvaneConvolverReference : public ::testing::TestWithParam<ReferenceCase>
{
protected:
    static constexpr int responseLength = 5000; // 10 partitions, the last one partial
    static constexpr int inputLength = 17000;

    static const Channels& response()
    {
        static const auto channels = noiseChannels (responseLength, 7, 1500.0);
        return channels;
    }
    static const Channels& input()
    {
        static const auto channels = noiseChannels (inputLength, 99);
        return channels;
    }
    // reference[input channel][response channel]
    static const std::vector<double>& reference (int inputChannel, int responseChannel)
    {
        static std::vector<std::vector<double>> cache (16);
        auto& entry = cache[(size_t) (inputChannel * 4 + responseChannel)];
        if (entry.empty())
            entry = convolve (input()[(size_t) inputChannel], response()[(size_t) responseChannel], inputLength - latency);
        return entry;
    }
};

TEST_P (HalvaneConvolverReference, MatchesDirectConvolutionDelayedBy512)
{
    const auto [operation, blockSize] = GetParam();
    auto engine = engineWith (response(), operation);
    const auto output = run (*engine, operation, input(), blockSize);

    for (int c = firstProduced (operation); c < 4; ++c)
    {
        const auto& expected = reference (inputChannelFor (operation, c), c);
        const auto tolerance = 1.0e-5 * peakOf (expected);
        for (int t = 0; t < latency; ++t)
            ASSERT_EQ (output[(size_t) c][(size_t) t], 0.0f) << "channel " << c << " sample " << t;
        double worst = 0.0;
        for (int t = latency; t < inputLength; ++t)
            worst = std::max (worst, std::abs (output[(size_t) c][(size_t) t] - expected[(size_t) (t - latency)]));
        EXPECT_LE (worst, tolerance) << "channel " << c;
    }
    if (operation == Operation::perChannel)
    {
        EXPECT_TRUE (std::isnan (output[0][0]) && std::isnan (output[0][inputLength - 1])) << "channel 0 must stay untouched";
    }
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, HalvaneConvolverReference,
                          ::testing::Values (ReferenceCase { Operation::fromW, 1 }, ReferenceCase { Operation::fromW, 100 },
                                             ReferenceCase { Operation::fromW, 512 }, ReferenceCase { Operation::fromW, 8192 },
                                             ReferenceCase { Operation::perChannel, 1 }, ReferenceCase { Operation::perChannel, 100 },
                                             ReferenceCase { Operation::perChannel, 512 },
                                             ReferenceCase { Operation::perChannel, 8192 }),
                          [] (const auto& info) {
                              return std::string (info.param.operation == Operation::fromW ? "FromW_" : "PerChannel_")
                                   + std::to_string (info.param.blockSize);
                          });

//==============================================================================
// Responses ending exactly on each level's last partition and one sample past it: the head
// (partitions of 512 up to 7680), then 4096 (up to 65024, or up to 204288 as the last level) and
// 32768.
struct BoundaryCase
{
    int length;
    int levels; // levels of the cut
    Operation operation;
    int blockSize;
};

void PrintTo (const BoundaryCase& boundary, std::ostream* stream)
{
    *stream << boundary.length << " samples, block " << boundary.blockSize;
}

class HalvaneConvolverBoundaries : public ::testing::TestWithParam<BoundaryCase>
{
};

TEST_P (HalvaneConvolverBoundaries, MatchesDirectConvolutionOverTheWholeResponse)
{
    const auto [length, levels, operation, blockSize] = GetParam();
    const auto response = noiseChannels (length, 13, length / 2.0 + 50.0);
    const auto inputLength = length + 4 * block + 1500;
    const auto input = sparseInput (inputLength, 29, 1500, std::max (997, length / 40));
    auto engine = engineWith (response, operation);
    ASSERT_EQ ((int) engine->getActiveSpectra().getLevels().size(), levels);
    const auto output = run (*engine, operation, input, blockSize);

    for (int c = firstProduced (operation); c < 4; ++c)
    {
        const auto expected = convolve (input[(size_t) inputChannelFor (operation, c)], response[(size_t) c], inputLength - latency);
        const auto tolerance = 1.0e-5 * peakOf (expected);
        for (int t = 0; t < inputLength; ++t)
            ASSERT_NEAR (output[(size_t) c][(size_t) t], t < latency ? 0.0 : expected[(size_t) (t - latency)], tolerance)
                << "channel " << c << " sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (Lengths, HalvaneConvolverBoundaries,
                          ::testing::Values (BoundaryCase { 1, 1, Operation::fromW, 1 },
                                             BoundaryCase { 512, 1, Operation::perChannel, 100 },
                                             BoundaryCase { 513, 1, Operation::fromW, 512 },
                                             BoundaryCase { 7680, 1, Operation::fromW, 700 },
                                             BoundaryCase { 7681, 2, Operation::perChannel, 64 },
                                             BoundaryCase { 65024, 2, Operation::perChannel, 512 },
                                             BoundaryCase { 65025, 2, Operation::fromW, 1000 },
                                             BoundaryCase { 204288, 2, Operation::fromW, 8192 },
                                             BoundaryCase { 204289, 3, Operation::fromW, 333 },
                                             BoundaryCase { 294400, 3, Operation::fromW, 64 },
                                             BoundaryCase { 294401, 3, Operation::perChannel, 8192 }),
                          [] (const auto& info) {
                              return std::to_string (info.param.length) + "_Block" + std::to_string (info.param.blockSize);
                          });

// A set of one channel serves every channel; so does channel 0 of a wider set when asked.
TEST (HalvaneConvolver, OneResponseChannelServesEveryChannelWhenShared)
{
    constexpr int length = 5000, inputLength = 8000;
    const auto response = noiseChannels (length, 37, 1500.0);
    const auto input = noiseChannels (inputLength, 39);
    const auto full = std::make_shared<const halvane::ResponseSpectra> (pointers (response).data(), 4, length);
    const float* first[] { response[0].data() };
    const auto single = std::make_shared<const halvane::ResponseSpectra> (first, 1, length);

    for (const auto& [spectra, fromFirst] : { std::make_pair (single, false), std::make_pair (full, true) })
    {
        AmbixConvolver engine (Operation::perChannel);
        ASSERT_TRUE (engine.loadSpectra (spectra, Swap::reset, fromFirst));
        run (engine, Operation::perChannel, Channels (4, std::vector<float> (block, 0.0f)), block);
        const auto output = run (engine, Operation::perChannel, input, 300);
        for (int c = 1; c < 4; ++c)
        {
            const auto expected = convolve (input[(size_t) c], response[0], inputLength - latency);
            for (int t = latency; t < inputLength; ++t)
                ASSERT_NEAR (output[(size_t) c][(size_t) t], expected[(size_t) (t - latency)], 1.0e-5 * peakOf (expected))
                    << "channel " << c << " sample " << t;
        }
    }
}

// The audio thread only exchanges pointers: the set it gives up stays referenced until the loader
// releases it, and both engines holding one set keep it alive until both have let it go.
TEST (HalvaneConvolver, TheOutgoingSetIsFreedByTheLoader)
{
    const auto response = noiseChannels (3000, 43, 800.0);
    auto shared = std::make_shared<const halvane::ResponseSpectra> (pointers (response).data(), 4, 3000);
    AmbixConvolver fromW (Operation::fromW), perChannel (Operation::perChannel);
    ASSERT_TRUE (fromW.loadSpectra (shared, Swap::reset));
    ASSERT_TRUE (perChannel.loadSpectra (shared, Swap::reset, true));
    const Channels silence (4, std::vector<float> (block, 0.0f));
    run (fromW, Operation::fromW, silence, block);
    run (perChannel, Operation::perChannel, silence, block);
    EXPECT_EQ (shared.use_count(), 3);

    const std::weak_ptr<const halvane::ResponseSpectra> watched = shared;
    shared.reset();
    for (auto* engine : { &fromW, &perChannel })
        ASSERT_TRUE (engine->loadResponse (pointers (response).data(), 1000, Swap::reset));
    run (fromW, Operation::fromW, silence, block);
    run (perChannel, Operation::perChannel, silence, block);
    EXPECT_FALSE (watched.expired()) << "the audio thread must not free a set";
    fromW.releaseTakenSets();
    EXPECT_FALSE (watched.expired()) << "the other engine still holds it";
    perChannel.releaseTakenSets();
    EXPECT_TRUE (watched.expired());
    EXPECT_EQ (fromW.getPendingSpectra(), nullptr);
    EXPECT_EQ (fromW.getActiveSpectra().getLength(), 1000);
}

//==============================================================================
TEST (HalvaneConvolver, TheBuiltInResponseIsActiveFromConstruction)
{
    AmbixConvolver engine (Operation::fromW);
    EXPECT_EQ (engine.getActiveSpectra().getLength(), AmbixConvolver::defaultResponseLength);
    EXPECT_EQ (engine.getPendingSpectra(), nullptr);

    // An impulse reproduces the first partition of the built-in response, 512 samples late.
    Channels input (4, std::vector<float> (2 * block, 0.0f));
    input[0][0] = 1.0f;
    const auto output = run (engine, Operation::fromW, input, 2 * block);
    const auto* response = AmbixConvolver::defaultResponse();
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < block; ++i)
        {
            ASSERT_EQ (output[(size_t) c][(size_t) i], 0.0f);
            ASSERT_NEAR (output[(size_t) c][(size_t) (block + i)], response[(size_t) c * AmbixConvolver::defaultResponseLength + (size_t) i],
                         1.0e-5);
        }
}

TEST (HalvaneConvolver, ABlockLongerThan8192ProducesOnly8192Samples)
{
    AmbixConvolver engine (Operation::fromW);
    const auto input = noiseChannels (10000, 21);
    Channels output (4, std::vector<float> (10000, -7.0f));
    const auto in = pointers (input);
    float* out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = output[(size_t) c].data();
    engine.processFromW (in.data(), out, 4, 10000);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NE (output[(size_t) c][8191 - 0], -7.0f);
        for (int i = 8192; i < 10000; ++i)
            ASSERT_EQ (output[(size_t) c][(size_t) i], -7.0f);
    }
}

TEST (HalvaneConvolver, ABlockOfZeroSamplesChangesNothing)
{
    const auto input = noiseChannels (3000, 31);
    AmbixConvolver plain (Operation::fromW), interrupted (Operation::fromW);
    const auto expected = run (plain, Operation::fromW, input, 300);
    float dummy[4] {};
    const float* in[4] { dummy, dummy, dummy, dummy };
    float* out[4] { dummy, dummy, dummy, dummy };
    const auto output = run (interrupted, Operation::fromW, input, 300, 4, [&] (int) { interrupted.processFromW (in, out, 4, 0); });
    EXPECT_EQ (output, expected);
}

TEST (HalvaneConvolver, ResponsesAreCutTo1024000SamplesAndEmptyOnesAreOneSilentPartition)
{
    AmbixConvolver engine (Operation::fromW);
    const std::vector<float> longChannel (1500000, 0.25f);
    const float* channels[4] { longChannel.data(), longChannel.data(), longChannel.data(), longChannel.data() };
    ASSERT_TRUE (engine.loadResponse (channels, 1500000, Swap::reset));
    ASSERT_NE (engine.getPendingSpectra(), nullptr);
    EXPECT_EQ (engine.getPendingSpectra()->getLength(), AmbixConvolver::maxResponseSamples);
    const auto& top = engine.getPendingSpectra()->getLevels().back();
    EXPECT_GE (top.start + top.count * top.size, AmbixConvolver::maxResponseSamples);
    EXPECT_LT (top.start + (top.count - 1) * top.size, AmbixConvolver::maxResponseSamples);

    ASSERT_TRUE (engine.loadResponse (channels, 0, Swap::reset));
    const auto& silent = *engine.getPendingSpectra();
    ASSERT_EQ (silent.getLevels().size(), 1u);
    EXPECT_EQ (silent.getLevels()[0].count, 1);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 2 * block; ++i)
            ASSERT_EQ (silent.partition (c, 0, 0)[i], 0.0f);
}

//==============================================================================
// A request the audio thread has not taken yet is withdrawn and rewritten by the next load: the
// last response is the one taken, and a reset still outstanding stays a reset. Checked with an
// impulse at input sample 0 whose reverberation the history carries across the swap.
struct WithdrawnRequestCase
{
    const char* name;
    Swap first, second;
    bool historyKept;
};

void PrintTo (const WithdrawnRequestCase& request, std::ostream* stream) { *stream << request.name; }

class HalvaneConvolverWithdrawnRequest : public ::testing::TestWithParam<WithdrawnRequestCase>
{
};

TEST_P (HalvaneConvolverWithdrawnRequest, TheLastResponseIsTakenAndAResetStaysAReset)
{
    const auto& param = GetParam();
    constexpr int length = 3 * block; // the same partition count for all three responses
    const auto before = noiseChannels (length, 81), first = noiseChannels (length, 83), last = noiseChannels (length, 87);
    auto engine = engineWith (before, Operation::fromW);

    // An impulse one partition before the swap partition, whose reverberation the history carries
    // across a keep swap; from T + 512 on only the new response plays: the impulse through it when
    // the history was kept, silence when it was cleared.
    const auto swapStart = swapStartFor (param.historyKept, block);
    const auto impulseAt = std::max (0, swapStart - block);
    Channels input (4, std::vector<float> ((size_t) (swapStart + 8 * block), 0.0f));
    input[0][(size_t) impulseAt] = 1.0f;
    const auto output = run (*engine, Operation::fromW, input, block, 4, [&] (int start) {
        if (start != block)
            return;
        ASSERT_TRUE (engine->loadResponse (pointers (first).data(), length, param.first));
        EXPECT_TRUE (engine->isRequestOutstanding());
        ASSERT_TRUE (engine->loadResponse (pointers (last).data(), length, param.second));
    });
    EXPECT_FALSE (engine->isRequestOutstanding());

    for (int c = 0; c < 4; ++c)
        for (int t = swapStart + block + latency; t < (int) input[0].size(); ++t)
        {
            const auto responseIndex = t - latency - impulseAt;
            const auto expected = param.historyKept && responseIndex < length ? last[(size_t) c][(size_t) responseIndex] : 0.0f;
            ASSERT_NEAR (output[(size_t) c][(size_t) t], expected, 1.0e-6) << "channel " << c << " sample " << t;
        }
}

INSTANTIATE_TEST_SUITE_P (Requests, HalvaneConvolverWithdrawnRequest,
                          ::testing::Values (WithdrawnRequestCase { "KeepThenKeep", Swap::keep, Swap::keep, true },
                                             WithdrawnRequestCase { "ResetThenKeep", Swap::reset, Swap::keep, false },
                                             WithdrawnRequestCase { "KeepThenReset", Swap::keep, Swap::reset, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// takeRequestNow, for the first block of a (re)started stream: no crossfade. Noise runs through
// the old response for 48.5 partitions, then the new response is taken at once (requested then, or
// claimed 30.5 partitions before and being prepared as a keep swap, new windows heard after
// its swap partition already done).
struct TakeNowCase
{
    const char* name;
    bool requested;
    Swap swap;
    int requestBefore; // samples before the take (a keep swap then being prepared)
};

void PrintTo (const TakeNowCase& take, std::ostream* stream) { *stream << take.name; }

class HalvaneConvolverTakeNow : public ::testing::TestWithParam<TakeNowCase>
{
};

TEST_P (HalvaneConvolverTakeNow, HearsOnlyTheNewResponseFromThenOn)
{
    const auto& param = GetParam();
    // The response reaches the 4096-sample level, whose windows playing and in progress at the take
    // (the engine being 512 samples ahead: input 24832 is its sample 25344) are computed again.
    constexpr int length = 12000, inputLength = 56 * block, takePartition = 48, takeAt = takePartition * block + block / 2;
    const auto before = noiseChannels (length, 91, 6000.0), after = noiseChannels (length, 93, 6000.0);
    const auto input = noiseChannels (inputLength, 95);
    auto engine = engineWith (before, Operation::fromW);

    const auto output = run (*engine, Operation::fromW, input, block / 2, 4, [&] (int start) {
        if (param.requested && start == takeAt - param.requestBefore)
        {
            ASSERT_TRUE (engine->loadResponse (pointers (after).data(), length, param.swap));
        }
        if (start != takeAt)
            return;
        engine->takeRequestNow();
        EXPECT_FALSE (engine->isRequestOutstanding());
    });

    // Independent references: direct convolutions of the input (for a reset, only from the start
    // of the partition in progress, whose partial input the engine keeps) with each response.
    auto heardInput = input[0];
    if (param.requested && param.swap == Swap::reset)
        std::fill (heardInput.begin(), heardInput.begin() + takePartition * block, 0.0f);
    for (int c = 0; c < 4; ++c)
    {
        const auto oldOutput = convolve (input[0], before[(size_t) c], inputLength - latency);
        const auto newOutput = convolve (heardInput, (param.requested ? after : before)[(size_t) c], inputLength - latency);
        const auto tolerance = 1.0e-5 * peakOf (oldOutput);
        for (int t = latency; t < inputLength; ++t)
        {
            double expected = oldOutput[(size_t) (t - latency)]; // up to the take
            if (t >= takeAt && param.requested && param.swap == Swap::reset)
                expected = newOutput[(size_t) (t - latency)]; // the queued old output is dropped
            else if (t >= (takePartition + 2) * block)
                expected = newOutput[(size_t) (t - latency)]; // the partitions after the take's only
            else if (t >= (takePartition + 1) * block)
                continue; // the take's partition beside the partition before it
            ASSERT_NEAR (output[(size_t) c][(size_t) t], expected, tolerance) << "channel " << c << " sample " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Requests, HalvaneConvolverTakeNow,
                          ::testing::Values (TakeNowCase { "Reset", true, Swap::reset, 0 }, TakeNowCase { "Keep", true, Swap::keep, 0 },
                                             TakeNowCase { "KeepBeingPrepared", true, Swap::keep, 61 * block / 2 },
                                             TakeNowCase { "NothingRequested", false, Swap::reset, 0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (HalvaneConvolver, ASilentResponseGivesSilenceAfterTheCrossfade)
{
    auto engine = engineWith (noiseChannels (3000, 41, 800.0), Operation::fromW);
    const Channels silent (4, std::vector<float> (block, 0.0f));
    const auto input = noiseChannels (8 * block, 43);
    const auto output = run (*engine, Operation::fromW, input, block, 4, [&] (int start) {
        if (start == 2 * block)
        {
            ASSERT_TRUE (engine->loadResponse (pointers (silent).data(), block, Swap::reset));
        }
    });
    EXPECT_EQ (engine->getActiveSpectra().getLength(), block);
    // Partition 2 is the swap; its crossfaded head is output 3 * 512 ..., its tail the next 512.
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NE (output[(size_t) c][3 * block + 10], 0.0f);
        for (int t = 5 * block; t < 8 * block; ++t)
            ASSERT_EQ (output[(size_t) c][(size_t) t], 0.0f) << "channel " << c << " sample " << t;
    }
}

TEST (HalvaneConvolver, PerChannelWithOneChannelLeavesOutputsUntouchedAndServesTheSwap)
{
    AmbixConvolver engine (Operation::perChannel);
    const std::vector<float> channel (600, 0.5f);
    const float* channels[4] { channel.data(), channel.data(), channel.data(), channel.data() };
    ASSERT_TRUE (engine.loadResponse (channels, 600, Swap::reset));
    const auto output = run (engine, Operation::perChannel, noiseChannels (2 * block, 3), 300, 1);
    for (const auto& outputChannel : output)
        for (auto sample : outputChannel)
            ASSERT_TRUE (std::isnan (sample));
    EXPECT_FALSE (engine.isRequestOutstanding());
    EXPECT_EQ (engine.getActiveSpectra().getLength(), 600);
}

//==============================================================================
// Swaps against the crossfade formulas, on direct convolutions: from the swap's partition start T
// (convolution time) y = (1 - w) (x * h_old) + w (x' * h_new) with w rising from 0 by 1/512 a
// sample, then x' * h_new alone; x' is the whole input for a keep swap and the input from T on for
// a reset swap.
std::vector<double> crossfadeModel (const std::vector<float>& x, const std::vector<float>& before,
                                    const std::vector<float>& after, bool keep, int swapStart, int length)
{
    auto heard = x;
    if (! keep)
        std::fill (heard.begin(), heard.begin() + swapStart, 0.0f);
    const auto oldOutput = convolve (x, before, length), newOutput = convolve (heard, after, length);
    std::vector<double> y ((size_t) length);
    for (int t = 0; t < length; ++t)
    {
        const auto w = std::clamp ((t - swapStart) / 512.0, 0.0, 1.0);
        y[(size_t) t] = (1.0 - w) * oldOutput[(size_t) t] + w * newOutput[(size_t) t];
    }
    return y;
}

struct SwapCase
{
    bool keep;
    Operation operation;
    int blockSize;
    int requestAt; // input sample before whose block the request is raised
};

void PrintTo (const SwapCase& swap, std::ostream* stream)
{
    *stream << (swap.keep ? "keep" : "reset") << (swap.operation == Operation::fromW ? " fromW" : " perChannel") << " block "
            << swap.blockSize << " request at " << swap.requestAt;
}

class HalvaneConvolverSwap : public ::testing::TestWithParam<SwapCase>
{
};

TEST_P (HalvaneConvolverSwap, FollowsTheCrossfadeFormulas)
{
    const auto [keep, operation, blockSize, requestAt] = GetParam();
    constexpr int partitions = 50; // a keep swap lands 32 to 33 partitions after its request
    const auto before = noiseChannels (3000, 61, 900.0);                        // 6 partitions
    const auto after = noiseChannels (keep ? 3000 : 2200, 67, 500.0);           // keep: same count
    const auto input = noiseChannels (partitions * block, 71);
    auto engine = engineWith (before, operation);

    int requestedAt = -1;
    const auto output = run (*engine, operation, input, blockSize, 4, [&] (int start) {
        if (requestedAt < 0 && start >= requestAt)
        {
            requestedAt = start;
            ASSERT_TRUE (engine->loadResponse (pointers (after).data(), (int) after[0].size(), keep ? Swap::keep : Swap::reset));
        }
    });
    ASSERT_GE (requestedAt, 0);
    const auto swapStart = swapStartFor (keep, requestedAt);

    for (int c = firstProduced (operation); c < 4; ++c)
    {
        const auto expected = crossfadeModel (input[(size_t) inputChannelFor (operation, c)], before[(size_t) c],
                                              after[(size_t) c], keep, swapStart, partitions * block - latency);
        const auto tolerance = 1.0e-5 * peakOf (expected);
        for (int t = 0; t < partitions * block; ++t)
            ASSERT_NEAR (output[(size_t) c][(size_t) t], t < latency ? 0.0 : expected[(size_t) (t - latency)], tolerance)
                << "channel " << c << " sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, HalvaneConvolverSwap,
                          ::testing::Values (SwapCase { false, Operation::fromW, 512, 4 * block },
                                             SwapCase { false, Operation::perChannel, 100, 4 * block + 37 },
                                             SwapCase { true, Operation::fromW, 512, 4 * block },
                                             SwapCase { true, Operation::perChannel, 100, 5 * block + 300 },
                                             SwapCase { false, Operation::fromW, 8192, 0 },
                                             SwapCase { true, Operation::fromW, 1, 7 * block + 1 },
                                             SwapCase { true, Operation::fromW, 64, 3 * block + 448 },
                                             SwapCase { true, Operation::perChannel, 8192, 0 }),
                          [] (const auto& info) {
                              return std::string (info.param.keep ? "Keep_" : "Reset_")
                                   + (info.param.operation == Operation::fromW ? "FromW_" : "PerChannel_")
                                   + std::to_string (info.param.blockSize);
                          });
// Swaps landing on and inside the long partitions' periods: the outputs computed ahead with the old
// response (up to two blocks of 32768 samples) give way to the new one exactly by the formulas. The
// engine runs 512 samples ahead of the input here (engineWith), so its 32768-sample periods start
// at input sample 32768 k - 512. Keep swaps claimed just after a period starts (its input transform
// in progress), mid-period, so as to land on a period's end (114176), 64 samples before a period's
// end (the next window then starts while the swap is prepared), inside a partition at block 1, and
// with 8192-sample blocks; 512 before the end, the engine being one partition ahead.
struct LongSwapCase
{
    bool keep;
    Operation operation;
    int blockSize;
    int requestAt;
};

void PrintTo (const LongSwapCase& swap, std::ostream* stream)
{
    *stream << (swap.keep ? "keep" : "reset") << " block " << swap.blockSize << " request at " << swap.requestAt;
}

class HalvaneConvolverLongSwap : public ::testing::TestWithParam<LongSwapCase>
{
};

TEST_P (HalvaneConvolverLongSwap, FollowsTheCrossfadeFormulas)
{
    const auto [keep, operation, blockSize, requestAt] = GetParam();
    constexpr int length = 210000; // three levels, partitions of 32768 from 65024 on
    const auto before = noiseChannels (length, 47, 60000.0);
    const auto after = noiseChannels (keep ? length : 120000, 53, 40000.0);
    const auto inputLength = requestAt + length + 70000;
    const auto input = sparseInput (inputLength, 59, 1000, 7001);
    auto engine = engineWith (before, operation);

    int requestedAt = -1;
    const auto output = run (*engine, operation, input, blockSize, 4, [&] (int start) {
        if (requestedAt < 0 && start >= requestAt)
        {
            requestedAt = start;
            ASSERT_TRUE (engine->loadResponse (pointers (after).data(), (int) after[0].size(), keep ? Swap::keep : Swap::reset));
        }
    });
    ASSERT_GE (requestedAt, 0);
    const auto swapStart = swapStartFor (keep, requestedAt);

    for (int c = firstProduced (operation); c < 4; ++c)
    {
        const auto expected = crossfadeModel (input[(size_t) inputChannelFor (operation, c)], before[(size_t) c],
                                              after[(size_t) c], keep, swapStart, inputLength - latency);
        const auto tolerance = 1.0e-5 * peakOf (expected);
        for (int t = 0; t < inputLength; ++t)
            ASSERT_NEAR (output[(size_t) c][(size_t) t], t < latency ? 0.0 : expected[(size_t) (t - latency)], tolerance)
                << "channel " << c << " sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (Positions, HalvaneConvolverLongSwap,
                          ::testing::Values (LongSwapCase { true, Operation::fromW, 256, 65536 },
                                             LongSwapCase { false, Operation::fromW, 8192, 65536 },
                                             LongSwapCase { true, Operation::perChannel, 700, 91112 },
                                             LongSwapCase { false, Operation::perChannel, 64, 91112 },
                                             LongSwapCase { true, Operation::fromW, 512, 131072 - 512 },
                                             LongSwapCase { true, Operation::fromW, 64, 131072 - 1536 },
                                             LongSwapCase { true, Operation::fromW, 64, 98304 - 512 + 64 },
                                             LongSwapCase { true, Operation::fromW, 512, 110080 },
                                             LongSwapCase { true, Operation::perChannel, 512, 114176 },
                                             LongSwapCase { true, Operation::fromW, 64, 131072 - 576 },
                                             LongSwapCase { true, Operation::fromW, 1, 65536 + 301 },
                                             LongSwapCase { true, Operation::perChannel, 8192, 65536 }),
                          [] (const auto& info) {
                              return std::string (info.param.keep ? "Keep_" : "Reset_") + std::to_string (info.param.requestAt) + "_Block"
                                   + std::to_string (info.param.blockSize);
                          });

//==============================================================================
// A request made while a keep swap is being prepared is refused (the caller tries again, as the
// processor's timer does) and served after it: the callback after the keep swap's partition takes
// it, and both crossfades follow the formulas in turn.
struct QueuedRequestCase
{
    const char* name;
    Swap second;
};

void PrintTo (const QueuedRequestCase& queued, std::ostream* stream) { *stream << queued.name; }

class HalvaneConvolverQueuedRequest : public ::testing::TestWithParam<QueuedRequestCase>
{
};

TEST_P (HalvaneConvolverQueuedRequest, IsServedAfterTheKeepSwapBeingPrepared)
{
    const auto secondKeeps = GetParam().second == Swap::keep;
    constexpr int firstAt = 2 * block;
    const auto before = noiseChannels (3000, 61, 900.0), first = noiseChannels (3000, 63, 700.0);
    const auto last = noiseChannels (secondKeeps ? 3000 : 2200, 65, 500.0);
    const auto input = noiseChannels (72 * block, 77);
    auto engine = engineWith (before, Operation::fromW);

    int acceptedAt = -1, refusals = 0;
    const auto output = run (*engine, Operation::fromW, input, block, 4, [&] (int start) {
        if (start == firstAt)
        {
            ASSERT_TRUE (engine->loadResponse (pointers (first).data(), 3000, Swap::keep));
        }
        else if (start > firstAt && acceptedAt < 0)
        {
            if (engine->loadResponse (pointers (last).data(), (int) last[0].size(), GetParam().second))
                acceptedAt = start;
            else
                ++refusals;
        }
    });
    const auto firstSwap = swapStartFor (true, firstAt);
    ASSERT_EQ (acceptedAt, firstSwap + block);
    EXPECT_EQ (refusals, (firstSwap + block - firstAt) / block - 1);
    EXPECT_FALSE (engine->isRequestOutstanding());
    const auto secondSwap = swapStartFor (secondKeeps, acceptedAt);

    const auto length = (int) input[0].size() - latency;
    for (int c = 0; c < 4; ++c)
    {
        auto expected = crossfadeModel (input[0], before[(size_t) c], first[(size_t) c], true, firstSwap, length);
        auto heard = input[0];
        if (! secondKeeps)
            std::fill (heard.begin(), heard.begin() + secondSwap, 0.0f);
        const auto lastOutput = convolve (heard, last[(size_t) c], length);
        for (int t = 0; t < length; ++t)
        {
            const auto w = std::clamp ((t - secondSwap) / 512.0, 0.0, 1.0);
            expected[(size_t) t] = (1.0 - w) * expected[(size_t) t] + w * lastOutput[(size_t) t];
        }
        const auto tolerance = 1.0e-5 * peakOf (expected);
        for (int t = latency; t < (int) input[0].size(); ++t)
            ASSERT_NEAR (output[(size_t) c][(size_t) t], expected[(size_t) (t - latency)], tolerance)
                << "channel " << c << " sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (Requests, HalvaneConvolverQueuedRequest,
                          ::testing::Values (QueuedRequestCase { "KeepThenKeep", Swap::keep },
                                             QueuedRequestCase { "KeepThenReset", Swap::reset }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
std::size_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// 500 loads alternating a short and a long response into both engines (sharing one set, as the
// processor does) while another thread runs the audio; each load waits until both engines took
// it and frees what they gave up. Run under ThreadSanitizer by the suite.
TEST (HalvaneConvolverConcurrency, FiveHundredAlternatingLoadsWhileAudioRunsOnAnotherThread)
{
    // The short sets are built for each load (and freed by the loader after the next one); the
    // long set, whose transform is slow under the sanitizer, is built once.
    const auto shortResponse = noiseChannels (2000, 61, 500.0), longResponse = noiseChannels (70000, 67, 20000.0);
    const auto longSpectra = std::make_shared<const halvane::ResponseSpectra> (pointers (longResponse).data(), 4, 70000);
    AmbixConvolver fromW (Operation::fromW), perChannel (Operation::perChannel);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        const auto input = noiseChannels (256, 71);
        const auto in = pointers (input);
        std::vector<float> wet ((size_t) 8 * 256);
        float* fromWOut[4] { wet.data(), wet.data() + 256, wet.data() + 512, wet.data() + 768 };
        float* perChannelOut[4] { wet.data() + 1024, wet.data() + 1280, wet.data() + 1536, wet.data() + 1792 };
        while (running.load (std::memory_order_acquire))
        {
            fromW.processFromW (in.data(), fromWOut, 4, 256);
            perChannel.processPerChannel (in.data(), perChannelOut, 4, 256);
            blocks.fetch_add (1, std::memory_order_release);
        }
    });

    [[maybe_unused]] std::size_t residentAfterFirstLoads = 0;
    std::weak_ptr<const halvane::ResponseSpectra> last;
    for (int load = 0; load < 500; ++load)
    {
        const auto swap = load % 3 == 0 ? Swap::keep : Swap::reset;
        auto spectra = load % 2 == 1 ? longSpectra
                                     : std::make_shared<const halvane::ResponseSpectra> (pointers (shortResponse).data(), 4, 2000);
        last = spectra;
        while (! fromW.loadSpectra (spectra, swap))
            std::this_thread::yield();
        while (! perChannel.loadSpectra (spectra, swap, true))
            std::this_thread::yield();
        while (fromW.isRequestOutstanding() || perChannel.isRequestOutstanding())
            std::this_thread::yield();
        fromW.releaseTakenSets();
        perChannel.releaseTakenSets();
        if (load == 9)
            residentAfterFirstLoads = residentBytes();
    }
    [[maybe_unused]] const auto residentAtTheEnd = residentBytes();
    running.store (false, std::memory_order_release);
    audio.join();

    EXPECT_GT (blocks.load(), 500);
    ASSERT_FALSE (last.expired());
    EXPECT_EQ (&fromW.getActiveSpectra(), last.lock().get());
    EXPECT_EQ (&perChannel.getActiveSpectra(), last.lock().get());
    EXPECT_EQ (last.use_count(), 3) << "only the two engines and the test hold the last set";
#if ! defined(__SANITIZE_THREAD__)
    EXPECT_LE (residentAtTheEnd, residentAfterFirstLoads + (std::size_t) 4 * 1024 * 1024)
        << "resident memory grew from " << residentAfterFirstLoads << " to " << residentAtTheEnd << " bytes";
#endif
}
} // namespace
