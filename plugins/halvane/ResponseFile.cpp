#include "ResponseFile.h"

#include "DamagedChunkCheck.h"

#include <cmath>

namespace halvane
{
namespace
{
    // Input the interpolator may look at past the last sample it consumes.
    constexpr int resampleGuard = 16;
} // namespace

ResponseFile::ResponseFile()
{
    formats.registerBasicFormats();
}

void ResponseFile::allocate (int length)
{
    raw.allocate (numChannels, length + resampleGuard);
}

void ResponseFile::clear()
{
    raw.allocate (numChannels, 0);
    usedLength = 0;
}

void ResponseFile::makeSilent (int hostRate)
{
    allocate (silentLength);
    usedLength = silentLength;
    responseRate = hostRate;
}

bool ResponseFile::fail (const juce::String& reason)
{
    clear();
    failureReason = reason;
    return false;
}

bool ResponseFile::read (const juce::File& file)
{
    clear();
    fileLength = 0;
    failureReason.clear();
    if (! file.existsAsFile())
        return fail ("file not found");
    // One stream for the check and the reader: the file is opened once, so what is checked is
    // what is read.
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return fail ("not a readable audio file");
    const auto damage = findDamagedChunk (*stream);
    if (damage.isNotEmpty())
        return fail (damage);

    const auto reader = createReader (file, std::move (stream));
    if (reader == nullptr)
        return fail ("not a readable audio file");
    if (! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0)
        return fail ("no valid sample rate or length");
    if (reader->numChannels > maxFileChannels)
        return fail ("too many channels: " + juce::String (reader->numChannels) + " (the limit is 256)");
    if (reader->bitsPerSample < minBitsPerSample || reader->bitsPerSample > maxBitsPerSample)
        return fail ("samples of " + juce::String (reader->bitsPerSample) + " bits (8 to 64 are read)");
    const auto seconds = static_cast<double> (reader->lengthInSamples) / reader->sampleRate;
    if (seconds >= maxSeconds)
        return fail ("too long: " + juce::String (seconds, 1) + " s (the limit is 30 s)");

    const auto fileChannels = std::min (static_cast<int> (reader->numChannels), numChannels);
    const auto used = static_cast<int> (std::min<juce::int64> (reader->lengthInSamples, maxLength));
    // A stereo file gives an omnidirectional response: its first channel only.
    const auto destinations = fileChannels == 2 ? 1 : fileChannels;
    allocate (used);
    if (destinations > 0 && used > 0 && ! reader->read (raw.getWritePointers(), destinations, 0, used))
        return fail ("read error");
    const auto damagedSample = findDamagedSample (destinations, used);
    if (damagedSample.isNotEmpty())
        return fail (damagedSample);

    responseRate = static_cast<int> (reader->sampleRate);
    fileLength = reader->lengthInSamples;
    usedLength = used;
    return true;
}

std::unique_ptr<juce::AudioFormatReader> ResponseFile::createReader (const juce::File& file, std::unique_ptr<juce::InputStream> stream)
{
    // The formats that claim the file's extension, in turn, as the format manager tries them.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file) || ! stream->setPosition (0))
            continue;
        if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (stream.get(), false) })
        {
            stream.release(); // the reader owns it now
            return reader;
        }
    }
    return nullptr;
}

juce::String ResponseFile::findDamagedSample (int channels, int length) const
{
    for (int c = 0; c < channels; ++c)
    {
        const auto* samples = raw.getReadPointers()[c];
        for (int i = 0; i < length; ++i)
        {
            const auto value = samples[i];
            if (std::isfinite (value) && std::abs (value) <= maxMagnitude)
                continue;
            const auto where = " at sample " + juce::String (i) + " of channel " + juce::String (c + 1);
            if (std::isnan (value))
                return "not a number (NaN)" + where;
            if (std::isinf (value))
                return juce::String (value > 0.0f ? "+" : "-") + "infinity" + where;
            return "sample value " + juce::String (value, 3, true) + where + ", beyond the limit of "
                 + juce::String (maxMagnitude, 0) + " (+60 dBFS)";
        }
    }
    return {};
}

void ResponseFile::resampleTo (int hostRate)
{
    if (hostRate <= 0 || responseRate == hostRate)
        return;

    const auto ratio = static_cast<float> (responseRate) / static_cast<float> (hostRate);
    const auto newLength = static_cast<int> (std::min (static_cast<float> (usedLength) / ratio, static_cast<float> (maxLength)));
    PageBlockChannels resampled;
    resampled.allocate (numChannels, newLength + resampleGuard);
    for (int c = 0; c < numChannels; ++c)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.reset();
        interpolator.process (static_cast<double> (ratio), raw.getReadPointers()[c], resampled.getWritePointers()[c], newLength);
    }
    raw.swap (resampled);
    usedLength = newLength;
}
} // namespace halvane
