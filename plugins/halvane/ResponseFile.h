#pragma once

#include "AmbixConvolver.h"
#include "PageBlocks.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace halvane
{
// The raw response: the last response file read, as four channels (W Y Z X) of up to 1,024,000
// samples, and resampled to the host rate. Allocated for each response's own length; message
// thread only.
class ResponseFile
{
public:
    static constexpr int numChannels = AmbixConvolver::numChannels;
    static constexpr int maxLength = AmbixConvolver::maxResponseSamples;
    static constexpr double maxSeconds = 30.0; // files of this duration or longer are refused
    // Files of more channels or wider samples are refused: the framework's WAV and AIFF readers
    // never finish a frame wider than their 5760-byte buffer (a header claiming 2000 channels of
    // 24 bits, or one channel of 50192 bits, hangs the read); 256 channels of 64-bit samples stay
    // well under it. Samples narrower than a byte make frames of no bytes, which the AIFF reader
    // divides by.
    static constexpr unsigned int maxFileChannels = 256;
    static constexpr unsigned int minBitsPerSample = 8, maxBitsPerSample = 64;
    static constexpr int silentLength = AmbixConvolver::partitionSize;
    // The largest sample magnitude accepted (+60 dB above full scale). Integer files cannot pass
    // 1, and float files of honest responses stay far below; beyond lies damage (1e20, 3e38),
    // which would make the reverb hundreds of dB loud or overflow its spectra.
    static constexpr float maxMagnitude = 1000.0f;

    ResponseFile();

    // Reads a file no reader refuses, shorter than 30 seconds, of at most maxFileChannels channels
    // and samples of minBitsPerSample to maxBitsPerSample bits: at most its first four channels (only the first of a two-channel
    // file, as W) and at most maxLength samples, straight into the raw channels, so a long
    // many-channel file costs no more memory than the response. Every sample kept must be finite and within
    // maxMagnitude. Returns false, leaves the raw channels zero and says why in getFailureReason()
    // on any failure.
    bool read (const juce::File& file);
    // Why the last read failed, as the editor shows it ("file not found"); empty after a success.
    const juce::String& getFailureReason() const noexcept { return failureReason; }

    // The silent response of one partition at `hostRate`.
    void makeSilent (int hostRate);
    void clear();

    // Lagrange resampling of every channel from the response rate to hostRate.
    void resampleTo (int hostRate);

    const float* const* getChannels() const noexcept { return raw.getReadPointers(); }
    int getUsedLength() const noexcept { return usedLength; }
    int getResponseRate() const noexcept { return responseRate; }
    juce::int64 getFileLength() const noexcept { return fileLength; }

private:
    bool fail (const juce::String& reason);
    // A reader of the formats that claim the file's name, on `stream` (positioned anywhere).
    std::unique_ptr<juce::AudioFormatReader> createReader (const juce::File& file, std::unique_ptr<juce::InputStream> stream);
    // Cleared raw channels of `length` samples, and the zeros the interpolator may look at beyond.
    void allocate (int length);
    // The first kept sample that is not finite or beyond maxMagnitude, described; empty when none.
    juce::String findDamagedSample (int channels, int length) const;

    juce::AudioFormatManager formats;
    PageBlockChannels raw;                 // [4][usedLength + guard]
    int responseRate = 48000;              // Hz, the file's rate truncated
    juce::int64 fileLength = 0;            // samples in the file
    juce::String failureReason;
    int usedLength = 0;                    // samples of the raw channels in use

    JUCE_DECLARE_NON_COPYABLE (ResponseFile)
};
} // namespace halvane
