// Pivora's editor and option panel: layout, knobs and their host gestures, menus by the host's
// channel counts, the view toggle and the scene toggle, meters arranged by layout and order, and
// the colour and label reaching pads and scene.

#include "PivoraEditor.h"
#include "GuiTestSupport.h"
#include "InputMeterLayout.h"
#include "PivoraOptionGUI.h"
#include "PivoraProcessor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace pivora;
using Parameter = TexturePlugAudioProcessor::ParameterIndex;
using velmora::test::click;
using velmora::test::HostRecorder;
using velmora::test::mouseAt;

// A processor on (inputs, outputs) host channels with its editor open, as a host would have it.
struct OpenEditor : velmora::test::EditorHost<TexturePlugAudioProcessor, TexturePlugAudioProcessorEditor>
{
    explicit OpenEditor (int inputs = 2, int outputs = 16)
    {
        prepareOnBuses (inputs, outputs);
        open();
    }

    OptionGUI& options() { return editor->getPivoraOptions(); }
};

TEST (PivoraEditor, ChildrenSitWhereTheLayoutPutsThem)
{
    OpenEditor open;
    auto& editor = *open.editor;
    EXPECT_EQ (editor.getWidth(), 556);
    EXPECT_EQ (editor.getHeight(), 503);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds;
        bool visible;
    };
    const Case editorCases[] = {
        {"PadDist", {4, 30, 375, 375}, true},
        {"Pad", {31, 61, 382, 317}, false},
        {"sliderEleVertical", {377, 70, 29, 293}, true},
        {"sliderAzi", {12, 433, 93, 56}, true},
        {"sliderEle", {115, 433, 93, 56}, true},
        {"sliderDist", {217, 433, 93, 56}, true},
        {"sliderWidth", {325, 433, 93, 56}, true},
        {"sliderGain", {434, 431, 114, 70}, true},
        {"inputVuMeters", {441, 60, 29, 338}, true},
        {"outputVuMeters", {471, 60, 37, 320}, true},
        {"sliderEyeButton", {25, 385, 50, 31}, true},
        {"imageButtonVue", {79, 390, 19, 19}, true},
        {"engrenage", {528, 6, 18, 18}, true},
        {"new button", {0, 0, 173, 28}, true},
    };
    for (const auto& c : editorCases)
    {
        auto* child = velmora::test::findChild (editor, c.name);
        ASSERT_NE (child, nullptr) << c.name;
        EXPECT_EQ (child->getBounds(), c.bounds) << c.name;
        EXPECT_EQ (child->isVisible(), c.visible) << c.name;
    }
    EXPECT_FALSE (editor.getOptionPanel().isVisible());
    EXPECT_FALSE (editor.getAboutPanel().isVisible());
    EXPECT_EQ (editor.getOptionPanel().getBounds(), juce::Rectangle<int> (0, 0, 556, 418));
    EXPECT_EQ (editor.getAboutPanel().getBounds(), juce::Rectangle<int> (0, 0, 556, 503));
    EXPECT_EQ (editor.getAboutPanel().getTitleLabel().getText(), "Pivora v1.2");

    struct PanelCase
    {
        const char* name;
        juce::Rectangle<int> bounds;
        const char* text;
    };
    const PanelCase panelCases[] = {
        {"label_InputConfig", {316, 40, 53, 24}, "Input"},
        {"comboBox_idxInputConfig", {365, 42, 167, 19}, ""},
        {"label_OutputConfig", {401, 70, 56, 24}, "Output"},
        {"comboBox_idxOutputConfig", {457, 72, 75, 19}, ""},
        {"label_Rolloff", {278, 102, 179, 24}, "Distance Attenuation Factor"},
        {"comboBox_idxDistAttenuationFactor", {457, 104, 75, 19}, ""},
        {"Mirelle", {264, 140, 272, 254}, ""},
        {"sceneButton", {298, 167, 159, 24}, "Open/Close Mirelle "},
        {"new button", {483, 168, 24, 24}, ""},
        {"colourSelector", {286, 191, 230, 168}, ""},
        {"label_WidgetLabel", {295, 357, 50, 24}, "Label"},
        {"textEditor_WidgetLabel", {342, 359, 163, 19}, ""},
        {"closeButton", {0, 0, 556, 418}, ""},
    };
    auto& panel = open.options();
    for (const auto& c : panelCases)
    {
        auto* child = velmora::test::findChild (panel, c.name);
        ASSERT_NE (child, nullptr) << c.name;
        EXPECT_EQ (child->getBounds(), c.bounds) << c.name;
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_EQ (label->getText(), c.text) << c.name;
        }
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            EXPECT_EQ (button->getButtonText(), c.text) << c.name;
        }
    }
    EXPECT_EQ (panel.getChildren().getFirst()->getName(), "closeButton") << "behind everything else";
    EXPECT_EQ (panel.getAttenuationMenu().getItemText (0), "Off");
    EXPECT_EQ (panel.getAttenuationMenu().getItemText (5), "5");
    EXPECT_EQ (panel.getInputMenu().getItemText (12), "8.0 - L R C Ls Rs Cs Sl Sr");
    EXPECT_EQ (panel.getInputMenu().getItemText (13), "8.0 - L C R Sr Rs Cs Ls Sl");
}

