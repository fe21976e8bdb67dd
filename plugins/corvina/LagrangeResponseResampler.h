#pragma once

#include "ResponseResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvina
{
// The SOFA conversion's resampler: the framework's 4-point Lagrange interpolator. Loader thread.
class LagrangeResponseResampler : public ResponseResampler
{
public:
    void reset() noexcept override { interpolator.reset(); }
    void process (double speedRatio, const float* in, float* out, int numOut) noexcept override
    {
        interpolator.process (speedRatio, in, out, numOut);
    }

private:
    juce::LagrangeInterpolator interpolator;
};
} // namespace corvina
