// The plug-in entry of a VST3 built only for the RealtimeSanitizer build's hosted check: its
// processBlock keeps a copy of every block, an allocation on the audio thread behind JUCE's wrapper.

#include "UnsafeProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new velmora::fault::UnsafeProcessor (velmora::fault::keepACopyOfTheBlock);
}
