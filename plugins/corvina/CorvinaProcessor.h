#pragma once

#include "BassBoost.h"
#include "BinauralRenderer.h"
#include "FilterSetLoader.h"
#include "LagrangeResponseResampler.h"
#include "ProcessorFrame.h"

#include <array>
#include <atomic>
#include <mutex>

namespace corvina
{
// Corvina: an ambiX stream of order 1 to 3 rotated, narrowed and rendered binaurally to two
// channels, then bass boost and output gain. Filter sets are built by the filter-set loader's
// thread, never by the thread that selects them. MIDI controllers move parameters on the audio
// thread; the host hears of those moves from the timer, on the message thread.
class TexturePlugAudioProcessor : public velmora::ProcessorFrame, private juce::Timer
{
public:
    enum ParameterIndex
    {
        yaw = 0,
        width,
        gain,
        pitch,
        roll,
        numParameters
    };

    // The plug-in's own state keys, in document order around the parameters.
    enum CustomKey
    {
        bassBoostKey,
        sofaPresetKey,
        hrirTypeKey,
        inputConfigKey,
        viewKey,
        defaultFilterTypeKey
    };

    static constexpr int numMeterSlots = 18; // 0 ... 15 input channels, 16 left and 17 right output
    static constexpr int lissajousSize = 256;
    static constexpr int outputChannels = 2;
    // The controller number of each parameter; -1 none.
    static constexpr int midiControllers[numParameters] { 16, -1, -1, 17, 18 };
    // How often the timer tells the host of parameters that controllers moved. Milliseconds.
    static constexpr int timerIntervalMs = 20;

    explicit TexturePlugAudioProcessor (velmora::HostKind hostKind = velmora::detectHostKind());
    ~TexturePlugAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    // Host blocks of any length, rendered in pieces of at most 8192 frames.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    // After a restore the restored filter set is in use from the next block's first sample on
    // (the set is built before this returns); so is the prepared one after prepareToPlay.
    void setStateInformation (const void* data, int sizeInBytes) override;
    using velmora::ProcessorFrame::processBlock;
    juce::AudioProcessorEditor* createEditor() override;

    //==============================================================================
    // The engine values the parameters convert into.
    static float yawTurnFor (float normalised) noexcept { return 0.5f - normalised; }
    static float pitchTurnFor (float normalised) noexcept { return normalised - 0.5f; }
    static float rollTurnFor (float normalised) noexcept { return normalised - 0.5f; }
    static float outputGainFor (float normalised) noexcept;

    //==============================================================================
    // Option panel and drop target (message thread).
    // A dropped SOFA file: read, chosen as the custom set and selected; false when unreadable.
    // The file is read here only after the SOFA check read it in a separate process (up to its
    // time limit, 10 s); a file that crashes or hangs the check is refused.
    bool loadSofaFile (const juce::String& path);
    // The Clear button: forgets the file and returns to the built-in set.
    void clearSofaFile();
    void setCustomSetSelected (bool useSofa);
    void setFilterType (int type);
    void setBassBoostIndex (int index) noexcept { bassBoost.setIndex (index); }
    void setViewIndex (int index) noexcept { viewIndex.store (index, std::memory_order_relaxed); }

    int getFilterType() const noexcept { return filterType.load (std::memory_order_relaxed); }
    int getBassBoostIndex() const noexcept { return bassBoost.getIndex(); }
    float getBassBoostTarget() const noexcept { return bassBoost.getTarget(); }
    bool isCustomSetSelected() const noexcept { return customSetSelected.load (std::memory_order_relaxed) == 1; }
    bool isSofaLoaded() const noexcept { return sofaLoaded.load (std::memory_order_acquire); }
    juce::String getSofaPath() const;
    // What the drop target shows: the file read last, success, its rate and length as declared,
    // or why it failed. Never waits for a read or a conversion in progress.
    BinauralRenderer::SofaInfo getSofaInfo() const { return renderer.getSofaInfo(); }
    int getViewIndex() const noexcept { return viewIndex.load (std::memory_order_relaxed); }
    int getSampleRateHz() const noexcept { return sampleRateHz.load (std::memory_order_relaxed); }

