// The input layout table, its menu order and the automatic choice by host, and each layout's
// sources as the engine encodes them.

#include "InputLayouts.h"
#include "PannerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace pivora;

struct LayoutRow
{
    int id;
    std::string menuText;
    int hostChannels;
    std::vector<double> azimuths; // degrees, clockwise positive, one per source

    friend std::ostream& operator<< (std::ostream& stream, const LayoutRow& row) { return stream << row.menuText; }
};

// The table as the product documents it, written out here on its own.
const std::vector<LayoutRow> documentedLayouts {
    { 0, "Mono", 1, { -90, 90 } },
    { 1, "Stereo", 2, { -90, 90 } },
    { 2, "4.0 - L R Ls Rs", 4, { -45, 45, -135, 135 } },
    { 3, "4.0 - L R Rs Ls", 4, { -45, 45, 135, -135 } },
    { 4, "5.1 - L R C Lfe Ls Rs", 6, { -30, 30, 0, 0, -120, 120 } },
    { 5, "5.1 - L C R Ls Rs Lfe", 6, { -30, 0, 30, -120, 120, 0 } },
    { 6, "5.1 - C L R Ls Rs Lfe", 6, { 0, -30, 30, -120, 120, 0 } },
    { 7, "5.1 - L R Ls Rs C Lfe", 6, { -30, 30, -120, 120, 0, 0 } },
    { 8, "7.1 - L R C Lfe Ls Rs Sl Sr", 8, { -30, 30, 0, 0, -135, 135, -90, 90 } },
    { 9, "7.1 - L C R Sl Sr Ls Rs Lfe", 8, { -30, 0, 30, -90, 90, -135, 135, 0 } },
    { 10, "7.1 - C L R Sl Sr Ls Rs Lfe", 8, { 0, -30, 30, -90, 90, -135, 135, 0 } },
    { 11, "7.1 - L R Ls Rs C Lfe Sl Sr", 8, { -30, 30, -135, 135, 0, 0, -90, 90 } },
    { 12, "8.0 - L C R Sr Rs Cs Ls Sl", 8, { -45, 0, 45, 90, 135, 180, -135, -90 } },
    { 13, "8.0 - L R C Ls Rs Cs Sl Sr", 8, { -45, 45, 0, -135, 135, 180, -90, 90 } },
    { 14, "8.0 - L R Ls Rs C Cs Sl Sr", 8, { -45, 45, -135, 135, 0, 180, -90, 90 } },
    { 15, "8.0 - L R C Cs Ls Rs Sl Sr", 8, { -45, 45, 0, 180, -135, 135, -90, 90 } },
};

class EveryLayout : public ::testing::TestWithParam<LayoutRow>
{
};

TEST_P (EveryLayout, TableRowMatchesTheDocumentedLayout)
{
    const auto& row = GetParam();
    const auto& layout = InputLayouts::forId (row.id);
    EXPECT_EQ (layout.menuText, row.menuText);
    EXPECT_EQ (layout.hostChannels, row.hostChannels);
    EXPECT_EQ (layout.sourceCount, static_cast<int> (row.azimuths.size()));
    EXPECT_EQ (InputLayouts::encodedSourcesFor (row.id), row.id == 0 ? 1 : layout.sourceCount);
}

TEST_P (EveryLayout, SourcesSitAtTheirAnglesScaledByWidthAroundThePanningAzimuth)
{
    const auto& row = GetParam();
    constexpr double degrees = 3.141592653589793 / 180.0;
    // (azimuth parameter, width): on screen a = (p - 0.5) * 360, clockwise positive.
    const std::pair<float, float> settings[] { { 0.5f, 1.0f }, { 0.5f, 0.0f }, { 0.625f, 0.5f }, { 0.2f, 0.75f } };
    for (const auto& [azimuth, width] : settings)
    {
        PannerEngine engine;
        PannerSettings s;
        s.azimuth = azimuth;
        s.width = width;
        s.distance = 0.25f; // 1 m: no elevation floor; attenuation "Off" gives gain 0.5
        s.attenuationIndex = 0;
        s.layoutId = row.id;
        engine.applySettings (s);
        for (size_t i = 0; i < row.azimuths.size(); ++i)
        {
            // ambiX azimuth, counter-clockwise: phi = -(a + width * A).
            const double phi = -((azimuth - 0.5) * 360.0 + width * row.azimuths[i]) * degrees;
            const auto& targets = engine.getEncoder (static_cast<int> (i)).getTargetCoefficients();
            SCOPED_TRACE ("layout " + std::to_string (row.id) + ", source " + std::to_string (i) + ", azimuth "
                          + std::to_string (azimuth) + ", width " + std::to_string (width));
            EXPECT_NEAR (targets[0], 0.5, 1.0e-7); // Lfe included: same gain as every source
            EXPECT_NEAR (targets[1], 0.5 * std::sin (phi), 2.0e-6);
            EXPECT_NEAR (targets[3], 0.5 * std::cos (phi), 2.0e-6);
            EXPECT_NEAR (targets[2], 0.0, 1.0e-7); // all sources on the horizon
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, EveryLayout, ::testing::ValuesIn (documentedLayouts),
                          [] (const auto& info) { return "id" + std::to_string (info.param.id); });

TEST (InputLayouts, IdsOutsideTheTableReadAsMono)
{
    for (int id : { -1, 16, 99, -100 })
    {
        EXPECT_EQ (&InputLayouts::forId (id), &InputLayouts::forId (0)) << id;
        EXPECT_EQ (InputLayouts::encodedSourcesFor (id), 1) << id;
    }
}

TEST (InputLayouts, MenuSwapsPositionsTwelveAndThirteenBothWays)
{
    for (int position = 0; position < InputLayouts::count; ++position)
    {
        const int expected = position == 12 ? 13 : position == 13 ? 12 : position;
        EXPECT_EQ (InputLayouts::idForMenuPosition (position), expected);
        EXPECT_EQ (InputLayouts::menuPositionForId (expected), position);
    }
    EXPECT_STREQ (InputLayouts::forId (InputLayouts::idForMenuPosition (12)).menuText, "8.0 - L R C Ls Rs Cs Sl Sr");
    EXPECT_STREQ (InputLayouts::forId (InputLayouts::idForMenuPosition (13)).menuText, "8.0 - L C R Sr Rs Cs Ls Sl");
}

TEST (InputLayouts, AutomaticChoiceFollowsTheHostTable)
{
    struct Case
    {
        int inputs;
        LayoutHost host;
        int expected;
    };
    const Case cases[] {
        { 2, LayoutHost::other, 1 },  { 2, LayoutHost::logic, 1 },   { 2, LayoutHost::proTools, 1 },
        { 4, LayoutHost::logic, 2 },  { 4, LayoutHost::proTools, 2 }, { 4, LayoutHost::other, 1 },
        { 6, LayoutHost::logic, 7 },  { 6, LayoutHost::proTools, 5 }, { 6, LayoutHost::other, 4 },
        { 8, LayoutHost::logic, 11 }, { 8, LayoutHost::proTools, 9 }, { 8, LayoutHost::other, 1 },
        { 0, LayoutHost::logic, 0 },  { 1, LayoutHost::other, 0 },    { 3, LayoutHost::proTools, 0 },
        { 5, LayoutHost::other, 0 },  { 7, LayoutHost::logic, 0 },    { 9, LayoutHost::other, 0 },
        { 16, LayoutHost::proTools, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (InputLayouts::automaticChoice (c.inputs, c.host), c.expected)
            << c.inputs << " inputs, host " << static_cast<int> (c.host);
}
} // namespace
