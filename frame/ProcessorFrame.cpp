#include "ProcessorFrame.h"

#include "StateBlob.h"
#include "ValueText.h"

namespace velmora
{
ProcessorFrame::ProcessorFrame (Setup frameSetup, HostKind kind)
    : juce::AudioProcessor (frameSetup.buses), setup (std::move (frameSetup)), hostKind (kind)
{
    for (int index = 0; index < static_cast<int> (setup.parameters.size()); ++index)
    {
        auto parameter = std::make_unique<IndexedParameter> (index, setup.parameters[(size_t) index],
                                                             [this] (int i, float v) { setParameter (i, v); });
        parameterObjects.push_back (parameter.get());
        addParameter (parameter.release());
    }
}

ProcessorFrame::~ProcessorFrame() = default;

void ProcessorFrame::setParameter (int index, float normalised)
{
    if (index < 0 || index >= getNumParameterSlots())
        return;

    parameterObjects[(size_t) index]->store (normalised);
    parameterChanged (index, normalised);
    raiseParametersChanged();
}

float ProcessorFrame::getParameterValue (int index) const
{
    if (index < 0 || index >= getNumParameterSlots())
        return 0.0f;
    return parameterObjects[(size_t) index]->getValue();
}

void ProcessorFrame::applyParameterDefaults (const std::vector<int>& order)
{
    for (auto index : order)
        setParameter (index, setup.parameters[(size_t) index].defaultValue);
}

//==============================================================================
void ProcessorFrame::setConfigurationIndex (int newIndex) noexcept
{
    configurationIndex.store (newIndex, std::memory_order_release);
    configurationChanged.store (true, std::memory_order_release);
    raiseParametersChanged();
}

int ProcessorFrame::getAmbisonicHostChannels() const noexcept
{
    return setup.ambisonicSide == AmbisonicSide::input ? getTotalNumInputChannels() : getTotalNumOutputChannels();
}

void ProcessorFrame::chooseConfigurationFromHost() noexcept
{
    int expected = AmbisonicFormat::notChosen;
    const auto chosen = AmbisonicFormat::configurationForHostChannels (getAmbisonicHostChannels());
    // A restore or a menu choice on another thread wins over the automatic choice.
    if (configurationIndex.compare_exchange_strong (expected, chosen, std::memory_order_acq_rel))
    {
        configurationChanged.store (true, std::memory_order_release);
        raiseParametersChanged();
    }
}

void ProcessorFrame::chooseConfigurationAtPrepare() noexcept
{
    if (hostKind != HostKind::cubaseOrNuendo)
        chooseConfigurationFromHost();
}

void ProcessorFrame::chooseConfigurationIfUnset() noexcept
{
    if (getConfigurationIndex() == AmbisonicFormat::notChosen)
        chooseConfigurationFromHost();
}

bool ProcessorFrame::takeConfigurationChange() noexcept
{
    const bool changed = configurationChanged.exchange (false, std::memory_order_acq_rel);
    return firstBlock.exchange (false, std::memory_order_relaxed) || changed;
}

//==============================================================================
int ProcessorFrame::getBypassPassChannels() const
{
    const auto active = getActiveChannels();
    if (active != notDerived)
        return active;

    // Nothing derived yet: pass what the current (or automatic) order would process.
    const auto index = getConfigurationIndex();
    const auto wanted = AmbisonicFormat::channelsForConfiguration (
        index == AmbisonicFormat::notChosen ? AmbisonicFormat::configurationForHostChannels (getAmbisonicHostChannels()) : index);
    return juce::jmin (wanted, getAmbisonicHostChannels());
}

void ProcessorFrame::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto outputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = juce::jmax (0, getBypassPassChannels()); channel < outputs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

bool ProcessorFrame::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto inputs = layouts.getMainInputChannels();
    const auto outputs = layouts.getMainOutputChannels();
    for (const auto& configuration : setup.channelConfigurations)
        if (configuration.inputs == inputs && configuration.outputs == outputs)
            return true;
    return false;
}

const juce::String ProcessorFrame::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String ProcessorFrame::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

//==============================================================================
const char* ProcessorFrame::keyName (const StateKey& key) const noexcept
{
    return key.kind == StateKey::Kind::parameter ? setup.parameters[(size_t) key.index].key : key.name;
}

void ProcessorFrame::getStateInformation (juce::MemoryBlock& destData)
{
    std::vector<StateBlob::Entry> entries;
    for (const auto& key : setup.stateKeys)
    {
        juce::String text;
        switch (key.kind)
        {
            case StateKey::Kind::parameter:          text = formatShortest (getParameterValue (key.index)); break;
            case StateKey::Kind::configurationIndex: text = juce::String (getConfigurationIndex()); break;
            case StateKey::Kind::custom:             text = getCustomStateText (key.index); break;
        }
        entries.push_back ({ keyName (key), text });
    }
    destData = StateBlob::write (entries);
}

void ProcessorFrame::setStateInformation (const void* data, int sizeInBytes)
{
    const auto entries = StateBlob::read (data, sizeInBytes);
    if (! entries)
        return;

    for (const auto& entry : *entries)
    {
        const auto match = std::find_if (setup.stateKeys.begin(), setup.stateKeys.end(),
                                         [&] (const StateKey& key) { return entry.key.equalsIgnoreCase (keyName (key)); });
        if (match == setup.stateKeys.end())
            continue;

        switch (match->kind)
        {
            case StateKey::Kind::parameter:
            {
                // A damaged or hand-edited blob must not push a value outside the host's range
                // into the conversions (a gain would follow it far above its maximum).
                const auto value = juce::jlimit (0.0f, 1.0f, parseLeadingFloat (entry.text.toStdString()));
                setParameter (match->index, value);
                // The wrappers that mirror parameter values for their host (LV2) learn of the
                // restored value here; the others ignore it while they restore a state.
                parameterObjects[(size_t) match->index]->sendValueChangedMessageToListeners (value);
                break;
            }
            case StateKey::Kind::configurationIndex:
                setConfigurationIndex (parseLeadingInt (entry.text.toStdString()));
                break;
            case StateKey::Kind::custom:
                setCustomStateText (match->index, entry.text);
                break;
        }
    }

    raiseParametersChanged();
}
} // namespace velmora
