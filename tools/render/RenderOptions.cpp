#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace velmora::render
{
ToolError usageError (const juce::String& message) { return { message, ToolError::usageExitCode }; }
ToolError failure (const juce::String& message) { return { message, ToolError::failureExitCode }; }

namespace
{
    constexpr double minimumRate = 8000.0;   // Hz
    constexpr double maximumRate = 384000.0; // Hz
    constexpr int maximumBlock = 65536;      // frames
    constexpr int maximumChannels = 64;
    constexpr double maximumSeconds = 3600.0;
    constexpr double benchSeconds = 10.0; // generated when --bench has no other source

    // The whole text as a finite number, or a usage error naming the option.
    double parseNumber (const juce::String& text, const juce::String& option)
    {
        const auto trimmed = text.trim();
        const char* begin = trimmed.toRawUTF8();
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod (begin, &end);
        if (trimmed.isEmpty() || end == begin || *end != '\0' || errno == ERANGE || ! std::isfinite (value))
            throw usageError (option + " expects a number, got \"" + text + "\"");
        return value;
    }

    double parseNumberIn (const juce::String& text, const juce::String& option, double low, double high)
    {
        const auto value = parseNumber (text, option);
        if (value < low || value > high)
            throw usageError (option + " must be between " + juce::String (low) + " and " + juce::String (high)
                              + ", got " + text);
        return value;
    }

    int parseIntegerIn (const juce::String& text, const juce::String& option, int low, int high)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
            throw usageError (option + " expects a whole number, got \"" + text + "\"");
        const auto value = trimmed.getLargeIntValue();
        if (trimmed.length() > 10 || value < low || value > high)
            throw usageError (option + " must be between " + juce::String (low) + " and " + juce::String (high)
                              + ", got " + text);
        return static_cast<int> (value);
    }

    // "Name=value": the name is everything before the last '=', so names may hold one.
    ParameterSetting parseSetting (const juce::String& text)
    {
        const auto split = text.lastIndexOfChar ('=');
        const auto name = text.substring (0, juce::jmax (0, split)).trim();
        if (split <= 0 || name.isEmpty())
            throw usageError ("--set expects \"Parameter Name=value\", got \"" + text + "\"");
        const auto value = static_cast<float> (parseNumberIn (text.substring (split + 1), "--set " + name, 0.0, 1.0));
        return { name, value };
    }

    BlockSizes parseBlockRange (const juce::String& text, BlockSizes current)
    {
        const auto split = text.indexOfChar (':');
        if (split < 0)
            throw usageError ("--random-blocks expects MIN:MAX, got \"" + text + "\"");
        current.minimum = parseIntegerIn (text.substring (0, split), "--random-blocks minimum", 1, maximumBlock);
        current.maximum = parseIntegerIn (text.substring (split + 1), "--random-blocks maximum", 1, maximumBlock);
        if (current.minimum > current.maximum)
            throw usageError ("--random-blocks minimum is larger than the maximum: " + text);
        return current;
    }

    juce::File fileArgument (const juce::String& text, const juce::String& option)
    {
        if (text.isEmpty())
            throw usageError (option + " expects a file name");
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }

    struct OptionRow
    {
        const char* name;
        const char* valueName; // nullptr for a flag
        const char* help;
        std::function<void (RenderOptions&, const juce::String&)> apply;
    };

    const std::vector<OptionRow>& optionTable()
    {
        static const std::vector<OptionRow> table{
            { "--list", nullptr, "print the plug-in's identity, buses, parameters and latency only",
              [] (RenderOptions& o, const juce::String&) { o.listOnly = true; } },
            { "--set", "\"NAME=VALUE\"", "set a parameter by name to a normalised value 0..1 (repeatable)",
              [] (RenderOptions& o, const juce::String& v) { o.settings.push_back (parseSetting (v)); } },
            { "--load-state", "FILE", "restore a state blob saved by --save-state before rendering",
              [] (RenderOptions& o, const juce::String& v) { o.stateToLoad = fileArgument (v, "--load-state"); } },
            { "--save-state", "FILE", "save the plug-in's state blob after rendering",
              [] (RenderOptions& o, const juce::String& v) { o.stateToSave = fileArgument (v, "--save-state"); } },
            { "--in", "FILE", "render this WAV file",
              [] (RenderOptions& o, const juce::String& v) { o.input = fileArgument (v, "--in"); } },
            { "--out", "FILE", "write the rendered audio here (32-bit float WAV)",
              [] (RenderOptions& o, const juce::String& v) { o.output = fileArgument (v, "--out"); } },
            { "--generate", "SECONDS", "render a generated signal (sines and loud noise bursts) instead of --in",
              [] (RenderOptions& o, const juce::String& v)
              { o.generateSeconds = parseNumberIn (v, "--generate", 0.0, maximumSeconds); } },
            { "--channels", "N", "channels of the generated signal (default: the plug-in's main input)",
              [] (RenderOptions& o, const juce::String& v)
              { o.channels = parseIntegerIn (v, "--channels", 1, maximumChannels); } },
            { "--outputs", "N", "output channels (default: as many as the input), e.g. an encoder's order",
              [] (RenderOptions& o, const juce::String& v)
              { o.outputs = parseIntegerIn (v, "--outputs", 1, maximumChannels); } },
            { "--rate", "HZ", "processing sample rate (default: the input file's, 48000 when generating)",
              [] (RenderOptions& o, const juce::String& v)
              { o.sampleRate = parseNumberIn (v, "--rate", minimumRate, maximumRate); } },
            { "--block", "N", "fixed block size in frames (default 512)",
              [] (RenderOptions& o, const juce::String& v)
              { o.blocks.minimum = o.blocks.maximum = parseIntegerIn (v, "--block", 1, maximumBlock); } },
            { "--random-blocks", "MIN:MAX", "random block sizes between MIN and MAX frames",
              [] (RenderOptions& o, const juce::String& v) { o.blocks = parseBlockRange (v, o.blocks); } },
            { "--seed", "N", "seed of the random block sizes and the generated signal (default 1)",
              [] (RenderOptions& o, const juce::String& v) {
                  o.blocks.seed =
                      static_cast<std::uint32_t> (parseIntegerIn (v, "--seed", 0, std::numeric_limits<int>::max()));
              } },
            { "--compensate-latency", nullptr, "shift the output back by the reported latency",
              [] (RenderOptions& o, const juce::String&) { o.compensateLatency = true; } },
            { "--bench", nullptr, "report the real-time factor of processing (generates 10 s without a source)",
              [] (RenderOptions& o, const juce::String&) { o.bench = true; } },
            { "--help", nullptr, "print this text", [] (RenderOptions& o, const juce::String&) { o.help = true; } },
        };
        return table;
    }

    const OptionRow* findOption (const juce::String& name)
    {
        for (const auto& option : optionTable())
            if (name == option.name)
                return &option;
        return nullptr;
    }

    void checkCombinations (RenderOptions& options)
    {
        if (options.bundle == juce::File())
            throw usageError ("no plug-in bundle given (try --help)");
        if (options.input && options.generateSeconds)
            throw usageError ("--in and --generate exclude each other");
        if (options.channels && options.input)
            throw usageError ("--channels applies to --generate only; an input file brings its own channels");
        if (options.output && ! options.input && ! options.generateSeconds)
            throw usageError ("--out needs --in or --generate");
        if (options.bench && ! options.input && ! options.generateSeconds)
            options.generateSeconds = benchSeconds;
    }
} // namespace

