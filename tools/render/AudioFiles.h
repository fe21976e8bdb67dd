#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora::render
{
struct AudioClip
{
    juce::AudioBuffer<float> samples; // [channel][frame]
    double sampleRate = 0.0;          // Hz
};

// The whole WAV file in memory; throws a ToolError when it is missing, unreadable or not a WAV.
AudioClip readWavFile (const juce::File& file);

// Replaces the file with a 32-bit float WAV of the samples; throws a ToolError on failure.
void writeFloatWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);
} // namespace velmora::render
