/*
 * Prints a plug-in's identity, buses, parameters and latency as padded "label value" lines on
 * stdout. It also probes which equal input and output channel counts the plug-in accepts.
 * probeChannelCounts asks hosting::supportsChannelCount about each common count, and its result is
 * handed to printBuses. The parameter listing reuses visibleParameters, so hidden parameters are
 * counted but not listed.
 */
#include "PluginReport.h"

#include "PluginHost.h"
#include "PluginSetup.h"

#include <iostream>

namespace velmora::render
{
namespace
{
    // paddedRight only pads, so a label longer than this is printed whole and pushes its value to
    // the right.
    constexpr int labelWidth = 16;
    constexpr int nameWidth = 20;
    // The maximum length passed to getName when a parameter name is fetched.
    constexpr int maximumNameLength = 256;

    // Pads the digits to eight, so 255 gives 0x000000ff.
    juce::String hex32 (int value) { return "0x" + juce::String::toHexString (value).paddedLeft ('0', 8); }

    juce::String describeBus (const juce::AudioProcessor::Bus& bus)
    {
        const auto set = bus.getCurrentLayout();
        // The bus name is quoted and followed by its channel count; the set's description is added
        // only when the bus has at least one channel.
        auto text = "\"" + bus.getName() + "\" " + juce::String (set.size()) + " ch";
        if (set.size() > 0)
            text << " (" << set.getDescription() << ")";
        if (! bus.isEnabled())
            text << ", disabled";
        return text;
    }

    void printBusList (const juce::AudioProcessor& processor, bool isInput)
    {
        const auto count = processor.getBusCount (isInput);
        // A side with no buses still gets one line, reading "none".
        if (count == 0)
            printLine (isInput ? "input bus" : "output bus", "none");
        for (int index = 0; index < count; ++index)
            printLine ((isInput ? "input bus " : "output bus ") + juce::String (index),
                       describeBus (*processor.getBus (isInput, index)));
    }

    juce::String joinCounts (const std::vector<int>& counts)
    {
        juce::StringArray texts;
        for (auto count : counts)
            texts.add (juce::String (count) + "/" + juce::String (count));
        return texts.isEmpty() ? juce::String ("none of the common counts") : texts.joinIntoString (" ");
    }
} // namespace

std::vector<int> probeChannelCounts (const juce::AudioProcessor& processor)
{
    // Mono to stereo, surround, and full ambisonic orders 1 ... 7.
    static constexpr int common[]{ 1, 2, 4, 6, 8, 9, 16, 25, 36, 49, 64 };
    std::vector<int> accepted;
    // Each count is checked on its own and the layout is never changed, so the order of checks
    // does not affect the result.
    for (auto count : common)
        if (hosting::supportsChannelCount (processor, count, count))
            accepted.push_back (count);
    return accepted;
}

void printLine (const juce::String& label, const juce::String& value)
{
    std::cout << label.paddedRight (' ', labelWidth) << ' ' << value << '\n';
}

juce::String describePeak (float peak)
{
    // A zero peak yields the -200 dB floor rather than minus infinity. A peak of 4.0 gives
    // 20·log10 4 ≈ +12.04, which gets a '+' sign.
    const auto decibels = juce::Decibels::gainToDecibels (peak, -200.0f);
    return juce::String (peak, 4) + " (" + (decibels > 0.0f ? "+" : "") + juce::String (decibels, 2) + " dBFS)";
}

void printIdentity (juce::AudioPluginInstance& plugin, const juce::File& bundle)
{
    const auto description = plugin.getPluginDescription();
    printLine ("name", description.name);
    printLine ("manufacturer", description.manufacturerName);
    printLine ("version", hosting::versionOf (plugin, bundle));
    printLine ("format", description.pluginFormatName);
    printLine ("unique id",
               hex32 (description.uniqueId) + " (deprecated id " + hex32 (description.deprecatedUid) + ")");
    printLine ("identifier", description.fileOrIdentifier);
    printLine ("category", description.category);
    printLine ("bundle", bundle.getFullPathName());
}

void printBuses (const juce::AudioProcessor& processor, const std::vector<int>& acceptedChannelCounts)
{
    printBusList (processor, true);
    printBusList (processor, false);
    printLine ("accepts (in/out)", joinCounts (acceptedChannelCounts));
}

void printParameters (juce::AudioProcessor& processor)
{
    const auto listed = visibleParameters (processor);

    // Every parameter outside the visible list counts as hidden, for example the per-controller
    // parameters a MIDI-taking VST3 plug-in adds.
    const auto hidden = processor.getParameters().size() - listed.size();
    printLine ("parameters",
               juce::String (listed.size())
                   + (hidden > 0 ? " (and " + juce::String (hidden) + " hidden, not automatable)" : juce::String()));
    std::cout << "  " << juce::String ("index").paddedRight (' ', 6)
              << juce::String ("name").paddedRight (' ', nameWidth) << juce::String ("default").paddedRight (' ', 10)
              << juce::String ("value").paddedRight (' ', 10) << "text\n";
    for (auto* parameter : listed)
    {
        const auto name = parameter->getName (maximumNameLength);
        // The name is padded to one column less plus a space, so at least one space separates it
        // from the default column. The default and value columns show normalised values, the last
        // column the plug-in's own text and label.
        std::cout << "  " << juce::String (parameter->getParameterIndex()).paddedRight (' ', 6)
                  << name.paddedRight (' ', nameWidth - 1) << ' '
                  << juce::String (parameter->getDefaultValue()).paddedRight (' ', 10)
                  << juce::String (parameter->getValue()).paddedRight (' ', 10)
                  << (parameter->getCurrentValueAsText() + " " + parameter->getLabel()).trimEnd() << '\n';
    }
}

void printLatency (const juce::AudioProcessor& processor, double sampleRate)
{
    const auto samples = processor.getLatencySamples();
    // For example, 480 samples at 48000 Hz print as 10.000 ms.
    printLine ("latency", juce::String (samples) + " samples (" + juce::String (1000.0 * samples / sampleRate, 3)
                              + " ms at " + juce::String (sampleRate) + " Hz)");
}
} // namespace velmora::render
