#include "AltLookAndFeel_Gain.h"

namespace velmora
{
AltLookAndFeel_Gain::AltLookAndFeel_Gain (SuiteMember suiteMember, EmbeddedImage strip)
    : AltLookAndFeel (suiteMember), gainStrip (strip)
{
}

void AltLookAndFeel_Gain::drawGainFrame (juce::Graphics& g, SuiteMember suiteMember, const EmbeddedImage& strip,
                                         double p, int width)
{
    const int x = suiteMember == SuiteMember::tessane ? 0 : 45;
    drawStripFrame (g, strip, floorFrameIndex (p), {0, 0, stripFrameSize, stripFrameSize},
                    {x, 0, width, stripFrameSize});
}

juce::Slider::SliderLayout AltLookAndFeel_Gain::gainLayout (SuiteMember suiteMember)
{
    switch (suiteMember)
    {
        case SuiteMember::tessane:
            return {{0, 0, 70, 70}, {73, 7, 41, 15}};
        case SuiteMember::corvina:
            return {{50, 0, 70, 70}, {2, 37, 41, 15}};
        case SuiteMember::halvane:
        case SuiteMember::pivora:
        case SuiteMember::generic:
            break;
    }
    return {{50, 0, 70, 70}, {2, 32, 41, 15}};
}

void AltLookAndFeel_Gain::drawRotarySlider (juce::Graphics& g, int, int, int width, int, float sliderPos, float, float,
                                            juce::Slider&)
{
    drawGainFrame (g, member, gainStrip, sliderPos, width);
}

juce::Slider::SliderLayout AltLookAndFeel_Gain::getSliderLayout (juce::Slider&) { return gainLayout (member); }
} // namespace velmora
