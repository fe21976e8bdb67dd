/*
 * Tests the suite's look-and-feel classes by what they compute and paint. Pure frame-index
 * functions are checked at chosen positions. Each knob class is then drawn into a transparent
 * canvas through drawKnob, and the frame and painted rectangle are read back from the pixels, with
 * frames told apart by colour through frameOfColour. Later cases cover slider layouts, the
 * max-peak bar and cursor, the elevation thumb and eye-button rules, button painting and click
 * delivery, colours and fonts, and the shared default look-and-feel that exists while a processor
 * lives.
 */
#include "AltLookAndFeel.h"
#include "AltLookAndFeel_Dist.h"
#include "AltLookAndFeel_EyeButton.h"
#include "AltLookAndFeel_Gain.h"
#include "AltLookAndFeel_MaxPeak.h"
#include "AltLookAndFeel_Width.h"
#include "AltLookAndFeel_Yaw.h"
#include "AltLookAndFeel_YawPitchRoll.h"
#include "AltLookAndFeel_sliderEleVertical.h"
#include "AltLookAndFeel_transparentButton.h"
#include "GuiTestSupport.h"
#include "TessaneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using velmora::SuiteMember;
using velmora::test::colourOfFrame;
using velmora::test::frameOfColour;

// Which strip frame a look-and-feel shows at position p, and where: the knob is drawn into a
// transparent canvas and the frame is read back from the colour at the destination's centre.
struct DrawnFrame
{
    // Stays -1 when no fully opaque pixel was painted, so an empty drawing can't pass as frame 0.
    int frame = -1;
    juce::Rectangle<int> covered; // bounding box of the painted pixels
};

// The 160 x 100 slider is only the component argument drawRotarySlider needs. The canvas starts
// fully transparent, so any opaque pixel must come from the look-and-feel.
DrawnFrame drawKnob (juce::LookAndFeel& lookAndFeel, double p, int knobWidth, int knobHeight)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 160, 100);
    juce::Image canvas (juce::Image::ARGB, 160, 100, true);
    {
        juce::Graphics g (canvas);
        // Low resampling quality stops interpolation from mixing neighbouring colours into the
        // pixels that are read back and mapped to a frame.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        lookAndFeel.drawRotarySlider (g, 0, 0, knobWidth, knobHeight, (float) p, 0.0f, 1.0f, slider);
    }
    DrawnFrame drawn;
    // Only alpha 255 counts, so partly transparent edge pixels don't widen the box. Each opaque
    // pixel is merged into the box by union, starting from a 1 x 1 box at the first one found.
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
            if (canvas.getPixelAt (x, y).getAlpha() == 255)
                drawn.covered =
                    drawn.covered.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.covered.getUnion ({x, y, 1, 1});
    // The centre of the painted box is sampled so that edge pixels can't decide the frame.
    if (!drawn.covered.isEmpty())
        drawn.frame = frameOfColour (canvas.getPixelAt (drawn.covered.getCentreX(), drawn.covered.getCentreY()));
    return drawn;
}

