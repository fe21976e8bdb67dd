#include "AudioFiles.h"

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace velmora::render
{
AudioClip readWavFile (const juce::File& file)
{
    if (! file.existsAsFile())
        throw failure ("no such input file: " + file.getFullPathName());

    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw failure ("cannot open input file: " + file.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        throw failure ("not a WAV file: " + file.getFullPathName());
    if (reader->numChannels < 1)
        throw failure ("WAV file without channels: " + file.getFullPathName());
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw failure ("WAV file too long: " + file.getFullPathName());
    if (! (reader->sampleRate > 0.0))
        throw failure ("WAV file without a sample rate: " + file.getFullPathName());

    AudioClip clip;
    clip.sampleRate = reader->sampleRate;
    clip.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    if (! reader->read (&clip.samples, 0, clip.samples.getNumSamples(), 0, true, true))
        throw failure ("cannot read the samples of " + file.getFullPathName());
    return clip;
}

void writeFloatWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
        throw failure ("cannot write output file: " + file.getFullPathName());

    constexpr int floatBits = 32; // JUCE writes 32-bit WAV data as IEEE float
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()), floatBits, {}, 0));
    if (writer == nullptr)
        throw failure ("cannot write a " + juce::String (samples.getNumChannels()) + "-channel WAV file at "
                       + juce::String (sampleRate) + " Hz: " + file.getFullPathName());
    stream.release(); // now owned by the writer

    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
        throw failure ("cannot write the samples to " + file.getFullPathName());
}
} // namespace velmora::render
