#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>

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

// Writes a 32-bit float WAV whose sample (c, i) is value (c, i), replacing the file; false when
// it cannot be written.
bool writeFloatWav (const juce::File& file, int channels, int length, double rate,
                    const std::function<float (int channel, int index)>& value);
} // namespace velmora::test
