#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velmora::render
{
// The main-bus channel counts (inputs = outputs) the plug-in accepts among the common ones. Ask
// before prepareToPlay: a prepared VST3 plug-in can no longer be asked.
std::vector<int> probeChannelCounts (const juce::AudioProcessor& processor);

// Prints as "label  value" lines on stdout. Message thread.
void printIdentity (juce::AudioPluginInstance& plugin, const juce::File& bundle);
void printBuses (const juce::AudioProcessor& processor, const std::vector<int>& acceptedChannelCounts);
void printParameters (juce::AudioProcessor& processor);
void printLatency (const juce::AudioProcessor& processor, double sampleRate);

// One label-value line, shared with the render report.
void printLine (const juce::String& label, const juce::String& value);

// "4.0000 (+12.04 dBFS)"
juce::String describePeak (float peak);
} // namespace velmora::render
