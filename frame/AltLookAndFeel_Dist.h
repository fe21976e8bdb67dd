#pragma once

#include "AltLookAndFeel.h"

namespace velmora
{
// Pivora's distance knob: the panner strip with the azimuth knob's frame rule.
class AltLookAndFeel_Dist : public AltLookAndFeel
{
public:
    explicit AltLookAndFeel_Dist (EmbeddedImage pannerStrip);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    const EmbeddedImage pannerStrip;
};
} // namespace velmora
