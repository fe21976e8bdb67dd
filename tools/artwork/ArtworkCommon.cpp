#include "ArtworkCommon.h"

#include <cmath>

namespace velmora::artwork
{
namespace
{
    juce::Typeface::Ptr& sharedTypeface()
    {
        static juce::Typeface::Ptr typeface;
        return typeface;
    }

    constexpr float startAngle = -0.75f * juce::MathConstants<float>::pi; // radians from 12 o'clock
    constexpr float endAngle = 0.75f * juce::MathConstants<float>::pi;

    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
    {
        return {centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)};
    }
} // namespace

void setTypeface (juce::Typeface::Ptr typeface) { sharedTypeface() = std::move (typeface); }

juce::Font font (float height)
{
    if (auto typeface = sharedTypeface())
        return juce::Font (typeface).withHeight (height);
    return juce::Font (height);
}

void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                     float tracking, juce::Justification justification)
{
    g.setFont (font (height).withExtraKerningFactor (tracking));
    g.drawText (text, area, justification, false);
}

void drawKnobFrame (juce::Graphics& g, juce::Rectangle<float> frame, float position, const KnobStyle& style)
{
    const auto centre = frame.getCentre();
    const float radius = style.diameter * 0.5f;
    const float angle = startAngle + position * (endAngle - startAngle);

    // Value track: a thin ring outside the body.
    const float trackRadius = radius - 2.5f;
    juce::Path track;
    track.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (palette::groove);
    g.strokePath (track, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (palette::line.brighter (0.1f));
    g.strokePath (track, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float from = style.bipolar ? 0.0f : startAngle;
    if (std::abs (angle - from) > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, juce::jmin (from, angle),
                             juce::jmax (from, angle), true);
        g.setColour (style.accent.withAlpha (0.25f));
        g.strokePath (value, juce::PathStrokeType (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (style.accent);
        g.strokePath (value, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Body: a dark machined cap with a soft top light and a rim.
    const float bodyRadius = radius - 7.0f;
    auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (body.translated (0.0f, 1.5f).expanded (1.0f));
    juce::ColourGradient cap (juce::Colour (0xff3a434f), centre.x, body.getY(), juce::Colour (0xff14181e), centre.x,
                              body.getBottom(), false);
    g.setGradientFill (cap);
    g.fillEllipse (body);
    auto face = body.reduced (bodyRadius * 0.16f);
    juce::ColourGradient faceFill (juce::Colour (0xff262d36), face.getX(), face.getY(), juce::Colour (0xff171b21),
                                   face.getRight(), face.getBottom(), false);
    g.setGradientFill (faceFill);
    g.fillEllipse (face);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawEllipse (body.reduced (0.5f), 1.0f);

    if (style.ticks)
    {
        g.setColour (palette::textDim.withAlpha (0.55f));
        for (int i = 0; i <= 10; ++i)
        {
            const float a = startAngle + (endAngle - startAngle) * (float) i / 10.0f;
            g.drawLine (juce::Line<float> (onCircle (centre, radius + 0.2f, a), onCircle (centre, radius - 1.2f, a)),
                        0.8f);
        }
    }

    // Pointer: a bright line from the face's edge towards the centre.
    const auto outer = onCircle (centre, bodyRadius - 2.0f, angle);
    const auto inner = onCircle (centre, bodyRadius * 0.35f, angle);
    g.setColour (style.accent.withAlpha (0.3f));
    g.drawLine (juce::Line<float> (inner, outer), 3.5f);
    g.setColour (juce::Colour (0xfff2f6fa));
    g.drawLine (juce::Line<float> (inner, outer), 1.6f);
}

Picture knobStrip (const juce::String& fileName, int frameSize, int frames, KnobStyle style)
{
    return {fileName, frameSize, frameSize * frames,
            [frameSize, frames, style] (juce::Graphics& g, int, int)
            {
                for (int k = 0; k < frames; ++k)
                {
                    const auto frame =
                        juce::Rectangle<float> (0.0f, (float) (frameSize * k), (float) frameSize, (float) frameSize);
                    drawKnobFrame (g, frame, (float) k / (float) (frames - 1), style);
                }
            }};
}

void fillPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
{
    juce::ColourGradient fill (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false);
    g.setGradientFill (fill);
    g.fillRect (area);

    // Fine horizontal grain, deterministic.
    juce::Random random (0x56656c6d);
    for (float y = area.getY(); y < area.getBottom(); y += 1.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.008f + 0.010f * random.nextFloat()));
        g.fillRect (area.getX(), y, area.getWidth(), 1.0f);
    }
}

void drawWell (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (palette::groove);
    g.fillRoundedRectangle (area, corner);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (area.getX() + corner, area.getBottom() + 0.5f, area.getRight() - corner, area.getBottom() + 0.5f, 1.0f);
}

void drawEmblem (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour accent)
{
    auto circle = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setColour (accent.withAlpha (0.18f));
    g.fillEllipse (circle);
    g.setColour (accent);
    g.drawEllipse (circle, juce::jmax (1.0f, radius * 0.09f));
    // Meridians and the horizon of a sphere seen from slightly above.
    g.setColour (accent.withAlpha (0.75f));
    for (float f : {0.35f, 0.75f})
        g.drawEllipse (circle.withSizeKeepingCentre (radius * 2.0f * f, radius * 2.0f),
                       juce::jmax (0.7f, radius * 0.05f));
    g.drawEllipse (circle.withSizeKeepingCentre (radius * 2.0f, radius * 0.7f), juce::jmax (0.7f, radius * 0.05f));
    g.setColour (palette::gold);
    const float dot = juce::jmax (1.5f, radius * 0.22f);
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (centre.translated (radius * 0.38f, -radius * 0.34f)));
}

juce::Colour degreeColour (int acn)
{
    if (acn == 0)
        return palette::gold;
    if (acn < 4)
        return palette::cyan;
    if (acn < 9)
        return juce::Colour (0xff3f9cf0);
    return juce::Colour (0xff7d86f5);
}
} // namespace velmora::artwork

namespace velmora::artwork
{
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                  float height, juce::Justification justification)
{
    g.setColour (colour);
    drawSpacedText (g, text, area, height, 0.12f, justification);
}

void drawHeader (juce::Graphics& g, float width, float height, const juce::String& name, const juce::String& kind,
                 juce::Colour accent, float logoWidth, float makerRight)
{
    fillPanel (g, {0.0f, 0.0f, width, height}, juce::Colour (0xff0d1014), palette::ink);
    g.setColour (palette::line);
    g.drawLine (0.0f, height + 0.5f, width, height + 0.5f, 1.0f);
    g.setColour (accent.withAlpha (0.35f));
    g.drawLine (0.0f, height + 0.5f, logoWidth, height + 0.5f, 1.0f);
    const float mid = height * 0.5f;
    drawEmblem (g, {16.0f, mid}, 8.0f, accent);
    g.setColour (juce::Colour (0xffeef3f7));
    drawSpacedText (g, name, {32.0f, mid - 9.0f, 110.0f, 18.0f}, 15.5f, 0.28f, juce::Justification::centredLeft);
    const float nameWidth = font (15.5f).withExtraKerningFactor (0.28f).getStringWidthFloat (name);
    g.setColour (palette::textDim);
    drawSpacedText (g, kind, {32.0f + nameWidth + 8.0f, mid - 6.0f, 140.0f, 13.0f}, 8.0f, 0.18f,
                    juce::Justification::centredLeft);
    g.setColour (palette::textDim.withAlpha (0.7f));
    drawSpacedText (g, "VELMORA", {makerRight - 96.0f, mid - 6.0f, 96.0f, 13.0f}, 8.5f, 0.35f,
                    juce::Justification::centredRight);
}

void drawAboutCard (juce::Graphics& g, int width, int height, juce::Colour accent, float titleTop,
                    const juce::StringArray& lines)
{
    const float w = (float) width;
    const auto card = juce::Rectangle<float> (0.0f, 0.0f, w, (float) height).reduced (0.5f);
    juce::ColourGradient fill (juce::Colour (0xff1a2029), 0.0f, 0.0f, juce::Colour (0xff0a0c10), 0.0f,
                               (float) height, false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (accent.withAlpha (0.5f));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    drawEmblem (g, {w * 0.5f, titleTop - 24.0f}, 17.0f, accent);
    g.setColour (palette::gold.withAlpha (0.8f));
    g.drawLine (70.0f, titleTop + 53.5f, w - 70.0f, titleTop + 53.5f, 1.0f);

    float y = titleTop + 63.0f;
    for (int i = 0; i < lines.size(); ++i)
    {
        g.setColour (i == 0 ? palette::text : palette::textDim);
        g.setFont (font (i == 0 ? 11.5f : 10.0f));
        if (lines[i].isNotEmpty())
            g.drawText (lines[i], juce::Rectangle<float> (10.0f, y, w - 20.0f, 14.0f), juce::Justification::centred);
        y += i == 0 ? 18.0f : 14.0f;
    }

    // The hyperlink lies 184 px below the title's top; the maker's name sits just above it.
    const float link = titleTop + 184.0f;
    g.setColour (palette::line);
    g.drawLine (30.0f, link - 32.5f, w - 30.0f, link - 32.5f, 1.0f);
    g.setColour (palette::textDim);
    drawSpacedText (g, "VELMORA", {10.0f, link - 25.0f, w - 20.0f, 14.0f}, 9.5f, 0.4f, juce::Justification::centred);
    g.setColour (palette::textDim.withAlpha (0.6f));
    g.setFont (font (8.5f));
    g.drawText ("click anywhere to close", juce::Rectangle<float> (10.0f, (float) height - 16.0f, w - 20.0f, 12.0f),
                juce::Justification::centred);
}

juce::ColourGradient levelGradient (juce::Point<float> quiet, juce::Point<float> loud, double zero)
{
    juce::ColourGradient fill (juce::Colour (0xff1a4fd6), quiet, palette::hot, loud, false);
    fill.addColour (0.45, juce::Colour (0xff2c8fe6));
    fill.addColour (juce::jmin (0.95, zero - 0.06), palette::cyan);
    fill.addColour (zero, juce::Colour (0xffbff0f7));
    fill.addColour (juce::jmin (0.97, zero + 0.07), palette::gold);
    return fill;
}

void drawDbScale (juce::Graphics& g, float x, float top, float length, bool labelsLeft)
{
    g.setFont (font (8.0f));
    for (int dB = 10; dB >= -60; dB -= 10)
    {
        const float y = top + length * (10.0f - (float) dB) / 70.0f;
        g.setColour (palette::line.brighter (0.3f));
        g.drawLine (labelsLeft ? x - 3.0f : x, y, labelsLeft ? x : x + 3.0f, y, 1.0f);
        g.setColour (dB == 0 ? palette::gold.withAlpha (0.9f) : palette::textDim);
        const auto text = dB > 0 ? "+" + juce::String (dB) : juce::String (dB);
        if (labelsLeft)
            g.drawText (text, juce::Rectangle<float> (x - 27.0f, y - 5.0f, 21.0f, 10.0f),
                        juce::Justification::centredRight, false);
        else
            g.drawText (text, juce::Rectangle<float> (x + 6.0f, y - 5.0f, 21.0f, 10.0f),
                        juce::Justification::centredLeft, false);
    }
}

juce::Rectangle<float> bankBarRect (int order, int i, float length)
{
    if (order == 1)
        return {10.0f * (float) i + 1.0f, 0.0f, 3.0f, length};
    if (order == 2)
        return {4.0f * (float) i, 0.0f, 3.0f, length};
    return {2.0f * (float) i + 2.0f, 0.0f, 1.0f, length};
}

void paintVerticalBank (juce::Graphics& g, int width, int height, int order)
{
    const float h = (float) height;
    g.setColour (palette::groove);
    g.fillRect (0, 0, width, height);
    for (int dB = 10; dB >= -60; dB -= 10)
    {
        const float y = juce::jmin (h - 1.0f, h * (10.0f - (float) dB) / 70.0f);
        g.setColour (dB == 0 ? palette::gold.withAlpha (0.35f) : juce::Colours::white.withAlpha (0.07f));
        g.fillRect (0.0f, y, (float) width, 1.0f);
    }
    const int bars = (order + 1) * (order + 1);
    for (int i = 0; i < bars; ++i)
    {
        g.setColour (degreeColour (i).withAlpha (0.13f));
        g.fillRect (bankBarRect (order, i, h));
    }
}

void paintOrderBadge (juce::Graphics& g, int, int height, int order)
{
    const int bars = (order + 1) * (order + 1);
    for (int i = 0; i < bars; ++i)
    {
        const auto bar = bankBarRect (order, i, 0.0f);
        g.setColour (degreeColour (i));
        g.fillRect (bar.getX() + 3.0f, 1.0f, bar.getWidth(), (float) height - 3.0f);
    }
}

void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour accent)
{
    juce::ColourGradient fill (on ? accent.withAlpha (0.35f) : juce::Colour (0xff262d36), area.getX(), area.getY(),
                               on ? accent.withAlpha (0.15f) : juce::Colour (0xff14181e), area.getX(),
                               area.getBottom(), false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (on ? accent : palette::line.brighter (0.4f));
    g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 1.0f);
}
} // namespace velmora::artwork