TEST (PivoraEditor, KnobsShowTheParametersAndSendMappedValuesInGestures)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& processor = open.processor;
    processor.setParameter (Parameter::azimuth, 0.75f);
    processor.setParameter (Parameter::elevation, 0.25f);
    processor.setParameter (Parameter::distance, 0.5f);
    processor.setParameter (Parameter::width, 0.3f);
    processor.setParameter (Parameter::gain, 0.5f);
    HostRecorder host (processor);
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (editor.getAzimuthKnob().getValue(), 90.0);
    EXPECT_DOUBLE_EQ (editor.getElevationKnob().getValue(), -45.0);
    EXPECT_DOUBLE_EQ (editor.getElevationSlider().getValue(), -45.0);
    EXPECT_DOUBLE_EQ (editor.getDistanceKnob().getValue(), 2.0);
    EXPECT_DOUBLE_EQ (editor.getWidthKnob().getValue(), 30.0);
    EXPECT_DOUBLE_EQ (editor.getGainKnob().getValue(), -40.0);
    EXPECT_TRUE (host.events.empty()) << "a refresh sends nothing back";
    EXPECT_EQ (editor.getAzimuthKnob().getTextFromValue (90.0), juce::String::fromUTF8 ("90\xc2\xb0"));
    EXPECT_EQ (editor.getDistanceKnob().getTextFromValue (2.0), "2.0 m");

    // Double clicks: 1 m for the distance, 0 for the others, each inside its own gesture.
    struct Case
    {
        juce::Slider* slider;
        int parameter;
        float sent;
    };
    const Case cases[] = {
        {&editor.getAzimuthKnob(), Parameter::azimuth, 0.5f},
        {&editor.getElevationKnob(), Parameter::elevation, 0.5f},
        {&editor.getDistanceKnob(), Parameter::distance, 0.25f},
        {&editor.getWidthKnob(), Parameter::width, 0.0f},
        {&editor.getGainKnob(), Parameter::gain, 0.9f},
    };
    for (const auto& c : cases)
    {
        host.events.clear();
        host.values.clear();
        processor.setParameter (Parameter::elevation, 0.25f);
        editor.timerCallback();
        c.slider->mouseDoubleClick (mouseAt (*c.slider, {50.0f, 20.0f}, {50.0f, 20.0f}, 2));
        const auto p = std::to_string (c.parameter);
        EXPECT_EQ (host.events, (std::vector<std::string>{"begin " + p, "set " + p, "end " + p})) << c.parameter;
        ASSERT_FALSE (host.values.empty());
        EXPECT_FLOAT_EQ (host.values.back(), c.sent) << c.parameter;
    }

    // The elevation slider beside the distance pad writes the elevation too.
    host.events.clear();
    auto& vertical = editor.getElevationSlider();
    vertical.mouseDoubleClick (mouseAt (vertical, {14.0f, 50.0f}, {14.0f, 50.0f}, 2));
    EXPECT_EQ (host.events, (std::vector<std::string>{"begin 1", "set 1", "end 1"}));
    EXPECT_FLOAT_EQ (processor.getParameterValue (Parameter::elevation), 0.5f);
}

