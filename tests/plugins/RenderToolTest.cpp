// The velmora-render tool run as a subprocess on the built Tessane bundles.

#include "HostedTessane.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace velmora::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int processTimeoutMs = 30000;

struct ToolRun
{
    int exitCode = -1;
    juce::String output; // stdout, or stderr when asked for
};

// Runs velmora-render and collects one of its streams.
ToolRun runTool (const juce::StringArray& arguments, bool wantErrors = false)
{
    juce::StringArray command (VELMORA_RENDER_TOOL);
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, wantErrors ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut))
        return { -1, "could not start " + command[0] };

    ToolRun run;
    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (processTimeoutMs))
    {
        process.kill();
        return { -1, "timed out: " + command.joinIntoString (" ") };
    }
    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}

// A folder of its own per test, removed afterwards.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("velmora-render-test", {});
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String pathOf (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    juce::File folder;
};

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::String& path)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (juce::File (path).createInputStream().release(), true));
}

void writeNoiseWav (const juce::String& path, int channels, int frames, double sampleRate)
{
    juce::AudioBuffer<float> noise (channels, frames);
    fillNoise (noise, 4.0f, 5);
    juce::WavAudioFormat wav;
    auto stream = juce::File (path).createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (noise, 0, frames));
}

juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> samples (static_cast<int> (reader.numChannels), static_cast<int> (reader.lengthInSamples));
    reader.read (&samples, 0, samples.getNumSamples(), 0, true, true);
    return samples;
}

//==============================================================================
class RenderToolFormats : public RenderTool, public ::testing::WithParamInterface<TessaneBundle>
{
};

TEST_P (RenderToolFormats, ListsIdentityParametersAndLatency)
{
    const auto run = runTool ({ GetParam().path, "--list" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("Tessane"));
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("Velmora"));
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("1.2.0"));
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("Attack Time"));
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("Input Gain"));
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("48 samples"));
}

TEST_P (RenderToolFormats, RendersAGeneratedSignalIntoALimitedFloatWav)
{
    const auto out = pathOf ("generated.wav");
    const auto run = runTool (
        { GetParam().path, "--generate", "0.5", "--random-blocks", "1:700", "--seed", "3", "--out", out, "--bench" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("peak before"));
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("real-time factor"));

    const auto reader = openWav (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 16u);
    EXPECT_EQ (reader->lengthInSamples, 24000);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    const auto rendered = readAll (*reader);
    EXPECT_EQ (inspect (rendered).nonFinite, 0);
    EXPECT_LE (peakOf (rendered), 1.0f);
    EXPECT_GT (peakOf (rendered), 0.5f);
}

TEST_P (RenderToolFormats, SavedStateCarriesASettingIntoTheNextRun)
{
    const auto state = pathOf ("tessane.state");
    const auto save = runTool ({ GetParam().path, "--set", "Attack Time=0.5", "--save-state", state });
    ASSERT_EQ (save.exitCode, 0) << save.output;
    EXPECT_THAT (save.output.toStdString(), HasSubstr ("960 samples")); // 20 ms at 48 kHz

    const auto load = runTool ({ GetParam().path, "--load-state", state, "--list" });
    ASSERT_EQ (load.exitCode, 0) << load.output;
    EXPECT_THAT (load.output.toStdString(), HasSubstr ("960 samples"));
}

INSTANTIATE_TEST_SUITE_P (Formats, RenderToolFormats, ::testing::ValuesIn (tessaneBundles),
                          [] (const auto& info) { return std::string (info.param.format); });

