#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora::render
{
// Everything here runs on the message thread, with no audio running.

// The parameters a host shows: the automatable ones and the bypass switch. (A VST3 plug-in that
// takes MIDI adds a hidden, not automatable parameter per controller and channel.)
juce::Array<juce::AudioProcessorParameter*> visibleParameters (juce::AudioProcessor& processor);

// The visible parameter with this name (case is ignored), or a usage ToolError listing them.
juce::AudioProcessorParameter& findParameter (juce::AudioProcessor& processor, const juce::String& name);

void applySettings (juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings);

// The blob of JUCE's host for the plug-in's format (as saveStateFile writes it). Throw a ToolError
// when the file cannot be read or written, or holds no such blob for this plug-in.
void loadStateFile (juce::AudioPluginInstance& plugin, const juce::File& file);
void saveStateFile (juce::AudioProcessor& processor, const juce::File& file);

// Prepares the processor with the state and settings in place, so the latency it reports is the
// one it will process with. Hosted changes reach a plug-in with its next block, and a plug-in may
// take its latency only while being prepared, hence: prepare, apply, flush with an empty block,
// and prepare again.
void prepareWithSettings (juce::AudioPluginInstance& plugin, double sampleRate, int maximumBlock,
                          const RenderOptions& options);
} // namespace velmora::render
