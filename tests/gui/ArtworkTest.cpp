#include "VelmoraArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// Every embedded picture decodes at the size its drawing code relies on.
TEST (Artwork, PicturesDecodeAtTheirLayoutSizes)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size, width, height;
    };
    const Case cases[] = {
        {"gear", VelmoraArt::gear_png, VelmoraArt::gear_pngSize, 22, 22},
        {"Tessane background", VelmoraArt::tessane_background_jpg, VelmoraArt::tessane_background_jpgSize, 435, 365},
        {"Tessane about", VelmoraArt::tessane_about_png, VelmoraArt::tessane_about_pngSize, 220, 280},
        {"knob strip A", VelmoraArt::tessane_knob_png, VelmoraArt::tessane_knob_pngSize, 70, 70 * 127},
        {"knob strip B", VelmoraArt::tessane_knob_gain_png, VelmoraArt::tessane_knob_gain_pngSize, 70, 70 * 127},
        {"meter bar", VelmoraArt::tessane_meter_bar_png, VelmoraArt::tessane_meter_bar_pngSize, 10, 143},
        {"threshold bar", VelmoraArt::tessane_threshold_bar_png, VelmoraArt::tessane_threshold_bar_pngSize, 27, 250},
        {"threshold cursor", VelmoraArt::tessane_threshold_cursor_png, VelmoraArt::tessane_threshold_cursor_pngSize, 43,
         13},
        {"bank order 1", VelmoraArt::tessane_meters_o1_png, VelmoraArt::tessane_meters_o1_pngSize, 35, 161},
        {"bank order 2", VelmoraArt::tessane_meters_o2_png, VelmoraArt::tessane_meters_o2_pngSize, 35, 161},
        {"bank order 3", VelmoraArt::tessane_meters_o3_png, VelmoraArt::tessane_meters_o3_pngSize, 35, 161},
        {"order label 1", VelmoraArt::tessane_order_o1_png, VelmoraArt::tessane_order_o1_pngSize, 43, 7},
        {"order label 2", VelmoraArt::tessane_order_o2_png, VelmoraArt::tessane_order_o2_pngSize, 43, 7},
        {"order label 3", VelmoraArt::tessane_order_o3_png, VelmoraArt::tessane_order_o3_pngSize, 43, 7},
    };
    for (const auto& c : cases)
    {
        const auto image = juce::ImageFileFormat::loadFrom (c.data, (size_t) c.size);
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }
}

// Successive knob frames differ (the strip animates) and the first and last frames differ most.
TEST (Artwork, KnobStripFramesChangeFromFrameToFrame)
{
    const auto strip =
        juce::ImageFileFormat::loadFrom (VelmoraArt::tessane_knob_png, (size_t) VelmoraArt::tessane_knob_pngSize);
    ASSERT_TRUE (strip.isValid());
    auto frameDifference = [&strip] (int a, int b)
    {
        int differing = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 70; ++x)
                differing += strip.getPixelAt (x, 70 * a + y) != strip.getPixelAt (x, 70 * b + y) ? 1 : 0;
        return differing;
    };
    for (int k = 0; k < 126; k += 9)
        EXPECT_GT (frameDifference (k, k + 1), 0) << "frame " << k;
    EXPECT_GT (frameDifference (0, 126), frameDifference (0, 1));
}

TEST (Artwork, TypefaceIsRobotoRegular)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (VelmoraArt::roboto_regular_ttf,
                                                             (size_t) VelmoraArt::roboto_regular_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Roboto");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}
} // namespace
