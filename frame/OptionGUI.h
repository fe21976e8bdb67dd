#pragma once

#include "AltLookAndFeel_transparentButton.h"
#include "ProcessorFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// The settings panel's common part: the ambisonic order menu ("ambiX O1" ... "ambiX O3") and an
// invisible close area under everything. A timer keeps the menu in step with the processor: the
// orders the host's channel count cannot carry are disabled and the current index is selected.
// Each plug-in derives its own panel and adds its controls. Message thread only.
class OptionGUI : public juce::Component,
                  protected juce::Timer,
                  protected juce::Button::Listener,
                  protected juce::ComboBox::Listener
{
public:
    struct Geometry
    {
        juce::Rectangle<int> panel;     // position in the editor and size; the close area covers it
        juce::Rectangle<int> sidePanel; // translucent backing of the controls; empty for none
        juce::Rectangle<int> label;
        juce::Rectangle<int> menu;
        int timerMilliseconds = 100;
        SuiteMember member = SuiteMember::generic;
        juce::String labelText = "I/O config";
    };

    static Geometry tessane();

    OptionGUI (ProcessorFrame& processor, Geometry geometry);
    ~OptionGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Point<int> getPanelPosition() const noexcept { return geometry.panel.getPosition(); }
    juce::ComboBox& getConfigurationMenu() noexcept { return presetList; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    // Disables the orders the host cannot carry and selects the item of the current index,
    // without notification.
    void refreshMenu();

protected:
    // A caption in the panel's style (plain 15, light; centred unless told), added as a visible child.
    void addLabel (juce::Label&, const juce::String& name, const juce::String& text,
                   juce::Justification justification = juce::Justification::centred);
    // A menu in the panel's style, listened to and added as a visible child; items are added after.
    void addMenu (juce::ComboBox&, const juce::String& name);

    void timerCallback() override { refreshMenu(); }
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    ProcessorFrame& processor;
    const Geometry geometry;
    AltLookAndFeel lookAndFeel;
    AltLookAndFeel_transparentButton transparentLookAndFeel;
    juce::TextButton closeButton;
    juce::ComboBox presetList;
    juce::Label label_InputConfig;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionGUI)
};
} // namespace velmora
