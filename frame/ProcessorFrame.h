#pragma once

#include "AmbisonicFormat.h"
#include "GainGlide.h"
#include "HostConnections.h"
#include "HostKind.h"
#include "IndexedParameter.h"
#include "ParameterTable.h"
#include "VelmoraLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace velmora
{
// The skeleton every plug-in's processor is built on: indexed parameters, the ambisonic order
// choice and its flags, the state blob, the one program, channel names, the bypass rule and the
// shared look-and-feel.
//
// Threads: parameters, the configuration index and the flags are atomics written by the host's
// automation and state threads or the message thread and read by the audio thread; the active
// channel count belongs to the audio thread. The host kind and the connected channel counts are
// settled on the host's setup thread before processing starts.
//
// JUCE 7.0.5's VST3 wrapper calls processBlock holding the processor's callback lock
// (getCallbackLock), every block: no code of ours takes that lock (no suspendProcessing), so it is
// never contended, and it stays, as the wrapper cannot be changed without patching JUCE. The
// wrapper's other unsafe calls around processBlock are listed in
// tests/realtime/HostedAutomationTest.cpp.
class ProcessorFrame : public juce::AudioProcessor, public juce::VST3ClientExtensions
{
public:
    using VelmoraLookAndFeel = velmora::VelmoraLookAndFeel;
    using BusesProperties = juce::AudioProcessor::BusesProperties;

    // Which of the processor's main buses carries the ambisonic stream.
    enum class AmbisonicSide
    {
        input,
        output
    };

    struct Setup
    {
        juce::String name;
        BusesProperties buses;
        ParameterTable parameters;
        StateKeyTable stateKeys;
        ChannelConfigurations channelConfigurations;
        AmbisonicSide ambisonicSide;
    };

    ProcessorFrame (Setup setup, HostKind hostKind);
    ~ProcessorFrame() override;

    //==============================================================================
    // Parameters by index, as the host and the editor address them.
    void setParameter (int index, float normalised) override;
    float getParameterValue (int index) const;
    int getNumParameterSlots() const noexcept { return static_cast<int> (parameterObjects.size()); }
    const ParameterTable& getParameterTable() const noexcept { return setup.parameters; }

    //==============================================================================
    // Ambisonic order: -1 until chosen, then 0, 1, 2 (other values from a damaged state act as 0).
    int getConfigurationIndex() const noexcept { return configurationIndex.load (std::memory_order_acquire); }
    // The settings menu's choice; raises both flags.
    void setConfigurationIndex (int newIndex) noexcept;
    // Channels the host gives the ambisonic stream (see getHostInputChannels).
    int getAmbisonicHostChannels() const noexcept;
    // Channels the host connects on the main buses: the bus widths, except under a host that
    // keeps its buffers at the default width and only announces the channels it connects.
    int getHostInputChannels() const noexcept { return connections.inputs (getTotalNumInputChannels()); }
    int getHostOutputChannels() const noexcept { return connections.outputs (getTotalNumOutputChannels()); }
    // The active channel count the audio thread derived last; notDerived before the first block.
    static constexpr int notDerived = -1;
    int getActiveChannels() const noexcept { return activeChannels.load (std::memory_order_relaxed); }

    bool isConfigurationChangePending() const noexcept { return configurationChanged.load (std::memory_order_acquire); }
    // The editor's refresh flag: true once after any parameter, configuration or state change.
    bool consumeParametersChanged() noexcept { return parametersChanged.exchange (false, std::memory_order_acq_rel); }
    bool isParametersChangedFlagSet() const noexcept { return parametersChanged.load (std::memory_order_acquire); }

    HostKind getHostKind() const noexcept { return hostKind.load (std::memory_order_relaxed); }
    // VST3: a host the framework did not recognise may name itself through its host context.
    void setIHostApplication (Steinberg::FUnknown* hostContext) override;

    // What the host asks of the plug-in that it cannot serve, as one line for the editor's status
    // text; empty when all is well. Message thread.
    virtual juce::String getHostStatusText() const;

    //==============================================================================
    const juce::String getName() const override { return setup.name; }
    void releaseResources() override { connections.expectRequest(); }
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

protected:
    // Converts a stored normalised value into the plug-in's engine value; any thread.
    virtual void parameterChanged (int index, float normalised) = 0;
    // Texts of the plug-in's own state keys (StateKey::Kind::custom).
    virtual juce::String getCustomStateText (int id) const { return {}; }
    virtual void setCustomStateText (int id, const juce::String& text) {}
    // Channels processBlockBypassed leaves as the host delivered them.
    virtual int getBypassPassChannels() const;

    // Applies every default through setParameter; call at the end of the plug-in's constructor,
    // once its engines exist.
    void applyParameterDefaults (const std::vector<int>& order);

    // prepareToPlay: the automatic order choice, except in hosts that choose from the first block.
    void chooseConfigurationAtPrepare() noexcept;
    // audio thread: the automatic choice at block start, when still unchosen.
    void chooseConfigurationIfUnset() noexcept;
    // The order the host's channel count gives, set when the host offers fewer channels than the
    // current order needs; it stays an automatic choice if the current one was. Any thread.
    void deriveConfigurationFromHost (int hostChannels) noexcept;
    // audio thread: true once per configuration change (and on the first block).
    bool takeConfigurationChange() noexcept;
    int getWantedChannels() const noexcept { return AmbisonicFormat::channelsForConfiguration (getConfigurationIndex()); }
    void setActiveChannels (int count) noexcept { activeChannels.store (count, std::memory_order_relaxed); }

    static int limitFrames (int numFrames) noexcept { return juce::jmin (numFrames, AmbisonicFormat::frameLimit); }
    void raiseParametersChanged() noexcept { parametersChanged.store (true, std::memory_order_release); }

private:
    // Sets the index from the host's channels if it still is `expected`.
    void chooseConfigurationFromHost (int expected) noexcept;
    const char* keyName (const StateKey& key) const noexcept;

    bool hasDefaultBusWidths (const BusesLayout&) const noexcept;

    const Setup setup;
    std::atomic<HostKind> hostKind;
    mutable HostConnections connections;
    const int defaultInputChannels, defaultOutputChannels; // the default buses' widths
    juce::SharedResourcePointer<VelmoraLookAndFeel> lookAndFeelShare;
    std::vector<IndexedParameter*> parameterObjects; // owned by juce::AudioProcessor

    std::atomic<int> configurationIndex { AmbisonicFormat::notChosen };
    std::atomic<bool> configurationChanged { false };
    std::atomic<bool> parametersChanged { true };
    std::atomic<bool> firstBlock { true };
    std::atomic<int> activeChannels { notDerived };
    // The host's channel count the index was chosen from; notChosenAutomatically once a state
    // or the user set it.
    static constexpr int notChosenAutomatically = -1;
    std::atomic<int> automaticChoiceChannels { notChosenAutomatically };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorFrame)
};
} // namespace velmora
