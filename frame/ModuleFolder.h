#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{
// The folder of the binary this code is linked into: a plug-in's shared library inside its
// bundle (VST3: Contents/x86_64-linux/, LV2: the bundle folder), the Standalone's executable or a
// test's. What a plug-in ships beside or above its binary is found from here. Any thread.
juce::File getModuleFolder();
} // namespace velmora
