#include "ArtworkCommon.h"

#include <cmath>

// Tessane's pictures. Coordinates follow the editor's fixed layout (435 x 365): meter banks at
// (66, 76) and (235, 76), 35 x 161; gain-reduction bar (155, 30, 27, 250); threshold control at
// (367, 71); knobs along the bottom.
namespace velmora::artwork
{
namespace
{
    constexpr float meterTop = 76.0f, meterHeight = 161.0f; // +10 dB at the top, -30 dB at the bottom

    float meterY (float dB) { return meterTop + meterHeight * (10.0f - dB) / 40.0f; }

    // Bar rectangles of a 35 px bank per order (4, 9, 16 bars).
    juce::Rectangle<float> bankBar (int order, int i, float length)
    {
        if (order == 1)
            return {10.0f * (float) i + 1.0f, 0.0f, 3.0f, length};
        if (order == 2)
            return {4.0f * (float) i, 0.0f, 3.0f, length};
        return {2.0f * (float) i + 2.0f, 0.0f, 1.0f, length};
    }

    int barsFor (int order) { return (order + 1) * (order + 1); }

    void label (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Colour colour = palette::textDim, float height = 9.5f,
                juce::Justification justification = juce::Justification::centred)
    {
        g.setColour (colour);
        drawSpacedText (g, text, area, height, 0.12f, justification);
    }

    void meterScale (juce::Graphics& g, float right)
    {
        g.setFont (font (8.5f));
        for (int dB = 10; dB >= -30; dB -= 10)
        {
            const float y = meterY ((float) dB);
            g.setColour (dB == 0 ? palette::gold.withAlpha (0.9f) : palette::textDim);
            g.drawText (dB > 0 ? "+" + juce::String (dB) : juce::String (dB),
                        juce::Rectangle<float> (right - 24.0f, y - 5.0f, 20.0f, 10.0f),
                        juce::Justification::centredRight, false);
            g.setColour (palette::line.brighter (0.3f));
            g.drawLine (right - 3.0f, y, right, y, 1.0f);
        }
    }

