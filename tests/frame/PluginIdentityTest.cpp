#include "PluginIdentity.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using velmora::PluginIdentity;

TEST (PluginIdentity, SharedValuesForTheFormatsBuiltElsewhere)
{
    EXPECT_STREQ (PluginIdentity::manufacturer, "Velmora");
    EXPECT_STREQ (PluginIdentity::manufacturerCode, "Vlmr");
    EXPECT_EQ (PluginIdentity::versionHex, 0x10200);
    EXPECT_EQ (PluginIdentity::vstVersion, 120);
    EXPECT_EQ (PluginIdentity::aaxNativeId (0), 0x6A636161u);
    EXPECT_EQ (PluginIdentity::aaxAudioSuiteId (2), 0x6A796163u);
    const std::pair<int, const char*> stems[] { { 1, "Mono" },        { 4, "Ambi_1_ACN" },   { 6, "L C R Ls Rs LFE" },
                                                { 9, "Ambi_2_ACN" },  { 16, "Ambi_3_ACN" }, { 8, "L C R Lss Rss Lsr Rsr LFE" },
                                                { 10, "" } };
    for (const auto& [channels, stem] : stems)
        EXPECT_STREQ (PluginIdentity::aaxStemFormat (channels), stem) << channels;
}
} // namespace
