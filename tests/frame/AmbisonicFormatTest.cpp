#include "AmbisonicFormat.h"

#include <gtest/gtest.h>

namespace
{
using namespace velmora::AmbisonicFormat;

TEST (AmbisonicFormat, ChannelCountsPerConfigurationTreatDamagedIndexesAsFirstOrder)
{
    const int cases[][2] { { 0, 4 }, { 1, 9 }, { 2, 16 }, { 7, 4 }, { -5, 4 }, { 3, 4 } };
    for (const auto& c : cases)
        EXPECT_EQ (channelsForConfiguration (c[0]), c[1]) << c[0];
}

TEST (AmbisonicFormat, AutomaticChoiceFollowsTheHostsChannelCount)
{
    const int cases[][2] { { 9, 1 }, { 16, 2 }, { 4, 0 }, { 6, 0 }, { 8, 0 }, { 2, 0 }, { 32, 0 }, { 0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (configurationForHostChannels (c[0]), c[1]) << c[0];
}

TEST (AmbisonicFormat, MenuDisablesOrdersTheHostCannotCarry)
{
    EXPECT_FALSE (isConfigurationAvailable (2, 15));
    EXPECT_TRUE (isConfigurationAvailable (2, 16));
    EXPECT_FALSE (isConfigurationAvailable (1, 8));
    EXPECT_TRUE (isConfigurationAvailable (1, 9));
    EXPECT_TRUE (isConfigurationAvailable (0, 4));
    EXPECT_EQ (menuPositionForConfiguration (7), 0);
    EXPECT_EQ (menuPositionForConfiguration (-1), 0);
    EXPECT_EQ (menuPositionForConfiguration (2), 2);
    EXPECT_STREQ (menuTexts[2], "ambiX O3");
}
} // namespace
