#include "AltLookAndFeel_Width.h"

namespace velmora
{
AltLookAndFeel_Width::AltLookAndFeel_Width (EmbeddedImage strip) : AltLookAndFeel (SuiteMember::corvina, strip) {}

void AltLookAndFeel_Width::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                             juce::Slider&)
{
    drawStripFrame (g, knobStrip, floorFrameIndex (sliderPos), {5, 5, 60, 60}, {37, 8, 48, 48});
}

juce::Slider::SliderLayout AltLookAndFeel_Width::getSliderLayout (juce::Slider&)
{
    return {{25, 0, 48, 48}, {-2, 32, 37, 15}};
}
} // namespace velmora