TEST (PivoraEditor, DistanceBoxTurnsRedNearerThanOneMetre)
{
    OpenEditor open;
    auto& editor = *open.editor;
    const auto boxColour = [&]
    { return editor.getDistanceKnob().findColour (juce::Slider::textBoxBackgroundColourId); };
    for (const auto& [normalised, colour] : {std::pair{0.225f, 0xa0f00000u}, std::pair{0.25f, 0x5092928du},
                                             std::pair{0.0f, 0xa0f00000u}, std::pair{1.0f, 0x5092928du}})
    {
        open.processor.setParameter (Parameter::distance, normalised);
        editor.timerCallback();
        EXPECT_EQ (boxColour(), juce::Colour (colour)) << normalised * 4.0f << " m";
    }
}

TEST (PivoraEditor, MenusOfferWhatTheHostsChannelsCarry)
{
    struct Case
    {
        int inputs, outputs;
        int inputPositionsOffered; // the first n menu positions
        bool order2, order3;
    };
    const Case cases[] = {
        {1, 16, 1, true, true}, {2, 16, 2, true, true},   {4, 9, 4, true, false},
        {6, 16, 8, true, true}, {8, 4, 16, false, false},
    };
    for (const auto& c : cases)
    {
        OpenEditor open (c.inputs, c.outputs);
        ASSERT_TRUE (open.busesAccepted) << c.inputs << " in, " << c.outputs << " out";
        auto& panel = open.options();
        panel.timerCallback();
        for (int position = 0; position < 16; ++position)
            EXPECT_EQ (panel.getInputMenu().isItemEnabled (position + 1), position < c.inputPositionsOffered)
                << c.inputs << " inputs, position " << position;
        EXPECT_TRUE (panel.getOutputMenu().isItemEnabled (1));
        EXPECT_EQ (panel.getOutputMenu().isItemEnabled (2), c.order2) << c.outputs << " outputs";
        EXPECT_EQ (panel.getOutputMenu().isItemEnabled (3), c.order3) << c.outputs << " outputs";
    }
    // Counts no layout reads offer nothing (the buses refuse them, but a host may still send them).
    for (int count : {0, 3, 5, 7, 9, 16})
        for (int position = 0; position < 16; ++position)
            EXPECT_FALSE (OptionGUI::isInputPositionOffered (count, position)) << count << " inputs";
}

