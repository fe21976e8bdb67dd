#include "AltLookAndFeel_sliderEleVertical.h"

#include <cmath>

namespace velmora
{
juce::Point<float> AltLookAndFeel_sliderEleVertical::thumbSize (float position, float length) noexcept
{
    const float half = length * 0.5f;
    const float e = half > 0.0f ? std::abs (position - half) / half : 0.0f;
    return {20.0f - 10.0f * e, 10.0f - 5.0f * e};
}

void AltLookAndFeel_sliderEleVertical::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                         float sliderPos, float, float, juce::Slider::SliderStyle,
                                                         juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
    const bool vertical = slider.isVertical();
    const auto size = thumbSize (sliderPos, (float) (vertical ? height : width));
    const juce::Point<float> centre = vertical ? juce::Point<float> ((float) x + (float) width * 0.5f, sliderPos)
                                               : juce::Point<float> (sliderPos, (float) y + (float) height * 0.5f);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (size.x, size.y).withCentre (centre));
}
} // namespace velmora
