#include "CorvinaProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new corvina::TexturePlugAudioProcessor();
}
