#pragma once

#include "AmbixConvolver.h"
#include "PreDelayLine.h"
#include "ProcessorFrame.h"
#include "ResponseFile.h"

#include <array>
#include <atomic>
#include <mutex>

namespace halvane
{
// Halvane: first-order ambisonic convolution reverb on an order 1 to 3 stream. Two engines run on
// the first four channels (each directional channel with the omnidirectional response, and W with
// all four response channels), mixed by "Spread", pre-delayed, mixed with the dry signal and
// gained. Responses come from the library in the bundle or the user's file; MIDI program changes
// select them.
//
// Threads: processBlock on the audio thread; loading, reshaping and the timer on the message
// thread (state restores and prepareToPlay on the host's thread). A loaded response reaches the
// engines through their pending sets: AmbixConvolver::loadResponse publishes it, withdrawing and
// rewriting a request the audio thread has not taken yet, so a restore's load and reshape end as
// one request. Only while the audio thread is exchanging sets (a few pointer moves) is a request
// recorded for the timer instead. No thread ever waits for the audio thread; the last request
// wins. The first block with frames after prepareToPlay takes any request at once, without a
// crossfade, and the smoothed values at their targets, so that a state restored before it is heard
// from the first sample.
class TexturePlugAudioProcessor : public velmora::ProcessorFrame, private juce::Timer
{
public:
    enum ParameterIndex
    {
        dryWet = 0,
        spread,
        preDelay,
        gain,
        numParameters
    };

    static constexpr int numMeterSlots = velmora::AmbisonicFormat::maxChannels;
    // The timer runs for the processor's lifetime: it loads the response a MIDI program change asked
    // for (the audio thread only records it; starting a timer there would take a lock) and retries
    // deferred hand-overs. Milliseconds.
    static constexpr int timerIntervalMs = 5;

    explicit TexturePlugAudioProcessor (velmora::HostKind hostKind = velmora::detectHostKind());
    ~TexturePlugAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using velmora::ProcessorFrame::processBlock;
    double getTailLengthSeconds() const override;
    juce::AudioProcessorEditor* createEditor() override;
    // A stored Spread comes back as it was saved, whatever lock the processor or the state holds;
    // the lock forces only the values set after the restore.
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Response library and loading; message thread.
    void loadImpulseResponse();
    int setUserResponseFile (const juce::String& path);
    int readResponseFile (const juce::File& file);
    void reshapeDecay();

    int getIdxRir() const noexcept { return idxRir.load (std::memory_order_relaxed); }
    void setIdxRir (int number) noexcept { idxRir.store (number, std::memory_order_relaxed); }
    int getDecayInPercent() const noexcept { return decayInPercent.load (std::memory_order_relaxed); }
    // Clamped into 0 ... 100 (beyond 100 the shaping gain would grow without bound).
    void setDecayInPercent (int percent) noexcept;
    bool isUserResponseValid() const noexcept { return userResponseValid.load (std::memory_order_relaxed); }

    // What the loader last did, for the editor and its drop target: copied out of a snapshot the
    // loader publishes when a read or load is complete, so a reader never waits for a load in
    // progress. Any thread but the audio thread.
    struct ResponseStatus
    {
        // The user's file ("SofaPresetName") and its last read.
        juce::String userPath;           // full path; empty when none was chosen
        bool userValid = false;          // the last read of it succeeded
        int userSampleRate = 0;          // Hz, the file's own rate
        juce::int64 userFileLength = 0;  // samples in the file, before the cut to 1,024,000
        juce::String userFailureReason;  // why the last read failed ("file not found"); empty after a success
        // The response last handed to the engines (library or user's).
        int loadedNumber = 0;            // idxRir it was loaded for; 0 while the built-in one plays
        bool loadedRead = false;         // read successfully (otherwise the engines play silence)
        int loadedSampleRate = 0;        // Hz: the file's rate, or the host's after a failed read
        int loadedLength = 0;            // samples per channel after resampling and the cut
        juce::String loadedFailureReason;
    };
    ResponseStatus getResponseStatus() const;
    juce::String getUserResponsePath() const { return getResponseStatus().userPath; }
    int getResponseSampleRate() const { return getResponseStatus().loadedSampleRate; }
    int getResponseUsedLength() const { return getResponseStatus().loadedLength; }
    // The folder holding IR1.wav ... IR30.wav: found beside the plug-in binary at construction.
    juce::File getLibraryFolder() const;
    void setLibraryFolder (const juce::File& folder);

    // The editor's refresh flag for the response name and picture.
    bool consumeResponseChanged() noexcept { return responseChanged.exchange (false, std::memory_order_acq_rel); }
    // Whether any engine still waits for a response: a request not yet served by the audio thread,
    // or one recorded for the timer.
    bool isResponseHandOverPending() const;

    int getLockSpread() const noexcept { return lockSpread.load (std::memory_order_relaxed); }
    void setLockSpread (int locked) noexcept { lockSpread.store (locked, std::memory_order_relaxed); }
    int getOptionTableGuiOpened() const noexcept { return isOptionTableGuiOpened.load (std::memory_order_relaxed); }
    void setOptionTableGuiOpened (int opened) noexcept { isOptionTableGuiOpened.store (opened, std::memory_order_relaxed); }

