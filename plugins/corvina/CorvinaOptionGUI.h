#pragma once

#include "CorvinaProcessor.h"
#include "DragAndDrop.h"
#include "OptionGUI.h"

namespace corvina
{
// Corvina's settings panel (520 x 280 at (0, 30) over the editor): on the left the SOFA importer
// (the drop target and its Clear button), on the right the HRTF set, the input order and the
// bass boost. A 250 ms timer keeps the boxes and the drop target's text in step with the
// processor, without sending change notifications. Message thread only.
class OptionGUI : public velmora::OptionGUI
{
public:
    // HRTF box item ids.
    enum HrtfItem
    {
        neumannKu100 = 1,
        youtube360,
        facebook360,
        customSofa
    };

    static Geometry geometry();

    explicit OptionGUI (TexturePlugAudioProcessor&);
    ~OptionGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The processor's state as the drop target shows it.
    static velmora::DragAndDrop::Status sofaStatus (TexturePlugAudioProcessor&);
    // The HRTF item that shows the processor's filter choice.
    static int hrtfItemFor (const TexturePlugAudioProcessor&);

    juce::ComboBox& getHrtfBox() noexcept { return hrtfList; }
    juce::ComboBox& getInputBox() noexcept { return getConfigurationMenu(); }
    juce::ComboBox& getBassBoostBox() noexcept { return bassBoostList; }
    juce::TextButton& getClearButton() noexcept { return textButtonClear; }
    velmora::DragAndDrop& getDropTarget() noexcept { return dragAndDrop; }

    // Everything the timer refreshes.
    void refresh();

private:
    void timerCallback() override { refresh(); }
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    TexturePlugAudioProcessor& corvina;
    velmora::DragAndDrop dragAndDrop;
    juce::TextButton textButtonClear;
    juce::Label label_SofaImporter, label_Settings, label_FilterType, label_BassBoost;
    juce::ComboBox hrtfList, bassBoostList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionGUI)
};
} // namespace corvina
