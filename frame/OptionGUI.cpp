#include "OptionGUI.h"

#include "AmbisonicFormat.h"

namespace velmora
{
OptionGUI::Geometry OptionGUI::tessane()
{
    return {{0, 0, 435, 373}, {332, 30, 103, 250}, {343, 42, 80, 24}, {345, 70, 78, 19}, 100, SuiteMember::tessane};
}

OptionGUI::OptionGUI (ProcessorFrame& owner, Geometry panelGeometry)
    : processor (owner), geometry (panelGeometry), lookAndFeel (panelGeometry.member),
      transparentLookAndFeel (panelGeometry.member)
{
    setLookAndFeel (&lookAndFeel);

    transparentLookAndFeel.makeCloseArea (closeButton);
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    addMenu (presetList, "presetList");
    for (int index = 0; index < 3; ++index)
        presetList.addItem (AmbisonicFormat::menuTexts[(size_t) index], index + 1);

    addLabel (label_InputConfig, "label_InputConfig", geometry.labelText);

    refreshMenu();
    setSize (geometry.panel.getWidth(), geometry.panel.getHeight());
    startTimer (geometry.timerMilliseconds);
}

OptionGUI::~OptionGUI()
{
    stopTimer();
    closeButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void OptionGUI::addLabel (juce::Label& label, const juce::String& name, const juce::String& text,
                          juce::Justification justification)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (0xfffcfcfc));
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (label);
}

void OptionGUI::addMenu (juce::ComboBox& menu, const juce::String& name)
{
    menu.setName (name);
    menu.setEditableText (false);
    menu.setJustificationType (juce::Justification::centredLeft);
    menu.setTextWhenNothingSelected ({});
    menu.setTextWhenNoChoicesAvailable ("(no choices)");
    menu.addListener (this);
    addAndMakeVisible (menu);
}

void OptionGUI::refreshMenu()
{
    const int hostChannels = processor.getAmbisonicHostChannels();
    for (int index = 1; index < AmbisonicFormat::numConfigurations; ++index)
        presetList.setItemEnabled (index + 1, AmbisonicFormat::isConfigurationAvailable (index, hostChannels));

    const int itemId = AmbisonicFormat::menuPositionForConfiguration (processor.getConfigurationIndex()) + 1;
    if (presetList.getSelectedId() != itemId)
        presetList.setSelectedId (itemId, juce::dontSendNotification);
}

void OptionGUI::paint (juce::Graphics& g)
{
    if (geometry.sidePanel.isEmpty())
        return;
    g.setColour (juce::Colour (0xd0000000));
    g.fillRect (geometry.sidePanel);
    g.setColour (juce::Colour (0xffb9ac9a));
    g.fillRect (geometry.sidePanel.getX() - 1, geometry.sidePanel.getY(), 1, geometry.sidePanel.getHeight());
}

void OptionGUI::resized()
{
    closeButton.setBounds (0, 0, geometry.panel.getWidth(), geometry.panel.getHeight());
    label_InputConfig.setBounds (geometry.label);
    presetList.setBounds (geometry.menu);
}

void OptionGUI::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        setVisible (false);
}

void OptionGUI::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetList)
        return;
    const int position = presetList.getSelectedItemIndex();
    if (position >= 0 && position < AmbisonicFormat::numConfigurations)
        processor.setConfigurationIndex (position);
}
} // namespace velmora
