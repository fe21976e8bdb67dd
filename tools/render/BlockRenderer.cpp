/*
 * Runs a buffer through a processor in place, in blocks whose sizes come from a seeded sequence,
 * and times only the processBlock calls with the calling thread's CPU clock. renderCompensated
 * appends latency frames of silence to a copy of the input, renders that copy with renderInBlocks,
 * and copies the output back shifted by latency frames.
 */
#include "BlockRenderer.h"

#include <ctime>
#include <random>

namespace velmora::render
{
namespace
{
    // seconds of CPU time used by the calling thread
    double threadCpuSeconds()
    {
        timespec now{};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
    }

    // Hands out the next block size: fixed, or uniformly random in [minimum, maximum].
    class BlockSizeSequence
    {
    public:
        // When minimum equals maximum the distribution can yield only that value, so fixed sizes
        // need no separate path; the same seed gives the same sizes on every run.
        explicit BlockSizeSequence (const BlockSizes& sizes)
            : generator (sizes.seed), distribution (sizes.minimum, sizes.maximum)
        {
        }

        int next() { return distribution (generator); }

    private:
        std::mt19937 generator;
        std::uniform_int_distribution<int> distribution;
    };
} // namespace

RenderStats renderInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, const BlockSizes& blocks)
{
    RenderStats stats;
    BlockSizeSequence sizes (blocks);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples();)
    {
        // The last block is cut to what remains. For example, with 1000 frames and 512 already
        // done, a drawn size of 512 gives min (512, 488) = 488.
        const auto frames = juce::jmin (sizes.next(), audio.getNumSamples() - start);
        // The block refers to audio's own channel memory from start onward, so the processor
        // writes straight into audio with no copy.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, frames);
        // processBlock may write MIDI into this buffer, so it is emptied before each block.
        midi.clear();

        const auto before = threadCpuSeconds();
        processor.processBlock (block, midi);
        stats.cpuSeconds += threadCpuSeconds() - before;

        ++stats.blocks;
        start += frames;
    }
    return stats;
}

RenderStats renderCompensated (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio,
                               const BlockSizes& blocks, int latency)
{
    const auto frames = audio.getNumSamples();
    // Example: 1000 frames and latency 64 give a padded buffer of 1064 frames whose last 64 are
    // silent; padded frames 64..1063 are then copied back to audio frames 0..999.
    juce::AudioBuffer<float> padded (audio.getNumChannels(), frames + latency);
    padded.clear();
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        padded.copyFrom (channel, 0, audio, channel, 0, frames);

    const auto stats = renderInBlocks (processor, padded, blocks);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        audio.copyFrom (channel, 0, padded, channel, latency, frames);
    return stats;
}
} // namespace velmora::render