TEST (PivoraEditor, MenusSetLayoutOrderAndAttenuation)
{
    OpenEditor open (8, 16);
    auto& panel = open.options();
    auto& processor = open.processor;
    panel.timerCallback();

    // The 13th entry is "8.0 - L R C Ls Rs Cs Sl Sr", ID 13; the 14th ID 12.
    panel.getInputMenu().setSelectedId (13, juce::sendNotificationSync);
    EXPECT_EQ (processor.getInputLayout(), 13);
    panel.timerCallback();
    EXPECT_EQ (panel.getInputMenu().getSelectedId(), 13) << "the timer keeps the entry selected";
    panel.getInputMenu().setSelectedId (14, juce::sendNotificationSync);
    EXPECT_EQ (processor.getInputLayout(), 12);
    panel.getInputMenu().setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (processor.getInputLayout(), 5);

    panel.getOutputMenu().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor.getOutputConfiguration(), 1);
    EXPECT_TRUE (processor.isParametersChangedFlagSet());

    panel.getAttenuationMenu().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (processor.getDistanceAttenuation(), 3);

    // Changes from elsewhere (a restored state) are shown by the next tick, without notification.
    velmora::test::restore (processor, std::string ("<Root><inputConfigID>12</inputConfigID>"
                                                    "<idxDistAttenuationFactor>5</idxDistAttenuationFactor></Root>"));
    panel.timerCallback();
    EXPECT_EQ (panel.getInputMenu().getSelectedId(), 14);
    EXPECT_EQ (panel.getAttenuationMenu().getSelectedId(), 6);
    velmora::test::restore (processor, std::string ("<Root><inputConfigID>40</inputConfigID></Root>"));
    panel.timerCallback();
    EXPECT_EQ (panel.getInputMenu().getSelectedId(), 0) << "an ID outside the table selects nothing";
    EXPECT_EQ (processor.getInputLayout(), 40);
}

TEST (PivoraEditor, SceneToggleSendsTwoValuesInsideOneGesture)
{
    OpenEditor open;
    auto& toggle = open.options().getVisibilityToggle();
    open.options().timerCallback();
    ASSERT_TRUE (toggle.getToggleState());
    HostRecorder host (open.processor);

    click (toggle); // off
    EXPECT_EQ (host.events, (std::vector<std::string>{"begin 5", "set 5", "set 5", "end 5"}));
    EXPECT_EQ (host.values, (std::vector<float>{0.1f, 0.0f}));
    EXPECT_FALSE (open.processor.isWidgetVisible());

    host.events.clear();
    host.values.clear();
    click (toggle); // on
    EXPECT_EQ (host.events, (std::vector<std::string>{"begin 5", "set 5", "set 5", "end 5"}));
    EXPECT_EQ (host.values, (std::vector<float>{0.9f, 1.0f}));
    EXPECT_TRUE (open.processor.isWidgetVisible());

    // Automation of the parameter moves the toggle without a notification.
    host.events.clear();
    open.processor.setParameter (Parameter::showOnMirelle, 0.2f);
    open.options().timerCallback();
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_TRUE (host.events.empty());
}

TEST (PivoraEditor, ViewToggleSwitchesThePadAndIsSavedWithTheState)
{
    OpenEditor open;
    auto& editor = *open.editor;
    EXPECT_EQ (editor.getShownView(), TexturePlugAudioProcessorEditor::distanceView);
    HostRecorder host (open.processor);

    click (editor.getViewToggle());
    EXPECT_EQ (editor.getShownView(), TexturePlugAudioProcessorEditor::mapView);
    EXPECT_TRUE (editor.getPad().isVisible());
    EXPECT_FALSE (editor.getPadDist().isVisible());
    EXPECT_FALSE (editor.getElevationSlider().isVisible());
    EXPECT_EQ (open.processor.getGuiIndex(), 1);
    EXPECT_TRUE (host.events.empty()) << "the view is no host parameter";

    // Saved as "idxGUI", restored into another instance, shown by its editor when it opens.
    const auto state = velmora::test::stateOf (open.processor);
    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
    EXPECT_TRUE (text.contains ("<idxGUI>1</idxGUI>")) << text;
    OpenEditor other;
    EXPECT_EQ (other.editor->getShownView(), TexturePlugAudioProcessorEditor::distanceView);
    velmora::test::restore (other.processor, state);
    other.editor->timerCallback();
    EXPECT_EQ (other.editor->getShownView(), TexturePlugAudioProcessorEditor::mapView);
    EXPECT_TRUE (other.editor->getViewToggle().getToggleState());
    other.close();
    other.open();
    EXPECT_EQ (other.editor->getShownView(), TexturePlugAudioProcessorEditor::mapView);

    click (editor.getViewToggle());
    EXPECT_EQ (editor.getShownView(), TexturePlugAudioProcessorEditor::distanceView);
    EXPECT_TRUE (editor.getPadDist().isVisible());
    EXPECT_TRUE (editor.getElevationSlider().isVisible());
    EXPECT_EQ (open.processor.getGuiIndex(), 0);
}

