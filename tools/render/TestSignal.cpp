#include "TestSignal.h"

#include <cmath>
#include <random>

namespace velmora::render
{
namespace
{
    constexpr float sineAmplitude = 0.25f;
    constexpr double sineSpacing = 110.0; // Hz between the channels' sines
    constexpr float burstAmplitude = 4.0f;
    constexpr double burstPeriod = 0.5; // seconds
    constexpr double burstLength = 0.1; // seconds

    void addSine (float* samples, int frames, double frequency, double sampleRate)
    {
        const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        for (int i = 0; i < frames; ++i)
            samples[i] += sineAmplitude * static_cast<float> (std::sin (step * i));
    }

    void addBursts (float* samples, int frames, int periodFrames, int burstFrames, int offset, std::mt19937& generator)
    {
        std::uniform_real_distribution<float> noise (-burstAmplitude, burstAmplitude);
        for (int i = 0; i < frames; ++i)
            if ((i + periodFrames - offset) % periodFrames < burstFrames)
                samples[i] += noise (generator);
    }
} // namespace

juce::AudioBuffer<float> generateTestSignal (int channels, int frames, double sampleRate, std::uint32_t seed)
{
    juce::AudioBuffer<float> signal (channels, frames);
    signal.clear();

    std::mt19937 generator (seed);
    const auto periodFrames = juce::jmax (1, juce::roundToInt (burstPeriod * sampleRate));
    const auto burstFrames = juce::jmax (1, juce::roundToInt (burstLength * sampleRate));

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = signal.getWritePointer (channel);
        addSine (samples, frames, sineSpacing * (channel + 1), sampleRate);
        addBursts (samples, frames, periodFrames, burstFrames, periodFrames * channel / channels, generator);
    }
    return signal;
}
} // namespace velmora::render
