#pragma once

#include "AltLookAndFeel.h"

namespace velmora
{
// Pivora's azimuth knob: the 127-frame panner strip, frame floor(126p), except that just above
// the centre it moves on to frame 64 so the centre frame belongs to the centre position alone.
class AltLookAndFeel_Yaw : public AltLookAndFeel
{
public:
    explicit AltLookAndFeel_Yaw (EmbeddedImage pannerStrip);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    static int frameIndex (double p) noexcept;
    // Shared with the distance knob.
    static void drawPannerFrame (juce::Graphics&, const EmbeddedImage& strip, double p);

private:
    const EmbeddedImage pannerStrip;
};
} // namespace velmora
