#include "TessaneEditor.h"
#include "GuiTestSupport.h"
#include "ProcessorHarness.h"
#include "RealtimeScope.h"
#include "TessaneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using tessane::TexturePlugAudioProcessor;
using tessane::TexturePlugAudioProcessorEditor;
using velmora::test::HostRecorder;

// A processor on `channels` host channels with its editor open, as a host would have it.
struct OpenEditor : velmora::test::EditorHost<TexturePlugAudioProcessor, TexturePlugAudioProcessorEditor>
{
    explicit OpenEditor (int channels = 16)
    {
        prepareOnBuses (channels, channels);
        open();
    }
};

// The normalised value a vertical drag of `pixels` sends from `start` on a knob with this range
// and skew, worked out from the drag rule (a fixed pixel count for the whole travel) on its own.
double dragged (double start, double minimum, double maximum, double skew, double interval, double pixels,
                double pixelsForFullRange)
{
    const double startProportion = std::pow ((start - minimum) / (maximum - minimum), skew);
    const double proportion = juce::jlimit (0.0, 1.0, startProportion + pixels / pixelsForFullRange);
    const double value = minimum + (maximum - minimum) * std::pow (proportion, 1.0 / skew);
    const double snapped = minimum + interval * std::round ((value - minimum) / interval);
    return (snapped - minimum) / (maximum - minimum);
}

void drag (juce::Slider& slider, float pixelsUp)
{
    const juce::Point<float> down (24.0f, 24.0f);
    slider.mouseDown (velmora::test::mouseAt (slider, down, down));
    slider.mouseDrag (velmora::test::mouseAt (slider, down.translated (0.0f, -pixelsUp * 0.5f), down));
    slider.mouseDrag (velmora::test::mouseAt (slider, down.translated (0.0f, -pixelsUp), down));
    slider.mouseUp (velmora::test::mouseAt (slider, down.translated (0.0f, -pixelsUp), down));
}

TEST (TessaneEditor, ChildrenSitWhereTheLayoutPutsThem)
{
    OpenEditor open;
    auto& editor = *open.editor;
    EXPECT_EQ (editor.getWidth(), 435);
    EXPECT_EQ (editor.getHeight(), 365);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        {"outputVuMeters", {235, 76, 35, 162}},  {"engrenage", {407, 6, 18, 18}},
        {"sliderGain", {10, 294, 114, 70}},      {"new button", {0, 0, 208, 28}},
        {"sliderAttack", {153, 306, 113, 56}},   {"sliderRelease", {312, 306, 113, 56}},
        {"sliderThreshold", {367, 71, 64, 137}}, {"vuMeterGainReduction", {155, 30, 27, 250}},
        {"blueLine", {216, 115, 72, 3}},         {"inputVuMeters", {66, 76, 35, 162}},
    };
    for (const auto& c : cases)
    {
        auto* child = velmora::test::findChild (editor, c.name);
        ASSERT_NE (child, nullptr) << c.name;
        EXPECT_EQ (child->getBounds(), c.bounds) << c.name;
        EXPECT_TRUE (child->isVisible()) << c.name;
    }
    EXPECT_FALSE (editor.getOptionPanel().isVisible());
    EXPECT_FALSE (editor.getAboutPanel().isVisible());
    EXPECT_EQ (editor.getOptionPanel().getBounds(), juce::Rectangle<int> (0, 0, 435, 373));
    EXPECT_EQ (editor.getAboutPanel().getBounds(), juce::Rectangle<int> (0, 0, 435, 373));
    // The panels lie over everything else.
    EXPECT_EQ (editor.getChildren().getLast(), &editor.getAboutPanel());
    EXPECT_EQ (editor.getAboutPanel().getTitleLabel().getText(), "Tessane v1.2");
}

