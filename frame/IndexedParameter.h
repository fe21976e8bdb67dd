#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace velmora
{
// A host parameter that keeps the integer-indexed behaviour of the suite: a plain normalised
// value 0 ... 1, shown to the host as that number without a unit. Setting it from the host goes
// through the owner's setParameter, so a change converts into engine values the same way
// whoever makes it. The state key is the parameter's id, which LV2 and VST3 hosts address it by.
class IndexedParameter : public juce::AudioProcessorParameterWithID
{
public:
    using Setter = std::function<void (int index, float normalised)>;

    IndexedParameter (int index, const ParameterSpec& spec, Setter ownerSetter);

    // Stores without passing through the owner (the owner calls this from setParameter).
    void store (float normalised) noexcept { value.store (normalised, std::memory_order_relaxed); }

    float getValue() const override { return value.load (std::memory_order_relaxed); }
    // Host automation arrives here on the audio thread. JUCE 7.0.5's VST3 wrapper calls it through
    // setValueNotifyingHost, which then locks the parameter's listener list
    // (sendValueChangedMessageToListeners): JUCE's lock, which stays, as the wrapper cannot be
    // changed without patching JUCE (reviewed in tests/realtime/HostedAutomationTest.cpp). Our
    // part stores atomics only.
    void setValue (float newValue) override { setter (index, newValue); }
    float getDefaultValue() const override { return spec.defaultValue; }
    juce::String getText (float normalised, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    const int index;
    const ParameterSpec spec;
    const Setter setter;
    std::atomic<float> value;
};
} // namespace velmora
