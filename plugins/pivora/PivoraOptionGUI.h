#pragma once

#include "OptionGUI.h"
#include "PivoraProcessor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <string>

namespace pivora
{
// Pivora's option panel over the editor (556 x 418): the input layout, output order and
// distance-attenuation menus, and this instance's place in the scene (the scene window button,
// whether the instance is shown, its colour and its label). A 50 ms timer keeps the menus in step
// with the host's channel counts and the processor. Message thread only.
class OptionGUI : public velmora::OptionGUI, private juce::TextEditor::Listener
{
public:
    static constexpr int refreshMilliseconds = 50;

    explicit OptionGUI (TexturePlugAudioProcessor&);
    ~OptionGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // One 50 ms tick.
    void timerCallback() override;

    // Whether the input menu offers this menu position on a host bus of this many channels.
    static bool isInputPositionOffered (int hostInputChannels, int menuPosition) noexcept;

    juce::ComboBox& getInputMenu() noexcept { return comboBox_idxInputConfig; }
    juce::ComboBox& getOutputMenu() noexcept { return presetList; }
    juce::ComboBox& getAttenuationMenu() noexcept { return comboBox_idxDistAttenuationFactor; }
    juce::TextButton& getSceneButton() noexcept { return sceneButton; }
    juce::ImageButton& getVisibilityToggle() noexcept { return visibilityToggle; }
    juce::ColourSelector& getColourSelector() noexcept { return colourSelector; }
    juce::TextEditor& getLabelEditor() noexcept { return textEditor_WidgetLabel; }

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    void synchroniseColourAndLabel();

    TexturePlugAudioProcessor& pivora;

    juce::ComboBox comboBox_idxInputConfig;
    juce::Label label_OutputConfig;
    juce::Label label_Rolloff;
    juce::ComboBox comboBox_idxDistAttenuationFactor;
    juce::GroupComponent groupMirelle;
    juce::TextButton sceneButton;
    juce::ImageButton visibilityToggle;
    juce::ColourSelector colourSelector;
    juce::Label label_WidgetLabel;
    juce::TextEditor textEditor_WidgetLabel;

    // The colour and label panel and processor agreed on last: a change on either side since then
    // is carried to the other.
    std::uint32_t agreedColour;
    std::string agreedLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionGUI)
};
} // namespace pivora
