#include "AltLookAndFeel_EyeButton.h"

namespace velmora
{
AltLookAndFeel_EyeButton::AltLookAndFeel_EyeButton (EmbeddedImage firstEye, EmbeddedImage secondEye)
    : first (firstEye), second (secondEye)
{
}

void AltLookAndFeel_EyeButton::drawLinearSlider (juce::Graphics& g, int, int, int width, int, float sliderPos, float,
                                                 float, juce::Slider::SliderStyle, juce::Slider&)
{
    const auto image = (showsSecond (sliderPos, width) ? second : first).load();
    if (image.isValid())
        g.drawImage (image, 0, 0, 50, 31, 0, 0, image.getWidth(), image.getHeight());
}
} // namespace velmora
