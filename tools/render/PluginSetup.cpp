/*
 * Applies saved state and named parameter values to a hosted plug-in, then prepares it so its
 * reported latency reflects them. Parameters are matched by name among visibleParameters. Before
 * setStateInformation, a state file is checked against the blob form that JUCE's host writes for
 * the plug-in's format. prepareWithSettings prepares the plug-in, loads state, applies settings,
 * flushes them with an empty block, then releases it and prepares it again.
 */
#include "PluginSetup.h"

#include "PluginHost.h"

namespace velmora::render
{
namespace
{
    constexpr int maximumNameLength = 256;

    juce::String parameterNames (juce::AudioProcessor& processor)
    {
        juce::StringArray names;
        for (auto* parameter : visibleParameters (processor))
            names.add ("\"" + parameter->getName (maximumNameLength) + "\"");
        return names.joinIntoString (", ");
    }

    // Delivers queued parameter and state changes: hosted formats pass them on with a block.
    void processEmptyBlock (juce::AudioProcessor& processor)
    {
        // The block has zero frames and at least one channel: no audio is processed, but queued
        // changes travel with the call.
        juce::AudioBuffer<float> empty (
            juce::jmax (1, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);
    }

    // Whether the blob has the form JUCE's host for the plug-in's format saves: binary-wrapped XML
    // for VST3, a Turtle preset naming this plug-in for LV2.
    bool isStateBlobFor (const juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob)
    {
        const auto description = plugin.getPluginDescription();
        if (description.pluginFormatName == "VST3")
        {
            // For VST3 the blob must parse as JUCE's binary-wrapped XML with a VST3PluginState
            // root element.
            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
            return xml != nullptr && xml->hasTagName ("VST3PluginState");
        }
        if (description.pluginFormatName == "LV2")
            return blob.toString().contains ("<" + description.fileOrIdentifier + ">");
        return true;
    }
} // namespace

juce::Array<juce::AudioProcessorParameter*> visibleParameters (juce::AudioProcessor& processor)
{
    juce::Array<juce::AudioProcessorParameter*> visible;
    for (auto* parameter : processor.getParameters())
        if (parameter->isAutomatable() || parameter == processor.getBypassParameter())
            visible.add (parameter);
    return visible;
}

juce::AudioProcessorParameter& findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : visibleParameters (processor))
        if (parameter->getName (maximumNameLength).equalsIgnoreCase (name))
            return *parameter;
    throw usageError ("unknown parameter \"" + name + "\" (known: " + parameterNames (processor) + ")");
}

void applySettings (juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings)
{
    for (const auto& setting : settings)
    {
        auto& parameter = findParameter (processor, setting.name);
        // Each change is wrapped in a gesture, as a host does when it automates a parameter.
        parameter.beginChangeGesture();
        // The normalised value is passed through as given; nothing here clamps it.
        parameter.setValueNotifyingHost (setting.normalised);
        parameter.endChangeGesture();
    }
}

void loadStateFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock state;
    // The checks run in order: existence, reading, emptiness, then form. The first one that fails
    // throws, and the plug-in's state is left untouched.
    if (! file.existsAsFile())
        throw failure ("no such state file: " + file.getFullPathName());
    if (! file.loadFileAsData (state))
        throw failure ("cannot read state file: " + file.getFullPathName());
    if (state.isEmpty())
        throw failure ("state file is empty: " + file.getFullPathName());
    if (! isStateBlobFor (plugin, state))
        throw failure ("not a " + plugin.getPluginDescription().name + " "
                       + plugin.getPluginDescription().pluginFormatName
                       + " state (as --save-state writes): " + file.getFullPathName());
    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

void saveStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    if (! file.replaceWithData (state.getData(), state.getSize()))
        throw failure ("cannot write state file: " + file.getFullPathName());
}

void prepareWithSettings (juce::AudioPluginInstance& plugin, double sampleRate, int maximumBlock,
                          const RenderOptions& options)
{
    // The first preparation gives the state and settings below an active plug-in to reach.
    hosting::prepareHostedPlugin (plugin, sampleRate, maximumBlock);
    if (options.stateToLoad)
        loadStateFile (plugin, *options.stateToLoad);
    applySettings (plugin, options.settings);
    // The empty block delivers the changes; only after that do release and the second preparation
    // take the latency that goes with them.
    processEmptyBlock (plugin);

    plugin.releaseResources();
    hosting::prepareHostedPlugin (plugin, sampleRate, maximumBlock);
}
} // namespace velmora::render