TEST (TessaneEditor, OpensShowingTheProcessorsValues)
{
    TexturePlugAudioProcessor processor (velmora::HostKind::other);
    processor.setParameter (TexturePlugAudioProcessor::inputGain, 0.5f);
    processor.setParameter (TexturePlugAudioProcessor::attackTime, 0.25f);
    processor.setParameter (TexturePlugAudioProcessor::releaseTime, 0.3f);
    processor.setParameter (TexturePlugAudioProcessor::maxPeakLevel, 1.0f);
    std::unique_ptr<TexturePlugAudioProcessorEditor> editor (
        dynamic_cast<TexturePlugAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    EXPECT_DOUBLE_EQ (editor->getGainSlider().getValue(), 30.0);
    EXPECT_DOUBLE_EQ (editor->getAttackSlider().getValue(), 10.0);
    EXPECT_DOUBLE_EQ (editor->getReleaseSlider().getValue(), 300.0);
    EXPECT_DOUBLE_EQ (editor->getThresholdSlider().getValue(), 10.0);
    EXPECT_EQ (editor->getBlueLine().getY(), 75);
    EXPECT_EQ (editor->getThresholdSlider().getTextFromValue (10.0), "10 dB");
    EXPECT_EQ (editor->getAttackSlider().getTextFromValue (10.0), "10.0 ms");
    processor.editorBeingDeleted (editor.get());
}

// Host automation reaches the controls at the next tick, and nothing is sent back to the host.
TEST (TessaneEditor, AutomationReachesTheKnobsWithinOneTickWithoutEcho)
{
    OpenEditor open;
    auto& editor = *open.editor;
    HostRecorder host (open.processor);

    struct Case
    {
        int parameter;
        float normalised;
        juce::Slider* slider;
        double shown;
        int markerY;
    };
    const Case cases[] = {
        {TexturePlugAudioProcessor::maxPeakLevel, 0.0f, &editor.getThresholdSlider(), -10.0, 155},
        {TexturePlugAudioProcessor::maxPeakLevel, 0.75f, &editor.getThresholdSlider(), 5.0, 95},
        {TexturePlugAudioProcessor::inputGain, 1.0f, &editor.getGainSlider(), 60.0, 95},
        {TexturePlugAudioProcessor::attackTime, 0.5f, &editor.getAttackSlider(), 20.0, 95},
        {TexturePlugAudioProcessor::releaseTime, 0.075f, &editor.getReleaseSlider(), 75.0, 95},
    };
    for (const auto& c : cases)
    {
        open.processor.setParameter (c.parameter, c.normalised); // as host automation does
        editor.timerCallback();
        EXPECT_DOUBLE_EQ (c.slider->getValue(), c.shown) << c.parameter;
        EXPECT_EQ (editor.getBlueLine().getBounds(), juce::Rectangle<int> (216, c.markerY, 72, 3)) << c.parameter;
        EXPECT_FALSE (open.processor.isParametersChangedFlagSet());
    }
    EXPECT_TRUE (host.events.empty()) << "controls set by the editor's refresh send nothing to the host";

    // The real 50 ms timer does the same on its own.
    open.processor.setParameter (TexturePlugAudioProcessor::maxPeakLevel, 0.25f);
    EXPECT_TRUE (velmora::test::pumpUntil ([&] { return !open.processor.isParametersChangedFlagSet(); }));
    EXPECT_DOUBLE_EQ (editor.getThresholdSlider().getValue(), -5.0);
    EXPECT_EQ (editor.getBlueLine().getY(), 135);
    EXPECT_TRUE (host.events.empty());
}

TEST (TessaneEditor, DragsSendTheMappedValueInsideAGesture)
{
    struct Case
    {
        const char* name;
        int parameter;
        juce::Slider* (*slider) (TexturePlugAudioProcessorEditor&);
        double start, minimum, maximum, skew, interval, pixels, fullRange;
    };
    const Case cases[] = {
        {"attack up 50 px", TexturePlugAudioProcessor::attackTime,
         [] (TexturePlugAudioProcessorEditor& e) { return &e.getAttackSlider(); }, 1.0, 0.0, 40.0, 0.54, 0.1, 50.0,
         250.0},
        {"release up 80 px", TexturePlugAudioProcessor::releaseTime,
         [] (TexturePlugAudioProcessorEditor& e) { return &e.getReleaseSlider(); }, 20.0, 0.0, 1000.0, 0.4, 1.0, 80.0,
         250.0},
        {"gain up 100 px", TexturePlugAudioProcessor::inputGain,
         [] (TexturePlugAudioProcessorEditor& e) { return &e.getGainSlider(); }, 0.0, 0.0, 60.0, 0.5, 1.0, 100.0,
         250.0},
        {"threshold up 25 px of 100", TexturePlugAudioProcessor::maxPeakLevel,
         [] (TexturePlugAudioProcessorEditor& e) { return &e.getThresholdSlider(); }, 0.0, -10.0, 10.0, 1.0, 1.0, 25.0,
         100.0},
        {"threshold down past the end", TexturePlugAudioProcessor::maxPeakLevel,
         [] (TexturePlugAudioProcessorEditor& e) { return &e.getThresholdSlider(); }, 0.0, -10.0, 10.0, 1.0, 1.0,
         -300.0, 100.0},
    };
    for (const auto& c : cases)
    {
        OpenEditor open;
        HostRecorder host (open.processor);
        drag (*c.slider (*open.editor), (float) c.pixels);

        const auto expected =
            (float) dragged (c.start, c.minimum, c.maximum, c.skew, c.interval, c.pixels, c.fullRange);
        const auto p = std::to_string (c.parameter);
        ASSERT_GE (host.events.size(), 3u) << c.name;
        EXPECT_EQ (host.events.front(), "begin " + p) << c.name;
        EXPECT_EQ (host.events.back(), "end " + p) << c.name;
        for (size_t i = 1; i + 1 < host.events.size(); ++i)
            EXPECT_EQ (host.events[i], "set " + p) << c.name;
        EXPECT_NEAR (host.values.back(), expected, 1e-6) << c.name;
        EXPECT_NEAR (open.processor.getParameterValue (c.parameter), expected, 1e-6) << c.name;
    }
}

TEST (TessaneEditor, DoubleClickResetsAndTypedValuesStayInRange)
{
    OpenEditor open;
    auto& editor = *open.editor;
    open.processor.setParameter (TexturePlugAudioProcessor::attackTime, 0.5f);
    editor.timerCallback();

    HostRecorder host (open.processor);
    auto& attack = editor.getAttackSlider();
    attack.mouseDoubleClick (velmora::test::mouseAt (attack, {24.0f, 24.0f}, {24.0f, 24.0f}, 2));
    EXPECT_EQ (host.events, (std::vector<std::string>{"begin 0", "set 0", "end 0"}));
    EXPECT_FLOAT_EQ (host.values.back(), 0.025f);
    EXPECT_DOUBLE_EQ (attack.getValue(), 1.0);

    // Typing 70 dB into the gain box: the knob's range holds it at 60 dB.
    host.events.clear();
    host.values.clear();
    juce::Label* box = nullptr;
    for (auto* child : editor.getGainSlider().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    box->setText ("70", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (editor.getGainSlider().getValue(), 60.0);
    ASSERT_FALSE (host.values.empty());
    EXPECT_FLOAT_EQ (host.values.back(), 1.0f);
    EXPECT_EQ (host.events.front(), "begin 3");
    EXPECT_EQ (host.events.back(), "end 3");
}

TEST (TessaneEditor, GearAndLogoToggleTheirPanelsAndCloseAreasHideThem)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto click = [] (juce::Button& button)
    {
        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };
        button.triggerClick();
        EXPECT_TRUE (velmora::test::pumpUntil ([&clicks] { return clicks > 0; }));
        button.onClick = nullptr;
    };

    click (editor.getGearButton());
    EXPECT_TRUE (editor.getOptionPanel().isVisible());
    click (editor.getGearButton());
    EXPECT_FALSE (editor.getOptionPanel().isVisible());
    click (editor.getGearButton());
    click (editor.getOptionPanel().getCloseButton()); // the dimmed editor area
    EXPECT_FALSE (editor.getOptionPanel().isVisible());

    click (editor.getLogoButton());
    EXPECT_TRUE (editor.getAboutPanel().isVisible());
    EXPECT_FALSE (editor.getOptionPanel().isVisible()) << "the panels are independent";
    auto& about = editor.getAboutPanel();
    // A click on the link lands on the link, not on the close area.
    EXPECT_EQ (about.getComponentAt (about.getHyperlink().getBounds().getCentre()), &about.getHyperlink());
    EXPECT_EQ (about.getComponentAt (juce::Point<int> (20, 20)), &about.getCloseButton());
    EXPECT_EQ (about.getComponentAt (about.getTitleLabel().getBounds().getCentre()), &about.getCloseButton());
    click (about.getCloseButton());
    EXPECT_FALSE (about.isVisible());
}

TEST (TessaneEditor, SettingsMenuChoosesTheOrderAndDisablesWhatTheHostCannotCarry)
{
    struct Case
    {
        int hostChannels;
        bool order2, order3;
    };
    // Tessane's buses carry 4, 9 or 16 channels.
    for (const auto& c : {Case{16, true, true}, Case{9, true, false}, Case{4, false, false}})
    {
        OpenEditor open (c.hostChannels);
        ASSERT_TRUE (open.busesAccepted) << c.hostChannels;
        auto& menu = open.editor->getOptionPanel().getConfigurationMenu();
        EXPECT_EQ (menu.getNumItems(), 3);
        EXPECT_EQ (menu.getItemText (0), "ambiX O1");
        EXPECT_TRUE (menu.isItemEnabled (1)) << c.hostChannels;
        EXPECT_EQ (menu.isItemEnabled (2), c.order2) << c.hostChannels;
        EXPECT_EQ (menu.isItemEnabled (3), c.order3) << c.hostChannels;
        const int automatic = c.hostChannels == 16 ? 3 : c.hostChannels == 9 ? 2 : 1;
        EXPECT_EQ (menu.getSelectedId(), automatic) << c.hostChannels;
    }

    // Choosing an order: the processor's index and both flags, then the banks at the next tick.
    OpenEditor open (16);
    auto& editor = *open.editor;
    auto& menu = editor.getOptionPanel().getConfigurationMenu();
    editor.timerCallback();
    EXPECT_EQ (editor.getInputMeters().getShownConfigurationIndex(), 2);
    menu.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (open.processor.getConfigurationIndex(), 0);
    EXPECT_TRUE (open.processor.isConfigurationChangePending());
    EXPECT_TRUE (open.processor.isParametersChangedFlagSet());
    editor.timerCallback();
    EXPECT_EQ (editor.getInputMeters().getShownConfigurationIndex(), 0);
    EXPECT_EQ (editor.getOutputMeters().getShownConfigurationIndex(), 0);
    EXPECT_TRUE (editor.getOutputMeters().getMeter (3).isVisible());
    EXPECT_FALSE (editor.getOutputMeters().getMeter (4).isVisible());
}

TEST (TessaneEditor, SettingsPanelFollowsRestoredAndDamagedIndexes)
{
    // Order 3 restored on a 9-channel bus: shown selected, and disabled.
    OpenEditor open (9);
    auto& panel = open.editor->getOptionPanel();
    velmora::test::restore (open.processor, std::string ("<Root><idxInputConfig>2</idxInputConfig></Root>"));
    panel.refreshMenu();
    EXPECT_EQ (panel.getConfigurationMenu().getSelectedId(), 3);
    EXPECT_FALSE (panel.getConfigurationMenu().isItemEnabled (3));

    // A damaged index shows "ambiX O1" and stays as it is.
    velmora::test::restore (open.processor, std::string ("<Root><idxInputConfig>7</idxInputConfig></Root>"));
    EXPECT_TRUE (velmora::test::pumpUntil ([&] { return panel.getConfigurationMenu().getSelectedId() == 1; }))
        << "the panel's own timer";
    EXPECT_EQ (open.processor.getConfigurationIndex(), 7);
    open.editor->timerCallback();
    EXPECT_EQ (open.editor->getInputMeters().getMeter (3).isVisible(), true);
    EXPECT_EQ (open.editor->getInputMeters().getMeter (4).isVisible(), false);
}

TEST (TessaneEditor, MetersShowTheProcessorsSlotsAndGainReduction)
{
    OpenEditor open (16);
    auto& editor = *open.editor;

    // Full scale on every channel, hard against a -10 dB ceiling.
    open.processor.setParameter (TexturePlugAudioProcessor::maxPeakLevel, 0.0f);
    juce::AudioBuffer<float> buffer (16, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 16; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, (i % 2 == 0 ? 1.0f : -1.0f));
        velmora::test::processBlock (open.processor, buffer, midi);
    }
    editor.timerCallback();

    auto inputs = velmora::test::paintAlone (editor.getInputMeters());
    auto outputs = velmora::test::paintAlone (editor.getOutputMeters());
    // Bar 0 of order 3 sits at x = 2; 0 dBFS lights from row trunc(161 * 0.24999) = 40.
    const auto lit = [] (const juce::Image& image, int x, int y)
    { return image.getPixelAt (x, y).getBrightness() > 0.3f; };
    EXPECT_TRUE (lit (inputs, 2, 41));
    EXPECT_FALSE (lit (inputs, 2, 38));
    // The output is held near -10 dBFS: lit from about row 80.
    EXPECT_FALSE (lit (outputs, 2, 70));
    EXPECT_TRUE (lit (outputs, 2, 90));

    const float reduction = open.processor.getGainReductionDb();
    EXPECT_NEAR (reduction, 10.0f, 1.0f);
    auto bar = velmora::test::paintAlone (editor.getGainReductionMeter());
    const int rows = (int) (250 * reduction / 31.0f);
    EXPECT_GT (bar.getPixelAt (13, rows - 3).getAlpha(), 200);
    EXPECT_EQ (bar.getPixelAt (13, rows + 3).getAlpha(), 0);
}
} // namespace

