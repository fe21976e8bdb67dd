/*
 * Loads a .vst3 or .lv2 bundle through JUCE's plug-in formats and returns an instance for the
 * first description found, or a one-line error. For LV2 the URI comes from the bundle's manifest,
 * and only the folder holding the bundle is scanned, with HOME hidden while the format starts up.
 * The other functions work on an already loaded processor. One prepares it twice and sends an
 * empty block so its reported latency settles. One falls back to the bundle's Turtle files for a
 * version. Two set or check main-bus channel counts, building the layout from the current one.
 */
#include "PluginHost.h"

#include <cstdlib>

namespace velmora::hosting
{
namespace
{
    // The LV2 host scans ~/.lv2 before anything else and keeps the first bundle it meets for a
    // URI, so an installed copy would shadow the bundle asked for. The user folders are hidden
    // while the format starts up; the requested bundle's folder is then scanned explicitly.
    class ScopedHiddenHome
    {
    public:
        // Stores HOME, then points it at a folder that the format's start-up scan will not find;
        // the destructor puts the old value back.
        ScopedHiddenHome()
        {
            if (const char* home = std::getenv ("HOME"))
                previous = home;
            setenv ("HOME", "/nonexistent-velmora-home", 1);
        }
        ~ScopedHiddenHome()
        {
            // An unset or empty HOME at construction leaves previous empty, so in either case HOME
            // ends up unset.
            if (previous.isNotEmpty())
                setenv ("HOME", previous.toRawUTF8(), 1);
            else
                unsetenv ("HOME");
        }

    private:
        juce::String previous;
    };

    LoadedPlugin fail (const juce::String& message) { return { nullptr, message }; }
} // namespace

juce::String lv2UriOfBundle (const juce::File& bundle)
{
    // A missing manifest loads as empty text, so the loop below finds no '<' and the function
    // returns empty.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    // The plug-in is the subject declared "a lv2:Plugin".
    for (int start = manifest.indexOfChar ('<'); start >= 0; start = manifest.indexOfChar (start + 1, '<'))
    {
        // Each '<' is paired with the next '>'. The text between them is taken only when what
        // follows the '>', minus leading whitespace, begins with "a lv2:Plugin". For example,
        // "<some-uri> a lv2:Plugin" yields "some-uri".
        const auto end = manifest.indexOfChar (start, '>');
        // Without a closing '>' there is no further complete IRI to test.
        if (end < 0)
            break;
        if (manifest.substring (end + 1).trimStart().startsWith ("a lv2:Plugin"))
            return manifest.substring (start + 1, end);
    }
    return {};
}

void prepareHostedPlugin (juce::AudioProcessor& plugin, double sampleRate, int maximumBlock)
{
    plugin.prepareToPlay (sampleRate, maximumBlock);
    plugin.releaseResources();
    plugin.prepareToPlay (sampleRate, maximumBlock);

    // The buffer has zero frames but at least one channel, so a plug-in with no channels still
    // gets a buffer with a channel.
    juce::AudioBuffer<float> empty (
        juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 0);
    juce::MidiBuffer midi;
    plugin.processBlock (empty, midi);
}

juce::String versionOf (const juce::AudioPluginInstance& plugin, const juce::File& bundle)
{
    const auto described = plugin.getPluginDescription().version;
    // A version in the description wins. When it is empty and the bundle is not a directory, there
    // are no Turtle files to read, and the empty text is returned.
    if (described.isNotEmpty() || ! bundle.isDirectory())
        return described;

    const juce::String marker ("doap:revision");
    // Only top-level .ttl files are read, in the iterator's order, and the first one holding the
    // marker decides. The value is the text between the next pair of double quotes, so
    // doap:revision "3" gives 3.
    for (const auto& entry : juce::RangedDirectoryIterator (bundle, false, "*.ttl"))
    {
        const auto text = entry.getFile().loadFileAsString();
        const auto at = text.indexOf (marker);
        if (at >= 0)
            return text.substring (at + marker.length())
                .fromFirstOccurrenceOf ("\"", false, false)
                .upToFirstOccurrenceOf ("\"", false, false);
    }
    return {};
}

LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    if (! bundle.exists())
        return fail ("no such plug-in bundle: " + bundle.getFullPathName());

