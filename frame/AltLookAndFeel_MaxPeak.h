#pragma once

#include "AltLookAndFeel.h"

namespace velmora
{
// Tessane's threshold control: the threshold bar fills the control from the top down to the
// thumb row s, and the cursor picture marks s. Drawn the same whether the slider is linear or
// rotary (then s follows the knob position over the knob rectangle's height).
class AltLookAndFeel_MaxPeak : public AltLookAndFeel
{
public:
    AltLookAndFeel_MaxPeak (EmbeddedImage thresholdBar, EmbeddedImage thresholdCursor);

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Thumb row of the rotary form: trunc(height * (1 - p)).
    static int thumbRow (int height, double p) noexcept { return (int) ((double) height * (1.0 - p)); }

private:
    void drawAt (juce::Graphics&, int width, int row) const;

    const EmbeddedImage bar, cursor;
};
} // namespace velmora
