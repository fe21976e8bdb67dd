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

// The audio thread's working memory for one response cut, allocated (cleared) on the loader thread.
struct AmbixConvolver::State
{
    struct Level
    {
        ResponseSpectra::Level cut;
        const PartitionFft* fft = nullptr;
        // History slots: the level's partitions, plus the block whose output may still be playing
        // when a keep swap computes it again.
        int slots = 0;
        int forwardItems = 0, productItems = 0, inverseItems = 0;
        // Product items: groups of partitions (the head: one partition each; the levels: all),
        // each over chunks of binsPerItem bins.
        int partitionsPerGroup = 0, productChunks = 0, binsPerItem = 0;
        PageBlockVector<float> history;  // [input][slot][2L]: packed spectra of input blocks
        PageBlockVector<float> products; // [output][2L]: the window's sum of products
        PageBlockVector<Complex> work, spread, scratch; // a transform's working memory
        std::vector<double> itemEnds; // cost of the window's items up to the end of each
        std::int64_t windowBlock = -1; // the block whose window is current
        int itemsDone = 0;
        // A window restarted inside its period (a keep swap) spreads the rest of its items from
        // input sample rescheduledAt on, counting from the cost of the items already done then.
        std::int64_t rescheduledAt = -1;
        double rescheduledCost = 0.0;
        // A keep swap's recompute of the window playing: its block (-1: none) and next item.
        std::int64_t recomputeBlock = -1;
        int recomputeItem = 0;

        int itemCount() const noexcept { return (int) itemEnds.size(); }
        float* spectrum (int input, std::int64_t block) noexcept
        {
            const auto slot = (int) (((block % slots) + slots) % slots);
            return history.data() + ((size_t) input * (size_t) slots + (size_t) slot) * 2 * (size_t) cut.size;
        }
    };

