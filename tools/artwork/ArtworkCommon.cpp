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