    std::unique_ptr<juce::AudioPluginFormat> format;
    // A VST3 plug-in is found by the bundle's path; for LV2 this is replaced by the plug-in's URI.
    juce::String identifier = bundle.getFullPathName();

    if (bundle.hasFileExtension (".vst3"))
    {
        format = std::make_unique<juce::VST3PluginFormat>();
    }
    else if (bundle.hasFileExtension (".lv2"))
    {
        identifier = lv2UriOfBundle (bundle);
        if (identifier.isEmpty())
            return fail ("no LV2 plug-in declared in " + bundle.getChildFile ("manifest.ttl").getFullPathName());
        {
            // The inner scope ends right after the format is constructed, so HOME is restored
            // before the explicit search below.
            const ScopedHiddenHome hiddenHome;
            format = std::make_unique<juce::LV2PluginFormat>();
        }
        // The folder holding the bundle is searched without recursion. Sibling bundles in that
        // folder can be seen too; the URI picks out the requested one.
        format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                       false);
    }
    else
    {
        return fail ("not a .vst3 or .lv2 bundle: " + bundle.getFullPathName());
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;
    // When a file yields several descriptions, only the first is instantiated.
    format->findAllTypesForFile (descriptions, identifier);
    if (descriptions.isEmpty())
        return fail ("no plug-in found in " + bundle.getFullPathName());

    juce::String error;
    auto instance = format->createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return fail ("cannot load " + bundle.getFullPathName() + ": " + error);
    return { std::move (instance), {} };
}

namespace
{
    // Ambisonic layouts for 4, 9 and 16 channels (hosts announce those), the usual sets otherwise.
    juce::AudioChannelSet channelSetFor (int channels)
    {
        // 4 channels map to order 1, 9 to order 2 and 16 to order 3. Any other count, 25 and 64
        // included, gets the canonical set for that count.
        const auto order = channels == 4 ? 1 : channels == 9 ? 2 : channels == 16 ? 3 : 0;
        return order > 0 ? juce::AudioChannelSet::ambisonic (order)
                         : juce::AudioChannelSet::canonicalChannelSet (channels);
    }

    bool hasMainBuses (const juce::AudioProcessor::BusesLayout& layout)
    {
        // Both sides need at least one bus, because withMainChannelCounts overwrites bus 0 on each
        // side.
        return ! layout.inputBuses.isEmpty() && ! layout.outputBuses.isEmpty();
    }

    bool hasMainChannelCounts (const juce::AudioProcessor::BusesLayout& layout, int inputs, int outputs)
    {
        return layout.getMainInputChannels() == inputs && layout.getMainOutputChannels() == outputs;
    }

    juce::AudioProcessor::BusesLayout withMainChannelCounts (juce::AudioProcessor::BusesLayout layout, int inputs,
                                                             int outputs)
    {
        layout.inputBuses.getReference (0) = channelSetFor (inputs);
        layout.outputBuses.getReference (0) = channelSetFor (outputs);
        return layout;
    }
} // namespace

bool setChannelCount (juce::AudioProcessor& processor, int inputs, int outputs)
{
    const auto layout = processor.getBusesLayout();
    if (! hasMainBuses (layout))
        return false;
    // Only the main buses change; any other buses keep the sets they had in the current layout.
    if (processor.setBusesLayout (withMainChannelCounts (layout, inputs, outputs)))
        return true;
    // An LV2 plug-in accepts only the sets its manifest declares, which may be discrete where the
    // ambisonic set has the same count: a plug-in already on these counts keeps its own sets.
    return hasMainChannelCounts (layout, inputs, outputs);
}

bool supportsChannelCount (const juce::AudioProcessor& processor, int inputs, int outputs)
{
    const auto layout = processor.getBusesLayout();
    if (! hasMainBuses (layout))
        return false;
    // The requested layout is checked without being applied, with the same fallback as
    // setChannelCount, so this answer matches what setChannelCount would return.
    return processor.checkBusesLayoutSupported (withMainChannelCounts (layout, inputs, outputs))
           || hasMainChannelCounts (layout, inputs, outputs);
}
} // namespace velmora::hosting
