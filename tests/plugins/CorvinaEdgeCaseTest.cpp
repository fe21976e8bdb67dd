// Corvina on unusual inputs, through the processor and through the built VST3: host blocks
// longer than the engines' 8192 frames, a rate above the built-in sets' highest row, damaged
// stored states, two SOFA files written here (a convention attribute with a trailing NUL, a
// KEMAR-sized set of 60000-sample responses) and a damaged one on which Debian's HDF5 frees
// garbage pointers (read in this process, it would crash the test: the plug-in refuses it after
// reading it in a separate process; its rows run as a CTest entry of their own under glibc's
// MALLOC_PERTURB_, so that fresh heap blocks hold garbage as in a host, not the zeros of a young
// process, which HDF5 frees harmlessly). Each case states what the ears must hear: for the built-in
// sets the processor's own rendering under ordinary conditions (500-frame blocks for the long
// ones; 192 kHz, whose sets 384 kHz uses; the plain state a damaged one amounts to), for the SOFA
// sets a closed form from the file's impulses, heard from the first sample on.

#include "CorvinaProcessor.h"
#include "ProcessorHarness.h"
#include "SofaTestFile.h"
#include "SuitePlugins.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using namespace velmora::test;

enum class SofaKind
{
    none,
    nulTerminatedConvention,
    longResponses,
    hdf5FreesGarbage // refused: the built-in set plays
};

bool playsBuiltInSet (SofaKind kind)
{
    return kind == SofaKind::none || kind == SofaKind::hdf5FreesGarbage;
}

struct EdgeCase
{
    const char* name;
    double rate;
    int blockSize;
    SofaKind sofa;
    int frames;
    const char* state = "<Root/>";      // restored after prepareToPlay (SOFA cases: the file chosen)
    const char* plainState = "<Root/>"; // the state the restored one must amount to
};

const EdgeCase edgeCases[] {
    { "10000-frame blocks", 48000.0, 10000, SofaKind::none, 30000 },
    { "384 kHz", 384000.0, 512, SofaKind::none, 12000 },
    { "stored gain below the smallest double", 48000.0, 512, SofaKind::none, 8192, "<Root><Gain>1e-400</Gain></Root>",
      "<Root><Gain>0</Gain></Root>" },
    { "state blob cut inside a closing tag", 48000.0, 512, SofaKind::none, 8192, "<Root><Gain>0.1</Ga" },
    { "SOFA convention with a trailing NUL", 48000.0, 512, SofaKind::nulTerminatedConvention, 4096 },
    { "SOFA responses of 60000 samples", 48000.0, 10000, SofaKind::longResponses, 60000 },
    { "SOFA file on which HDF5 frees garbage", 48000.0, 512, SofaKind::hdf5FreesGarbage, 8192 },
};

// The case's SOFA file, written once per test program and kept until it ends.
const std::string& sofaFileFor (SofaKind kind)
{
    static const std::string garbageFreeing = std::string (VELMORA_THIRD_PARTY_SOFA) + "/hdf5-free-of-uninitialised-pointer.sofa";
    if (kind == SofaKind::hdf5FreesGarbage)
        return garbageFreeing;
    static std::unique_ptr<corvina::test::SofaFile> nulTerminated, longResponses;
    auto& file = kind == SofaKind::longResponses ? longResponses : nulTerminated;
    if (file == nullptr)
        file = std::make_unique<corvina::test::SofaFile> (kind == SofaKind::longResponses ? corvina::test::longResponsesSpec()
                                                                                          : corvina::test::nulTerminatedConventionSpec());
    return file->path;
}

std::string stateFor (const EdgeCase& c)
{
    if (c.sofa == SofaKind::none)
        return c.state;
    return "<Root><SofaPresetName>" + sofaFileFor (c.sofa) + "</SofaPresetName><idxHrirType>1</idxHrirType></Root>";
}

// Noise on every channel for the built-in sets; a unit impulse on W at frame 0 for the SOFA sets.
juce::AudioBuffer<float> inputFor (const EdgeCase& c)
{
    juce::AudioBuffer<float> input (16, c.frames);
    input.clear();
    if (playsBuiltInSet (c.sofa))
        fillNoise (input, 0.25f, 21);
    else
        input.setSample (0, 0, 1.0f);
    return input;
}

juce::AudioBuffer<float> renderInBlocks (PluginUnderTest& plugin, juce::AudioBuffer<float> audio, int blockSize)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                        std::min (blockSize, audio.getNumSamples() - start));
        plugin.process (block);
    }
    return audio;
}

// Corvina on 16 inputs and 2 outputs, prepared, then restored (as a host loading a project into
// a running instance, or rendering it offline, does).
PluginUnderTest corvinaOn (Route route, double rate, int blockSize, const std::string& state)
{
    PluginUnderTest corvina (corvinaPlugin, route, 16, 2);
    if (! corvina.isLoaded())
        return corvina;
    corvina.prepare (rate, blockSize);
    corvina.restoreFrameState (frameStateBlob (state));
    return corvina;
}

