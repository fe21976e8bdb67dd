// Corvina as a host sees it: the built VST3 and LV2 bundles loaded through JUCE's hosting
// classes, rendering plane waves of orders 1 to 3 to the two ears.

#include "BuiltPlugins.h"
#include "CorvinaIdentity.h"
#include "PlaneWave.h"
#include "PluginHost.h"
#include "SofaFileCheck.h"
#include "RealtimeScope.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{
using namespace velmora::test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int frames = 4 * 8192;

struct CorvinaBundle
{
    const char* format;
    const char* path;
    friend std::ostream& operator<< (std::ostream& stream, const CorvinaBundle& bundle) { return stream << bundle.format; }
};

constexpr CorvinaBundle corvinaVst3 { "VST3", corvinavst3Path };
constexpr CorvinaBundle corvinaLv2 { "LV2", corvinalv2Path };
constexpr CorvinaBundle corvinaBundles[] { corvinaVst3, corvinaLv2 };

juce::File bundleFile (const CorvinaBundle& bundle)
{
    return juce::File (bundle.path);
}

std::unique_ptr<juce::AudioPluginInstance> loadCorvina (const CorvinaBundle& bundle, int size = blockSize)
{
    auto loaded = velmora::hosting::loadPlugin (bundleFile (bundle), sampleRate, size);
    if (loaded.instance == nullptr)
        ADD_FAILURE() << bundle.format << ": " << loaded.error;
    return std::move (loaded.instance);
}

const char* const parameterNames[] { "Yaw", "Width", "Gain", "Pitch", "Roll" };
constexpr float parameterDefaults[] { 0.5f, 1.0f, 0.9f, 0.5f, 0.5f };

// The hosted parameter of that name; a VST3 host also sees the wrapper's MIDI-controller
// parameters (through which VST3 delivers controllers 16 to 18), so parameters are found by name.
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

// Noise from one direction, encoded on `channels` ambisonic channels.
juce::AudioBuffer<float> planeWave (int channels, double azimuth, double elevation)
{
    return velmora::test::planeWave (channels, frames, sn3dHarmonicsAt (azimuth, elevation), 0.25f, 17);
}

// Renders in host blocks; returns the left and right RMS after the first 8192 frames (latency,
// glides and the first filter switch behind) and the RMS of their difference.
struct Ears
{
    double left = 0.0, right = 0.0, difference = 0.0;
};

Ears render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float> audio)
{
    for (int start = 0; start < frames; start += blockSize)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, blockSize);
        juce::MidiBuffer midi;
        velmora::test::processBlock (plugin, block, midi);
    }
    EXPECT_EQ (inspect (audio).nonFinite, 0);
    Ears ears;
    const int from = 8192, count = frames - from;
    for (int i = from; i < frames; ++i)
    {
        const double l = audio.getSample (0, i), r = audio.getSample (1, i);
        ears.left += l * l;
        ears.right += r * r;
        ears.difference += (l - r) * (l - r);
    }
    ears.left = std::sqrt (ears.left / count);
    ears.right = std::sqrt (ears.right / count);
    ears.difference = std::sqrt (ears.difference / count);
    return ears;
}

//==============================================================================
class CorvinaPlugin : public ::testing::TestWithParam<CorvinaBundle>
{
};

TEST_P (CorvinaPlugin, AnnouncesItsIdentityAndLatency)
{
    const auto plugin = loadCorvina (GetParam());
    ASSERT_NE (plugin, nullptr);
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, corvina::identity.name);
    EXPECT_EQ (description.manufacturerName, velmora::PluginIdentity::manufacturer);
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 16);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> silence (16, 64);
    silence.clear();
    juce::MidiBuffer midi;
    velmora::test::processBlock (*plugin, silence, midi); // an LV2 plug-in reports its latency from a block
    EXPECT_EQ (plugin->getLatencySamples(), 512);
    plugin->releaseResources();
}

