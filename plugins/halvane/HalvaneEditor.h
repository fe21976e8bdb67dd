#pragma once

#include "AltLookAndFeel.h"
#include "AltLookAndFeel_Gain.h"
#include "AmbixVuMeters.h"
#include "EditorFrame.h"
#include "HalvaneProcessor.h"
#include "OptionTableGUI.h"

namespace halvane
{
// Halvane's editor (600 x 492): the picture of the current room under a 30 px top strip, the
// button that opens the response table with the room's name on it, the horizontal input meters,
// the dry/wet, decay, spread, pre-delay and gain knobs with the spread lock, and the response
// table, settings and about overlays. It calls the processor's loader and polls the processor's
// flags on the 50 ms timer. Message thread only.
class TexturePlugAudioProcessorEditor : public velmora::EditorFrame
{
public:
    static constexpr const char* presetLabelPrefix = "Impulse   |   ";

    explicit TexturePlugAudioProcessorEditor (TexturePlugAudioProcessor&);
    ~TexturePlugAudioProcessorEditor() override;

    void timerCallback() override;
    // Also "table" (the response table opened as its button would) and "table:COLUMN" (opened and
    // sorted by that column).
    bool showPanel (const juce::String& name) override;

    // The picture of the processor's current response: the built-in one of rooms 1 ... 30; for
    // the user's file (127, read successfully) a picture beside it; else an invalid image (the
    // default picture is shown).
    static juce::Image pictureFor (const TexturePlugAudioProcessor&);
    // A picture beside a response file: the file's name with the ending ".png", or else ".jpg";
    // an invalid image when neither loads.
    static juce::Image pictureBeside (const juce::String& responsePath);
    static velmora::EmbeddedImage builtInPicture (int response); // empty outside 1 ... 30
    static velmora::EmbeddedImage defaultPicture();

    const juce::Image& getRoomPicture() const noexcept { return roomPicture; }
    // What the picture area says about a user file that could not be loaded; empty otherwise.
    const juce::String& getRefusalText() const noexcept { return refusalText; }

    juce::Slider& getDryWetSlider() noexcept { return sliderDryWet; }
    juce::Slider& getDecaySlider() noexcept { return sliderDecay; }
    juce::Slider& getSpreadSlider() noexcept { return sliderSpread; }
    juce::Slider& getPreDelaySlider() noexcept { return sliderPreDelay; }
    juce::Slider& getGainSlider() noexcept { return sliderGain; }
    juce::ImageButton& getPresetButton() noexcept { return imageButtonPreset; }
    juce::Label& getPresetLabel() noexcept { return labelActivePreset; }
    juce::TextButton& getTableCloser() noexcept { return textButtonOptionTableGUI; }
    juce::ImageButton& getLockButton() noexcept { return imageButtonLock; }
    OptionTableGUI& getTablePanel() noexcept { return optionTableGUI; }
    velmora::AmbixVuMeters& getInputMeters() noexcept { return inputVuMeters; }

private:
    void updateMeters (int configurationIndex) override;
    void parametersRefreshed (int configurationIndex) override;
    void paintPictures (juce::Graphics&) override;
    void placeControls() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    void setUpKnob (juce::Slider&, const char* name, juce::LookAndFeel&, int textBoxWidth);
    // The current response's row, name, picture and the drop target's report.
    void showResponse();
    void showTable (bool shown);
    void applyLock (int locked);
    void updateLockVisibility();

    TexturePlugAudioProcessor& processor;

    velmora::AltLookAndFeel altLookAndFeel;
    velmora::AltLookAndFeel_Gain gainLookAndFeel;

    velmora::AmbixVuMeters inputVuMeters;
    juce::Slider sliderDryWet, sliderDecay, sliderSpread, sliderPreDelay, sliderGain;
    juce::ImageButton imageButtonLock;
    OptionTableGUI optionTableGUI;
    juce::ImageButton imageButtonPreset;
    juce::Label labelActivePreset;
    juce::TextButton textButtonOptionTableGUI;

    juce::Image roomPicture; // 600 x 300, drawn at (0, 30)
    // The response has no picture of its own: the default one, not drawn under the open table.
    bool roomPictureIsDefault = false;
    juce::String refusalText; // drawn over the default picture when the user's file was refused
    int shownTableOpened = 0; // the isOptionTableGuiOpened last applied
    int shownLock = -1;       // the lockSpread last applied; -1 before the first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TexturePlugAudioProcessorEditor)
};
} // namespace halvane
