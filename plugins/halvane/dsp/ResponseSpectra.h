#pragma once

#include "PageBlocks.h"

#include <array>
#include <cstddef>
#include <vector>

namespace halvane
{
// How a response is cut into partitions, and the response's spectra for that cut.
//
// The cut: a head of up to 15 partitions of 512 samples, then up to 14 partitions of 4096 samples,
// then as many partitions of 32768 samples as the rest needs; a response of up to 204288 samples
// (4.3 s at 48 kHz) stays on partitions of 4096 (up to 48 of them), which saves the longest
// level's transforms and working memory where few of its partitions would be used. A level of
// partition size L that starts at response sample p collects its input in blocks of L samples;
// block [bL, bL + L) is complete at input sample (b + 1) L and its window (the products of the
// level's partitions with the spectra of the last blocks, summed, then one inverse transform)
// gives the L output samples y(bL + p) ... y(bL + p + L - 1), which the 512-sample latency plays
// from input sample bL + p + 512 on. Every level starts at p = 2L - 512 (7680, 65024: fourteen
// partitions of L reach 2 * 8L - 512), which leaves exactly L input samples between a block's
// arrival and its first output: the window is worked off in items (a transform, the sums over
// all partitions for a chunk of bins, an inverse) spread by cost over the L samples in which the
// next block arrives, so each level adds about the same share to every audio callback. Each level
// costs about the same in transforms per sample whatever its size, so levels growing by eight keep
// them few (three); partitions of 32768 keep the products of a 1,024,000-sample response to 30 per
// output sample and channel.
//
// Transforms are FFTW's (PartitionFft): whole, as one item, for the head and the 4096 level (1024
// and 8192 points, a few microseconds); in four steps of batched FFTW transforms for the 32768
// level, because one whole transform of 65536 points took about 200 us of one callback, six times
// a mean 64-sample callback, where its items take a few microseconds each. Windows are
// overlap-save (each block transformed with the one before it, the inverse's last L samples kept),
// so each output sample comes from one window per level: a keep swap computes again, with the new
// spectra against the kept history, only the windows that play from its swap partition on and
// began before its claim (at most the one playing and the one in progress on a level), spread
// over the samples between claim and swap (AmbixConvolver), while the windows beginning meanwhile
// are computed for both responses.
//
// A set is immutable once built (on the loader thread) and shared by pointer: both engines of a
// processor hold the same set where they convolve the same response.
class ResponseSpectra
{
public:
    static constexpr int maxLevels = 3;
    static constexpr std::array<int, maxLevels> levelSizes { 512, 4096, 32768 };
    static constexpr std::array<int, maxLevels> levelCountLimits { 15, 14, 1 << 20 };
    // A level takes the whole rest, as the last level, when that needs at most this many partitions.
    static constexpr std::array<int, maxLevels> lastLevelLimits { 15, 48, 1 << 20 };

    struct Level
    {
        int size = 0;   // samples per partition, L
        int count = 0;  // partitions
        int start = 0;  // response sample of the first partition, p
        std::size_t offset = 0; // floats from the start of a channel's spectra to the level's first partition
    };

    // The cut of a response of `length` samples (at least one partition, even for none).
    static std::vector<Level> planFor (int length);

    // channels: numChannels arrays of at least `length` samples (1 or 4 channels). Loader thread.
    ResponseSpectra (const float* const* channels, int numChannels, int length);

    int getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return numChannels; }
    const std::vector<Level>& getLevels() const noexcept { return levels; }
    // The packed spectrum (re[L], then im[L], im[0] the real Nyquist bin) of partition j of `level`.
    const float* partition (int channel, int level, int j) const noexcept { return data.data() + offsetOf (channel, level, j); }
    // The same cut as another set (a keep swap can then continue the history).
    bool hasPlanOf (const ResponseSpectra& other) const noexcept;

private:
    std::size_t offsetOf (int channel, int level, int j) const noexcept
    {
        const auto& l = levels[(size_t) level];
        return (std::size_t) channel * channelStride + l.offset + (std::size_t) j * 2 * (std::size_t) l.size;
    }

    int length;
    int numChannels;
    std::vector<Level> levels;
    std::size_t channelStride = 0;
    PageBlockVector<float> data; // [channel][level][partition][2L]
};
} // namespace halvane
