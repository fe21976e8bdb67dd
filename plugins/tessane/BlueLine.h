#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessane
{
// The threshold marker drawn across the output meters: a translucent blue strip. Its position
// is set by the editor from the Max Peak Level parameter.
class BlueLine : public juce::Component
{
public:
    static constexpr juce::uint32 colour = 0x800b72f2;

    BlueLine()
    {
        setSize (99, 1);
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (colour)); }
};
} // namespace tessane
