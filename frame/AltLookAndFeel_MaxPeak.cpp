#include "AltLookAndFeel_MaxPeak.h"

namespace velmora
{
AltLookAndFeel_MaxPeak::AltLookAndFeel_MaxPeak (EmbeddedImage thresholdBar, EmbeddedImage thresholdCursor)
    : AltLookAndFeel (SuiteMember::tessane), bar (thresholdBar), cursor (thresholdCursor)
{
}

void AltLookAndFeel_MaxPeak::drawAt (juce::Graphics& g, int width, int row) const
{
    const auto barImage = bar.load();
    if (barImage.isValid() && row > 0)
        g.drawImage (barImage, 8, 6, width, row, 0, 0, barImage.getWidth(), barImage.getHeight());
    const auto cursorImage = cursor.load();
    if (cursorImage.isValid())
        g.drawImageAt (cursorImage, 0, row);
}

void AltLookAndFeel_MaxPeak::drawLinearSlider (juce::Graphics& g, int, int, int width, int, float sliderPos, float,
                                               float, juce::Slider::SliderStyle, juce::Slider&)
{
    drawAt (g, width, (int) sliderPos);
}

void AltLookAndFeel_MaxPeak::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                               float, float, juce::Slider&)
{
    drawAt (g, width, thumbRow (height, sliderPos));
}

juce::Slider::SliderLayout AltLookAndFeel_MaxPeak::getSliderLayout (juce::Slider&)
{
    return {{10, 0, 27, 81}, {0, 122, 41, 15}};
}
} // namespace velmora
