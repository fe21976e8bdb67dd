#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora::render
{
struct RenderStats
{
    int blocks = 0;
    double cpuSeconds = 0.0; // this thread's CPU time inside processBlock only
};

// Runs the audio through a prepared processor in place, in blocks of the given sizes, on the
// calling thread (the message thread here; no audio device is involved). The buffer needs the
// processor's channel count.
RenderStats renderInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, const BlockSizes& blocks);

// The same, with the output shifted back by latency frames: the input is followed by that much
// silence and the first latency frames of output are dropped, so output frame i lines up with
// input frame i. The result has the input's length.
RenderStats renderCompensated (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio,
                               const BlockSizes& blocks, int latency);
} // namespace velmora::render
