#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// Pivora's elevation slider: a plain background and an elliptic thumb that is largest at the
// centre of the track (elevation 0) and shrinks to half size at either end.
class AltLookAndFeel_sliderEleVertical : public juce::LookAndFeel_V3
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    // Thumb size for a slider position on a track of the given length: (20 - 10e) x (10 - 5e).
    static juce::Point<float> thumbSize (float position, float length) noexcept;
};
} // namespace velmora
