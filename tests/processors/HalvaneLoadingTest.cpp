// Response files: which files load, which channels they fill, resampling, the 30-second limit
// and the 1,024,000-sample cut, by table.

#include "FuzzSeeds.h"
#include "HalvaneProcessor.h"
#include "ProcessorHarness.h"
#include "ScratchFolder.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <functional>

namespace
{
using halvane::ResponseFile;
using halvane::TexturePlugAudioProcessor;

juce::File scratchFolder()
{
    static const velmora::test::ScratchFolder folder ("halvane-loading");
    return folder.folder;
}

// Sample (c, i) of the generated files: distinct per channel, so a test sees which file channel
// landed where.
float sampleOf (int channel, int index) { return static_cast<float> (channel + 1) * 0.1f + static_cast<float> (index % 7) * 0.01f; }

// A 32-bit float WAV (or, for unreadable, bytes no reader accepts), written once per name.
juce::File responseFile (const juce::String& name, int channels, int length, double rate)
{
    const auto file = scratchFolder().getChildFile (name);
    if (! file.existsAsFile() && ! velmora::test::writeFloatWav (file, channels, length, rate, sampleOf))
        ADD_FAILURE() << "cannot write " << name;
    return file;
}

juce::File unreadableFile()
{
    const auto file = scratchFolder().getChildFile ("text.wav");
    file.replaceWithText ("not a sound file, whatever its name says");
    return file;
}

//==============================================================================
// The raw channels after reading: which file channel (or none, -1) each of W Y Z X holds.
struct ChannelCase
{
    const char* name;
    int fileChannels;
    int expected[4];
};

class HalvaneResponseChannels : public ::testing::TestWithParam<ChannelCase>
{
};

TEST_P (HalvaneResponseChannels, FillTheRawChannelsByTheChannelRules)
{
    const auto& param = GetParam();
    constexpr int length = 3000;
    ResponseFile response;
    ASSERT_TRUE (response.read (responseFile (juce::String (param.name) + ".wav", param.fileChannels, length, 48000.0)));
    EXPECT_EQ (response.getUsedLength(), length);
    EXPECT_EQ (response.getFileLength(), length);
    EXPECT_EQ (response.getResponseRate(), 48000);

    for (int c = 0; c < 4; ++c)
    {
        const auto* channel = response.getChannels()[c];
        const auto source = param.expected[c];
        for (int i : { 0, 1, 1234, length - 1 })
            EXPECT_EQ (channel[i], source < 0 ? 0.0f : sampleOf (source, i)) << "raw channel " << c << " sample " << i;
        EXPECT_EQ (channel[length], 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Files, HalvaneResponseChannels,
                          ::testing::Values (ChannelCase { "mono", 1, { 0, -1, -1, -1 } },
                                             ChannelCase { "stereo", 2, { 0, -1, -1, -1 } }, // omnidirectional only
                                             ChannelCase { "three", 3, { 0, 1, 2, -1 } },
                                             ChannelCase { "four", 4, { 0, 1, 2, 3 } },
                                             ChannelCase { "six", 6, { 0, 1, 2, 3 } }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Through the processor, as response 127 (the user's file) at the given host rate.
struct LoadCase
{
    const char* name;
    std::function<juce::File()> file;
    double hostRate;
    bool valid;
    int usedLength;
    int responseRate;
};

void PrintTo (const LoadCase& loadCase, std::ostream* stream) { *stream << loadCase.name; }

class HalvaneResponseLoading : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P (HalvaneResponseLoading, GivesTheUsedLengthAndRate)
{
    const auto& param = GetParam();
    TexturePlugAudioProcessor processor (velmora::HostKind::other);
    ASSERT_TRUE (velmora::test::setMainBuses (processor, 4, 4));
    processor.prepareToPlay (param.hostRate, 512);

    const auto path = param.file ? param.file().getFullPathName() : juce::String();
    EXPECT_EQ (processor.setUserResponseFile (path), param.valid ? 0 : -1);
    processor.setIdxRir (127);
    processor.loadImpulseResponse();
    EXPECT_EQ (processor.isUserResponseValid(), param.valid);
    EXPECT_EQ (processor.getResponseUsedLength(), param.usedLength);
    EXPECT_EQ (processor.getResponseSampleRate(), param.responseRate);
    EXPECT_TRUE (processor.consumeResponseChanged());
}

// r = 48000 / 44100 in single precision; the resampled length is trunc(length / r).
int resampledLength (int length)
{
    const auto ratio = 48000.0f / 44100.0f;
    return static_cast<int> (static_cast<float> (length) / ratio);
}

INSTANTIATE_TEST_SUITE_P (
    Files, HalvaneResponseLoading,
    ::testing::Values (
        LoadCase { "FourChannels48k", [] { return responseFile ("four.wav", 4, 3000, 48000.0); }, 48000.0, true, 3000, 48000 },
        LoadCase { "At44k1Host", [] { return responseFile ("four.wav", 4, 3000, 48000.0); }, 44100.0, true, resampledLength (3000), 48000 },
        LoadCase { "Seconds25", [] { return responseFile ("long25.wav", 1, 25 * 48000, 48000.0); }, 48000.0, true, 1024000, 48000 },
        LoadCase { "Seconds25At44k1Host", [] { return responseFile ("long25.wav", 1, 25 * 48000, 48000.0); }, 44100.0, true,
                   resampledLength (1024000), 48000 },
        LoadCase { "Seconds31", [] { return responseFile ("long31.wav", 1, 31 * 8000, 8000.0); }, 48000.0, false, 512, 48000 },
        LoadCase { "Missing", [] { return scratchFolder().getChildFile ("missing.wav"); }, 44100.0, false, 512, 44100 },
        LoadCase { "Unreadable", [] { return unreadableFile(); }, 48000.0, false, 512, 48000 },
        LoadCase { "NoPath", nullptr, 48000.0, false, 512, 48000 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (HalvaneResponseLoadingResampled, KeepsTheShapeOfTheResponse)
{
    // A slow sine at 48 kHz resampled to 44.1 kHz keeps its period in seconds (the Lagrange
    // interpolator lags by two input samples).
    const auto file = scratchFolder().getChildFile ("sine.wav");
    {
        auto stream = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> buffer (1, 48000);
        for (int i = 0; i < 48000; ++i)
            buffer.setSample (0, i, (float) std::sin (2.0 * M_PI * 100.0 * i / 48000.0));
        writer->writeFromAudioSampleBuffer (buffer, 0, 48000);
    }
    ResponseFile response;
    ASSERT_TRUE (response.read (file));
    response.resampleTo (44100);
    EXPECT_EQ (response.getUsedLength(), resampledLength (48000));
    const double ratio = 48000.0f / 44100.0f;
    for (int i = 100; i < 40000; i += 997)
        EXPECT_NEAR (response.getChannels()[0][i], std::sin (2.0 * M_PI * 100.0 * (i * ratio - 2.0) / 48000.0), 1.0e-4) << i;
}

//==============================================================================
// Files of many channels or wide samples, as a header may claim: a PCM WAV or AIFF of 3 frames
// written byte by byte, sample (c, i) = 100 * (c + 1) + i in its top two bytes. The framework's
// readers never finish a frame wider than their 5760-byte buffer (2000 channels of 24 bits, or an
// AIFF of 256 channels of 200 bits, hung the read before the limits). Samples narrower than 8 bits
// make frames of no bytes, which the AIFF reader divides by when a file has no sound chunk; these
// files have one, so without the limit they would be read, not crash.
struct WideCase
{
    const char* name;
    bool aiff;
    int channels;
    int bits;
    bool readable;
};

void PrintTo (const WideCase& wideCase, std::ostream* stream) { *stream << wideCase.name; }

juce::File widePcmFile (const WideCase& wideCase)
{
    constexpr int frames = 3;
    const auto bytesPerSample = wideCase.bits / 8;
    const auto dataBytes = frames * wideCase.channels * bytesPerSample;
    juce::MemoryOutputStream out;
    if (wideCase.aiff)
    {
        out.write ("FORM", 4);
        out.writeIntBigEndian (46 + dataBytes);
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian ((short) wideCase.channels);
        out.writeIntBigEndian (frames);
        out.writeShortBigEndian ((short) wideCase.bits);
        const unsigned char rate48000[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 }; // 80-bit extended
        out.write (rate48000, sizeof (rate48000));
        out.write ("SSND", 4);
        out.writeIntBigEndian (8 + dataBytes);
        out.writeIntBigEndian (0); // offset
        out.writeIntBigEndian (0); // block size
    }
    else
    {
        out.write ("RIFF", 4);
        out.writeInt (36 + dataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort ((short) wideCase.channels);
        out.writeInt (48000);
        out.writeInt (48000 * wideCase.channels * bytesPerSample);
        out.writeShort ((short) (wideCase.channels * bytesPerSample));
        out.writeShort ((short) wideCase.bits);
        out.write ("data", 4);
        out.writeInt (dataBytes);
    }
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < wideCase.channels; ++c)
        {
            const auto value = static_cast<short> (100 * (c + 1) + i);
            if (wideCase.aiff)
            {
                out.writeShortBigEndian (value);
                for (int b = 0; b < bytesPerSample - 2; ++b)
                    out.writeByte (0);
            }
            else
            {
                for (int b = 0; b < bytesPerSample - 2; ++b)
                    out.writeByte (0);
                out.writeShort (value);
            }
        }
    const auto file = scratchFolder().getChildFile (juce::String (wideCase.name) + (wideCase.aiff ? ".aiff" : ".wav"));
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

class HalvaneResponseWideFiles : public ::testing::TestWithParam<WideCase>
{
};

TEST_P (HalvaneResponseWideFiles, AreReadUpToTheChannelLimit)
{
    const auto& param = GetParam();
    ResponseFile response;
    ASSERT_EQ (response.read (widePcmFile (param)), param.readable);
    if (! param.readable)
    {
        EXPECT_EQ (response.getUsedLength(), 0);
        return;
    }
    EXPECT_EQ (response.getUsedLength(), 3);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (response.getChannels()[c][i], static_cast<float> (100 * (c + 1) + i) / 32768.0f) << c << " " << i;
}

INSTANTIATE_TEST_SUITE_P (Files, HalvaneResponseWideFiles,
                          ::testing::Values (WideCase { "Channels256Bits16", false, 256, 16, true },
                                             WideCase { "Channels256Bits24", false, 256, 24, true },
                                             WideCase { "Channels257Bits16", false, 257, 16, false },
                                             WideCase { "Channels2000Bits24", false, 2000, 24, false },
                                             WideCase { "AiffChannels4Bits32", true, 4, 32, true },
                                             WideCase { "AiffChannels256Bits200", true, 256, 200, false },
                                             WideCase { "AiffChannels1Bits0", true, 1, 0, false },
                                             WideCase { "AiffChannels4Bits4", true, 4, 4, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A file whose last chunk claims more bytes than it holds. The framework's readers believe some
// of those lengths: a WAV "LIST" chunk running past the end looped for ever, "cue ", "smpl" and
// AIFF "INST" chunks claiming gigabytes had that much allocated. Those are refused with the chunk
// named; a cut-short audio chunk or other chunk at the end (an interrupted recording) still loads.
// AIFF comments and markers are also refused when they count more entries than the chunk holds
// (the reader filed metadata for each of up to 65535, read from beyond the file's end); honest
// ones load. The sound: one channel of three 16-bit frames, 1000, 2000, 3000.
struct ChunkCase
{
    const char* name;
    bool aiff;
    juce::uint32 soundClaimed; // bytes the audio chunk claims (6 present)
    const char* lastId;        // the chunk after the sound, or nullptr
    juce::uint32 lastClaimed;
    std::string lastContents;  // its bytes present in the file
    const char* refusal;       // part of the reason given, or nullptr when the file loads
};

void PrintTo (const ChunkCase& chunkCase, std::ostream* stream) { *stream << chunkCase.name; }

juce::File chunkFile (const ChunkCase& chunkCase)
{
    juce::MemoryOutputStream body;
    const auto writeLength = [&] (juce::uint32 length) {
        if (chunkCase.aiff)
            body.writeIntBigEndian (static_cast<int> (length));
        else
            body.writeInt (static_cast<int> (length));
    };
    const auto writeSample = [&] (short value) {
        if (chunkCase.aiff)
            body.writeShortBigEndian (value);
        else
            body.writeShort (value);
    };
    if (chunkCase.aiff)
    {
        body.write ("AIFFCOMM", 8);
        writeLength (18);
        body.writeShortBigEndian (1);
        body.writeIntBigEndian (3);
        body.writeShortBigEndian (16);
        const unsigned char rate48000[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 }; // 80-bit extended
        body.write (rate48000, sizeof (rate48000));
        body.write ("SSND", 4);
        writeLength (chunkCase.soundClaimed + 8);
        body.writeIntBigEndian (0); // offset
        body.writeIntBigEndian (0); // block size
    }
    else
    {
        body.write ("WAVEfmt ", 8);
        writeLength (16);
        body.writeShort (1); // PCM
        body.writeShort (1);
        body.writeInt (48000);
        body.writeInt (96000);
        body.writeShort (2);
        body.writeShort (16);
        body.write ("data", 4);
        writeLength (chunkCase.soundClaimed);
    }
    for (short value : { 1000, 2000, 3000 })
        writeSample (value);
    if (chunkCase.lastId != nullptr)
    {
        body.write (chunkCase.lastId, 4);
        writeLength (chunkCase.lastClaimed);
        body.write (chunkCase.lastContents.data(), chunkCase.lastContents.size());
    }

    juce::MemoryOutputStream out;
    out.write (chunkCase.aiff ? "FORM" : "RIFF", 4);
    if (chunkCase.aiff)
        out.writeIntBigEndian (static_cast<int> (body.getDataSize()));
    else
        out.writeInt (static_cast<int> (body.getDataSize()));
    out << body;
    const auto file = scratchFolder().getChildFile (juce::String (chunkCase.name) + (chunkCase.aiff ? ".aiff" : ".wav"));
    file.replaceWithData (out.getData(), out.getDataSize());
    velmora::test::keepFuzzSeedFile ("response", file.getFullPathName().toStdString());
    return file;
}

class HalvaneResponseChunkLengths : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P (HalvaneResponseChunkLengths, AreCheckedWhereTheReadersBelieveThem)
{
    const auto& param = GetParam();
    ResponseFile response;
    const auto read = response.read (chunkFile (param));
    if (param.refusal != nullptr)
    {
        EXPECT_FALSE (read);
        EXPECT_TRUE (response.getFailureReason().contains (param.refusal)) << response.getFailureReason();
        EXPECT_EQ (response.getUsedLength(), 0);
        return;
    }
    ASSERT_TRUE (read) << response.getFailureReason();
    ASSERT_GE (response.getUsedLength(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (response.getChannels()[0][i], static_cast<float> (1000 * (i + 1)) / 32768.0f) << i;
}

INSTANTIATE_TEST_SUITE_P (
    Files, HalvaneResponseChunkLengths,
    ::testing::Values (
        ChunkCase { "WavListOfLabelsPastTheEnd", false, 6, "LIST", 100000, "adtl", "\"LIST\" chunk claims 100000 bytes" },
        ChunkCase { "WavListOfInfoPastTheEnd", false, 6, "LIST", 100000, "INFO", "\"LIST\" chunk claims 100000 bytes" },
        ChunkCase { "WavCuePointsOfTwoGigabytes", false, 6, "cue ", 0x7ffffff0, "\x01\x01\x01\x01", "\"cue \" chunk claims 2147483632" },
        ChunkCase { "WavSampleLoopsOfFourGigabytes", false, 6, "smpl", 0xfffffff0, "", "\"smpl\" chunk claims 4294967280" },
        ChunkCase { "AiffInstrumentOfFourGigabytes", true, 6, "INST", 0xfffffff0, "", "\"INST\" chunk claims 4294967280" },
        ChunkCase { "WavSoundCutShort", false, 60000, nullptr, 0, "", nullptr },
        ChunkCase { "AiffSoundCutShort", true, 60000, nullptr, 0, "", nullptr },
        ChunkCase { "WavJunkCutShort", false, 6, "JUNK", 5000, "0123456789", nullptr },
        ChunkCase { "WavListOfOddLengthWithoutItsPadByte", false, 6, "LIST", 5, "INFOx", nullptr },
        ChunkCase { "AiffCommentsPastTheEnd", true, 6, "COMT", 0x00666d66, "\x4c\x01", "\"COMT\" chunk claims 6712678" },
        ChunkCase { "AiffCommentsCountedBeyondTheChunk", true, 6, "COMT", 2, "\xff\xff", "\"COMT\" chunk counts 65535 entries" },
        ChunkCase { "AiffMarkersCountedBeyondTheChunk", true, 6, "MARK", 10, std::string ("\x00\x02\x00\x01\x00\x00\x00\x00\x00\x00", 10),
                    "\"MARK\" chunk counts 2 entries, more than its 10 bytes hold" },
        // A count of 1, a time stamp, marker 0, and the text "hi".
        ChunkCase { "AiffOneComment", true, 6, "COMT", 12, std::string ("\x00\x01\x00\x00\x00\x05\x00\x00\x00\x02hi", 12), nullptr },
        // A count of 1, marker 1 at frame 2, and the text "ab" (3 bytes counted, padded to 4).
        ChunkCase { "AiffOneMarker", true, 6, "MARK", 12, std::string ("\x00\x01\x00\x01\x00\x00\x00\x02\x02" "ab\x00", 12), nullptr }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (HalvaneResponseLoadingLibrary, AResponseNumberWithoutAFileGivesSilence)
{
    TexturePlugAudioProcessor processor (velmora::HostKind::other);
    processor.setLibraryFolder (scratchFolder());
    processor.setIdxRir (31);
    processor.loadImpulseResponse();
    EXPECT_EQ (processor.getResponseUsedLength(), 512);
}
} // namespace
