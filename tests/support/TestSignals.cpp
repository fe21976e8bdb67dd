#include "TestSignals.h"

#include <cmath>
#include <random>

namespace velmora::test
{
void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude, std::uint32_t seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, distribution (generator));
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto magnitude = std::abs (buffer.getSample (channel, i));
            if (std::isnan (magnitude))
                return magnitude;
            peak = std::max (peak, magnitude);
        }
    return peak;
}

SampleHealth inspect (const juce::AudioBuffer<float>& buffer)
{
    SampleHealth health;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (channel, i);
            if (! std::isfinite (sample))
                ++health.nonFinite;
            else if (std::fpclassify (sample) == FP_SUBNORMAL)
                ++health.subnormal;
        }
    return health;
}
} // namespace velmora::test
