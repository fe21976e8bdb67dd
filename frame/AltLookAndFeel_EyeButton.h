#pragma once

#include "EmbeddedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// Pivora's eye switch, a two-position slider drawn as an open or a closed eye (50 x 31 each).
class AltLookAndFeel_EyeButton : public juce::LookAndFeel_V3
{
public:
    AltLookAndFeel_EyeButton (EmbeddedImage firstEye, EmbeddedImage secondEye);

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override { return {{0, 0, 50, 31}, {}}; }

    // True when the second picture shows: the thumb lies beyond half the width.
    static bool showsSecond (float sliderPos, int width) noexcept { return sliderPos > (float) width * 0.5f; }

private:
    const EmbeddedImage first, second;
};
} // namespace velmora