namespace
{
// After a full-scale block the input bar stands at 0 dBFS, then falls by the factor 0.9 per
// silent block; the painted bar follows the slot.
TEST (TessaneEditor, MeterBarsFallByTheBlockBallisticsAfterSilence)
{
    OpenEditor open (4);
    ASSERT_TRUE (open.busesAccepted);
    auto& editor = *open.editor;
    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    for (int c = 0; c < 4; ++c)
        buffer.setSample (c, 100, 1.0f);
    velmora::test::processBlock (open.processor, buffer, midi);

    int blocks = 0;
    for (int n : { 0, 1, 5, 20 })
    {
        for (; blocks < n; ++blocks)
        {
            buffer.clear();
            velmora::test::processBlock (open.processor, buffer, midi);
        }
        const double expected = 0.75001 * std::pow (0.9, n);
        EXPECT_NEAR (open.processor.getMeterLevel (0), expected, 1e-5) << n << " silent blocks";
        editor.timerCallback();
        auto& meter = editor.getInputMeters().getMeter (0);
        ASSERT_TRUE (meter.isVisible());
        const auto rows = velmora::test::opaqueRows (velmora::test::paintAlone (meter), 1);
        ASSERT_FALSE (rows.empty()) << n;
        EXPECT_NEAR (rows.front(), (int) (161 * (1.0 - expected)), 1) << n << " silent blocks";
        EXPECT_EQ (rows.back(), 160);
    }
}
} // namespace
