#pragma once

#include "AltLookAndFeel.h"

namespace velmora
{
// The suite's default look-and-feel. One object per process, shared by every processor through
// juce::SharedResourcePointer (whose spin lock guards creation and release): the first share
// creates it and makes it the framework's default, the last one deletes it and restores the
// framework's own default.
class VelmoraLookAndFeel : public AltLookAndFeel
{
public:
    VelmoraLookAndFeel();
    ~VelmoraLookAndFeel() override;
};
} // namespace velmora
