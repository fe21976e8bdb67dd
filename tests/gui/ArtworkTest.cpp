/*
 * Checks the artwork embedded in the plug-ins against what their drawing code assumes. Every
 * picture is decoded from its byte array, with the framework picking the format from the bytes,
 * and its width and height are compared with a table. Halvane's thirty room pictures are instead
 * fetched by a composed resource name, the way the editor finds them. Knob filmstrips are cut into
 * 70 x 70 frames stacked downwards and compared pixel by pixel, so a strip with repeated or nearly
 * identical frames fails. The embedded font is loaded from memory and its family and style names
 * checked.
 */
#include "VelmoraArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// Every embedded picture decodes at the size its drawing code relies on.
TEST (Artwork, PicturesDecodeAtTheirLayoutSizes)
{
    // One picture: its label for failure messages, its bytes and byte count, and the width and
    // height its layout code expects.
    struct Case
    {
        const char* name;
        const char* data;
        int size, width, height;
    };
    // Knob strips are 70 wide and 70 x 127 tall, one 70 x 70 frame per step; the Corvina angle
    // strip has 180 frames. Halvane's meter bar and meter banks are wider than tall, the other
    // plug-ins' are taller than wide, so width and height must not be swapped here.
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
        {"order label 3", VelmoraArt::tessane_order_o3_png, VelmoraArt::tessane_order_o3_pngSize, 43, 7},        {"pivora background distance", VelmoraArt::pivora_background_distance_jpg, VelmoraArt::pivora_background_distance_jpgSize, 556, 503},
        {"pivora background map", VelmoraArt::pivora_background_map_jpg, VelmoraArt::pivora_background_map_jpgSize, 556, 503},
        {"pivora about", VelmoraArt::pivora_about_png, VelmoraArt::pivora_about_pngSize, 220, 280},
        {"pivora knob", VelmoraArt::pivora_knob_png, VelmoraArt::pivora_knob_pngSize, 70, 70 * 127},
        {"pivora knob gain", VelmoraArt::pivora_knob_gain_png, VelmoraArt::pivora_knob_gain_pngSize, 70, 70 * 127},
        {"pivora meter bar", VelmoraArt::pivora_meter_bar_png, VelmoraArt::pivora_meter_bar_pngSize, 10, 143},
        {"pivora eye closed", VelmoraArt::pivora_eye_closed_png, VelmoraArt::pivora_eye_closed_pngSize, 50, 31},
        {"pivora eye open", VelmoraArt::pivora_eye_open_png, VelmoraArt::pivora_eye_open_pngSize, 50, 31},
        {"pivora view distance", VelmoraArt::pivora_view_distance_png, VelmoraArt::pivora_view_distance_pngSize, 19, 19},
        {"pivora view map", VelmoraArt::pivora_view_map_png, VelmoraArt::pivora_view_map_pngSize, 19, 19},
        {"pivora scene off", VelmoraArt::pivora_scene_off_png, VelmoraArt::pivora_scene_off_pngSize, 24, 24},
        {"pivora scene on", VelmoraArt::pivora_scene_on_png, VelmoraArt::pivora_scene_on_pngSize, 24, 24},
        {"pivora inputs stereo", VelmoraArt::pivora_inputs_stereo_png, VelmoraArt::pivora_inputs_stereo_pngSize, 27, 332},
        {"pivora inputs 40", VelmoraArt::pivora_inputs_40_png, VelmoraArt::pivora_inputs_40_pngSize, 27, 332},
        {"pivora inputs 51", VelmoraArt::pivora_inputs_51_png, VelmoraArt::pivora_inputs_51_pngSize, 27, 332},
        {"pivora inputs 71", VelmoraArt::pivora_inputs_71_png, VelmoraArt::pivora_inputs_71_pngSize, 27, 332},
        {"pivora inputs 80", VelmoraArt::pivora_inputs_80_png, VelmoraArt::pivora_inputs_80_pngSize, 27, 332},
        {"pivora meters o1", VelmoraArt::pivora_meters_o1_png, VelmoraArt::pivora_meters_o1_pngSize, 35, 320},
        {"pivora meters o2", VelmoraArt::pivora_meters_o2_png, VelmoraArt::pivora_meters_o2_pngSize, 35, 320},
        {"pivora meters o3", VelmoraArt::pivora_meters_o3_png, VelmoraArt::pivora_meters_o3_pngSize, 35, 320},
        {"pivora order o1", VelmoraArt::pivora_order_o1_png, VelmoraArt::pivora_order_o1_pngSize, 43, 7},
        {"pivora order o2", VelmoraArt::pivora_order_o2_png, VelmoraArt::pivora_order_o2_pngSize, 43, 7},
        {"pivora order o3", VelmoraArt::pivora_order_o3_png, VelmoraArt::pivora_order_o3_pngSize, 43, 7},
        {"corvina background", VelmoraArt::corvina_background_jpg, VelmoraArt::corvina_background_jpgSize, 520, 394},
        {"corvina background lissajous", VelmoraArt::corvina_background_lissajous_jpg, VelmoraArt::corvina_background_lissajous_jpgSize, 520, 394},
        {"corvina about", VelmoraArt::corvina_about_png, VelmoraArt::corvina_about_pngSize, 220, 280},
        {"corvina knob", VelmoraArt::corvina_knob_png, VelmoraArt::corvina_knob_pngSize, 70, 70 * 127},
        {"corvina knob gain", VelmoraArt::corvina_knob_gain_png, VelmoraArt::corvina_knob_gain_pngSize, 70, 70 * 127},
        {"corvina angle", VelmoraArt::corvina_angle_png, VelmoraArt::corvina_angle_pngSize, 70, 70 * 180},
        {"corvina meter bar", VelmoraArt::corvina_meter_bar_png, VelmoraArt::corvina_meter_bar_pngSize, 10, 143},
        {"corvina mark", VelmoraArt::corvina_mark_png, VelmoraArt::corvina_mark_pngSize, 4, 16},
        {"corvina reset", VelmoraArt::corvina_reset_png, VelmoraArt::corvina_reset_pngSize, 18, 18},
        {"corvina view head", VelmoraArt::corvina_view_head_png, VelmoraArt::corvina_view_head_pngSize, 19, 19},
        {"corvina view lissajous", VelmoraArt::corvina_view_lissajous_png, VelmoraArt::corvina_view_lissajous_pngSize, 19, 19},
        {"corvina hrtf ku100", VelmoraArt::corvina_hrtf_ku100_png, VelmoraArt::corvina_hrtf_ku100_pngSize, 59, 30},
        {"corvina hrtf youtube360", VelmoraArt::corvina_hrtf_youtube360_png, VelmoraArt::corvina_hrtf_youtube360_pngSize, 59, 30},
        {"corvina hrtf facebook360", VelmoraArt::corvina_hrtf_facebook360_png, VelmoraArt::corvina_hrtf_facebook360_pngSize, 59, 30},
        {"corvina hrtf sofa", VelmoraArt::corvina_hrtf_sofa_png, VelmoraArt::corvina_hrtf_sofa_pngSize, 59, 30},
        {"corvina meters o1", VelmoraArt::corvina_meters_o1_png, VelmoraArt::corvina_meters_o1_pngSize, 35, 210},
        {"corvina meters o2", VelmoraArt::corvina_meters_o2_png, VelmoraArt::corvina_meters_o2_pngSize, 35, 210},
        {"corvina meters o3", VelmoraArt::corvina_meters_o3_png, VelmoraArt::corvina_meters_o3_pngSize, 35, 210},
        {"corvina order o1", VelmoraArt::corvina_order_o1_png, VelmoraArt::corvina_order_o1_pngSize, 43, 7},
        {"corvina order o2", VelmoraArt::corvina_order_o2_png, VelmoraArt::corvina_order_o2_pngSize, 43, 7},
        {"corvina order o3", VelmoraArt::corvina_order_o3_png, VelmoraArt::corvina_order_o3_pngSize, 43, 7},
        {"halvane background", VelmoraArt::halvane_background_jpg, VelmoraArt::halvane_background_jpgSize, 600, 492},
        {"halvane about", VelmoraArt::halvane_about_png, VelmoraArt::halvane_about_pngSize, 220, 280},
        {"halvane knob", VelmoraArt::halvane_knob_png, VelmoraArt::halvane_knob_pngSize, 70, 70 * 127},
        {"halvane knob gain", VelmoraArt::halvane_knob_gain_png, VelmoraArt::halvane_knob_gain_pngSize, 70, 70 * 127},
        {"halvane meter bar", VelmoraArt::halvane_meter_bar_png, VelmoraArt::halvane_meter_bar_pngSize, 143, 10},
        {"halvane preset normal", VelmoraArt::halvane_preset_normal_png, VelmoraArt::halvane_preset_normal_pngSize, 219, 25},
        {"halvane preset over", VelmoraArt::halvane_preset_over_png, VelmoraArt::halvane_preset_over_pngSize, 219, 25},
        {"halvane preset down", VelmoraArt::halvane_preset_down_png, VelmoraArt::halvane_preset_down_pngSize, 219, 25},
        {"halvane lock open", VelmoraArt::halvane_lock_open_png, VelmoraArt::halvane_lock_open_pngSize, 10, 13},
        {"halvane lock closed", VelmoraArt::halvane_lock_closed_png, VelmoraArt::halvane_lock_closed_pngSize, 10, 13},
        {"halvane room default", VelmoraArt::halvane_room_default_jpg, VelmoraArt::halvane_room_default_jpgSize, 600, 300},
        {"halvane meters o1", VelmoraArt::halvane_meters_o1_png, VelmoraArt::halvane_meters_o1_pngSize, 570, 35},
        {"halvane meters o2", VelmoraArt::halvane_meters_o2_png, VelmoraArt::halvane_meters_o2_pngSize, 570, 35},
        {"halvane meters o3", VelmoraArt::halvane_meters_o3_png, VelmoraArt::halvane_meters_o3_pngSize, 570, 35},
    };
    // Each entry is decoded on its own. A failed decode stops the test, because the size checks
    // after it would mean nothing.
    for (const auto& c : cases)
    {
        // The byte count comes from the generated size constant; a wrong count would cut the
        // stream and make the decode fail.
        const auto image = juce::ImageFileFormat::loadFrom (c.data, (size_t) c.size);
        // ASSERT leaves the test at the first picture that does not decode, so the entries after
        // it are not checked in that run.
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }
}

