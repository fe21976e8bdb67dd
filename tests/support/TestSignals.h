#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace velmora::test
{
// Uniform noise in [-amplitude, amplitude], reproducible from the seed.
void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude, std::uint32_t seed);

// Largest |sample| over every channel and frame; NaN propagates.
float peakOf (const juce::AudioBuffer<float>& buffer);

// Counts of non-finite and subnormal samples.
struct SampleHealth
{
    int nonFinite = 0;
    int subnormal = 0;
};
SampleHealth inspect (const juce::AudioBuffer<float>& buffer);
} // namespace velmora::test
