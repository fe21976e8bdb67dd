#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velmora::render
{
// A failure the tool reports as one line on stderr before leaving with exitCode.
class ToolError : public std::runtime_error
{
public:
    static constexpr int usageExitCode = 2;   // the command line is wrong
    static constexpr int failureExitCode = 1; // a file, the plug-in or the host failed

    ToolError (const juce::String& message, int code) : std::runtime_error (message.toStdString()), exitCode (code) {}

    const int exitCode;
};

ToolError usageError (const juce::String& message);
ToolError failure (const juce::String& message);

struct ParameterSetting
{
    juce::String name;
    float normalised = 0.0f; // 0 ... 1
};

struct BlockSizes
{
    int minimum = 512; // frames
    int maximum = 512; // frames; equal to minimum for fixed blocks
    std::uint32_t seed = 1;

    bool isFixed() const noexcept { return minimum == maximum; }
};

// Everything the command line asks for, parsed and checked once.
struct RenderOptions
{
    juce::File bundle;
    std::vector<ParameterSetting> settings;
    std::optional<juce::File> stateToLoad, stateToSave;

    std::optional<juce::File> input, output;
    std::optional<double> generateSeconds;
    std::optional<int> channels;      // generated signal only; default: the plug-in's main input
    std::optional<int> outputs;       // output channels; default: as many as the input has
    std::optional<double> sampleRate; // Hz; default: the input file's rate, or 48 kHz when generating
    BlockSizes blocks;
    bool compensateLatency = false;
    bool bench = false;
    bool listOnly = false;
    bool help = false;

    bool rendersAudio() const noexcept { return ! listOnly && (input || generateSeconds); }
};

// Throws a usage ToolError for unknown options, missing or malformed values and contradictions.
RenderOptions parseRenderOptions (const juce::StringArray& arguments);

juce::String usageText();
} // namespace velmora::render
