#pragma once

#include "AltLookAndFeel.h"

namespace velmora
{
// Corvina's width knob: knob strip A, frame floor(126p), drawn 48 px wide beside its text box.
class AltLookAndFeel_Width : public AltLookAndFeel
{
public:
    explicit AltLookAndFeel_Width (EmbeddedImage knobStrip);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};
} // namespace velmora