TEST (PivoraEditor, InputMetersStandByTheirChannelsRoles)
{
    struct Cell
    {
        int channel;
        juce::Rectangle<int> bounds;
    };
    struct Case
    {
        int layoutId;
        std::vector<Cell> cells; // every shown meter; the others are hidden
    };
    const juce::Rectangle<int> hidden;
    const Case cases[] = {
        {-1, {{0, {6, 0, 3, 320}}, {1, {16, 0, 3, 320}}}},
        {0, {{0, {6, 0, 3, 320}}, {1, {16, 0, 3, 320}}}},
        {3, // L R Rs Ls
         {{0, {6, 168, 3, 152}}, {1, {16, 168, 3, 152}}, {2, {16, 0, 3, 152}}, {3, {6, 0, 3, 152}}}},
        {5, // L C R Ls Rs Lfe
         {{0, {6, 224, 3, 96}},
          {1, {6, 112, 3, 96}},
          {2, {16, 224, 3, 96}},
          {3, {6, 0, 3, 96}},
          {4, {16, 0, 3, 96}},
          {5, {16, 112, 3, 96}}}},
        {9, // L C R Sl Sr Ls Rs Lfe
         {{0, {6, 260, 3, 60}},
          {1, {6, 176, 3, 60}},
          {2, {16, 260, 3, 60}},
          {3, {6, 8, 3, 60}},
          {4, {16, 8, 3, 60}},
          {5, {6, 92, 3, 60}},
          {6, {16, 92, 3, 60}},
          {7, {16, 176, 3, 60}}}},
        {12, // L C R Sr Rs Cs Ls Sl
         {{0, {6, 260, 3, 60}},
          {1, {6, 176, 3, 60}},
          {2, {16, 260, 3, 60}},
          {3, {16, 8, 3, 60}},
          {4, {16, 92, 3, 60}},
          {5, {16, 176, 3, 60}},
          {6, {6, 92, 3, 60}},
          {7, {6, 8, 3, 60}}}},
    };
    OpenEditor open (8, 16);
    auto& bank = open.editor->getInputMeters();
    for (const auto& c : cases)
    {
        velmora::test::restore (open.processor, std::string ("<Root><inputConfigID>" + std::to_string (c.layoutId) +
                                                             "</inputConfigID></Root>"));
        open.editor->timerCallback();
        EXPECT_EQ (bank.getShownConfigurationIndex(), c.layoutId);
        for (int meter = 0; meter < 8; ++meter)
        {
            auto expected = hidden;
            for (const auto& cell : c.cells)
                if (cell.channel == meter)
                    expected = cell.bounds;
            EXPECT_EQ (bank.getMeter (meter).isVisible(), !expected.isEmpty()) << c.layoutId << " channel " << meter;
            if (!expected.isEmpty())
            {
                EXPECT_EQ (bank.getMeter (meter).getBounds(), expected) << c.layoutId << " channel " << meter;
                EXPECT_EQ (bank.getMeter (meter).getIndex(), meter) << "each meter shows its own channel's slot";
            }
        }
    }
    EXPECT_EQ (InputMeterLayout::familyOf (7), InputMeterLayout::fivePointOne);
    EXPECT_EQ (InputMeterLayout::familyOf (15), InputMeterLayout::eightPointZero);
    EXPECT_EQ (InputMeterLayout::familyOf (16), InputMeterLayout::monoOrStereo);
}

