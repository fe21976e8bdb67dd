#include "HostKind.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora
{
HostKind detectHostKind()
{
    const juce::PluginHostType host;
    if (host.isCubase() || host.isNuendo())
        return HostKind::cubaseOrNuendo;
    if (host.isLogic())
        return HostKind::logic;
    if (host.isProTools())
        return HostKind::proTools;
    return HostKind::other;
}
} // namespace velmora
