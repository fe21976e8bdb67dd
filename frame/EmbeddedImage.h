#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmora
{
// A picture compiled into the plug-in (PNG or JPEG bytes). Decoded through juce::ImageCache at
// each use, so painting code can ask for it freely; an empty one decodes to an invalid image,
// which draws nothing.
struct EmbeddedImage
{
    const void* data = nullptr;
    int size = 0;

    bool isEmpty() const noexcept { return data == nullptr || size <= 0; }
    juce::Image load() const { return isEmpty() ? juce::Image() : juce::ImageCache::getFromMemory (data, size); }
};
} // namespace velmora