//==============================================================================
TEST_F (RenderTool, RendersA4ChannelFileToTheSameLengthAndRate)
{
    const auto in = pathOf ("in.wav");
    const auto out = pathOf ("out.wav");
    writeNoiseWav (in, 4, 10000, 44100.0);
    const auto run = runTool ({ tessaneVst3.path, "--in", in, "--out", out, "--block", "333" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto reader = openWav (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 4u);
    EXPECT_EQ (reader->lengthInSamples, 10000);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_LE (peakOf (readAll (*reader)), 1.0f);
}

TEST_F (RenderTool, CompensatedLatencyLinesTheOutputUpWithTheInput)
{
    // A quiet click passes the limiter unchanged, so compensation puts it back on its frame.
    const auto in = pathOf ("click.wav");
    const auto out = pathOf ("click-out.wav");
    {
        juce::AudioBuffer<float> click (16, 2000);
        click.clear();
        click.setSample (0, 100, 0.5f);
        juce::WavAudioFormat wav;
        auto stream = juce::File (in).createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 16, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (click, 0, click.getNumSamples()));
    }
    const auto run = runTool ({ tessaneVst3.path, "--in", in, "--out", out, "--compensate-latency" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto reader = openWav (out);
    ASSERT_NE (reader, nullptr);
    const auto rendered = readAll (*reader);
    ASSERT_EQ (rendered.getNumSamples(), 2000);
    EXPECT_FLOAT_EQ (rendered.getSample (0, 100), 0.5f);
}

TEST_F (RenderTool, RefusesAFileWithAChannelCountThePluginRefuses)
{
    const auto in = pathOf ("stereo.wav");
    writeNoiseWav (in, 2, 1000, 48000.0);
    const auto run = runTool ({ tessaneVst3.path, "--in", in, "--out", pathOf ("never.wav") }, true);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_THAT (run.output.toStdString(), HasSubstr ("refuses 2"));
    EXPECT_FALSE (juce::File (pathOf ("never.wav")).exists());
}

//==============================================================================
// Bad command lines and files: one line on stderr, a non-zero exit, no crash.
struct BadRun
{
    const char* label;
    std::vector<juce::String> arguments; // "@vst3" stands for the VST3 bundle, "@dir/" for the test folder
    const char* expected;                // part of the error line
};

// Test listings name a case by its label rather than its bytes.
void PrintTo (const BadRun& run, std::ostream* stream)
{
    *stream << run.label;
}

class RenderToolErrors : public RenderTool, public ::testing::WithParamInterface<BadRun>
{
protected:
    juce::StringArray expand (const std::vector<juce::String>& arguments) const
    {
        juce::StringArray expanded;
        for (auto argument : arguments)
            expanded.add (
                argument.replace ("@vst3", tessaneVst3.path).replace ("@dir/", folder.getFullPathName() + "/"));
        return expanded;
    }
};

TEST_P (RenderToolErrors, GiveOneLineAndANonZeroExit)
{
    folder.getChildFile ("text.wav").replaceWithText ("this is not audio\n");
    folder.getChildFile ("empty.state").create();
    writeNoiseWav (pathOf ("ok.wav"), 16, 100, 48000.0);

    const auto run = runTool (expand (GetParam().arguments), true);
    EXPECT_GT (run.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_EQ (lines.size(), 1) << run.output;
    EXPECT_THAT (lines[0].toStdString(), StartsWith ("velmora-render: "));
    EXPECT_THAT (lines[0].toStdString(), HasSubstr (GetParam().expected));
}

const BadRun badRuns[]{
    { "NoArguments", {}, "no plug-in bundle" },
    { "MissingBundle", { "@dir/nothing.vst3" }, "no such plug-in bundle" },
    { "NotABundle", { "@dir/ok.wav" }, "not a .vst3 or .lv2 bundle" },
    { "UnknownOption", { "@vst3", "--frobnicate" }, "unknown option --frobnicate" },
    { "MissingValue", { "@vst3", "--block" }, "--block expects" },
    { "BadNumber", { "@vst3", "--rate", "fast" }, "--rate expects a number" },
    { "BlockSizeZero", { "@vst3", "--block", "0" }, "--block must be between 1" },
    { "BadBlockRange", { "@vst3", "--random-blocks", "9:3" }, "minimum is larger" },
    { "MissingInput", { "@vst3", "--in", "@dir/absent.wav", "--out", "@dir/o.wav" }, "no such input file" },
    { "NonWavInput", { "@vst3", "--in", "@dir/text.wav", "--out", "@dir/o.wav" }, "not a WAV file" },
    { "MissingStateFile", { "@vst3", "--load-state", "@dir/absent.state" }, "no such state file" },
    { "EmptyStateFile", { "@vst3", "--load-state", "@dir/empty.state" }, "state file is empty" },
    { "UnknownParameter", { "@vst3", "--set", "Wobble=0.5" }, "unknown parameter \"Wobble\"" },
    { "ParameterNotANumber", { "@vst3", "--set", "Attack Time=fast" }, "expects a number" },
    { "ParameterOutOfRange", { "@vst3", "--set", "Attack Time=2" }, "must be between 0 and 1" },
    { "UnwritableOutput",
      { "@vst3", "--in", "@dir/ok.wav", "--out", "@dir/no/such/folder/o.wav" },
      "cannot write output file" },
};

INSTANTIATE_TEST_SUITE_P (BadRuns, RenderToolErrors, ::testing::ValuesIn (badRuns),
                          [] (const auto& info) { return std::string (info.param.label); });
} // namespace
