#include "PivoraProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new pivora::TexturePlugAudioProcessor();
}
