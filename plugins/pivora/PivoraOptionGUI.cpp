#include "PivoraOptionGUI.h"

#include "SceneWindowHolder.h"
#include "VelmoraArtwork.h"

namespace pivora
{
namespace
{
    using Parameter = TexturePlugAudioProcessor::ParameterIndex;

    const juce::Colour labelColour{0xfffcfcfc};

    velmora::OptionGUI::Geometry panelGeometry()
    {
        // The frame's label names the input menu here; its order menu is the output menu.
        return {{0, 0, 556, 418},
                {},
                {316, 40, 53, 24},
                {457, 72, 75, 19},
                OptionGUI::refreshMilliseconds,
                velmora::SuiteMember::pivora};
    }

    const char* const attenuationTexts[] = {"Off", "1", "2", "3", "4", "5"};
} // namespace

OptionGUI::OptionGUI (TexturePlugAudioProcessor& owner)
    : velmora::OptionGUI (owner, panelGeometry()), pivora (owner),
      colourSelector (juce::ColourSelector::showColourspace, 4, 7), agreedColour (owner.getWidgetColour()),
      agreedLabel (owner.getWidgetLabel())
{
    label_InputConfig.setText ("Input", juce::dontSendNotification);
    label_InputConfig.setJustificationType (juce::Justification::centredRight);
    presetList.setName ("comboBox_idxOutputConfig");

    addMenu (comboBox_idxInputConfig, "comboBox_idxInputConfig");
    for (int position = 0; position < InputLayouts::count; ++position)
        comboBox_idxInputConfig.addItem (InputLayouts::forId (InputLayouts::idForMenuPosition (position)).menuText,
                                         position + 1);

    addLabel (label_OutputConfig, "label_OutputConfig", "Output", juce::Justification::centredRight);
    addLabel (label_Rolloff, "label_Rolloff", "Distance Attenuation Factor", juce::Justification::centredRight);
    addMenu (comboBox_idxDistAttenuationFactor, "comboBox_idxDistAttenuationFactor");
    for (int index = 0; index < TexturePlugAudioProcessor::numAttenuationIndexes; ++index)
        comboBox_idxDistAttenuationFactor.addItem (attenuationTexts[index], index + 1);

    groupMirelle.setName ("Mirelle");
    groupMirelle.setText ("Mirelle");
    groupMirelle.setColour (juce::GroupComponent::outlineColourId, juce::Colour (0xd2fcfcfc));
    groupMirelle.setColour (juce::GroupComponent::textColourId, labelColour);
    addAndMakeVisible (groupMirelle);

    sceneButton.setName ("sceneButton");
    sceneButton.setButtonText ("Open/Close Mirelle ");
    sceneButton.addListener (this);
    addAndMakeVisible (sceneButton);

    const auto off =
        juce::ImageCache::getFromMemory (VelmoraArt::pivora_scene_off_png, VelmoraArt::pivora_scene_off_pngSize);
    const auto on =
        juce::ImageCache::getFromMemory (VelmoraArt::pivora_scene_on_png, VelmoraArt::pivora_scene_on_pngSize);
    visibilityToggle.setName ("new button");
    visibilityToggle.setClickingTogglesState (true);
    visibilityToggle.setImages (false, true, true, off, 1.0f, juce::Colours::transparentBlack, off, 1.0f,
                                juce::Colours::white.withAlpha (0.15f), on, 1.0f, juce::Colours::transparentBlack);
    visibilityToggle.addListener (this);
    addAndMakeVisible (visibilityToggle);

    colourSelector.setName ("colourSelector");
    colourSelector.setCurrentColour (juce::Colour (agreedColour), juce::dontSendNotification);
    addAndMakeVisible (colourSelector);

    addLabel (label_WidgetLabel, "label_WidgetLabel", "Label", juce::Justification::centredRight);

    textEditor_WidgetLabel.setName ("textEditor_WidgetLabel");
    textEditor_WidgetLabel.setMultiLine (false);
    textEditor_WidgetLabel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textEditor_WidgetLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor_WidgetLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffbdd1ee));
    textEditor_WidgetLabel.setText (juce::String::fromUTF8 (agreedLabel.c_str()), juce::dontSendNotification);
    textEditor_WidgetLabel.addListener (this);
    addAndMakeVisible (textEditor_WidgetLabel);

    timerCallback();
    resized();
}

OptionGUI::~OptionGUI() { stopTimer(); }

bool OptionGUI::isInputPositionOffered (int hostInputChannels, int menuPosition) noexcept
{
    // Mono; + Stereo; + both 4.0; + all 5.1; all.
    int offered = 0;
    switch (hostInputChannels)
    {
        case 1:
            offered = 1;
            break;
        case 2:
            offered = 2;
            break;
        case 4:
            offered = 4;
            break;
        case 6:
            offered = 8;
            break;
        case 8:
            offered = InputLayouts::count;
            break;
        default:
            break;
    }
    return menuPosition >= 0 && menuPosition < offered;
}

