#pragma once

#include "AltLookAndFeel.h"

namespace velmora
{
// Corvina's rotation knobs: the 180-frame angle strip read half a turn shifted, so the centre
// position (no rotation) shows the strip's last frame and both ends show frame 89.
class AltLookAndFeel_YawPitchRoll : public AltLookAndFeel
{
public:
    static constexpr int angleFrames = 180;

    explicit AltLookAndFeel_YawPitchRoll (EmbeddedImage angleStrip);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    static int frameIndex (double p) noexcept;

private:
    const EmbeddedImage angleStrip;
};
} // namespace velmora