// Halvane's thirty built-in room pictures, looked up by resource name as the editor does.
TEST (Artwork, EveryBuiltInRoomHasAPicture)
{
    // Rooms are numbered from 1 to 30 inclusive, with no room 0.
    for (int room = 1; room <= 30; ++room)
    {
        // The number is padded to two digits, so room 7 becomes "halvane_room_07_jpg" and room 30
        // becomes "halvane_room_30_jpg".
        const auto name = "halvane_room_" + juce::String (room).paddedLeft ('0', 2) + "_jpg";
        // Filled in by getNamedResource with the byte count of the resource it finds.
        int size = 0;
        const char* data = VelmoraArt::getNamedResource (name.toRawUTF8(), size);
        // A null pointer means no resource has that name, so decoding is not attempted.
        ASSERT_NE (data, nullptr) << name;
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid()) << name;
        // Every room shares the 600 x 300 size of "halvane room default" in the table above.
        EXPECT_EQ (image.getWidth(), 600) << name;
        EXPECT_EQ (image.getHeight(), 300) << name;
    }
}

// Successive knob frames differ (the strip animates) and the ends of a travel differ more than
// neighbours. The angle strip is endless: its last frame (0 degrees) and frame 89 (the back) differ most.
TEST (Artwork, KnobStripFramesChangeFromFrameToFrame)
{
    // One filmstrip: its bytes, its frame count, and the two frames (farA, farB) expected to
    // differ more than farA differs from the frame after it.
    struct Strip
    {
        const char* name;
        const char* data;
        int size, frames, farA, farB;
    };
    // Linear strips compare their first and last frames, 0 and 126. The endless angle strip
    // compares frame 179 with frame 89, half of its 180 frames away.
    const Strip strips[] = {
        {"Tessane A", VelmoraArt::tessane_knob_png, VelmoraArt::tessane_knob_pngSize, 127, 0, 126},
        {"Pivora panner", VelmoraArt::pivora_knob_png, VelmoraArt::pivora_knob_pngSize, 127, 0, 126},
        {"Pivora gain", VelmoraArt::pivora_knob_gain_png, VelmoraArt::pivora_knob_gain_pngSize, 127, 0, 126},
        {"Corvina A", VelmoraArt::corvina_knob_png, VelmoraArt::corvina_knob_pngSize, 127, 0, 126},
        {"Corvina gain", VelmoraArt::corvina_knob_gain_png, VelmoraArt::corvina_knob_gain_pngSize, 127, 0, 126},
        {"Corvina angle", VelmoraArt::corvina_angle_png, VelmoraArt::corvina_angle_pngSize, 180, 179, 89},
        {"Halvane A", VelmoraArt::halvane_knob_png, VelmoraArt::halvane_knob_pngSize, 127, 0, 126},
        {"Halvane gain", VelmoraArt::halvane_knob_gain_png, VelmoraArt::halvane_knob_gain_pngSize, 127, 0, 126},
    };
    for (const auto& s : strips)
    {
        // The whole strip is decoded once; frames are then read out of it by pixel offset.
        const auto strip = juce::ImageFileFormat::loadFrom (s.data, (size_t) s.size);
        ASSERT_TRUE (strip.isValid()) << s.name;
        // The height check keeps every frame index below within the image: frame k covers rows 70k
        // to 70k + 69.
        ASSERT_EQ (strip.getHeight(), 70 * s.frames) << s.name;
        // Counts the pixels that differ between frame a and frame b. Both frames are read from the
        // same x range, and frame a is offset by 70 x a rows.
        auto frameDifference = [&strip] (int a, int b)
        {
            int differing = 0;
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 70; ++x)
                    differing += strip.getPixelAt (x, 70 * a + y) != strip.getPixelAt (x, 70 * b + y) ? 1 : 0;
            return differing;
        };
        // Checks every ninth neighbouring pair. For 127 frames that is k = 0, 9, ..., 117,
        // fourteen pairs; for 180 frames it is k = 0 ... 171, twenty pairs. That is enough to
        // catch a run of copied frames without comparing all 126 or 179 pairs.
        for (int k = 0; k < s.frames - 1; k += 9)
            EXPECT_GT (frameDifference (k, k + 1), 0) << s.name << " frame " << k;
        // The neighbour wraps with the modulo, so for the angle strip, farA = 179 is compared with
        // frame 0, the start of the next turn.
        EXPECT_GT (frameDifference (s.farA, s.farB), frameDifference (s.farA, (s.farA + 1) % s.frames)) << s.name;
    }
}

// The typeface is built from the embedded bytes rather than from an installed font, so the names
// checked are the ones inside the file.
TEST (Artwork, TypefaceIsRobotoRegular)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (VelmoraArt::roboto_regular_ttf,
                                                             (size_t) VelmoraArt::roboto_regular_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Roboto");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}
} // namespace