    // Editor timer: meters, the Lissajous figure and the filter-change flag.
    float getMeterLevel (int slot) const noexcept { return meterLevels[(size_t) slot].load (std::memory_order_relaxed); }
    int getLissajousCount() const noexcept { return lissajousCount.load (std::memory_order_relaxed); }
    float getLissajousSample (int ear, int i) const noexcept { return lissajous[(size_t) ear][(size_t) i].load (std::memory_order_relaxed); }
    float getLissajousPeak() const noexcept { return lissajousPeak.load (std::memory_order_relaxed); }
    bool consumeFilterChanged() noexcept { return filterChanged.exchange (false, std::memory_order_acq_rel); }

    // Any thread but the audio thread: waits until the selected filter set has been handed to
    // the renderer (it is switched in at the audio thread's next partition boundary, or next
    // block after a prepare or restore); never waits for the audio thread.
    static constexpr int handOverTimeoutMilliseconds = 5000;
    bool waitForFilterSet (int timeoutMilliseconds = handOverTimeoutMilliseconds) const
    {
        return loader.waitUntilPublished (timeoutMilliseconds);
    }
    int getLastBuiltInSet() const noexcept { return loader.getLastBuiltInSet(); }
    FilterRequest getLastFilterRequest() const noexcept { return loader.getLastRequest(); }
    // Tests: the engine, to inspect a SOFA conversion once waitForFilterSet returned.
    const BinauralRenderer& getRenderer() const noexcept { return renderer; }

    // The timer's work (message thread); public so that tests can run it without a message loop.
    void timerCallback() override;

protected:
    void parameterChanged (int index, float normalised) override;
    juce::String getCustomStateText (int id) const override;
    void setCustomStateText (int id, const juce::String& text) override;
    int getBypassPassChannels() const override { return outputChannels; }

private:
    // The filter selection: the set for the current rate, type and order, or the SOFA set.
    void selectFilters (FilterSetLoader::Switch how = FilterSetLoader::Switch::crossfade) noexcept;
    // A new stream starts (prepare, restore): the selected set is built now and is in use from
    // the audio thread's next block on.
    void selectFiltersForNewStream();
    void renderPiece (const juce::AudioBuffer<float>& buffer, int start, int numFrames, int active, float* const* ears) noexcept;
    void updateMeter (int slot, float peak) noexcept;
    void updateLissajous (const juce::AudioBuffer<float>& buffer, int numFrames) noexcept;
    void handleMidi (juce::MidiBuffer& midi) noexcept;

    // The program that reads each SOFA file first, in a process of its own, from beside this
    // binary (the bundle's, or a test's).
    const SofaFileCheck sofaCheck;
    LagrangeResponseResampler resampler;
    BinauralRenderer renderer;
    FilterSetLoader loader; // after the renderer, which it feeds

    velmora::GainGlide outputGain;
    BassBoost bassBoost;

    std::atomic<int> sampleRateHz { 44100 };
    std::atomic<int> filterType { 2 };
    std::atomic<int> customSetSelected { 0 };
    std::atomic<bool> sofaLoaded { false };
    mutable std::mutex sofaPathLock; // message and host threads only
    juce::String sofaPath;
    std::atomic<int> viewIndex { 0 };
    std::atomic<bool> filterChanged { false };
    std::atomic<int> selectedConfiguration { velmora::AmbisonicFormat::notChosen }; // of the last selection
    std::atomic<bool> restoreSelects { false }; // a restored key asks for one selection at its end

    int derivedChannels = 16;                     // audio thread: from the configuration index
    juce::AudioBuffer<float> workBuffers;         // [16][8192]: copies of the active inputs
    juce::AudioBuffer<float> spareOutputs;        // [2][8192]: ears a host without two outputs does not take
    std::array<float, numMeterSlots> blockPeaks {}; // audio thread: the block's peak per meter slot
    std::array<std::atomic<float>, numMeterSlots> meterLevels {};
    std::array<std::array<std::atomic<float>, lissajousSize>, outputChannels> lissajous {};
    std::atomic<int> lissajousCount { lissajousSize };
    std::atomic<float> lissajousPeak { 0.0f };
    std::array<std::atomic<bool>, numParameters> movedByController {}; // set by the audio thread, taken by the timer

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TexturePlugAudioProcessor)
};
} // namespace corvina