// The ears the case must produce, [2][frames].
juce::AudioBuffer<float> expectedEarsFor (const EdgeCase& c)
{
    juce::AudioBuffer<float> ears (2, c.frames);
    ears.clear();
    if (playsBuiltInSet (c.sofa))
    {
        // Blocks of the engines' size at most: the gain glides snap at block starts, so the
        // reference cuts the stream alike wherever it can.
        const auto block = c.blockSize > 8192 ? 500 : c.blockSize;
        auto reference = corvinaOn (Route::processor, c.rate > 192000.0 ? 192000.0 : c.rate, block, c.plainState);
        const auto out = renderInBlocks (reference, inputFor (c), block);
        for (int ear = 0; ear < 2; ++ear)
            ears.copyFrom (ear, 0, out, ear, 0, c.frames);
        return ears;
    }

    // Every measurement holds the same responses, so the decoded set passes W through the
    // response itself (the decoding matrix's columns sum to 1 for W and to 0 otherwise), after
    // the 512-sample latency and with aligned onsets. The trailing-NUL file: impulses at 1, 2, 3
    // of its three measurements (left 0.5, right -0.25), all aligned to 3. The long file: its
    // marks at 20, 51189 and 51195 (this one in the ten-sample fade of the cut, at 0.4), right
    // at half; the one at 55000 is cut away.
    constexpr int latency = 512;
    std::vector<std::pair<int, float>> left;
    if (c.sofa == SofaKind::nulTerminatedConvention)
        left = { { 3, 0.5f } };
    else
        left = { { 20, 0.8f }, { 51189, 0.1f }, { 51195, 0.2f * 0.4f } };
    const float rightGain = c.sofa == SofaKind::nulTerminatedConvention ? -0.5f : 0.5f;
    for (const auto& [tap, value] : left)
    {
        ears.setSample (0, latency + tap, value);
        ears.setSample (1, latency + tap, value * rightGain);
    }
    return ears;
}

// Largest difference between the ears produced and expected, relative to the expected peak.
double earError (const juce::AudioBuffer<float>& produced, const juce::AudioBuffer<float>& expected)
{
    double peak = 0.0, error = 0.0;
    for (int ear = 0; ear < 2; ++ear)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            peak = std::max (peak, (double) std::abs (expected.getSample (ear, i)));
            error = std::max (error, (double) std::abs (produced.getSample (ear, i) - expected.getSample (ear, i)));
        }
    EXPECT_GT (peak, 0.0);
    return error / peak;
}

class CorvinaEdgeCases : public ::testing::TestWithParam<std::tuple<EdgeCase, Route>>
{
};

TEST_P (CorvinaEdgeCases, TheEarsAreWhatTheCaseStates)
{
    const auto& [c, route] = GetParam();
    auto corvina = corvinaOn (route, c.rate, c.blockSize, stateFor (c));
    ASSERT_TRUE (corvina.isLoaded());
    const auto out = renderInBlocks (corvina, inputFor (c), c.blockSize);
    EXPECT_EQ (inspect (out).nonFinite, 0);

    // The processor, called directly, is the reference itself: the same to the bit.
    const auto tolerance = playsBuiltInSet (c.sofa) && route == Route::processor ? 0.0 : 1.0e-5;
    EXPECT_LE (earError (out, expectedEarsFor (c)), tolerance);

    auto* processor = dynamic_cast<corvina::TexturePlugAudioProcessor*> (&corvina.processor());
    if (processor == nullptr || c.sofa == SofaKind::none)
        return;
    const auto info = processor->getSofaInfo();
    EXPECT_EQ (info.path, sofaFileFor (c.sofa));
    if (c.sofa == SofaKind::hdf5FreesGarbage)
    {
        EXPECT_FALSE (info.loaded);
        EXPECT_TRUE (corvina::test::isGarbageFreeingRefusal (info.error)) << info.error;
        EXPECT_FALSE (processor->getLastFilterRequest().useCustom);
        return;
    }
    EXPECT_TRUE (info.loaded);
    EXPECT_EQ (info.error, "");
    EXPECT_EQ (info.sampleRate, 48000u);
    const bool longResponses = c.sofa == SofaKind::longResponses;
    EXPECT_EQ (info.responseLength, longResponses ? 60000 : 8);
    EXPECT_TRUE (processor->getLastFilterRequest().useCustom);
    EXPECT_EQ (processor->getRenderer().getConvertedLength(), longResponses ? 51200 : 10);
}

std::string nameOfEdgeCase (const ::testing::TestParamInfo<std::tuple<EdgeCase, Route>>& info)
{
    std::string name;
    for (const char* p = std::get<0> (info.param).name; *p != 0; ++p)
        if (std::isalnum ((unsigned char) *p))
            name += *p;
    return name + "_" + nameOf (std::get<1> (info.param));
}

INSTANTIATE_TEST_SUITE_P (Cases, CorvinaEdgeCases, ::testing::Combine (::testing::ValuesIn (edgeCases), ::testing::ValuesIn (routes)),
                          nameOfEdgeCase);
} // namespace
