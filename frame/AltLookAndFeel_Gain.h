#pragma once

#include "AltLookAndFeel.h"

namespace velmora
{
// The gain knob (Corvina, Halvane, Tessane): whole 70 px frames of the gain strip ("knob strip
// B", 127 frames), frame floor(126p).
class AltLookAndFeel_Gain : public AltLookAndFeel
{
public:
    AltLookAndFeel_Gain (SuiteMember member, EmbeddedImage gainStrip);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Shared with Pivora's transparent-button knob. `width` is the knob rectangle's width.
    static void drawGainFrame (juce::Graphics&, SuiteMember, const EmbeddedImage& strip, double p, int width);
    static juce::Slider::SliderLayout gainLayout (SuiteMember);

private:
    const EmbeddedImage gainStrip;
};
} // namespace velmora
