#include "AltLookAndFeel_YawPitchRoll.h"

#include <cmath>

namespace velmora
{
AltLookAndFeel_YawPitchRoll::AltLookAndFeel_YawPitchRoll (EmbeddedImage strip)
    : AltLookAndFeel (SuiteMember::corvina), angleStrip (strip)
{
}

int AltLookAndFeel_YawPitchRoll::frameIndex (double p) noexcept
{
    const double shifted = p <= 0.5 ? p + 0.5 : p - 0.5;
    return juce::jlimit (0, angleFrames - 1, (int) std::floor ((angleFrames - 1) * shifted));
}

void AltLookAndFeel_YawPitchRoll::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float,
                                                    float, juce::Slider&)
{
    drawStripFrame (g, angleStrip, frameIndex (sliderPos), {0, 0, 70, 70}, {0, 0, 70, 70});
}
} // namespace velmora
