#include "AltLookAndFeel_Dist.h"

#include "AltLookAndFeel_Yaw.h"

namespace velmora
{
AltLookAndFeel_Dist::AltLookAndFeel_Dist (EmbeddedImage strip)
    : AltLookAndFeel (SuiteMember::pivora), pannerStrip (strip)
{
}

void AltLookAndFeel_Dist::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                            juce::Slider&)
{
    AltLookAndFeel_Yaw::drawPannerFrame (g, pannerStrip, sliderPos);
}
} // namespace velmora
