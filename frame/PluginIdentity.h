#pragma once

#include "ParameterTable.h"

#include <cstdint>

namespace velmora
{
// What the format adapters announce to hosts. The build files pass the same values to JUCE for
// the formats built here (VST3, LV2, Standalone); the Audio Unit, AAX and VST 2.4 values are kept
// for builds on platforms that have those SDKs.
struct PluginIdentity
{
    const char* name;
    const char* description; // first AAX name
    const char* pluginCode;  // VST unique id, AAX product id, AU subtype
    const char* bundleId;
    const char* auEntryPoint;
    const char* auFactory;
    const ChannelConfiguration* channelConfigurations;
    int numChannelConfigurations;

    static constexpr const char* manufacturer = "Velmora";
    static constexpr const char* manufacturerCode = "Vlmr";
    static constexpr const char* versionString = "1.2.0";
    static constexpr int versionHex = 0x10200;
    static constexpr int vstVersion = 120;
    static constexpr const char* aaxCategory = "SoundField";

    // The n-th channel configuration's AAX plug-in ids (n from 0).
    static constexpr std::uint32_t aaxNativeId (int n) { return 0x6A636161u + static_cast<std::uint32_t> (n); }
    static constexpr std::uint32_t aaxAudioSuiteId (int n) { return 0x6A796161u + static_cast<std::uint32_t> (n); }

    // The AAX stem format for a channel count.
    static constexpr const char* aaxStemFormat (int channels)
    {
        switch (channels)
        {
            case 1:  return "Mono";
            case 2:  return "Stereo";
            case 3:  return "L C R";
            case 4:  return "Ambi_1_ACN";
            case 5:  return "L C R Ls Rs";
            case 6:  return "L C R Ls Rs LFE";
            case 7:  return "L C R Lss Rss Lsr Rsr";
            case 8:  return "L C R Lss Rss Lsr Rsr LFE";
            case 9:  return "Ambi_2_ACN";
            case 16: return "Ambi_3_ACN";
            default: return "";
        }
    }
};
} // namespace velmora