// Worked example for the 127-frame strip: 0.004 * 126 = 0.504, so rules that round up give frame 1
// and rules that round down give 0. 0.5 * 126 = 63 either way. The angle expectations on the
// 180-frame strip put p = 0.5 on the last frame (179) and wrap to 0 just above it. Positions
// outside 0..1 must still land inside the strip.
TEST (KnobFrames, IndexRulesAtTheWorkedPositions)
{
    struct Case
    {
        const char* rule;
        std::function<int (double)> frameAt;
        double p;
        int expected;
    };
    const auto tessane = [] (double p) { return velmora::AltLookAndFeel::knobFrameIndex (SuiteMember::tessane, p); };
    const auto halvane = [] (double p) { return velmora::AltLookAndFeel::knobFrameIndex (SuiteMember::halvane, p); };
    const auto corvina = [] (double p) { return velmora::AltLookAndFeel::knobFrameIndex (SuiteMember::corvina, p); };
    const auto gain = [] (double p) { return velmora::AltLookAndFeel::floorFrameIndex (p); };
    const auto angle = [] (double p) { return velmora::AltLookAndFeel_YawPitchRoll::frameIndex (p); };
    const auto panner = [] (double p) { return velmora::AltLookAndFeel_Yaw::frameIndex (p); };

    const Case cases[] = {
        {"127 frames, p = 0", tessane, 0.0, 0},
        {"127 frames, p = 1", tessane, 1.0, 126},
        {"Tessane rounds up", tessane, 0.004, 1},
        {"Halvane rounds up", halvane, 0.004, 1},
        {"gain rounds down", gain, 0.004, 0},
        {"Corvina rounds down", corvina, 0.004, 0},
        {"Corvina p = 1", corvina, 1.0, 126},
        {"half way up", tessane, 0.5, 63},
        {"half way down", gain, 0.5, 63},
        {"angle centre", angle, 0.5, 179},
        {"angle just above centre", angle, 0.5 + 1e-6, 0},
        {"angle p = 0", angle, 0.0, 89},
        {"angle p = 1", angle, 1.0, 89},
        {"angle quarter", angle, 0.25, 134},
        {"panner 0.501 moves on", panner, 0.501, 64},
        {"panner centre", panner, 0.5, 63},
        {"panner below centre", panner, 0.499, 62},
        {"panner p = 1", panner, 1.0, 126},
        {"out of range stays in the strip", tessane, 1.5, 126},
        {"negative stays in the strip", gain, -0.5, 0},
    };
    // Each failure names its rule and position, so one failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ (c.frameAt (c.p), c.expected) << c.rule << " at p = " << c.p;
}

