#pragma once

#include "EmbeddedImage.h"
#include "HostKind.h"
#include "MessagePump.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test
{
// A mouse event on `component` at `position` (component coordinates), with the press at `downAt`.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt,
                                 int clicks = 1,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt, now, clicks,
                             position != downAt);
}

// A film strip of `frames` frames of `frameSize` px, frame k filled with colourOfFrame(k), as
// PNG bytes that an EmbeddedImage can point at (keep the object alive while drawing).
struct SyntheticPicture
{
    juce::MemoryBlock bytes;
    EmbeddedImage image() const { return {bytes.getData(), (int) bytes.getSize()}; }
};

inline juce::Colour colourOfFrame (int k)
{
    return juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 77);
}
inline int frameOfColour (juce::Colour c)
{
    return c.getGreen() == 255 - c.getRed() && c.getBlue() == 77 ? c.getRed() : -1;
}

inline SyntheticPicture encode (const juce::Image& image)
{
    SyntheticPicture picture;
    juce::MemoryOutputStream out (picture.bytes, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    out.flush();
    return picture;
}

inline SyntheticPicture syntheticStrip (int frames, int frameSize = 70)
{
    juce::Image image (juce::Image::ARGB, frameSize, frameSize * frames, true);
    juce::Graphics g (image);
    for (int k = 0; k < frames; ++k)
    {
        g.setColour (colourOfFrame (k));
        g.fillRect (0, k * frameSize, frameSize, frameSize);
    }
    return encode (image);
}

inline SyntheticPicture solidPicture (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return encode (image);
}

// A child's bounds in the editor's coordinates, whatever panel holds it.
inline juce::Rectangle<int> boundsInEditor (juce::Component& editor, juce::Component& child)
{
    return editor.getLocalArea (child.getParentComponent(), child.getBounds());
}

// Where a child sits in an editor or panel (in its coordinates, whatever panel holds the child)
// and, unless null, its name.
struct PlacedChild
{
    juce::Component* child;
    const char* name;
    juce::Rectangle<int> bounds;
};

inline void expectPlaced (juce::Component& editor, const std::vector<PlacedChild>& children)
{
    for (const auto& c : children)
    {
        if (c.child == nullptr)
        {
            ADD_FAILURE() << "no child " << (c.name != nullptr ? c.name : "");
            continue;
        }
        if (c.name != nullptr)
        {
            EXPECT_EQ (c.child->getName(), c.name);
        }
        EXPECT_EQ (boundsInEditor (editor, *c.child), c.bounds) << c.child->getName();
    }
}

// Paints a component alone into a transparent image of its size.
inline juce::Image paintAlone (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Rows of column x whose alpha is above half.
inline std::vector<int> opaqueRows (const juce::Image& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 127)
            rows.push_back (y);
    return rows;
}

// What the host hears from a processor: parameter changes and gestures, in order.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ("set " + std::to_string (index));
        values.push_back (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + std::to_string (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + std::to_string (index));
    }

    std::vector<std::string> events;
    std::vector<float> values;

private:
    juce::AudioProcessor& processor;
};

// A processor with its editor open, as a host has them: the editor is made by the processor and
// announced to it before it goes. A test's fixture derives from it, puts the processor on its
// buses (prepare) and opens the editor.
template <typename Processor, typename Editor>
struct EditorHost
{
    EditorHost() = default;
    ~EditorHost() { close(); }
    EditorHost (const EditorHost&) = delete;
    EditorHost& operator= (const EditorHost&) = delete;

    // The main buses on (inputs, outputs) host channels, then prepared at `rate` in 512-frame blocks.
    void prepareOnBuses (int inputs, int outputs, double rate = 48000.0)
    {
        busesAccepted = setMainBuses (processor, inputs, outputs);
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
    }

    void open() { editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded())); }
    void close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // On the desktop, until `drawn` holds or `milliseconds` passed; false then.
    bool showOnScreen (const std::function<bool()>& drawn, int milliseconds)
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        return pumpUntil (drawn, milliseconds);
    }

    void tick() { editor->timerCallback(); }

    Processor processor{HostKind::other};
    bool busesAccepted = false;
    std::unique_ptr<Editor> editor;
};

// Clicks a button as a user would: the click arrives through the message loop.
inline void click (juce::Button& button)
{
    int clicks = 0;
    const auto previous = button.onClick;
    button.onClick = [&clicks] { ++clicks; };
    button.triggerClick();
    pumpUntil ([&clicks] { return clicks > 0; });
    button.onClick = previous;
}

inline juce::Component* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}
} // namespace velmora::test
