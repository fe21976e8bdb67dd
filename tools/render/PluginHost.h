#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmora::hosting
{
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error; // one line, set when instance is null
};

// Loads the plug-in inside a built .vst3 or .lv2 bundle through JUCE's hosting classes, not yet
// prepared. Call on the message thread with JUCE initialised.
LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);

// The LV2 URI a bundle's manifest declares for its plug-in, or empty text.
juce::String lv2UriOfBundle (const juce::File& bundle);

// The plug-in's version: JUCE's description of it, or, where that is empty (JUCE's LV2 host
// leaves it so), the release revision ("doap:revision") the bundle's Turtle files declare.
juce::String versionOf (const juce::AudioPluginInstance& plugin, const juce::File& bundle);

// prepareToPlay, done so that the latency the host object reports is the plug-in's. A hosted VST3
// plug-in is asked for its latency before it is activated, and without an editor open a JUCE
// VST3 plug-in announces the change from a thread of its own, at no foreseeable time; so the
// plug-in is prepared twice. An LV2 plug-in writes its latency port from run, so one empty block
// follows. Message thread.
void prepareHostedPlugin (juce::AudioProcessor& plugin, double sampleRate, int maximumBlock);

// Puts the processor on `channels` inputs and outputs (main buses); false when it refuses.
bool setChannelCount (juce::AudioProcessor& processor, int inputs, int outputs);

// Whether setChannelCount would succeed, without changing the layout. Ask before prepareToPlay:
// a prepared VST3 plug-in can no longer be asked.
bool supportsChannelCount (const juce::AudioProcessor& processor, int inputs, int outputs);
} // namespace velmora::hosting