    float getMeterLevel (int slot) const noexcept { return meterLevels[(size_t) slot].load (std::memory_order_relaxed); }
    int getSampleRateInt() const noexcept { return sampleRateHz.load (std::memory_order_relaxed); }
    float getPreDelayTarget() const noexcept { return preDelayLine.getTarget(); } // samples

    // The timer's work; public so that tests can run it without a message loop.
    void timerCallback() override;

    // Engine values the parameters convert into.
    static float dryGainFor (float normalised) noexcept;
    static float gainFor (float normalised) noexcept;
    static float preDelaySamplesFor (float normalised, int sampleRate) noexcept;

    // The response table's XML ("DEMO_TABLE_DATA"), built from the response rows.
    static juce::String responseTableXml();
    static juce::File libraryFileFor (const juce::File& folder, int number);

protected:
    void parameterChanged (int index, float normalised) override;
    juce::String getCustomStateText (int id) const override;
    void setCustomStateText (int id, const juce::String& text) override;

private:
    using Swap = AmbixConvolver::Swap;

    // One engine and the request the loader could not publish yet (message thread, under
    // loaderLock): the audio thread was serving that engine's last request (a keep swap until its
    // swap partition, up to 16896 samples after its claim).
    struct EngineSlot
    {
        explicit EngineSlot (AmbixConvolver::Operation operation) : engine (operation) {}

        AmbixConvolver engine;
        bool waiting = false;
        Swap waitingSwap = Swap::keep;

        void recordWaiting (Swap swap) noexcept
        {
            waitingSwap = waiting ? std::max (waitingSwap, swap) : swap;
            waiting = true;
        }
    };

    // loader side (caller holds loaderLock)
    void loadImpulseResponseLocked();
    bool readUserFileLocked();
    void requestHandOver (Swap swap, bool withFloor);
    void handOverWaiting();
    void publishStatus();

    // audio thread
    int updateActiveChannels (juce::AudioBuffer<float>&, int hostInputs, int numFrames, int& shrinkTo) noexcept;
    void readProgramChanges (const juce::MidiBuffer&) noexcept;
    // The first block with frames after prepareToPlay: pending responses and smoothed values take
    // effect at once.
    void startStream() noexcept;
    // The signal path over frames [start, start + numFrames) of the host buffer, numFrames <= 8192.
    void processPiece (juce::AudioBuffer<float>&, int start, int numFrames, int active) noexcept;
    void mixSpread (int active, int numFrames) noexcept;
    void mixDryWet (float* const* out, int active, int numFrames) noexcept;
    void updateMeters (const juce::AudioBuffer<float>&, int active, int numFrames) noexcept;

    EngineSlot perChannelSlot { AmbixConvolver::Operation::perChannel }, fromWSlot { AmbixConvolver::Operation::fromW };
    AmbixConvolver& convolverPerChannel = perChannelSlot.engine;
    AmbixConvolver& convolverFromW = fromWSlot.engine;
    PreDelayLine preDelayLine;
    juce::AudioBuffer<float> wetBuffer, perChannelWetBuffer; // [16][8192]; channels 4 ... 15 stay zero

    // loader side
    mutable std::mutex loaderLock; // never taken by the audio thread
    ResponseFile responseFile;
    juce::File libraryFolder;
    juce::String sofaPresetName;
    ResponseStatus loaderStatus;  // the loader's copy, published into publishedStatus
    bool handOverWithFloor = true;
    bool responseLoaded = false; // a response was loaded (the engines no longer play the built-in one)
    bool rawIsCurrent = false;   // the raw channels hold the response the engines were given

    mutable std::mutex statusLock; // held only to copy publishedStatus, never during a load
    ResponseStatus publishedStatus;

    // Set by prepareToPlay; the next block with frames takes the engines' requests at once.
    std::atomic<bool> streamStarting { false };

    std::atomic<int> idxRir { 1 };
    std::atomic<int> pendingRir { 1 };
    std::atomic<bool> programChangeReceived { false };
    std::atomic<bool> userResponseValid { false };
    std::atomic<int> decayInPercent { 100 };
    std::atomic<int> lockSpread { 0 };
    std::atomic<bool> restoringState { false }; // the lock does not force Spread meanwhile
    std::atomic<int> isOptionTableGuiOpened { 0 };
    std::atomic<bool> responseChanged { false };
    std::atomic<int> sampleRateHz { 48000 };

    // Smoothed values: targets from any thread, currents on the audio thread.
    std::atomic<float> spreadTarget { 0.5f };
    float spreadCurrent = 0.5f;
    std::atomic<float> dryTarget;
    float dryCurrent;
    velmora::GainGlide outputGain { 1.0f };

    std::array<std::atomic<float>, numMeterSlots> meterLevels {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TexturePlugAudioProcessor)
};
} // namespace halvane
