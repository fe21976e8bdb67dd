#include "BinauralFilterBank.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cstring>

namespace corvina
{
namespace
{
    inline kiss_fft_cpx* asKiss (BinauralFilterBank::Complex* bins) noexcept { return reinterpret_cast<kiss_fft_cpx*> (bins); }

    // left += x * hl and right += x * hr over numBins complex bins: one pass over the input
    // spectrum for both ears, written out so that it vectorises without the library's
    // NaN-handling complex multiply.
    inline void multiplyAdd (BinauralFilterBank::Complex* left, BinauralFilterBank::Complex* right,
                             const BinauralFilterBank::Complex* x, const BinauralFilterBank::Complex* hl,
                             const BinauralFilterBank::Complex* hr) noexcept
    {
        auto* __restrict l = reinterpret_cast<float*> (left);
        auto* __restrict r = reinterpret_cast<float*> (right);
        const auto* __restrict xs = reinterpret_cast<const float*> (x);
        const auto* __restrict ls = reinterpret_cast<const float*> (hl);
        const auto* __restrict rs = reinterpret_cast<const float*> (hr);
        for (int bin = 0; bin < BinauralFilterBank::numBins; ++bin)
        {
            const float xRe = xs[2 * bin], xIm = xs[2 * bin + 1];
            l[2 * bin] += xRe * ls[2 * bin] - xIm * ls[2 * bin + 1];
            l[2 * bin + 1] += xRe * ls[2 * bin + 1] + xIm * ls[2 * bin];
            r[2 * bin] += xRe * rs[2 * bin] - xIm * rs[2 * bin + 1];
            r[2 * bin + 1] += xRe * rs[2 * bin + 1] + xIm * rs[2 * bin];
        }
    }
} // namespace

BinauralFilterBank::BinauralFilterBank (const float* initialFilters)
    : current (&sets[0]),
      pending (&sets[1]),
      inputBlocks ((size_t) maxChannels * fftSize, 0.0f),
      delayLine ((size_t) maxChannels * maxPartitions * numBins),
      accumulators ((size_t) numEars * numBins),
      earOutputs ((size_t) numEars * fftSize, 0.0f),
      rings ((size_t) numEars * ringSize, 0.0f),
      filterScratch ((size_t) fftSize, 0.0f),
      inputPlan (kiss_fftr_alloc (fftSize, 0, nullptr, nullptr)),
      filterPlan (kiss_fftr_alloc (fftSize, 0, nullptr, nullptr)),
      inversePlan (kiss_fftr_alloc (fftSize, 1, nullptr, nullptr))
{
    for (auto& set : sets)
        set.bins.assign ((size_t) numEars * maxChannels * maxPartitions * numBins, Complex {});

    if (initialFilters != nullptr)
    {
        // No audio thread exists yet: the set goes straight into both the current and the
        // pending spectra.
        for (int ear = 0; ear < numEars; ++ear)
            for (int channel = 0; channel < maxChannels; ++channel)
            {
                transformFilterPartition (initialFilters + ((size_t) ear * maxChannels + (size_t) channel) * partitionSize,
                                          partitionSize, current->at (ear, channel, 0));
                std::copy_n (current->at (ear, channel, 0), numBins, pending->at (ear, channel, 0));
            }
    }
}

BinauralFilterBank::~BinauralFilterBank()
{
    kiss_fftr_free (inputPlan);
    kiss_fftr_free (filterPlan);
    kiss_fftr_free (inversePlan);
}

//==============================================================================
bool BinauralFilterBank::beginLoad() noexcept
{
    // A published set the audio thread has not claimed is never read: it may be refilled.
    int expected = slotFree;
    if (slot.compare_exchange_strong (expected, slotFilling, std::memory_order_acq_rel))
        return true;
    expected = slotReady;
    return slot.compare_exchange_strong (expected, slotFilling, std::memory_order_acq_rel);
}

void BinauralFilterBank::transformFilterPartition (const float* taps, int count, Complex* spectrum) noexcept
{
    std::fill (filterScratch.begin(), filterScratch.end(), 0.0f);
    if (taps != nullptr && count > 0)
        std::copy_n (taps, std::min (count, partitionSize), filterScratch.begin());
    kiss_fftr (filterPlan, filterScratch.data(), asKiss (spectrum));
}

void BinauralFilterBank::publish (int partitionCount) noexcept
{
    pendingPartitions = partitionCount;
    slot.store (slotReady, std::memory_order_release);
}

bool BinauralFilterBank::tryLoadSinglePartitionSet (const float* filters) noexcept
{
    if (! beginLoad())
        return false;
    for (int ear = 0; ear < numEars; ++ear)
        for (int channel = 0; channel < maxChannels; ++channel)
            transformFilterPartition (filters + ((size_t) ear * maxChannels + (size_t) channel) * partitionSize, partitionSize,
                                      pending->at (ear, channel, 0));
    publish (1);
    return true;
}

bool BinauralFilterBank::tryLoadTimeDomainSet (const float* const* filters, int length) noexcept
{
    if (! beginLoad())
        return false;
    length = std::clamp (length, 0, maxFilterLength);
    const auto partitions = std::max (1, (length + partitionSize - 1) / partitionSize);
    for (int ear = 0; ear < numEars; ++ear)
        for (int channel = 0; channel < maxChannels; ++channel)
        {
            const float* taps = filters[ear * maxChannels + channel];
            for (int k = 0; k < partitions; ++k)
            {
                const auto start = k * partitionSize;
                transformFilterPartition (taps != nullptr ? taps + start : nullptr, length - start, pending->at (ear, channel, k));
            }
        }
    publish (partitions);
    return true;
}

//==============================================================================
void BinauralFilterBank::render (const float* const* channels, int numActive, int numFrames, float* left, float* right) noexcept
{
    numActive = std::clamp (numActive, 0, maxChannels);
    numFrames = std::clamp (numFrames, 0, maxFrames);
    activateChannels (numActive);

    int offset = 0, remaining = numFrames;
    while (fill + remaining >= partitionSize)
    {
        const auto count = partitionSize - fill;
        for (int channel = 0; channel < numActive; ++channel)
            std::copy_n (channels[channel] + offset, count, inputBlocks.data() + (size_t) channel * fftSize + fill);
        offset += count;
        remaining -= count;
        processPartition (numActive);
        fill = 0;
    }
    for (int channel = 0; channel < numActive; ++channel)
        std::copy_n (channels[channel] + offset, remaining, inputBlocks.data() + (size_t) channel * fftSize + fill);
    fill += remaining;

    float* outputs[numEars] { left, right };
    for (int ear = 0; ear < numEars; ++ear)
    {
        float* ring = rings.data() + (size_t) ear * ringSize;
        const auto first = std::min (numFrames, ringSize - readPosition);
        std::copy_n (ring + readPosition, first, outputs[ear]);
        std::fill_n (ring + readPosition, first, 0.0f);
        std::copy_n (ring, numFrames - first, outputs[ear] + first);
        std::fill_n (ring, numFrames - first, 0.0f);
    }
    readPosition = (readPosition + numFrames) % ringSize;
}

void BinauralFilterBank::activateChannels (int numActive) noexcept
{
    // A channel that was not convolved until now must not bring back the history it had when it
    // was last active.
    for (int channel = channelsSeen; channel < numActive; ++channel)
    {
        std::fill_n (inputBlocks.data() + (size_t) channel * fftSize, fftSize, 0.0f);
        std::fill_n (delaySlot (channel, 0), (size_t) maxPartitions * numBins, Complex {});
    }
    channelsSeen = numActive;
}

void BinauralFilterBank::accumulate (SpectrumSet& set, int numActive, int partitions) noexcept
{
    static_assert (numEars == 2, "both ears accumulate in one pass");
    // Partition k meets the input spectrum k partitions old: slot (position - k) modulo the
    // current partition count.
    std::fill (accumulators.begin(), accumulators.end(), Complex {});
    auto* left = accumulators.data();
    auto* right = accumulators.data() + numBins;
    for (int channel = 0; channel < numActive; ++channel)
        for (int k = 0; k < partitions; ++k)
        {
            auto slotIndex = delayPosition - k;
            if (slotIndex < 0)
                slotIndex += currentPartitions;
            multiplyAdd (left, right, delaySlot (channel, slotIndex), set.at (0, channel, k), set.at (1, channel, k));
        }
}

void BinauralFilterBank::inverseTransformEars() noexcept
{
    constexpr float scale = 1.0f / (float) fftSize;
    for (int ear = 0; ear < numEars; ++ear)
    {
        auto* out = earOutputs.data() + (size_t) ear * fftSize;
        kiss_fftri (inversePlan, asKiss (accumulators.data() + (size_t) ear * numBins), out);
        for (int i = 0; i < fftSize; ++i)
            out[i] *= scale;
    }
}

void BinauralFilterBank::processPartition (int numActive) noexcept
{
    for (int channel = 0; channel < numActive; ++channel)
        kiss_fftr (inputPlan, inputBlocks.data() + (size_t) channel * fftSize, asKiss (delaySlot (channel, delayPosition)));

    accumulate (*current, numActive, currentPartitions);
    inverseTransformEars();

    int expected = slotReady;
    if (slot.compare_exchange_strong (expected, slotTaking, std::memory_order_acq_rel))
    {
        switchToPending (numActive);
    }
    else
    {
        for (int ear = 0; ear < numEars; ++ear)
        {
            float* ring = rings.data() + (size_t) ear * ringSize + writePosition;
            const float* out = earOutputs.data() + (size_t) ear * fftSize;
            for (int i = 0; i < partitionSize; ++i)
                ring[i] += out[i];
        }
    }

    // The second half starts the next partition's output: copied, not added.
    writePosition = (writePosition + partitionSize) % ringSize;
    for (int ear = 0; ear < numEars; ++ear)
        std::copy_n (earOutputs.data() + (size_t) ear * fftSize + partitionSize, partitionSize,
                     rings.data() + (size_t) ear * ringSize + writePosition);

    delayPosition = (delayPosition + 1) % currentPartitions;
}

void BinauralFilterBank::switchToPending (int numActive) noexcept
{
    // The old set's first half fades out...
    for (int ear = 0; ear < numEars; ++ear)
    {
        float* ring = rings.data() + (size_t) ear * ringSize + writePosition;
        const float* out = earOutputs.data() + (size_t) ear * fftSize;
        for (int i = 0; i < partitionSize; ++i)
            ring[i] += out[i] * (1.0f - (float) i / (float) partitionSize);
    }

    // ...while the new set, heard from this partition on, fades in. The input history before
    // the switch does not reach the new set.
    for (int channel = 0; channel < numActive; ++channel)
        std::fill_n (delaySlot (channel, 0), (size_t) pendingPartitions * numBins, Complex {});
    delayPosition = 0;
    for (int channel = 0; channel < numActive; ++channel)
        kiss_fftr (inputPlan, inputBlocks.data() + (size_t) channel * fftSize, asKiss (delaySlot (channel, 0)));

    accumulate (*pending, numActive, 1);
    inverseTransformEars();
    for (int ear = 0; ear < numEars; ++ear)
    {
        float* ring = rings.data() + (size_t) ear * ringSize + writePosition;
        const float* out = earOutputs.data() + (size_t) ear * fftSize;
        for (int i = 0; i < partitionSize; ++i)
            ring[i] += out[i] * ((float) i / (float) partitionSize);
    }

    // The sets trade places instead of being copied; the loader may refill the old one as soon
    // as the slot is free.
    std::swap (current, pending);
    currentPartitions = pendingPartitions;
    slot.store (slotFree, std::memory_order_release);
}
} // namespace corvina
