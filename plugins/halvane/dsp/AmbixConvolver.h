#pragma once

#include "ResponseSpectra.h"
#include "PartitionFft.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace halvane
{
// Non-uniformly partitioned convolution of a first-order ambisonic stream (ACN W, Y, Z, X) with a
// four-channel response of up to 1,024,000 samples (the cut into partitions: ResponseSpectra).
// Each instance serves the one processing operation named at construction. Fixed latency: 512
// samples (not reported). The output is the exact convolution up to single-precision rounding.
//
// Threads: one loader thread at a time calls loadSpectra (or loadResponse) and releaseTakenSets;
// the processing operations and takeRequestNow run on the audio thread, which claims a published
// request at the start of its next callback. The loader allocates everything a response needs (its
// spectra, possibly shared with the other engine, and a cleared history and working memory of the
// response's cut) into the pending slot and publishes a request. The request is one atomic state:
// free (the loader owns the pending slot), keep or reset requested (published; the loader may
// still withdraw it), or taking (claimed: the audio thread uses the pending slot until it has
// exchanged the slots). Neither side ever waits for the other: the loader withdraws a request not
// yet claimed and rewrites it, and is refused while a claimed request is being served; the
// caller tries again later, so a request made meanwhile is served after the claimed one. What the
// audio thread gives up stays in the pending slot until the loader frees it.
//
// When a swap lands: a reset swap at the first partition completed after its claim. A keep swap
// at the first partition completed at least keepSwapDelay input samples after its claim: the swap
// needs every window playing from its partition on computed with the new spectra against the
// kept history, and the longest level's windows then playing began long before the request (two
// of 32768 samples at most, tens of milliseconds of work for a long response). Done in one
// callback that work is a dropout; spread over the keepSwapDelay samples between claim and swap
// (beside the old response's windows, which keep playing until the swap) it adds a few times a
// mean callback to each. That work, and the new response's windows, also run ahead of their share
// in callbacks left light by the rest, up to the wait's planned cost per sample: the items of the
// two responses' windows would otherwise always fall into the same callbacks. Every choice follows
// from sample counts and the items' modelled costs only, so renders stay repeatable.
class AmbixConvolver
{
public:
    static constexpr int partitionSize = 512;
    static constexpr int maxResponseSamples = 1024000;
    static constexpr int numChannels = 4;
    static constexpr int maxBlock = 8192;
    static constexpr int ringSize = maxBlock + 2 * partitionSize; // 9216
    static constexpr int latency = partitionSize;
    // Input samples from a keep swap's claim to the end of its swap partition, at least.
    static constexpr int keepSwapDelay = 16384;

    enum class Operation
    {
        perChannel, // directional channels 1..3 each convolved with the response channel of the same number
        fromW       // channel 0 (W) convolved with each of the four response channels
    };

    // How the audio thread takes a new response: keeping the input history (a reshaped decay of
    // the same length) or clearing it (another response). A keep swap to a response of another
    // partition cut is served as a reset swap.
    enum class Swap
    {
        keep = 1,
        reset = 2
    };

    // Starts with the built-in default response active.
    explicit AmbixConvolver (Operation);
    ~AmbixConvolver();

    //==============================================================================
    // loader thread. Puts `spectra` (any length; channel c of the response is the set's channel c,
    // or its channel 0 when the set has one channel or everyChannelFromFirst is set) with a cleared
    // history into the pending slot and requests its swap. A request not yet taken by the audio
    // thread is withdrawn first and replaced, so the last response wins, and a reset still
    // outstanding stays a reset. Returns false, changing nothing, while the audio thread serves a
    // claimed request (a keep swap: until its swap partition): try again later.
    bool loadSpectra (std::shared_ptr<const ResponseSpectra> spectra, Swap swap, bool everyChannelFromFirst = false);
    // loader thread. channels: 4 arrays of at least numSamples samples; numSamples is cut to
    // maxResponseSamples; zero samples give one silent partition. Builds the spectra, then as
    // loadSpectra.
    bool loadResponse (const float* const* channels, int numSamples, Swap swap);
    // loader thread. Frees what the audio thread gave up when it took the last request; nothing
    // while a request is outstanding.
    void releaseTakenSets();

    // A request published and not yet taken by the audio thread; any thread.
    bool isRequestOutstanding() const noexcept { return request.load (std::memory_order_acquire) != requestFree; }
    // A request claimed and being served (loadSpectra is refused meanwhile); any thread.
    bool isServingRequest() const noexcept { return request.load (std::memory_order_acquire) == requestTaking; }

    // audio thread, between processing operations. Takes a published or claimed request at once,
    // with no crossfade: a keep swap continues the history with the new response (the output
    // already queued for the host stays); a reset swap drops the history and the output already
    // queued, so that every later output sample is the new response's alone (the partition phase
    // and the partial partition's input stay). For the first block after the host (re)starts the
    // stream, where nothing is playing to fade from.
    void takeRequestNow() noexcept;

    //==============================================================================
    // audio thread; never allocates. input: the host's channels (numChannels of them, read only;
    // missing ones count as silence); output: separate arrays of at least 8192 samples.
    // numChannels is cut to 4, numSamples to 8192. Output channels the operation does not
    // produce, or beyond numChannels, are left untouched. An operation other than the instance's
    // does nothing.
    void processPerChannel (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;
    void processFromW (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    //==============================================================================
    // Inspection (tests): the active set (audio thread's; read it while no audio runs) and the
    // pending one (loader's; null when there is none).
    const ResponseSpectra& getActiveSpectra() const noexcept { return *active.spectra; }
    const ResponseSpectra* getPendingSpectra() const noexcept { return pending.spectra.get(); }

    // The built-in default response: 4 channels of defaultResponseLength samples, one after the
    // other, and its spectra (built once, shared by every engine).
    static constexpr int defaultResponseLength = 120000;
    static const float* defaultResponse() noexcept;
    static std::shared_ptr<const ResponseSpectra> defaultSpectra();

private:
    using Complex = PartitionFft::Complex;
    struct State;
    struct Window;

    // What a response needs on the audio thread: its spectra, which set channel serves each output
    // channel, and the history and working memory of the response's cut.
    struct Slot
    {
        std::shared_ptr<const ResponseSpectra> spectra;
        std::unique_ptr<State> state;
        std::array<int, numChannels> spectrumChannel {};
    };

    // A claimed request: none, a keep swap being prepared, or a reset swap (or a keep swap to
    // another cut) served at the next partition completed.
    enum class Claim
    {
        none,
        keep,
        reset
    };

    void process (Operation, const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;
    std::int64_t samplesTaken() const noexcept { return completedPartitions * partitionSize + fillCount; }
    // The audio thread's claim of a published request at the start of a callback or in
    // takeRequestNow; a keep swap of the same cut starts its preparation.
    void claimPublished() noexcept;
    // A complete partition of input: its transform, the levels' windows that end, the head's
    // output, a claimed swap and the partition's output into the ring.
    void completePartition() noexcept;
    // The ring's next partition of output, at the latency ahead of the read position.
    int reserveRingPartition() noexcept;

    // Every level's window worked up to input sample `samples`.
    void advanceLevels (State&, std::int64_t samples) noexcept;
    // The items of a level's window due by input sample `samples`: its cost spread evenly over the
    // L samples of its period.
    static int itemsDueBy (const State&, int level, std::int64_t samples) noexcept;
    // The windows starting at input sample `samples`.
    static void startPeriods (State&, std::int64_t samples) noexcept;
    // The head's sums for the partition in progress worked up to its fill.
    void advanceHead (State&) noexcept;
    // The head's output of a complete partition (its transform done): the rest of its sums, the new
    // partition's products and the inverse.
    void finishHead (State&, std::int64_t partition, std::int64_t clipFrom) noexcept;
    // Item `item` of level `level`'s window for input block `block` with the response of `response`
    // against the history of `history`, in `memory`, its output into `target`; output before
    // sample clipFrom (of the convolution, before the latency) is left out. A transform item
    // (history's) needs memory of history and target history.
    void runItem (const Slot& response, State& history, State& target, Window& memory, int level, std::int64_t block, int item,
                  std::int64_t clipFrom) noexcept;
    // The active response's items [first, end) of a level's window in progress.
    void runItems (State&, int level, std::int64_t block, int first, int end, std::int64_t clipFrom) noexcept;
    void feedPartition (State&, std::int64_t partition) noexcept;
    // Every level's window set to its block at input sample `samples`: started when the block ends
    // there and `startsFresh`, otherwise already done (the history before holds nothing).
    void startWindows (State&, std::int64_t samples, bool startsFresh) noexcept;

    // A keep swap's preparation, in the pending slot against the active history: the windows that
    // play from the swap partition on (the partition completed at input sample `swapAt`) and began
    // before input sample `from`, computed again with the new spectra (catching up, spread by cost
    // over [from, swapAt)); the windows beginning meanwhile, computed for both responses.
    void startPreparation (std::int64_t from, std::int64_t swapAt) noexcept;
    void advancePreparation (std::int64_t samples) noexcept;
    // The cost (in the items' units) this callback can still take on at input sample `samples`
    // while a keep swap waits, beside the items it has run.
    double roomInCallback (std::int64_t samples) const noexcept;
    // The catching up's next items while their cost fits `budget` (what is due and not yet done) or
    // `room`.
    void runCatchUp (double budget, double room) noexcept;
    // The prepared response made active: the kept history and the transforms in progress handed to
    // it, then the slots exchanged.
    void exchangePrepared() noexcept;
    // The outgoing response's output of a swap partition, to fade out.
    void keepFadingOut (std::int64_t partition) noexcept;
    void serveKeep (std::int64_t partition) noexcept;
    void serveReset (std::int64_t partition) noexcept;
    int claimRequest() noexcept;
    void exchangeAll() noexcept;
    void takePending() noexcept;
    void emitPartition (std::int64_t partition, const float* fadingOut, int ringPosition) noexcept;

    const Operation operation;
    const int numInputs, numOutputs; // history channels; output channels produced
    int inputChannel (int index) const noexcept { return operation == Operation::fromW ? 0 : index + 1; }
    int outputChannel (int index) const noexcept { return operation == Operation::fromW ? index : index + 1; }
    int inputIndexForOutput (int index) const noexcept { return operation == Operation::fromW ? 0 : index; }

    // audio side
    std::vector<float> partitionInput; // [channel][512]
    int fillCount = 0;                 // samples in the current partition
    std::int64_t completedPartitions = 0;
    std::vector<float> fadeScratch;    // [channel][512]: the outgoing response's output of a swap partition
    std::vector<float> ring;           // [channel][ringSize]
    int readPosition = 0;
    int writePosition = partitionSize;
    Claim claim = Claim::none;
    // A keep swap being prepared: claimed at input sample preparedFrom, swapped in with the
    // partition completed at input sample swapAt; the catching up's cost (in the items' units) and
    // what of it is done.
    std::int64_t preparedFrom = 0, swapAt = 0;
    double catchUpCost = 0.0, catchUpDone = 0.0;
    // The wait's planned cost of items per input sample; this callback's items so far (both in the
    // items' units), from input sample callbackFrom on.
    double plannedCostPerSample = 0.0, callbackCost = 0.0;
    std::int64_t callbackFrom = 0;
    Slot active;

    // loader side; the audio thread's while it holds a claim
    Slot pending;

    // the hand-over (both sides)
    static constexpr int requestFree = 0, requestTaking = 3; // besides Swap::keep (1) and Swap::reset (2)
    std::atomic<int> request { requestFree };

    AmbixConvolver (const AmbixConvolver&) = delete;
    AmbixConvolver& operator= (const AmbixConvolver&) = delete;
};
} // namespace halvane
