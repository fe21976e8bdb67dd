#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// A test-only processor that does on the audio thread what none of ours may do, to show that the
// real-time checks catch it: driven directly (RealtimeCheckTest) and built as a VST3 plug-in that
// the hosted check loads (tests/realtime/UnsafePlugin.cpp). Its namespace is not the tests' own,
// so in a sanitizer report it counts as a plug-in's code, as ours would.
namespace velmora::fault
{
class UnsafeProcessor : public juce::AudioProcessor
{
public:
    using Act = std::function<void (UnsafeProcessor&, const juce::AudioBuffer<float>&)>;

    // Stereo in and out; `unsafeAct` runs once per block inside processBlock.
    explicit UnsafeProcessor (Act unsafeAct) : act (std::move (unsafeAct)) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { act (*this, buffer); }

    // The mistakes: a copy of every block kept (an allocation), a lock shared with the editor.
    std::vector<std::vector<float>> history;
    std::mutex editorLock;

    const juce::String getName() const override { return "Unsafe"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    Act act;
};

// The acts, as the tests name them.
inline void keepACopyOfTheBlock (UnsafeProcessor& processor, const juce::AudioBuffer<float>& buffer)
{
    const auto* samples = buffer.getReadPointer (0);
    processor.history.emplace_back (samples, samples + buffer.getNumSamples());
}

inline void takeTheEditorLock (UnsafeProcessor& processor, const juce::AudioBuffer<float>&)
{
    const std::lock_guard<std::mutex> guard (processor.editorLock);
}
} // namespace velmora::fault
