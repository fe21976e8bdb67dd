#include "ArtworkCommon.h"

#include <cmath>

// Pictures every editor shares.
namespace velmora::artwork
{
namespace
{
    void paintGear (juce::Graphics& g, int width, int height)
    {
        const auto centre = juce::Point<float> ((float) width, (float) height) * 0.5f;
        const float outer = (float) juce::jmin (width, height) * 0.5f - 0.5f;
        const float inner = outer * 0.74f;
        constexpr int teeth = 8;

        juce::Path gear;
        for (int i = 0; i < teeth * 4; ++i)
        {
            // Each tooth: rise, top, fall, root, as four corner points on two radii.
            const float angle = juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / (float) (teeth * 4);
            const bool onTooth = (i % 4) == 1 || (i % 4) == 2;
            const float r = onTooth ? outer : inner;
            const juce::Point<float> p (centre.x + r * std::sin (angle), centre.y - r * std::cos (angle));
            if (i == 0)
                gear.startNewSubPath (p);
            else
                gear.lineTo (p);
        }
        gear.closeSubPath();
        gear.addEllipse (juce::Rectangle<float> (outer * 0.8f, outer * 0.8f).withCentre (centre));
        gear.setUsingNonZeroWinding (false);

        g.setColour (juce::Colour (0xffd6dce2));
        g.fillPath (gear);
        g.setColour (palette::cyan.withAlpha (0.55f));
        g.drawEllipse (juce::Rectangle<float> (outer * 0.8f, outer * 0.8f).withCentre (centre), 1.0f);
    }
} // namespace

std::vector<Picture> framePictures() { return {{"gear.png", 22, 22, paintGear}}; }
} // namespace velmora::artwork
