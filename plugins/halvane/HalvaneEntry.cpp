/*
 * Entry point: the plugin wrapper gets each new Halvane processor from here.
 */
#include "HalvaneProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new halvane::TexturePlugAudioProcessor();
}
