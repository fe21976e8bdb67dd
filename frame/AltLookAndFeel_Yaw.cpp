#include "AltLookAndFeel_Yaw.h"

namespace velmora
{
AltLookAndFeel_Yaw::AltLookAndFeel_Yaw (EmbeddedImage strip) : AltLookAndFeel (SuiteMember::pivora), pannerStrip (strip)
{
}

int AltLookAndFeel_Yaw::frameIndex (double p) noexcept
{
    const int frame = floorFrameIndex (p);
    return (p > 0.5 && frame == 63) ? 64 : frame;
}

void AltLookAndFeel_Yaw::drawPannerFrame (juce::Graphics& g, const EmbeddedImage& strip, double p)
{
    drawStripFrame (g, strip, frameIndex (p), {5, 5, 60, 60}, {37, 8, 48, 48});
}

void AltLookAndFeel_Yaw::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                           juce::Slider&)
{
    drawPannerFrame (g, pannerStrip, sliderPos);
}
} // namespace velmora
