#include "TestSignals.h"

#include "FuzzSeeds.h"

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

bool writeFloatWav (const juce::File& file, int channels, int length, double rate,
                    const std::function<float (int, int)>& value)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // owned by the writer now

    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer (channels, chunk);
    for (int start = 0; start < length; start += chunk)
    {
        const auto n = std::min (chunk, length - start);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, value (c, start + i));
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }
    writer.reset();
    keepFuzzSeedFile ("response", file.getFullPathName().toStdString());
    return true;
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
