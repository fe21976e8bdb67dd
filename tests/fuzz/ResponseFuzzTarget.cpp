// Any bytes as a response file dropped on Halvane, through its reader (the framework's audio-format
// readers open files, choosing the format by the name's extension: an input starting like an AIFF
// file goes in as .aiff, any other as .wav), the resampling to a host rate of 44.1 or 48 kHz and
// the decay shaping with both engine variants: no crash, no memory fault, the file closed again,
// and a file read gives at most 1,024,000 samples per channel and a per-channel variant no longer.
#include "ResponseFile.h"
#include "ResponseShaping.h"
#include "TemporaryInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using halvane::ResponseFile;
    // Created once and never destroyed: the shaped responses take 16 MB.
    static auto* const response = new ResponseFile();
    static auto* const shaped = new juce::AudioBuffer<float> (ResponseFile::numChannels, ResponseFile::maxLength);
    static const velmora::test::TemporaryInput wav ("wav"), aiff ("aiff");

    const auto& file = size >= 4 && std::memcmp (data, "FORM", 4) == 0 ? aiff : wav;
    if (! file.write (data, size))
        return 0;
    const auto read = response->read (juce::File (file.path));
    if (! file.openDescriptors().empty())
        std::abort();
    file.remove();
    if (! read)
        return 0;

    // Inputs of odd size go to a host at 44.1 kHz, even ones to 48 kHz: a file at either rate takes
    // both the plain path and the resampling.
    const int hostRate = size % 2 == 1 ? 44100 : 48000;
    response->resampleTo (hostRate);
    const auto length = response->getUsedLength();
    if (length < 0 || length > ResponseFile::maxLength)
        std::abort();

    auto* const* channels = shaped->getArrayOfWritePointers();
    // The decay setting from the size as well: every value of 0 ... 100 is reached.
    halvane::ResponseShaping::shapeDecay (response->getChannels(), channels, length, static_cast<int> (size % 101), true);
    const auto variantLength = halvane::ResponseShaping::makePerChannelVariant (channels, length, hostRate);
    if (variantLength < 0 || variantLength > length)
        std::abort();
    return 0;
}