// The frames and rectangles each class paints, seen in the pixels.
TEST (KnobFrames, EachClassDrawsItsFrameIntoItsDestination)
{
    // A 127-frame strip for ordinary knobs and a 180-frame strip for the rotation knob, matching
    // the frame counts used in the index test.
    const auto strip = velmora::test::syntheticStrip (127);
    const auto angleStrip = velmora::test::syntheticStrip (180);

    struct Case
    {
        const char* name;
        std::shared_ptr<juce::LookAndFeel> lookAndFeel;
        int knobWidth, knobHeight;
        double p;
        int frame;
        juce::Rectangle<int> destination;
    };
    // clang-format off
    const Case cases[] = {
        { "Tessane plain", std::make_shared<velmora::AltLookAndFeel> (SuiteMember::tessane, strip.image()), 48, 48, 0.004, 1, { 0, 0, 48, 48 } },
        { "Halvane plain", std::make_shared<velmora::AltLookAndFeel> (SuiteMember::halvane, strip.image()), 48, 48, 0.25, 32, { 47, 8, 48, 48 } },
        { "Corvina plain", std::make_shared<velmora::AltLookAndFeel> (SuiteMember::corvina, strip.image()), 60, 60, 0.25, 31, { 50, 8, 60, 60 } },
        { "Tessane gain", std::make_shared<velmora::AltLookAndFeel_Gain> (SuiteMember::tessane, strip.image()), 70, 70, 0.004, 0, { 0, 0, 70, 70 } },
        { "Halvane gain", std::make_shared<velmora::AltLookAndFeel_Gain> (SuiteMember::halvane, strip.image()), 70, 70, 1.0, 126, { 45, 0, 70, 70 } },
        { "Pivora gain", std::make_shared<velmora::AltLookAndFeel_transparentButton> (SuiteMember::pivora, strip.image()), 70, 70, 0.5, 63, { 45, 0, 70, 70 } },
        { "Corvina width", std::make_shared<velmora::AltLookAndFeel_Width> (strip.image()), 48, 48, 0.75, 94, { 37, 8, 48, 48 } },
        { "rotation centre", std::make_shared<velmora::AltLookAndFeel_YawPitchRoll> (angleStrip.image()), 70, 70, 0.5, 179, { 0, 0, 70, 70 } },
        { "rotation end", std::make_shared<velmora::AltLookAndFeel_YawPitchRoll> (angleStrip.image()), 70, 70, 1.0, 89, { 0, 0, 70, 70 } },
        { "azimuth", std::make_shared<velmora::AltLookAndFeel_Yaw> (strip.image()), 48, 48, 0.501, 64, { 37, 8, 48, 48 } },
        { "distance", std::make_shared<velmora::AltLookAndFeel_Dist> (strip.image()), 48, 48, 0.501, 64, { 37, 8, 48, 48 } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Both the frame and the exact bounding box must match, so a knob that shows the right
        // frame at the wrong offset or size still fails. For example, Halvane's plain knob is
        // expected 47 px right and 8 px down.
        const auto drawn = drawKnob (*c.lookAndFeel, c.p, c.knobWidth, c.knobHeight);
        EXPECT_EQ (drawn.frame, c.frame) << c.name;
        EXPECT_EQ (drawn.covered, c.destination) << c.name;
    }
}

// Each layout is taken for the same 114 x 137 slider with a right-hand text box.
// Default-constructed EmbeddedImage values are passed because only rectangles are asked for, not
// pixels. Negative x values such as -2 are expected as they stand.
TEST (SliderLayouts, KnobAndTextBoxRectanglesPerClass)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<juce::LookAndFeel> lookAndFeel;
        juce::Rectangle<int> knob, textBox;
    };
    // clang-format off
    const Case cases[] = {
        { "Tessane plain", std::make_shared<velmora::AltLookAndFeel> (SuiteMember::tessane), { 0, 0, 48, 48 }, { 56, 6, 55, 15 } },
        { "Halvane plain", std::make_shared<velmora::AltLookAndFeel> (SuiteMember::halvane), { 30, 0, 48, 48 }, { -2, 30, 44, 15 } },
        { "Pivora plain", std::make_shared<velmora::AltLookAndFeel> (SuiteMember::pivora), { 25, 0, 48, 48 }, { -2, 30, 37, 15 } },
        { "Tessane gain", std::make_shared<velmora::AltLookAndFeel_Gain> (SuiteMember::tessane, velmora::EmbeddedImage{ }), { 0, 0, 70, 70 }, { 73, 7, 41, 15 } },
        { "Corvina gain", std::make_shared<velmora::AltLookAndFeel_Gain> (SuiteMember::corvina, velmora::EmbeddedImage{ }), { 50, 0, 70, 70 }, { 2, 37, 41, 15 } },
        { "Halvane gain", std::make_shared<velmora::AltLookAndFeel_Gain> (SuiteMember::halvane, velmora::EmbeddedImage{ }), { 50, 0, 70, 70 }, { 2, 32, 41, 15 } },
        { "Pivora gain", std::make_shared<velmora::AltLookAndFeel_transparentButton> (SuiteMember::pivora), { 50, 0, 70, 70 }, { 2, 32, 41, 15 } },
        { "Corvina width", std::make_shared<velmora::AltLookAndFeel_Width> (velmora::EmbeddedImage{ }), { 25, 0, 48, 48 }, { -2, 32, 37, 15 } },
        { "Pivora azimuth", std::make_shared<velmora::AltLookAndFeel_Yaw> (velmora::EmbeddedImage{ }), { 25, 0, 48, 48 }, { -2, 30, 37, 15 } },
        { "Tessane threshold", std::make_shared<velmora::AltLookAndFeel_MaxPeak> (velmora::EmbeddedImage{ }, velmora::EmbeddedImage{ }), { 10, 0, 27, 81 }, { 0, 122, 41, 15 } },
        { "eye switch", std::make_shared<velmora::AltLookAndFeel_EyeButton> (velmora::EmbeddedImage{ }, velmora::EmbeddedImage{ }), { 0, 0, 50, 31 }, { } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxRight);
        slider.setSize (114, 137);
        // A reference dynamic_cast throws std::bad_cast instead of returning null, so a class
        // without the slider interface would fail loudly here.
        auto& methods = dynamic_cast<juce::Slider::LookAndFeelMethods&> (*c.lookAndFeel);
        const auto layout = methods.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.knob) << c.name;
        EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.name;
    }

    // Corvina's plain knob keeps the framework's layout.
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    // A different size and text-box position from the table, checked against LookAndFeel_V3's own
    // getSliderLayout rather than fixed numbers.
    slider.setSize (100, 100);
    velmora::AltLookAndFeel corvina (SuiteMember::corvina);
    juce::LookAndFeel_V3 framework;
    EXPECT_EQ (corvina.getSliderLayout (slider).sliderBounds, framework.getSliderLayout (slider).sliderBounds);
}

