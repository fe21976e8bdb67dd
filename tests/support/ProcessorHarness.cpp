#include "ProcessorHarness.h"

#include "FuzzSeeds.h"
#include "PluginHost.h"

namespace velmora::test
{
bool setMainBuses (juce::AudioProcessor& processor, int inputs, int outputs)
{
    return hosting::setChannelCount (processor, inputs, outputs);
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    keepFuzzSeed ("state", state.getData(), state.getSize());
    return state;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

juce::MemoryBlock frameStateBlob (const std::string& xml)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.size()));
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.flush();
    keepFuzzSeed ("state", blob.getData(), blob.getSize());
    return blob;
}

void restore (juce::AudioProcessor& processor, const std::string& xml)
{
    restore (processor, frameStateBlob (xml));
}
} // namespace velmora::test