TEST (PivoraEditor, OutputMetersFollowTheOrder)
{
    OpenEditor open (2, 16);
    auto& bank = open.editor->getOutputMeters();
    struct Case
    {
        int index, shown, width, step, first;
    };
    for (const auto& c : {Case{0, 4, 3, 10, 1}, Case{1, 9, 3, 4, 0}, Case{2, 16, 1, 2, 2}, Case{7, 4, 3, 10, 1}})
    {
        open.processor.setOutputConfiguration (c.index);
        open.editor->timerCallback();
        for (int meter = 0; meter < 16; ++meter)
        {
            EXPECT_EQ (bank.getMeter (meter).isVisible(), meter < c.shown) << c.index << " meter " << meter;
            if (meter < c.shown)
            {
                EXPECT_EQ (bank.getMeter (meter).getBounds(),
                           juce::Rectangle<int> (c.first + c.step * meter, 0, c.width, 320))
                    << c.index << " meter " << meter;
            }
        }
        EXPECT_EQ (bank.getMeter (0).getIndex(), TexturePlugAudioProcessor::firstOutputMeter);
    }
}

TEST (PivoraEditor, LabelAndColourReachPadsAndScene)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& panel = open.options();
    auto& processor = open.processor;
    auto& registry = SceneRegistry::shared();
    registry.refresh();
    const auto id = registry.idOf (processor);
    const auto entryOf = [&]
    {
        for (const auto& entry : registry.entries())
            if (entry.id == id)
                return entry;
        return SceneEntry{};
    };

    panel.getLabelEditor().setText ("Lead vocal", true); // told to its listeners by a message
    EXPECT_TRUE (velmora::test::pumpUntil ([&] { return processor.getWidgetLabel() == "Lead vocal"; }));
    registry.refresh(); // one scene refresh later (the window's own may have run meanwhile)
    EXPECT_EQ (entryOf().label, "Lead vocal");

    panel.getColourSelector().setCurrentColour (juce::Colour (0xff22cc88), juce::sendNotificationSync);
    panel.timerCallback();
    EXPECT_EQ (processor.getWidgetColour(), 0xff22cc88u);
    editor.timerCallback();
    EXPECT_EQ (editor.getPad().getWidgetColour(), juce::Colour (0xff22cc88));
    EXPECT_EQ (editor.getPadDist().getWidgetColour(), juce::Colour (0xff22cc88));
    registry.refresh();
    EXPECT_EQ (entryOf().widgetColour, 0xff22cc88u);

    // A colour and label restored while the panel is open are shown there, not undone by it.
    velmora::test::restore (processor, std::string ("<Root><widgetColour>ff123456</widgetColour>"
                                                    "<widgetLabel>Restored</widgetLabel></Root>"));
    panel.timerCallback();
    panel.timerCallback();
    EXPECT_EQ (processor.getWidgetColour(), 0xff123456u);
    EXPECT_EQ (panel.getColourSelector().getCurrentColour(), juce::Colour (0xff123456));
    EXPECT_EQ (processor.getWidgetLabel(), "Restored");
    EXPECT_EQ (panel.getLabelEditor().getText(), "Restored");
}

TEST (PivoraEditor, ControlsFollowAutomationWithinOneTickWithoutEcho)
{
    OpenEditor open;
    HostRecorder host (open.processor);
    open.processor.setParameter (Parameter::azimuth, 0.25f);
    EXPECT_TRUE (velmora::test::pumpUntil ([&] { return !open.processor.isParametersChangedFlagSet(); }))
        << "the editor's own 50 ms timer";
    EXPECT_DOUBLE_EQ (open.editor->getAzimuthKnob().getValue(), -90.0);
    EXPECT_NEAR (open.editor->getPadDist().getView().centreX, 0.5f - 0.5f * 0.92f * 0.25f, 1e-6) << "cross to the left";
    EXPECT_NEAR (open.editor->getPad().getCrossX(), 0.25f, 1e-6);
    EXPECT_TRUE (host.events.empty());
}
} // namespace