TEST (MaxPeakControl, BarFillsDownToTheThumbRowAndTheCursorSitsThere)
{
    // Solid red bar and solid lime cursor, so every probed pixel is either one colour or fully
    // transparent.
    const auto bar = velmora::test::solidPicture (27, 250, juce::Colours::red);
    const auto cursor = velmora::test::solidPicture (43, 13, juce::Colours::lime);
    velmora::AltLookAndFeel_MaxPeak lookAndFeel (bar.image(), cursor.image());
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setSize (64, 137);

    for (double p : {0.0, 0.25, 0.5, 1.0})
    {
        // Worked truncation: p = 0.25 gives 81 * 0.75 = 60.75, so s = 60. p = 0 gives 81 and p = 1
        // gives 0. thumbRow must match this cast, not rounding.
        const int s = (int) (81 * (1.0 - p));
        EXPECT_EQ (velmora::AltLookAndFeel_MaxPeak::thumbRow (81, p), s);
        juce::Image canvas (juce::Image::ARGB, 64, 137, true);
        {
            juce::Graphics g (canvas);
            lookAndFeel.drawRotarySlider (g, 10, 0, 27, 81, (float) p, 0.0f, 1.0f, slider);
        }
        // Bar from (8, 6) over s rows, 27 wide; cursor 43 x 13 at (0, s) drawn over it.
        if (s > 14)
        {
            EXPECT_EQ (canvas.getPixelAt (20, 6 + 1), juce::Colours::red) << p;
        }
        // (1, s + 6) lies inside the 13-row cursor. Column 44 is just past its 43-pixel width. Row
        // s + 14 is below both the cursor and the end of the bar, so both must stay transparent.
        EXPECT_EQ (canvas.getPixelAt (1, s + 6), juce::Colours::lime) << p;
        EXPECT_EQ (canvas.getPixelAt (44, s + 6).getAlpha(), 0) << p;
        EXPECT_EQ (canvas.getPixelAt (20, s + 14).getAlpha(), 0) << p;
    }
}

TEST (OtherVariants, ElevationThumbShrinksTowardsTheEndsAndTheEyeFollowsTheHalfWidth)
{
    using Ele = velmora::AltLookAndFeel_sliderEleVertical;
    // The thumb is 20 x 10 at the track's middle and 10 x 5 at either end, shrinking linearly: 75
    // of 100 gives 15 x 7.5. Height is always half the width in these cases.
    EXPECT_EQ (Ele::thumbSize (50.0f, 100.0f), juce::Point<float> (20.0f, 10.0f));
    EXPECT_EQ (Ele::thumbSize (0.0f, 100.0f), juce::Point<float> (10.0f, 5.0f));
    EXPECT_EQ (Ele::thumbSize (100.0f, 100.0f), juce::Point<float> (10.0f, 5.0f));
    EXPECT_EQ (Ele::thumbSize (75.0f, 100.0f), juce::Point<float> (15.0f, 7.5f));
    // A zero-length track must not divide by zero; it is treated as the middle and gives the full
    // size.
    EXPECT_EQ (Ele::thumbSize (3.0f, 0.0f), juce::Point<float> (20.0f, 10.0f)); // no track: e = 0

    // The second image shows only when the value is strictly above half the width: 25 of 50 stays
    // on the first, 25.5 switches.
    EXPECT_FALSE (velmora::AltLookAndFeel_EyeButton::showsSecond (25.0f, 50));
    EXPECT_TRUE (velmora::AltLookAndFeel_EyeButton::showsSecond (25.5f, 50));
}

