#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace velmora::render
{
// A signal that drives a dynamics or spatial plug-in hard: on every channel a quiet sine of its own
// frequency (110 Hz times the channel number, amplitude 0.25) under bursts of uniform noise
// at amplitude 4 (+12 dBFS), 100 ms on in every 500 ms, each channel's bursts staggered so the
// channels peak at different times. Reproducible from the seed.
juce::AudioBuffer<float> generateTestSignal (int channels, int frames, double sampleRate, std::uint32_t seed);
} // namespace velmora::render