    State (const ResponseSpectra& spectra, int numInputs, int numOutputs)
    {
        for (const auto& cut : spectra.getLevels())
        {
            Level level;
            level.cut = cut;
            level.fft = &PartitionFft::forSize (cut.size);
            level.slots = cut.count + 1;
            const auto spectrumSize = 2 * (size_t) cut.size;
            level.history.assign ((size_t) numInputs * (size_t) level.slots * spectrumSize, 0.0f);
            level.products.assign ((size_t) numOutputs * spectrumSize, 0.0f);
            level.work.assign ((size_t) cut.size, Complex {});
            level.spread.assign ((size_t) cut.size, Complex {});
            level.scratch.assign ((size_t) level.fft->getScratchSize(), Complex {});

            const auto& fft = *level.fft;
            level.forwardItems = numInputs * fft.getForwardItemCount();
            const auto isHead = levels.empty();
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
            level.itemsDone = levels.empty() ? 0 : level.itemCount(); // the head: no sums ahead yet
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
    active.state = std::make_unique<State> (*active.spectra, numInputs, numOutputs);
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
    pending.state = std::make_unique<State> (*spectra, numInputs, numOutputs);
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

    finishSwap();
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
            completePartition (position == n);
            fillCount = 0;
        }
        else
        {
            advanceHead (*active.state);
            advanceLevels (*active.state, completedPartitions * partitionSize + fillCount);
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

void AmbixConvolver::completePartition (bool endsCallback) noexcept
{
    const auto partition = completedPartitions;
    const auto samples = (partition + 1) * partitionSize;
    const auto playFrom = partition * partitionSize;

    auto& state = *active.state;
    feedPartition (state, partition);
    // Windows ending here are completed (their first output plays from this partition on), and
    // the next block's window starts.
    advanceLevels (state, samples);
    for (size_t k = 1; k < state.levels.size(); ++k)
    {
        auto& level = state.levels[k];
        if (samples % level.cut.size != 0)
            continue;
        level.windowBlock = samples / level.cut.size - 1;
        level.itemsDone = 0;
    }
    finishHead (state, partition, playFrom);

    const auto claimed = claimRequest();
    if (claimed == 0)
    {
        emitPartition (partition, nullptr, reserveRingPartition());
        completedPartitions = partition + 1;
        return;
    }

    // The outgoing response's output of this partition, to fade out.
    for (int o = 0; o < numOutputs; ++o)
        std::memcpy (fadeScratch.data() + (size_t) o * partitionSize,
                     state.output.data() + (size_t) (o * state.outputSize + (playFrom & (state.outputSize - 1))),
                     partitionSize * sizeof (float));

    completedPartitions = partition + 1;
    if (keepsHistory (claimed))
    {
        exchangeSpectra();
        takePending();
        recomputeQueued (partition, partition + 1, samples);
        // The windows playing are first heard in the next callback, when the callback ends with
        // this partition: half of their work now, the rest when the next callback starts.
        swapPartition = partition;
        swapWritePosition = reserveRingPartition();
        swapFinishing = true;
        if (endsCallback)
            runRecompute (0.5 * recomputeCost());
        else
            finishSwap();
        return;
    }

    // The new response hears the input from this partition on.
    exchangeAll();
    auto& fresh = *active.state;
    startWindows (fresh, samples, true);
    feedPartition (fresh, partition);
    finishHead (fresh, partition, playFrom);
    takePending();
    emitPartition (partition, fadeScratch.data(), reserveRingPartition());
}

int AmbixConvolver::reserveRingPartition() noexcept
{
    const auto at = writePosition;
    writePosition += partitionSize;
    if (writePosition >= ringSize)
        writePosition = 0;
    return at;
}

double AmbixConvolver::recomputeCost() const noexcept
{
    double cost = 0.0;
    for (const auto& level : active.state->levels)
        if (level.recomputeBlock >= 0)
            cost += level.itemEnds.back() - level.itemEnds[(size_t) level.recomputeItem - 1];
    return cost;
}

void AmbixConvolver::runRecompute (double budget) noexcept
{
    auto& state = *active.state;
    const auto clipFrom = recomputeClipFrom;
    for (size_t k = 1; k < state.levels.size() && budget > 0.0; ++k)
    {
        auto& level = state.levels[k];
        for (; level.recomputeBlock >= 0 && level.recomputeItem < level.itemCount() && budget > 0.0; ++level.recomputeItem)
        {
            budget -= level.itemEnds[(size_t) level.recomputeItem] - level.itemEnds[(size_t) level.recomputeItem - 1];
            runItem (state, (int) k, level.recomputeBlock, level.recomputeItem, clipFrom);
        }
    }
}

void AmbixConvolver::finishRecompute() noexcept
{
    runRecompute (std::numeric_limits<double>::infinity());
    for (auto& level : active.state->levels)
        level.recomputeBlock = -1;
}

void AmbixConvolver::finishSwap() noexcept
{
    if (! swapFinishing)
        return;
    finishRecompute();
    emitPartition (swapPartition, fadeScratch.data(), swapWritePosition);
    swapFinishing = false;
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

void AmbixConvolver::advanceLevels (State& state, std::int64_t samples) noexcept
{
    const auto playFrom = completedPartitions * partitionSize;
    for (size_t k = 1; k < state.levels.size(); ++k)
    {
        auto& level = state.levels[k];
        const auto count = level.itemCount();
        if (level.itemsDone >= count)
            continue;
        const auto windowStart = (level.windowBlock + 1) * level.cut.size, windowEnd = windowStart + level.cut.size;
        const auto restarted = level.rescheduledAt > windowStart;
        const auto from = restarted ? level.rescheduledAt : windowStart;
        const auto fromCost = restarted ? level.rescheduledCost : 0.0;
        // The window's end completes it (whatever the rounding of the costs).
        auto end = samples >= windowEnd ? count : level.itemsDone;
        const auto target = fromCost + (double) (samples - from) / (double) (windowEnd - from) * (level.itemEnds.back() - fromCost);
        while (end < count && level.itemEnds[(size_t) end] <= target)
            ++end;
        runItems (state, (int) k, level.windowBlock, level.itemsDone, end, playFrom);
    }
}

void AmbixConvolver::runItems (State& state, int level, std::int64_t block, int first, int end, std::int64_t clipFrom) noexcept
{
    for (int item = first; item < end; ++item)
        runItem (state, level, block, item, clipFrom);
    if (level > 0)
        state.levels[(size_t) level].itemsDone = std::max (state.levels[(size_t) level].itemsDone, end);
}

void AmbixConvolver::runItem (State& state, int levelIndex, std::int64_t block, int item, std::int64_t clipFrom) noexcept
{
    auto& level = state.levels[(size_t) levelIndex];
    const auto size = level.cut.size;
    const auto& fft = *level.fft;

    if (item < level.forwardItems)
    {
        // The pair (block - 1, block).
        const auto input = item / fft.getForwardItemCount();
        const auto* samples = state.input.data() + (size_t) input * (size_t) state.inputSize;
        const auto mask = state.inputSize - 1;
        auto* x = level.spectrum (input, block);
        fft.forwardItem (item % fft.getForwardItemCount(), samples + (((block - 1) * size) & mask),
                         samples + ((block * size) & mask), level.work.data(), level.scratch.data(), x, x + size);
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
                const auto* h = active.spectra->partition (active.spectrumChannel[(size_t) outputChannel (o)], levelIndex, j);
                auto* a = level.products.data() + (size_t) o * 2 * (size_t) size;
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
    const auto* re = level.products.data() + (size_t) o * 2 * (size_t) size;
    const PartitionFft::Destination destination { state.output.data() + (size_t) (o * state.outputSize), state.outputSize - 1,
                                                  block * size + level.cut.start, clipFrom, 0.5f / (float) size };
    fft.inverseItem (item % fft.getInverseItemCount(), re, re + size, level.spread.data(), level.work.data(),
                     level.scratch.data(), destination);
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

void AmbixConvolver::recomputeQueued (std::int64_t firstUnplayed, std::int64_t completed, std::int64_t samples) noexcept
{
    auto& state = *active.state;
    const auto clipFrom = firstUnplayed * partitionSize;
    recomputeClipFrom = clipFrom;
    for (size_t k = 1; k < state.levels.size(); ++k)
    {
        auto& level = state.levels[k];
        if (level.windowBlock < 0)
            continue;
        // The transform in progress first (the working memory is the level's); the window playing
        // (its L samples cover the first unplayed one) is left to runRecompute, before any other
        // item of the level runs.
        runItems (state, (int) k, level.windowBlock, std::min (level.itemsDone, level.forwardItems), level.forwardItems,
                  clipFrom);
        level.recomputeBlock = level.windowBlock - 1;
        level.recomputeItem = level.forwardItems;
        // The window in progress plays only after its period: its sums start again with the new
        // spectra, spread over the rest of the period.
        level.itemsDone = level.forwardItems;
        level.rescheduledAt = samples;
        level.rescheduledCost = level.itemEnds[(size_t) level.forwardItems - 1];
    }
    auto& head = state.levels.front();
    for (auto partition = firstUnplayed; partition < completed; ++partition)
    {
        head.itemsDone = 0;
        finishHead (state, partition, clipFrom);
    }
    head.itemsDone = 0; // the sums ahead for the partition in progress start again with the new spectra
}

//==============================================================================
int AmbixConvolver::claimRequest() noexcept
{
    auto published = request.load (std::memory_order_acquire);
    if (published == requestFree || ! request.compare_exchange_strong (published, requestTaking, std::memory_order_acq_rel))
        return 0; // nothing published, or the loader withdrew it first
    return published;
}

bool AmbixConvolver::keepsHistory (int claimed) const noexcept
{
    // Only a response of the same cut can continue the history.
    return claimed == static_cast<int> (Swap::keep) && pending.spectra->hasPlanOf (*active.spectra);
}

void AmbixConvolver::exchangeSpectra() noexcept
{
    // The new spectra with the kept history, and a cleared output to compute the queued output
    // into; the old output goes to the loader with the old spectra.
    active.spectra.swap (pending.spectra);
    std::swap (active.spectrumChannel, pending.spectrumChannel);
    active.state->output.swap (pending.state->output);
}

void AmbixConvolver::exchangeAll() noexcept
{
    active.spectra.swap (pending.spectra);
    active.state.swap (pending.state);
    std::swap (active.spectrumChannel, pending.spectrumChannel);
}

void AmbixConvolver::takeRequestNow() noexcept
{
    finishSwap();
    const auto claimed = claimRequest();
    if (claimed == 0)
        return;

    if (keepsHistory (claimed))
    {
        exchangeSpectra();
        recomputeQueued (completedPartitions, completedPartitions, completedPartitions * partitionSize + fillCount);
        finishRecompute();
    }
    else
    {
        exchangeAll();
        startWindows (*active.state, completedPartitions * partitionSize, false);
        std::fill (ring.begin(), ring.end(), 0.0f);
    }
    takePending();
}

void AmbixConvolver::takePending() noexcept
{
    // The loader frees what was given up once the request is free again.
    request.store (requestFree, std::memory_order_release);
}
} // namespace halvane