TEST (Buttons, ToggledOnTextButtonCarriesARedFrameAndTransparentButtonsDrawNothingButClick)
{
    velmora::AltLookAndFeel lookAndFeel (SuiteMember::tessane);
    juce::TextButton button ("b");
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    button.setBounds (0, 0, 60, 24);
    button.setToggleState (true, juce::dontSendNotification);
    auto on = velmora::test::paintAlone (button);
    // The left edge at mid-height is sampled, where the frame is drawn, to tell a red frame from a
    // white one.
    const auto edge = on.getPixelAt (0, 12);
    EXPECT_GT (edge.getRed(), 200);
    EXPECT_LT (edge.getGreen(), 40);
    button.setToggleState (false, juce::dontSendNotification);
    auto off = velmora::test::paintAlone (button);
    EXPECT_LT (off.getPixelAt (0, 12).getRed() - off.getPixelAt (0, 12).getGreen(), 30); // white outline, no red
    // Detached before the local look-and-feel is destroyed at scope end, so the button no longer
    // refers to it.
    button.setLookAndFeel (nullptr);

    velmora::AltLookAndFeel_transparentButton transparent;
    juce::TextButton invisible;
    invisible.setLookAndFeel (&transparent);
    invisible.setBounds (0, 0, 40, 20);
    int clicks = 0;
    invisible.onClick = [&clicks] { ++clicks; };
    auto picture = velmora::test::paintAlone (invisible);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (picture.getPixelAt (x, y).getAlpha(), 0);
    // In JUCE, triggerClick delivers the click through the message queue. pumpUntil runs the loop
    // until the handler fires, and the count check then rules out a duplicate delivery.
    invisible.triggerClick();
    EXPECT_TRUE (velmora::test::pumpUntil ([&clicks] { return clicks > 0; }));
    EXPECT_EQ (clicks, 1);
    invisible.setLookAndFeel (nullptr);
}

TEST (AltLookAndFeel, ColoursFontsAndTheEmbeddedTypeface)
{
    velmora::AltLookAndFeel tessane (SuiteMember::tessane);
    EXPECT_EQ (tessane.findColour (juce::ComboBox::outlineColourId), juce::Colour (0xfff5f5f5));
    EXPECT_EQ (tessane.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xbf5ec5da));
    EXPECT_EQ (tessane.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xbf5ec5da));
    EXPECT_EQ (tessane.findColour (juce::TextButton::textColourOnId), juce::Colours::white);

    juce::TextButton button;
    juce::ComboBox box;
    // The button height argument of 20 doesn't set the font: Tessane gives 14 and Corvina 13.
    EXPECT_FLOAT_EQ (tessane.getTextButtonFont (button, 20).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (velmora::AltLookAndFeel (SuiteMember::corvina).getTextButtonFont (button, 20).getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (tessane.getComboBoxFont (box).getHeight(), 14.0f);
    EXPECT_EQ (velmora::AltLookAndFeel (SuiteMember::halvane).getDefaultScrollbarWidth(), 8);
    EXPECT_EQ (velmora::AltLookAndFeel (SuiteMember::halvane).findColour (juce::ScrollBar::thumbColourId),
               juce::Colours::white.withAlpha (0.25f));

    auto roboto = tessane.getTypefaceForFont (juce::Font (14.0f));
    ASSERT_NE (roboto, nullptr);
    EXPECT_EQ (roboto->getName(), "Roboto");
    // A font that names another family must not be swapped for Roboto. Either no typeface or a
    // differently named one is accepted.
    auto other = tessane.getTypefaceForFont (juce::Font ("DejaVu Serif", 14.0f, juce::Font::plain));
    EXPECT_TRUE (other == nullptr || other->getName() != "Roboto");
}

TEST (VelmoraLookAndFeel, TheSharedDefaultIsTheSuitesLookAndFeelWhileAProcessorLives)
{
    {
        // Constructing the processor installs the suite's look-and-feel as JUCE's default. That
        // default is a VelmoraLookAndFeel, which is also an AltLookAndFeel.
        tessane::TexturePlugAudioProcessor processor (velmora::HostKind::other);
        auto* shared = dynamic_cast<velmora::AltLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
        ASSERT_NE (shared, nullptr);
        EXPECT_NE (dynamic_cast<velmora::VelmoraLookAndFeel*> (shared), nullptr);
        EXPECT_EQ (shared->getTypefaceForFont (juce::Font (12.0f))->getName(), "Roboto");
    }
    // Once the processor is destroyed at the end of the block, the default must no longer be the
    // suite's look-and-feel.
    EXPECT_EQ (dynamic_cast<velmora::VelmoraLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
} // namespace
