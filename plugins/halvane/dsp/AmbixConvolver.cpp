#include "AmbixConvolver.h"

#include "PageBlocks.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace halvane
{
namespace
{
    // A level's product item sums every partition over a chunk of bins, so that the chunk's sums
    // stay in the first-level cache while the spectra stream past; chunks are sized to about this
    // many complex multiply-adds. The head's items are one partition each (its sums run ahead).
    constexpr int productItemCost = 32768;

    // While a keep swap waits, each callback may carry items up to this many times the wait's
    // planned cost per sample (see advancePreparation).
    constexpr double preparationFillLevel = 1.0;

    // a = x h (starting) or a += x h over bins [first, end), 0 < first; separate real and imaginary arrays.
    void multiplyInto (const float* __restrict xr, const float* __restrict xi, const float* __restrict hr,
                       const float* __restrict hi, float* __restrict ar, float* __restrict ai, int first, int end,
                       bool starting) noexcept
    {
        if (starting)
            for (int k = first; k < end; ++k)
            {
                ar[k] = xr[k] * hr[k] - xi[k] * hi[k];
                ai[k] = xr[k] * hi[k] + xi[k] * hr[k];
            }
        else
            for (int k = first; k < end; ++k)
            {
                ar[k] += xr[k] * hr[k] - xi[k] * hi[k];
                ai[k] += xr[k] * hi[k] + xi[k] * hr[k];
            }
    }
} // namespace

// A window's sum of products and a transform's working memory, for one level.
struct AmbixConvolver::Window
{
    void allocate (int size, int scratchSize, int numOutputs)
    {
        products.assign ((size_t) numOutputs * 2 * (size_t) size, 0.0f);
        work.assign ((size_t) size, Complex {});
        spread.assign ((size_t) size, Complex {});
        scratch.assign ((size_t) scratchSize, Complex {});
    }

    void swap (Window& other) noexcept
    {
        products.swap (other.products);
        work.swap (other.work);
        spread.swap (other.spread);
        scratch.swap (other.scratch);
    }

    PageBlockVector<float> products; // [output][2L]
    PageBlockVector<Complex> work, spread, scratch;
};

// The audio thread's working memory for one response cut, allocated (cleared) on the loader thread.
struct AmbixConvolver::State
{
    struct Level
    {
        ResponseSpectra::Level cut;
        const PartitionFft* fft = nullptr;
        // History slots: the level's partitions, plus the block whose window a keep swap computes
        // again while the next block's transform is written.
        int slots = 0;
        int forwardItems = 0, productItems = 0, inverseItems = 0;
        // Product items: groups of partitions (the head: one partition each; the levels: all),
        // each over chunks of binsPerItem bins.
        int partitionsPerGroup = 0, productChunks = 0, binsPerItem = 0;
        PageBlockVector<float> history; // [input][slot][2L]: packed spectra of input blocks
        Window window;                  // the window in progress (and the input's transforms)
        Window catchUp;                 // a keep swap's windows computed again (keep requests only)
        std::vector<double> itemEnds;   // cost of the window's items up to the end of each
        std::int64_t windowBlock = -1;  // the block whose window is current
        int itemsDone = 0;
        // A keep swap's windows to compute again: blocks [catchUpBlock, catchUpEnd), the next item.
        std::int64_t catchUpBlock = 0, catchUpEnd = 0;
        int catchUpItem = 0;

        int itemCount() const noexcept { return (int) itemEnds.size(); }
        double windowCost() const noexcept { return itemEnds.back(); }
        double forwardCost() const noexcept { return itemEnds[(size_t) forwardItems - 1]; }
        double itemCost (int item) const noexcept { return itemEnds[(size_t) item] - (item > 0 ? itemEnds[(size_t) item - 1] : 0.0); }
        float* spectrum (int input, std::int64_t block) noexcept
        {
            const auto slot = (int) (((block % slots) + slots) % slots);
            return history.data() + ((size_t) input * (size_t) slots + (size_t) slot) * 2 * (size_t) cut.size;
        }
    };

    State (const ResponseSpectra& spectra, int numInputs, int numOutputs, bool forKeepSwap)
    {
        for (const auto& cut : spectra.getLevels())
        {
            Level level;
            level.cut = cut;
            level.fft = &PartitionFft::forSize (cut.size);
            level.slots = cut.count + 1;
            const auto spectrumSize = 2 * (size_t) cut.size;
            level.history.assign ((size_t) numInputs * (size_t) level.slots * spectrumSize, 0.0f);
            const auto isHead = levels.empty();
            level.window.allocate (cut.size, level.fft->getScratchSize(), numOutputs);
            if (forKeepSwap && ! isHead)
                level.catchUp.allocate (cut.size, level.fft->getScratchSize(), numOutputs);

            const auto& fft = *level.fft;
            level.forwardItems = numInputs * fft.getForwardItemCount();
            level.partitionsPerGroup = isHead ? 1 : cut.count;
            level.binsPerItem = cut.size;
            while (! isHead && level.binsPerItem > 128 && level.binsPerItem * cut.count * numOutputs > productItemCost)
                level.binsPerItem /= 2;
            level.productChunks = cut.size / level.binsPerItem;
            const auto groups = (cut.count + level.partitionsPerGroup - 1) / level.partitionsPerGroup;
            level.productItems = groups * level.productChunks;
            level.inverseItems = numOutputs * fft.getInverseItemCount();
            double total = 0.0;
            for (int i = 0; i < level.forwardItems; ++i)
                level.itemEnds.push_back (total += fft.forwardItemCost (i % fft.getForwardItemCount()));
            for (int i = 0; i < level.productItems; ++i)
                level.itemEnds.push_back (total += (double) level.binsPerItem * level.partitionsPerGroup * numOutputs);
            for (int i = 0; i < level.inverseItems; ++i)
                level.itemEnds.push_back (total += fft.inverseItemCost (i % fft.getInverseItemCount()));
            level.itemsDone = isHead ? 0 : level.itemCount(); // the head: no sums ahead yet
            levels.push_back (std::move (level));
        }
        // Input: a window's pair of blocks and the block arriving meanwhile, of the longest level,
        // rounded up to a power of two. Output: from the partition playing next, up to 2L samples
        // of the longest level computed ahead, rounded up likewise.
        const auto longest = (std::int64_t) levels.back().cut.size;
        inputSize = 4 * longest;
        outputSize = 4 * longest;
        input.assign ((size_t) (numInputs * inputSize), 0.0f);
        output.assign ((size_t) (numOutputs * outputSize), 0.0f);
    }

    std::vector<Level> levels; // [0] the head
    PageBlockVector<float> input;  // [input][inputSize]: the last input samples, time domain
    std::int64_t inputSize = 0;
    PageBlockVector<float> output; // [output][outputSize]: convolution samples computed ahead
    std::int64_t outputSize = 0;
};

//==============================================================================
std::shared_ptr<const ResponseSpectra> AmbixConvolver::defaultSpectra()
{
    static const auto spectra = [] {
        const float* channels[numChannels];
        for (int c = 0; c < numChannels; ++c)
            channels[c] = defaultResponse() + (size_t) c * defaultResponseLength;
        return std::make_shared<const ResponseSpectra> (channels, numChannels, defaultResponseLength);
    }();
    return spectra;
}

AmbixConvolver::AmbixConvolver (Operation operationToServe)
    : operation (operationToServe),
      numInputs (operationToServe == Operation::fromW ? 1 : 3),
      numOutputs (operationToServe == Operation::fromW ? 4 : 3),
      partitionInput ((size_t) numChannels * partitionSize, 0.0f),
      fadeScratch ((size_t) numChannels * partitionSize, 0.0f),
      ring ((size_t) numChannels * ringSize, 0.0f)
{
    // Every transform size is set up here, off the audio thread.
    for (const auto size : ResponseSpectra::levelSizes)
        PartitionFft::forSize (size);

    active.spectra = defaultSpectra();
    active.state = std::make_unique<State> (*active.spectra, numInputs, numOutputs, false);
    for (int c = 0; c < numChannels; ++c)
        active.spectrumChannel[(size_t) c] = c;
}

AmbixConvolver::~AmbixConvolver() = default;

//==============================================================================
bool AmbixConvolver::loadSpectra (std::shared_ptr<const ResponseSpectra> spectra, Swap swap, bool everyChannelFromFirst)
{
    if (spectra == nullptr)
        return false;

    // Own the pending slot: free, or withdraw a request the audio thread has not claimed yet.
    auto withdrawn = request.load (std::memory_order_acquire);
    while (withdrawn != requestFree)
    {
        if (withdrawn == requestTaking)
            return false;
        if (request.compare_exchange_weak (withdrawn, requestFree, std::memory_order_acq_rel))
            break;
    }

    pending.state.reset(); // what the audio thread gave up, or the withdrawn request's history
    pending.state = std::make_unique<State> (*spectra, numInputs, numOutputs, swap == Swap::keep);
    for (int c = 0; c < numChannels; ++c)
        pending.spectrumChannel[(size_t) c] = everyChannelFromFirst ? 0 : std::min (c, spectra->getNumChannels() - 1);
    pending.spectra = std::move (spectra);

    // A withdrawn reset stays a reset: the history it was to clear is still there.
    request.store (std::max (static_cast<int> (swap), withdrawn), std::memory_order_release);
    return true;
}

bool AmbixConvolver::loadResponse (const float* const* channels, int numSamples, Swap swap)
{
    const auto length = std::clamp (numSamples, 0, maxResponseSamples);
    return loadSpectra (std::make_shared<const ResponseSpectra> (channels, numChannels, length), swap);
}

void AmbixConvolver::releaseTakenSets()
{
    if (request.load (std::memory_order_acquire) != requestFree)
        return;
    pending.state.reset();
    pending.spectra.reset();
}

//==============================================================================
void AmbixConvolver::processPerChannel (const float* const* input, float* const* output, int numChannels,
                                        int numSamples) noexcept
{
    process (Operation::perChannel, input, output, numChannels, numSamples);
}

void AmbixConvolver::processFromW (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept
{
    process (Operation::fromW, input, output, numChannels, numSamples);
}

void AmbixConvolver::process (Operation requested, const float* const* input, float* const* output, int channelCount,
                              int numSamples) noexcept
{
    const auto n = std::min (numSamples, maxBlock);
    if (n <= 0 || requested != operation)
        return;

    callbackFrom = samplesTaken();
    callbackCost = 0.0;
    if (claim == Claim::none)
        claimPublished();
    const auto used = std::clamp (channelCount, 0, numChannels);
    int position = 0;
    while (position < n)
    {
        const auto take = std::min (partitionSize - fillCount, n - position);
        for (int i = 0; i < numInputs; ++i)
        {
            const auto c = inputChannel (i);
            auto* destination = partitionInput.data() + (size_t) c * partitionSize + fillCount;
            if (c < used)
                std::memcpy (destination, input[c] + position, (size_t) take * sizeof (float));
            else
                std::fill (destination, destination + take, 0.0f);
        }
        position += take;
        fillCount += take;
        if (fillCount == partitionSize)
        {
            completePartition();
            fillCount = 0;
        }
        else
        {
            advanceHead (*active.state);
            advanceLevels (*active.state, samplesTaken());
            advancePreparation (samplesTaken());
        }
    }

    // Read out n samples; every channel's ring is cleared behind the read position.
    const auto firstOut = operation == Operation::perChannel ? 1 : 0;
    const auto endOut = std::max (firstOut, used);
    for (int c = 0; c < numChannels; ++c)
    {
        auto* channelRing = ring.data() + (size_t) c * ringSize;
        const auto first = std::min (n, ringSize - readPosition);
        if (c >= firstOut && c < endOut)
        {
            std::memcpy (output[c], channelRing + readPosition, (size_t) first * sizeof (float));
            std::memcpy (output[c] + first, channelRing, (size_t) (n - first) * sizeof (float));
        }
        std::fill (channelRing + readPosition, channelRing + readPosition + first, 0.0f);
        std::fill (channelRing, channelRing + (n - first), 0.0f);
    }
    readPosition = (readPosition + n) % ringSize;
}

//==============================================================================
void AmbixConvolver::feedPartition (State& state, std::int64_t partition) noexcept
{
    const auto at = (partition * partitionSize) & (state.inputSize - 1);
    for (int i = 0; i < numInputs; ++i)
        std::memcpy (state.input.data() + (size_t) (i * state.inputSize + at),
                     partitionInput.data() + (size_t) inputChannel (i) * partitionSize, partitionSize * sizeof (float));
    auto& head = state.levels.front();
    runItems (state, 0, partition, 0, head.forwardItems, partition * partitionSize);
}

void AmbixConvolver::completePartition() noexcept
{
    const auto partition = completedPartitions;
    const auto samples = (partition + 1) * partitionSize;
    const auto playFrom = partition * partitionSize;

    auto& state = *active.state;
    feedPartition (state, partition);
    // Windows ending here are completed (their first output plays from this partition on), and
    // the next block's window starts.
    advanceLevels (state, samples);
    advancePreparation (samples);
    startPeriods (state, samples);
    if (claim == Claim::keep)
        startPeriods (*pending.state, samples);
    finishHead (state, partition, playFrom);
    completedPartitions = partition + 1;

    if (claim == Claim::keep && samples >= swapAt)
        serveKeep (partition);
    else if (claim == Claim::reset)
        serveReset (partition);
    else
        emitPartition (partition, nullptr, reserveRingPartition());
}

int AmbixConvolver::reserveRingPartition() noexcept
{
    const auto at = writePosition;
    writePosition += partitionSize;
    if (writePosition >= ringSize)
        writePosition = 0;
    return at;
}

void AmbixConvolver::keepFadingOut (std::int64_t partition) noexcept
{
    const auto& state = *active.state;
    const auto at = (partition * partitionSize) & (state.outputSize - 1);
    for (int o = 0; o < numOutputs; ++o)
        std::memcpy (fadeScratch.data() + (size_t) o * partitionSize, state.output.data() + (size_t) (o * state.outputSize + at),
                     partitionSize * sizeof (float));
}

void AmbixConvolver::serveKeep (std::int64_t partition) noexcept
{
    keepFadingOut (partition);
    exchangePrepared();
    finishHead (*active.state, partition, partition * partitionSize);
    claim = Claim::none;
    takePending();
    emitPartition (partition, fadeScratch.data(), reserveRingPartition());
}

void AmbixConvolver::serveReset (std::int64_t partition) noexcept
{
    keepFadingOut (partition);
    // The new response hears the input from this partition on.
    exchangeAll();
    auto& fresh = *active.state;
    startWindows (fresh, (partition + 1) * partitionSize, true);
    feedPartition (fresh, partition);
    finishHead (fresh, partition, partition * partitionSize);
    claim = Claim::none;
    takePending();
    emitPartition (partition, fadeScratch.data(), reserveRingPartition());
}

void AmbixConvolver::emitPartition (std::int64_t partition, const float* fadingOut, int ringPosition) noexcept
{
    auto& state = *active.state;
    const auto at = (partition * partitionSize) & (state.outputSize - 1);
    for (int o = 0; o < numOutputs; ++o)
    {
        auto* y = state.output.data() + (size_t) (o * state.outputSize + at);
        auto* head = ring.data() + (size_t) outputChannel (o) * ringSize + ringPosition;
        if (fadingOut == nullptr)
        {
            std::memcpy (head, y, partitionSize * sizeof (float));
        }
        else
        {
            const auto* old = fadingOut + (size_t) o * partitionSize;
            for (int i = 0; i < partitionSize; ++i)
            {
                const auto rising = static_cast<float> (i) / static_cast<float> (partitionSize);
                head[i] = (1.0f - rising) * old[i] + rising * y[i];
            }
        }
        std::fill (y, y + partitionSize, 0.0f);
    }
}

void AmbixConvolver::advanceHead (State& state) noexcept
{
    // The head's sums over its older partitions (j >= 1), spread over the partition's arrival.
    auto& head = state.levels.front();
    const auto first = head.forwardItems + head.productChunks, count = head.productItems - head.productChunks;
    const auto target = count * fillCount / partitionSize;
    if (target > head.itemsDone)
        runItems (state, 0, completedPartitions, first + head.itemsDone, first + target, completedPartitions * partitionSize);
    head.itemsDone = std::max (head.itemsDone, target);
}

void AmbixConvolver::finishHead (State& state, std::int64_t partition, std::int64_t clipFrom) noexcept
{
    auto& head = state.levels.front();
    const auto sumsFirst = head.forwardItems + head.productChunks, inverseFirst = head.forwardItems + head.productItems;
    runItems (state, 0, partition, sumsFirst + head.itemsDone, inverseFirst, clipFrom);
    runItems (state, 0, partition, head.forwardItems, sumsFirst, clipFrom); // the new partition's products
    runItems (state, 0, partition, inverseFirst, head.itemCount(), clipFrom);
    head.itemsDone = 0;
}

int AmbixConvolver::itemsDueBy (const State& state, int levelIndex, std::int64_t samples) noexcept
{
    const auto& level = state.levels[(size_t) levelIndex];
    const auto count = level.itemCount();
    const auto windowStart = (level.windowBlock + 1) * level.cut.size;
    // The window's end completes it (whatever the rounding of the costs).
    if (samples >= windowStart + level.cut.size)
        return count;
    const auto target = (double) (samples - windowStart) / (double) level.cut.size * level.windowCost();
    auto end = level.itemsDone;
    while (end < count && level.itemEnds[(size_t) end] <= target)
        ++end;
    return end;
}

void AmbixConvolver::advanceLevels (State& state, std::int64_t samples) noexcept
{
    const auto playFrom = completedPartitions * partitionSize;
    for (size_t k = 1; k < state.levels.size(); ++k)
    {
        auto& level = state.levels[k];
        if (level.itemsDone < level.itemCount())
            runItems (state, (int) k, level.windowBlock, level.itemsDone, itemsDueBy (state, (int) k, samples), playFrom);
    }
}

void AmbixConvolver::startPeriods (State& state, std::int64_t samples) noexcept
{
    for (size_t k = 1; k < state.levels.size(); ++k)
    {
        auto& level = state.levels[k];
        if (samples % level.cut.size != 0)
            continue;
        level.windowBlock = samples / level.cut.size - 1;
        level.itemsDone = 0;
    }
}

void AmbixConvolver::runItems (State& state, int level, std::int64_t block, int first, int end, std::int64_t clipFrom) noexcept
{
    auto& memory = state.levels[(size_t) level].window;
    for (int item = first; item < end; ++item)
        runItem (active, state, state, memory, level, block, item, clipFrom);
    if (level > 0)
        state.levels[(size_t) level].itemsDone = std::max (state.levels[(size_t) level].itemsDone, end);
}

void AmbixConvolver::runItem (const Slot& response, State& history, State& target, Window& memory, int levelIndex,
                              std::int64_t block, int item, std::int64_t clipFrom) noexcept
{
    auto& level = history.levels[(size_t) levelIndex];
    const auto size = level.cut.size;
    const auto& fft = *level.fft;
    callbackCost += level.itemCost (item);

    if (item < level.forwardItems)
    {
        // The pair (block - 1, block).
        const auto input = item / fft.getForwardItemCount();
        const auto* samples = history.input.data() + (size_t) input * (size_t) history.inputSize;
        const auto mask = history.inputSize - 1;
        auto* x = level.spectrum (input, block);
        fft.forwardItem (item % fft.getForwardItemCount(), samples + (((block - 1) * size) & mask),
                         samples + ((block * size) & mask), memory.work.data(), memory.scratch.data(), x, x + size);
        return;
    }
    item -= level.forwardItems;

    if (item < level.productItems)
    {
        // A group of partitions' products over one chunk of bins, for every output. The levels start
        // their sums with j = 0; the head with j = 1, summed ahead of the partition's arrival.
        const auto firstPartition = item / level.productChunks * level.partitionsPerGroup;
        const auto endPartition = std::min (firstPartition + level.partitionsPerGroup, level.cut.count);
        const auto startingPartition = levelIndex == 0 && level.cut.count > 1 ? 1 : 0;
        const auto first = (item % level.productChunks) * level.binsPerItem;
        const auto end = first + level.binsPerItem;
        for (int j = firstPartition; j < endPartition; ++j)
        {
            const auto starting = j == startingPartition;
            for (int o = 0; o < numOutputs; ++o)
            {
                const auto* x = level.spectrum (inputIndexForOutput (o), block - j);
                const auto* h = response.spectra->partition (response.spectrumChannel[(size_t) outputChannel (o)], levelIndex, j);
                auto* a = memory.products.data() + (size_t) o * 2 * (size_t) size;
                auto k = first;
                if (k == 0)
                {
                    // Bins 0 and L are real, packed in re[0] and im[0].
                    a[0] = (starting ? 0.0f : a[0]) + x[0] * h[0];
                    a[size] = (starting ? 0.0f : a[size]) + x[size] * h[size];
                    k = 1;
                }
                multiplyInto (x, x + size, h, h + size, a, a + size, k, end, starting);
            }
        }
        return;
    }
    item -= level.productItems;

    const auto o = item / fft.getInverseItemCount();
    const auto* re = memory.products.data() + (size_t) o * 2 * (size_t) size;
    const PartitionFft::Destination destination { target.output.data() + (size_t) (o * target.outputSize), target.outputSize - 1,
                                                  block * size + level.cut.start, clipFrom, 0.5f / (float) size };
    fft.inverseItem (item % fft.getInverseItemCount(), re, re + size, memory.spread.data(), memory.work.data(),
                     memory.scratch.data(), destination);
}

void AmbixConvolver::startWindows (State& state, std::int64_t samples, bool startsFresh) noexcept
{
    state.levels.front().itemsDone = 0;
    for (size_t k = 1; k < state.levels.size(); ++k)
    {
        auto& level = state.levels[k];
        level.windowBlock = samples / level.cut.size - 1;
        const auto blockEndsHere = samples % level.cut.size == 0 && level.windowBlock >= 0;
        level.itemsDone = startsFresh && blockEndsHere ? 0 : level.itemCount();
    }
}

//==============================================================================
void AmbixConvolver::startPreparation (std::int64_t from, std::int64_t swapAtSample) noexcept
{
    claim = Claim::keep;
    preparedFrom = from;
    swapAt = swapAtSample;
    catchUpCost = 0.0;
    catchUpDone = 0.0;
    const auto& kept = *active.state;
    auto& prepared = *pending.state;
    // The wait's cost per input sample: the head, every level's windows for both responses, and
    // the catching up (added below).
    plannedCostPerSample = kept.levels.front().windowCost() / partitionSize;
    for (size_t k = 1; k < kept.levels.size(); ++k)
        plannedCostPerSample += 2.0 * kept.levels[k].windowCost() / kept.levels[k].cut.size;
    for (size_t k = 1; k < prepared.levels.size(); ++k)
    {
        auto& level = prepared.levels[k];
        const auto& source = kept.levels[k];
        // The window in progress began before: computed again below where it is heard after the swap.
        level.windowBlock = source.windowBlock;
        level.itemsDone = level.itemCount();
        // The window playing and the one in progress, each where its L samples of output (from
        // (block + 2) L - 512 on) reach past the swap partition's start, swapAt - 512.
        level.catchUpEnd = source.windowBlock + 1;
        level.catchUpBlock = std::max<std::int64_t> (0, source.windowBlock - 1);
        while (level.catchUpBlock < level.catchUpEnd && (level.catchUpBlock + 3) * level.cut.size <= swapAt)
            ++level.catchUpBlock;
        level.catchUpItem = 0;
        if (level.catchUpBlock >= level.catchUpEnd)
            continue;
        catchUpCost += (double) (level.catchUpEnd - level.catchUpBlock) * (level.windowCost() - level.forwardCost());
        if (source.itemsDone < source.forwardItems) // the transform in progress, which the window waits for
            catchUpCost += source.forwardCost() - (source.itemsDone > 0 ? source.itemEnds[(size_t) source.itemsDone - 1] : 0.0);
    }
    plannedCostPerSample += catchUpCost / (double) (swapAt - from);
}

void AmbixConvolver::advancePreparation (std::int64_t samples) noexcept
{
    if (claim != Claim::keep)
        return;
    auto& kept = *active.state;
    auto& prepared = *pending.state;
    const auto clipFrom = swapAt - partitionSize;
    // The new response's windows and the catching up are due by the sample counts, like the
    // levels' windows; unlike those they may also run ahead, into the room a callback has left
    // below the wait's planned cost. Run only when due, their items fall into the same callbacks
    // as the old response's (the same windows, cut alike) and as each other's, and those
    // callbacks carry several times the others' work.
    for (size_t k = 1; k < prepared.levels.size(); ++k)
    {
        auto& level = prepared.levels[k];
        // The input's transforms are the kept history's: the window's products wait for them.
        if (level.itemsDone < level.forwardItems)
            level.itemsDone = std::min (kept.levels[k].itemsDone, level.forwardItems);
        if (level.itemsDone < level.forwardItems)
            continue;
        const auto due = itemsDueBy (prepared, (int) k, samples);
        while (level.itemsDone < level.itemCount()
               && (level.itemsDone < due || level.itemCost (level.itemsDone) <= roomInCallback (samples)))
        {
            runItem (pending, kept, prepared, level.window, (int) k, level.windowBlock, level.itemsDone, clipFrom);
            ++level.itemsDone;
        }
    }
    const auto due = (double) (samples - preparedFrom) / (double) (swapAt - preparedFrom) * catchUpCost;
    runCatchUp (samples >= swapAt ? std::numeric_limits<double>::infinity() : due - catchUpDone, roomInCallback (samples));
}

double AmbixConvolver::roomInCallback (std::int64_t samples) const noexcept
{
    // None in the claiming callback, whose caches the loader's writes have left cold.
    if (callbackFrom == preparedFrom)
        return 0.0;
    // At a partition's completion the head's products and inverse are still to come.
    const auto& head = active.state->levels.front();
    const auto headToCome = fillCount == partitionSize ? head.windowCost() - head.forwardCost() : 0.0;
    return preparationFillLevel * plannedCostPerSample * (double) (samples - callbackFrom) - callbackCost - headToCome;
}

void AmbixConvolver::runCatchUp (double budget, double room) noexcept
{
    auto& kept = *active.state;
    auto& prepared = *pending.state;
    const auto clipFrom = swapAt - partitionSize;
    for (size_t k = 1; k < prepared.levels.size(); ++k)
    {
        auto& level = prepared.levels[k];
        auto& source = kept.levels[k];
        while (level.catchUpBlock < level.catchUpEnd)
        {
            const auto item = level.catchUpItem < level.forwardItems ? source.itemsDone : level.catchUpItem;
            // The block's transform, while it is the kept response's window in progress: its next item.
            if (level.catchUpItem < level.forwardItems
                && (source.windowBlock != level.catchUpBlock || item >= source.forwardItems))
            {
                level.catchUpItem = level.forwardItems;
                continue;
            }
            const auto cost = level.itemCost (item);
            // An item runs once its whole cost is due, or ahead where it fits the callback's room.
            if (cost > budget && cost > room)
                return;
            if (level.catchUpItem < level.forwardItems)
            {
                runItems (kept, (int) k, source.windowBlock, item, item + 1, completedPartitions * partitionSize);
                level.catchUpItem = item + 1;
            }
            else
            {
                runItem (pending, kept, prepared, level.catchUp, (int) k, level.catchUpBlock, item, clipFrom);
                if (++level.catchUpItem == level.itemCount())
                {
                    ++level.catchUpBlock;
                    level.catchUpItem = 0;
                }
            }
            budget -= cost;
            room -= cost;
            catchUpDone += cost;
        }
    }
}

void AmbixConvolver::exchangePrepared() noexcept
{
    auto& kept = *active.state;
    auto& prepared = *pending.state;
    prepared.input.swap (kept.input);
    for (size_t k = 0; k < kept.levels.size(); ++k)
    {
        auto& from = kept.levels[k];
        auto& to = prepared.levels[k];
        to.history.swap (from.history);
        // A transform in progress continues in its working memory (the prepared window has not
        // begun its products then).
        if (k > 0 && to.itemsDone < to.forwardItems)
        {
            to.window.work.swap (from.window.work);
            to.window.scratch.swap (from.window.scratch);
        }
        // The catching up's memory leaves with the outgoing set, which the loader frees.
        to.catchUp.swap (from.catchUp);
    }
    exchangeAll();
}

//==============================================================================
void AmbixConvolver::claimPublished() noexcept
{
    const auto claimed = claimRequest();
    if (claimed == 0)
        return;
    // Only a response of the same cut can continue the history.
    if (claimed == static_cast<int> (Swap::keep) && pending.spectra->hasPlanOf (*active.spectra))
    {
        const auto from = samplesTaken();
        startPreparation (from, (from + keepSwapDelay + partitionSize - 1) / partitionSize * partitionSize);
    }
    else
    {
        claim = Claim::reset;
    }
}

int AmbixConvolver::claimRequest() noexcept
{
    auto published = request.load (std::memory_order_acquire);
    if (published == requestFree || ! request.compare_exchange_strong (published, requestTaking, std::memory_order_acq_rel))
        return 0; // nothing published, or the loader withdrew it first
    return published;
}

void AmbixConvolver::exchangeAll() noexcept
{
    active.spectra.swap (pending.spectra);
    active.state.swap (pending.state);
    std::swap (active.spectrumChannel, pending.spectrumChannel);
}

void AmbixConvolver::takeRequestNow() noexcept
{
    const auto wasPreparing = claim == Claim::keep;
    if (claim == Claim::none)
        claimPublished();

    if (claim == Claim::reset)
    {
        exchangeAll();
        startWindows (*active.state, completedPartitions * partitionSize, false);
        std::fill (ring.begin(), ring.end(), 0.0f);
    }
    else if (claim == Claim::keep)
    {
        // Every window heard from the partition in progress on, computed with the new spectra now.
        auto& prepared = *pending.state;
        if (wasPreparing)
            std::fill (prepared.output.begin(), prepared.output.end(), 0.0f);
        startPreparation (samplesTaken(), (completedPartitions + 1) * partitionSize);
        runCatchUp (std::numeric_limits<double>::infinity(), 0.0);
        exchangePrepared();
    }
    else
    {
        return;
    }
    claim = Claim::none;
    takePending();
}

void AmbixConvolver::takePending() noexcept
{
    // The loader frees what was given up once the request is free again.
    request.store (requestFree, std::memory_order_release);
}
} // namespace halvane
