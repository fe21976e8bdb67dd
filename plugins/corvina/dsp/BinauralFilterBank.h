#pragma once

#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

struct kiss_fftr_state;

namespace corvina
{
// The second stage of the binaural renderer: every ambisonic channel convolved with one filter
// per ear, uniformly partitioned (512-sample partitions, 1024-point real FFT, up to 100
// partitions), with 512 samples of latency. A new filter set is switched in at a partition
// boundary with a 512-sample linear crossfade.
//
// Threads: render() belongs to the audio thread. One loader thread at a time fills the pending
// set and publishes it with release; the audio thread claims it with acquire at its next
// partition boundary, switches and frees the slot. A loader may take back a published set the
// audio thread has not claimed yet (the newest request wins); it is refused only while the audio
// thread is switching to the pending set, and then retries later. Nothing here locks or allocates
// after construction.
class BinauralFilterBank
{
public:
    static constexpr int numEars = 2;
    static constexpr int maxChannels = 16;
    static constexpr int partitionSize = 512;  // samples; also the latency
    static constexpr int fftSize = 1024;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int maxPartitions = 100;
    static constexpr int maxFilterLength = partitionSize * maxPartitions; // 51200 taps
    static constexpr int ringSize = 9216;
    static constexpr int maxFrames = 8192;
    static constexpr int latencySamples = partitionSize;

    using Complex = std::complex<float>;

    // initialFilters: the set in use from the start, laid out as for tryLoadSinglePartitionSet;
    // nullptr starts silent.
    explicit BinauralFilterBank (const float* initialFilters = nullptr);
    ~BinauralFilterBank();

    // loader thread: one 512-tap filter per ear and channel, filters[ear][acn][tap] contiguous
    // (2 x 16 x 512 floats). False, changing nothing, while the audio thread is switching.
    bool tryLoadSinglePartitionSet (const float* filters) noexcept;
    // loader thread: 2 x 16 filters of `length` taps, filters[ear * 16 + acn] (nullptr: silent).
    // Taps beyond 51200 are ignored. False, changing nothing, while the audio thread is switching.
    bool tryLoadTimeDomainSet (const float* const* filters, int length) noexcept;
    // any thread: true while a published set waits for the audio thread.
    bool isSwitchPending() const noexcept { return slot.load (std::memory_order_acquire) == slotReady; }

    // audio thread: channels [numActive][numFrames] in, numFrames samples to each ear out.
    void render (const float* const* channels, int numActive, int numFrames, float* left, float* right) noexcept;

    // audio thread (or tests, between calls)
    int getCurrentPartitionCount() const noexcept { return currentPartitions; }

private:
    enum SlotState : int
    {
        slotFree,
        slotFilling,
        slotReady,
        slotTaking
    };

    struct SpectrumSet
    {
        std::vector<Complex> bins; // [ear][acn][partition][bin]
        Complex* at (int ear, int channel, int partition) noexcept
        {
            return bins.data() + (((size_t) ear * maxChannels + (size_t) channel) * maxPartitions + (size_t) partition) * numBins;
        }
    };

    bool beginLoad() noexcept;
    void transformFilterPartition (const float* taps, int count, Complex* spectrum) noexcept; // loader thread
    void publish (int partitionCount) noexcept;

    void processPartition (int numActive) noexcept;
    void accumulate (SpectrumSet& set, int numActive, int partitions) noexcept;
    void inverseTransformEars() noexcept;
    void switchToPending (int numActive) noexcept;
    void activateChannels (int numActive) noexcept;
    Complex* delaySlot (int channel, int slotIndex) noexcept
    {
        return delayLine.data() + ((size_t) channel * maxPartitions + (size_t) slotIndex) * numBins;
    }

    SpectrumSet sets[2];
    SpectrumSet* current;
    SpectrumSet* pending;
    int currentPartitions = 1;
    int pendingPartitions = 1; // written by the loader before publishing
    std::atomic<int> slot { slotFree };

    // audio thread state
    std::vector<float> inputBlocks;     // [16][1024]; the upper 512 samples stay zero
    std::vector<Complex> delayLine;     // [16][100][513]
    std::vector<Complex> accumulators;  // [2][513]
    std::vector<float> earOutputs;      // [2][1024]
    std::vector<float> rings;           // [2][9216]
    int fill = 0;
    int delayPosition = 0;
    int writePosition = partitionSize;
    int readPosition = 0;
    int channelsSeen = 0; // active channels of the previous partition; newly active ones start clean

    std::vector<float> filterScratch; // [1024], loader thread
    kiss_fftr_state* inputPlan;
    kiss_fftr_state* filterPlan; // loader thread
    kiss_fftr_state* inversePlan;
};
} // namespace corvina
