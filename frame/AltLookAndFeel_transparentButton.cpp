#include "AltLookAndFeel_transparentButton.h"

#include "AltLookAndFeel_Gain.h"

namespace velmora
{
AltLookAndFeel_transparentButton::AltLookAndFeel_transparentButton (SuiteMember suiteMember, EmbeddedImage strip)
    : AltLookAndFeel (suiteMember), gainStrip (strip)
{
}

void AltLookAndFeel_transparentButton::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                         float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                         juce::Slider& slider)
{
    if (member == SuiteMember::pivora)
        AltLookAndFeel_Gain::drawGainFrame (g, member, gainStrip, sliderPos, width);
    else
        AltLookAndFeel::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
}

juce::Slider::SliderLayout AltLookAndFeel_transparentButton::getSliderLayout (juce::Slider& slider)
{
    if (member == SuiteMember::pivora)
        return AltLookAndFeel_Gain::gainLayout (member);
    return AltLookAndFeel::getSliderLayout (slider);
}
} // namespace velmora