TEST_P (CorvinaPlugin, StateSavedByOneInstanceRestoresInAnother)
{
    const auto source = loadCorvina (GetParam());
    const auto restored = loadCorvina (GetParam());
    ASSERT_NE (source, nullptr);
    ASSERT_NE (restored, nullptr);
    source->prepareToPlay (sampleRate, blockSize);
    restored->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> silence (16, 64);
    silence.clear();
    juce::MidiBuffer midi;
    velmora::test::processBlock (*source, silence, midi);

    // The LV2 build presents its parameters through the frame's parameter symbols; the VST3's
    // are changed by name here and checked after the restore.
    const bool vst3 = juce::String (GetParam().format) == "VST3";
    const std::pair<const char*, float> values[] { { "Width", 0.6f }, { "Roll", 0.9f }, { "Pitch", 0.1f }, { "Yaw", 0.3f }, { "Gain", 0.75f } };
    for (const auto& [name, value] : values)
    {
        auto* parameter = vst3 ? parameterNamed (*source, name) : nullptr;
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (value);
    }
    velmora::test::processBlock (*source, silence, midi);

    juce::MemoryBlock saved, resaved;
    source->getStateInformation (saved);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    velmora::test::processBlock (*restored, silence, midi);
    restored->getStateInformation (resaved);
    EXPECT_EQ (resaved, saved);

    if (! vst3)
        return;
    for (const auto& [name, value] : values)
    {
        auto* parameter = parameterNamed (*restored, name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValue(), value, 1.0e-6f) << name;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, CorvinaPlugin, ::testing::ValuesIn (corvinaBundles),
                          [] (const auto& info) { return std::string (info.param.format); });

// The program that reads SOFA files before the plug-in does lies beside the binary of every
// bundle, where the plug-in looks for it, and runs there.
TEST (CorvinaBundles, CarryTheSofaCheckBesideTheirBinaries)
{
    const auto vst3 = bundleFile (corvinaVst3);
    const juce::File binaryFolders[] {
        vst3.getChildFile ("Contents/x86_64-linux"),
        bundleFile (corvinaLv2),
        vst3.getParentDirectory().getSiblingFile ("Standalone"),
    };
    for (const auto& folder : binaryFolders)
    {
        const corvina::SofaFileCheck check (folder.getChildFile (corvina::SofaFileCheck::programName).getFullPathName().toStdString());
        EXPECT_TRUE (check.run ("/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa").readable) << folder.getFullPathName();
        EXPECT_EQ (check.run ("/nonexistent/file.sofa").reason, "not a netCDF file, or it cannot be opened") << folder.getFullPathName();
    }
}

TEST (CorvinaVst3Parameters, PresentsTheParameterTableWithDefaultsShownAsText)
{
    const auto plugin = loadCorvina (corvinaVst3);
    ASSERT_NE (plugin, nullptr);
    for (size_t i = 0; i < std::size (parameterNames); ++i)
    {
        auto* parameter = parameterNamed (*plugin, parameterNames[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValue(), parameterDefaults[i], 1.0e-6f);
        EXPECT_NEAR (parameter->getDefaultValue(), parameterDefaults[i], 1.0e-6f);
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (velmora::formatShortest (parameterDefaults[i])));
    }
}

//==============================================================================
// The ears for plane waves of each order: the VST3 on 4, 9 and 16 inputs, the LV2 on its only
// layout (16 inputs, 2 outputs).
struct EarCase
{
    CorvinaBundle bundle;
    int inputs;
};

class CorvinaPluginEars : public ::testing::TestWithParam<EarCase>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> prepared (float yaw = 0.5f)
    {
        auto plugin = loadCorvina (GetParam().bundle);
        if (plugin == nullptr)
            return nullptr;
        EXPECT_TRUE (velmora::hosting::setChannelCount (*plugin, GetParam().inputs, 2));
        if (yaw != 0.5f)
            if (auto* parameter = parameterNamed (*plugin, "Yaw"))
                parameter->setValueNotifyingHost (yaw);
        plugin->prepareToPlay (sampleRate, blockSize);
        return plugin;
    }
};

TEST_P (CorvinaPluginEars, AFrontalSourceReachesBothEarsEqually)
{
    const auto plugin = prepared();
    ASSERT_NE (plugin, nullptr);
    const auto ears = render (*plugin, planeWave (GetParam().inputs, 0.0, 0.0));
    EXPECT_GT (ears.left, 0.01);
    EXPECT_LT (ears.difference, 1.0e-4 * ears.left);
    EXPECT_EQ (plugin->getLatencySamples(), 512);
}

TEST_P (CorvinaPluginEars, ASourceOnTheLeftIsLouderInTheLeftEar)
{
    const auto plugin = prepared();
    ASSERT_NE (plugin, nullptr);
    const auto ears = render (*plugin, planeWave (GetParam().inputs, 90.0, 0.0));
    EXPECT_GT (ears.left, 2.0 * ears.right);
}

TEST_P (CorvinaPluginEars, YawAtThreeQuartersMovesAFrontalSourceToTheRightEar)
{
    const auto plugin = prepared (0.75f);
    ASSERT_NE (plugin, nullptr);
    const auto ears = render (*plugin, planeWave (GetParam().inputs, 0.0, 0.0));
    EXPECT_GT (ears.right, 2.0 * ears.left);
}

const EarCase earCases[] { { corvinaVst3, 4 }, { corvinaVst3, 9 }, { corvinaVst3, 16 }, { corvinaLv2, 16 } };

INSTANTIATE_TEST_SUITE_P (Layouts, CorvinaPluginEars, ::testing::ValuesIn (earCases), [] (const auto& info) {
    return std::string (info.param.bundle.format) + "_" + std::to_string (info.param.inputs);
});

//==============================================================================
TEST (CorvinaVst3Layouts, AcceptsItsSixConfigurationsAndRefusesOthers)
{
    for (const auto& configuration : corvina::channelConfigurations)
    {
        SCOPED_TRACE (juce::String (configuration.inputs) + "/" + juce::String (configuration.outputs));
        const auto plugin = loadCorvina (corvinaVst3);
        ASSERT_NE (plugin, nullptr);
        EXPECT_TRUE (velmora::hosting::supportsChannelCount (*plugin, configuration.inputs, configuration.outputs));
    }
    const auto plugin = loadCorvina (corvinaVst3);
    ASSERT_NE (plugin, nullptr);
    for (const auto& [inputs, outputs] : { std::pair { 2, 2 }, { 16, 4 }, { 8, 2 }, { 1, 2 }, { 25, 2 } })
        EXPECT_FALSE (velmora::hosting::supportsChannelCount (*plugin, inputs, outputs)) << inputs << "/" << outputs;
}

TEST (CorvinaLv2Layouts, OffersOnlyTheDefaultLayout)
{
    const auto plugin = loadCorvina (corvinaLv2);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 16);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (velmora::hosting::supportsChannelCount (*plugin, 4, 2));
}

} // namespace