void OptionGUI::paint (juce::Graphics& g)
{
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::black, 570.0f, 38.0f, juce::Colour (0x4b000000), 148.0f, 60.0f, false));
    g.fillRect (0, 30, 556, 388);
}

void OptionGUI::resized()
{
    velmora::OptionGUI::resized();
    comboBox_idxInputConfig.setBounds (365, 42, 167, 19);
    label_OutputConfig.setBounds (401, 70, 56, 24);
    label_Rolloff.setBounds (278, 102, 179, 24);
    comboBox_idxDistAttenuationFactor.setBounds (457, 104, 75, 19);
    groupMirelle.setBounds (264, 140, 272, 254);
    sceneButton.setBounds (298, 167, 159, 24);
    visibilityToggle.setBounds (483, 168, 24, 24);
    colourSelector.setBounds (286, 191, 230, 168);
    label_WidgetLabel.setBounds (295, 357, 50, 24);
    textEditor_WidgetLabel.setBounds (342, 359, 163, 19);
}

void OptionGUI::timerCallback()
{
    const int hostInputs = pivora.getTotalNumInputChannels();
    for (int position = 0; position < InputLayouts::count; ++position)
        comboBox_idxInputConfig.setItemEnabled (position + 1, isInputPositionOffered (hostInputs, position));
    const int layoutId = pivora.getInputLayout();
    const int inputItem =
        juce::isPositiveAndBelow (layoutId, InputLayouts::count) ? InputLayouts::menuPositionForId (layoutId) + 1 : 0;
    if (comboBox_idxInputConfig.getSelectedId() != inputItem)
        comboBox_idxInputConfig.setSelectedId (inputItem, juce::dontSendNotification);

    refreshMenu();

    const int attenuationItem = pivora.getDistanceAttenuation() + 1;
    if (comboBox_idxDistAttenuationFactor.getSelectedId() != attenuationItem)
        comboBox_idxDistAttenuationFactor.setSelectedId (attenuationItem, juce::dontSendNotification);

    visibilityToggle.setToggleState (pivora.isWidgetVisible(), juce::dontSendNotification);
    synchroniseColourAndLabel();
}

void OptionGUI::synchroniseColourAndLabel()
{
    // The user's pick wins; a colour changed elsewhere (a state restored) is shown, not undone.
    const auto picked = colourSelector.getCurrentColour().getARGB();
    if (picked != agreedColour)
    {
        agreedColour = picked;
        pivora.setWidgetColour (picked);
    }
    else if (pivora.getWidgetColour() != agreedColour)
    {
        agreedColour = pivora.getWidgetColour();
        colourSelector.setCurrentColour (juce::Colour (agreedColour), juce::dontSendNotification);
    }

    // A label changed elsewhere is shown unless the user is typing one.
    const auto label = pivora.getWidgetLabel();
    if (label != agreedLabel && !textEditor_WidgetLabel.hasKeyboardFocus (true))
    {
        agreedLabel = label;
        textEditor_WidgetLabel.setText (juce::String::fromUTF8 (label.c_str()), juce::dontSendNotification);
    }
}

void OptionGUI::buttonClicked (juce::Button* button)
{
    if (button == &sceneButton)
    {
        if (SceneWindowHolder::getWindow() != nullptr)
        {
            auto& visible = SceneRegistry::shared().windowState().visible;
            visible.store (!visible.load());
            pivora.raiseWindowStateChanged();
        }
        return;
    }
    if (button == &visibilityToggle)
    {
        // Two steps inside one gesture, as hosts that record only changes within a gesture expect.
        auto& parameter = pivora.parameter (Parameter::showOnMirelle);
        const bool on = visibilityToggle.getToggleState();
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (on ? 0.9f : 0.1f);
        parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
        parameter.endChangeGesture();
        return;
    }
    velmora::OptionGUI::buttonClicked (button);
}

void OptionGUI::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &comboBox_idxInputConfig)
    {
        const int position = comboBox_idxInputConfig.getSelectedItemIndex();
        if (position >= 0) // no selection changes nothing
            pivora.setInputLayout (position < InputLayouts::count ? InputLayouts::idForMenuPosition (position) : 0);
        return;
    }
    if (box == &comboBox_idxDistAttenuationFactor)
    {
        const int position = comboBox_idxDistAttenuationFactor.getSelectedItemIndex();
        if (position >= 0)
            pivora.setDistanceAttenuation (position);
        return;
    }
    velmora::OptionGUI::comboBoxChanged (box);
}

void OptionGUI::textEditorTextChanged (juce::TextEditor& editor)
{
    agreedLabel = editor.getText().toStdString();
    pivora.setWidgetLabel (agreedLabel);
}
} // namespace pivora
