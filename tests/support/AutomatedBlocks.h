#pragma once

#include "RealtimeScope.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace velmora::test
{
// Normalised value of automated parameter `index` before block `block`: sweeps and jumps over 0 ... 1.
inline float automatedValue (int block, int index) { return static_cast<float> ((block * 7 + index * 3) % 11) / 10.0f; }

// A host's audio thread under automation, run on the calling thread: `numBlocks` blocks of noise
// (peak 0.7, seeded by the block number) on `channels` channels, block k holding
// blockSizes[k mod the count] frames and the MIDI fillMidi (midi, k, frames) writes. In one
// real-time scope per block every parameter of `automated` moves to automatedValue (k, index) and
// render (buffer, midi, k) processes the block. Returns how many output samples were not finite.
template <std::size_t numSizes, typename FillMidi, typename Render>
int runAutomatedBlocks (int channels, const int (&blockSizes)[numSizes], int numBlocks,
                        const juce::Array<juce::AudioProcessorParameter*>& automated, FillMidi&& fillMidi,
                        Render&& render)
{
    juce::AudioBuffer<float> buffer (channels, *std::max_element (std::begin (blockSizes), std::end (blockSizes)));
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    int nonFinite = 0;
    for (int block = 0; block < numBlocks; ++block)
    {
        const auto frames = blockSizes[(std::size_t) block % numSizes];
        buffer.setSize (channels, frames, false, false, true);
        fillNoise (buffer, 0.7f, static_cast<std::uint32_t> (block));
        fillMidi (midi, block, frames);

        runRealtime (
            [&]
            {
                for (int index = 0; index < automated.size(); ++index)
                    automated.getUnchecked (index)->setValue (automatedValue (block, index));
                render (buffer, midi, block);
            });
        nonFinite += inspect (buffer).nonFinite;
    }
    return nonFinite;
}
} // namespace velmora::test