RenderOptions parseRenderOptions (const juce::StringArray& arguments)
{
    RenderOptions options;
    bool bundleGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (! argument.startsWith ("-") || argument == "-")
        {
            if (bundleGiven)
                throw usageError ("unexpected argument \"" + argument + "\" (only one plug-in bundle)");
            options.bundle = fileArgument (argument, "the bundle");
            bundleGiven = true;
            continue;
        }

        const auto* option = findOption (argument);
        if (option == nullptr)
            throw usageError ("unknown option " + argument + " (try --help)");

        juce::String value;
        if (option->valueName != nullptr)
        {
            if (i + 1 >= arguments.size())
                throw usageError (argument + " expects " + option->valueName);
            value = arguments[++i];
        }
        option->apply (options, value);
    }

    if (! options.help)
        checkCombinations (options);
    return options;
}

juce::String usageText()
{
    juce::String text ("usage: velmora-render BUNDLE.vst3|BUNDLE.lv2 [options]\n"
                       "Loads a plug-in, prints its identity, buses, parameters and latency, and renders audio\n"
                       "through it when --in or --generate is given.\n\noptions:\n");
    for (const auto& option : optionTable())
    {
        const auto left =
            juce::String (option.name) + (option.valueName != nullptr ? " " + juce::String (option.valueName) : "");
        text << "  " << left.paddedRight (' ', 30) << option.help << "\n";
    }
    return text;
}
} // namespace velmora::render