    void paintBackground (juce::Graphics& g, int width, int height)
    {
        const float w = (float) width, h = (float) height;
        fillPanel (g, {0.0f, 0.0f, w, h}, palette::panelLight, palette::panel);

        // Header band with the wordmark.
        fillPanel (g, {0.0f, 0.0f, w, 28.0f}, juce::Colour (0xff0d1014), palette::ink);
        g.setColour (palette::line);
        g.drawLine (0.0f, 28.5f, w, 28.5f, 1.0f);
        g.setColour (palette::cyan.withAlpha (0.35f));
        g.drawLine (0.0f, 28.5f, 208.0f, 28.5f, 1.0f);
        drawEmblem (g, {16.0f, 14.0f}, 8.0f, palette::cyan);
        g.setColour (juce::Colour (0xffeef3f7));
        drawSpacedText (g, "TESSANE", {32.0f, 5.0f, 110.0f, 18.0f}, 15.5f, 0.28f, juce::Justification::centredLeft);
        g.setColour (palette::textDim);
        drawSpacedText (g, "AMBISONIC LIMITER", {134.0f, 8.0f, 100.0f, 13.0f}, 8.0f, 0.18f,
                        juce::Justification::centredLeft);
        g.setColour (palette::textDim.withAlpha (0.7f));
        drawSpacedText (g, "VELMORA", {300.0f, 8.0f, 96.0f, 13.0f}, 8.5f, 0.35f, juce::Justification::centredRight);

        // Bottom control strip.
        fillPanel (g, {0.0f, 288.0f, w, h - 288.0f}, palette::panel, palette::ink.brighter (0.05f));
        g.setColour (palette::line);
        g.drawLine (0.0f, 287.5f, w, 287.5f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        g.drawLine (0.0f, 288.5f, w, 288.5f, 1.0f);
        for (float x : {140.0f, 300.0f})
        {
            g.setColour (palette::line);
            g.drawLine (x, 298.0f, x, 356.0f, 1.0f);
        }

        // Input and output meter wells, titles and scales.
        for (auto [x, title] : {std::pair<float, const char*>{66.0f, "INPUT"}, {235.0f, "OUTPUT"}})
        {
            drawWell (g, {x - 4.0f, meterTop - 4.0f, 43.0f, meterHeight + 9.0f}, 3.0f);
            label (g, title, {x - 16.0f, 54.0f, 67.0f, 12.0f}, palette::text);
            meterScale (g, x - 6.0f);
            g.setColour (palette::gold.withAlpha (0.25f));
            g.drawLine (x - 4.0f, meterY (0.0f), x + 39.0f, meterY (0.0f), 1.0f);
        }
        label (g, "dBFS", {26.0f, 244.0f, 34.0f, 12.0f}, palette::textDim, 8.0f);
        label (g, "dBFS", {195.0f, 244.0f, 34.0f, 12.0f}, palette::textDim, 8.0f);

        // Gain-reduction well and its 0 ... 31 dB scale (growing downward).
        drawWell (g, {152.0f, 31.0f, 33.0f, 251.0f}, 3.0f);
        g.setFont (font (8.5f));
        for (int dB : {0, 3, 6, 12, 18, 24, 30})
        {
            const float y = 30.0f + 250.0f * (float) dB / 31.0f;
            g.setColour (palette::line.brighter (0.3f));
            g.drawLine (186.0f, y, 189.0f, y, 1.0f);
            g.setColour (palette::textDim);
            g.drawText (juce::String (dB), juce::Rectangle<float> (190.0f, y - 5.0f, 18.0f, 10.0f),
                        juce::Justification::centredLeft, false);
        }
        label (g, "GR", {122.0f, 34.0f, 28.0f, 12.0f}, palette::gold);
        label (g, "dB", {122.0f, 46.0f, 28.0f, 12.0f}, palette::textDim, 8.0f);

        // The ceiling: title, track and a +10 ... -10 dB scale beside the 81 px control.
        label (g, "MAX PEAK", {350.0f, 54.0f, 80.0f, 12.0f}, palette::text);
        drawWell (g, {373.0f, 74.0f, 31.0f, 88.0f}, 3.0f);
        g.setFont (font (8.5f));
        for (int dB = 10; dB >= -10; dB -= 5)
        {
            const float y = 71.0f + 81.0f * (10.0f - (float) dB) / 20.0f + 6.0f;
            g.setColour (palette::line.brighter (0.3f));
            g.drawLine (406.0f, y, 409.0f, y, 1.0f);
            g.setColour (dB == 0 ? palette::gold.withAlpha (0.9f) : palette::textDim);
            g.drawText (dB > 0 ? "+" + juce::String (dB) : juce::String (dB),
                        juce::Rectangle<float> (410.0f, y - 5.0f, 22.0f, 10.0f), juce::Justification::centredLeft,
                        false);
        }
        g.setColour (palette::line);
        g.drawRoundedRectangle ({362.0f, 190.0f, 51.0f, 21.0f}, 3.0f, 1.0f);

        // Knob captions under the value boxes.
        label (g, "INPUT GAIN", {78.0f, 320.0f, 56.0f, 12.0f});
        label (g, "ATTACK", {205.0f, 331.0f, 62.0f, 12.0f});
        label (g, "RELEASE", {364.0f, 331.0f, 62.0f, 12.0f});
    }

    void paintAbout (juce::Graphics& g, int width, int height)
    {
        const auto card = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.5f);
        juce::ColourGradient fill (juce::Colour (0xff1a2029), 0.0f, 0.0f, juce::Colour (0xff0a0c10), 0.0f,
                                   (float) height, false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (card, 8.0f);
        g.setColour (palette::cyan.withAlpha (0.5f));
        g.drawRoundedRectangle (card, 8.0f, 1.0f);

        drawEmblem (g, {(float) width * 0.5f, 30.0f}, 17.0f, palette::cyan);
        // The title label sits at (22, 53, 175, 52) over this picture.
        g.setColour (palette::gold.withAlpha (0.8f));
        g.drawLine (70.0f, 106.5f, 150.0f, 106.5f, 1.0f);

        g.setColour (palette::text);
        g.setFont (font (11.5f));
        g.drawText ("Look-ahead ambisonic limiter", juce::Rectangle<float> (10.0f, 116.0f, 200.0f, 16.0f),
                    juce::Justification::centred);
        g.setColour (palette::textDim);
        g.setFont (font (10.0f));
        g.drawText (juce::String::fromUTF8 ("ambiX \xc2\xb7 ACN \xc2\xb7 SN3D \xc2\xb7 orders 1 to 3"),
                    juce::Rectangle<float> (10.0f, 134.0f, 200.0f, 14.0f), juce::Justification::centred);
        g.drawText ("One gain for every channel,", juce::Rectangle<float> (10.0f, 160.0f, 200.0f, 14.0f),
                    juce::Justification::centred);
        g.drawText ("so the spatial image stays intact.", juce::Rectangle<float> (10.0f, 174.0f, 200.0f, 14.0f),
                    juce::Justification::centred);

        g.setColour (palette::line);
        g.drawLine (30.0f, 205.5f, 190.0f, 205.5f, 1.0f);
        g.setColour (palette::textDim);
        drawSpacedText (g, "VELMORA", {10.0f, 213.0f, 200.0f, 14.0f}, 9.5f, 0.4f, juce::Justification::centred);
        // The link button sits at (26, 238, 168, 22).
        g.setColour (palette::textDim.withAlpha (0.6f));
        g.setFont (font (8.5f));
        g.drawText ("click anywhere to close", juce::Rectangle<float> (10.0f, 262.0f, 200.0f, 12.0f),
                    juce::Justification::centred);
    }

    // Level colours along the bar: +10 dB at the top row, -30 dB at the bottom, 0 dB a quarter down.
    void paintMeterBar (juce::Graphics& g, int width, int height)
    {
        juce::ColourGradient fill (palette::hot, 0.0f, 0.0f, juce::Colour (0xff1a4fd6), 0.0f, (float) height, false);
        fill.addColour (0.17, palette::gold);
        fill.addColour (0.25, juce::Colour (0xffbff0f7));
        fill.addColour (0.29, palette::cyan);
        fill.addColour (0.70, juce::Colour (0xff2c8fe6));
        g.setGradientFill (fill);
        g.fillRect (0, 0, width, height);
    }

    // The ceiling region above the cursor, and the gain-reduction bar growing downward.
    void paintThresholdBar (juce::Graphics& g, int width, int height)
    {
        juce::ColourGradient fill (palette::gold.withAlpha (0.95f), 0.0f, 0.0f, palette::hot.withAlpha (0.95f), 0.0f,
                                   (float) height, false);
        fill.addColour (0.5, juce::Colour (0xffe8863f).withAlpha (0.95f));
        g.setGradientFill (fill);
        g.fillRect (0, 0, width, height);
        // Cylindrical shading across the bar.
        juce::ColourGradient shade (juce::Colours::black.withAlpha (0.45f), 0.0f, 0.0f,
                                    juce::Colours::black.withAlpha (0.45f), (float) width, 0.0f, false);
        shade.addColour (0.35, juce::Colours::white.withAlpha (0.12f));
        shade.addColour (0.6, juce::Colours::transparentBlack);
        g.setGradientFill (shade);
        g.fillRect (0, 0, width, height);
    }

    void paintThresholdCursor (juce::Graphics& g, int width, int height)
    {
        const auto body = juce::Rectangle<float> (6.0f, 2.0f, (float) width - 7.0f, (float) height - 4.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (body.translated (0.0f, 1.0f), 2.5f);
        juce::ColourGradient fill (juce::Colour (0xfff1f4f7), 0.0f, body.getY(), juce::Colour (0xffa4aeb9), 0.0f,
                                   body.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (body, 2.5f);
        g.setColour (palette::blue);
        g.fillRect (body.getX() + 3.0f, body.getCentreY() - 0.5f, body.getWidth() - 6.0f, 1.5f);
        juce::Path arrow;
        arrow.addTriangle (0.0f, 2.5f, 0.0f, (float) height - 2.5f, 6.0f, (float) height * 0.5f);
        g.setColour (palette::cyan);
        g.fillPath (arrow);
    }

    void paintBank (juce::Graphics& g, int width, int height, int order)
    {
        const float h = (float) height;
        g.setColour (palette::groove);
        g.fillRect (0, 0, width, height);
        for (int dB = 10; dB >= -30; dB -= 10)
        {
            const float y = juce::jmin (h - 1.0f, h * (10.0f - (float) dB) / 40.0f);
            g.setColour (dB == 0 ? palette::gold.withAlpha (0.35f) : juce::Colours::white.withAlpha (0.07f));
            g.fillRect (0.0f, y, (float) width, 1.0f);
        }
        for (int i = 0; i < barsFor (order); ++i)
        {
            g.setColour (degreeColour (i).withAlpha (0.13f));
            g.fillRect (bankBar (order, i, h));
        }
    }

    // The ticks under a bank: one per channel, at the bar positions (the picture sits 3 px left of the bank).
    void paintOrderLabel (juce::Graphics& g, int, int height, int order)
    {
        for (int i = 0; i < barsFor (order); ++i)
        {
            const auto bar = bankBar (order, i, 0.0f);
            g.setColour (degreeColour (i));
            g.fillRect (bar.getX() + 3.0f, 1.0f, bar.getWidth(), (float) height - 3.0f);
        }
    }
} // namespace

std::vector<Picture> tessanePictures()
{
    KnobStyle small;
    small.diameter = 57.0f;
    KnobStyle gain;
    gain.diameter = 66.0f;
    gain.accent = palette::gold;

    std::vector<Picture> pictures{
        {"tessane_background.jpg", 435, 365, paintBackground},
        {"tessane_about.png", 220, 280, paintAbout},
        knobStrip ("tessane_knob.png", 70, 127, small),
        knobStrip ("tessane_knob_gain.png", 70, 127, gain),
        {"tessane_meter_bar.png", 10, 143, paintMeterBar},
        {"tessane_threshold_bar.png", 27, 250, paintThresholdBar},
        {"tessane_threshold_cursor.png", 43, 13, paintThresholdCursor},
    };
    for (int order = 1; order <= 3; ++order)
    {
        pictures.push_back ({"tessane_meters_o" + juce::String (order) + ".png", 35, 161,
                             [order] (juce::Graphics& g, int w, int h) { paintBank (g, w, h, order); }});
        pictures.push_back ({"tessane_order_o" + juce::String (order) + ".png", 43, 7,
                             [order] (juce::Graphics& g, int w, int h) { paintOrderLabel (g, w, h, order); }});
    }
    return pictures;
}
} // namespace velmora::artwork
