#include "VelmoraLookAndFeel.h"

namespace velmora
{
VelmoraLookAndFeel::VelmoraLookAndFeel() : AltLookAndFeel (SuiteMember::generic)
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

VelmoraLookAndFeel::~VelmoraLookAndFeel()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace velmora
