#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmora::snapshot
{
// The processors this build holds, by lower-case plug-in name ("tessane"); null for an unknown
// name.
std::unique_ptr<juce::AudioProcessor> createProcessor (const juce::String& name);
juce::StringArray availableProcessors();
} // namespace velmora::snapshot
