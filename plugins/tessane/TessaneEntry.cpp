#include "TessaneProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tessane::TexturePlugAudioProcessor();
}
