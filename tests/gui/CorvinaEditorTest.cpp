// Corvina's editor with its processor: layout, knob mappings and gestures, the reset button, the
// head view's drag and double click, the option panel (HRTF, input and bass boxes, the SOFA drop
// target and Clear), the overlays and the view switch. On screen under Xvfb with Mesa: the head
// view's frames turning with the yaw, the Lissajous figure for equal and opposite ears, and a
// dropped MIT KEMAR file switching the filters.
#include "CorvinaEditor.h"
#include "BareXServer.h"
#include "CorvinaProcessor.h"
#include "GuiTestSupport.h"
#include "ProcessorHarness.h"
#include "RealtimeScope.h"
#include "SofaTestFile.h"
#include "VelmoraArtwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace
{
using corvina::TexturePlugAudioProcessor;
using corvina::TexturePlugAudioProcessorEditor;
using corvina::OpenGLDemoClasses::OpenGLDemo;
using velmora::test::HostRecorder;
using Processor = TexturePlugAudioProcessor;

// Before the framework connects to the bare X server of the tests.
[[maybe_unused]] const bool atomsRegistered = (velmora::snapshot::registerWindowManagerAtoms(), true);

// Read in place by the drop tests. ThreeFilesLoadTheFirst asserts the file exists before it uses
// it.
constexpr const char* kemarFile = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
// The head view and the Lissajous display both sit in this 250 x 250 rectangle. A view moved out
// of the way keeps its size but goes to (-250, -250) or to x = -250.
const juce::Rectangle<int> displayBounds{143, 43, 250, 250};

// A processor on `channels` host channels, prepared, with its editor open.
struct OpenEditor : velmora::test::EditorHost<Processor, TexturePlugAudioProcessorEditor>
{
    // Defaults to 16 input channels and 48 kHz. Tests that need other input counts or rates pass
    // them here, before the editor exists.
    explicit OpenEditor (int channels = 16, double rate = 48000.0)
    {
        // Buses and preparation come before open(), because the editor reads the channel count:
        // the input box enables entries by it, as InputBoxFollowsTheHostsChannels checks.
        prepareOnBuses (channels, 2, rate);
        open();
    }

    // On the desktop, with the head view's OpenGL context drawing.
    bool showOnScreen()
    {
        // Waits until the editor reports itself fully drawn, with the head view's context running.
        // Returns false if that never happens within the limit, for example without a working
        // OpenGL driver.
        return EditorHost::showOnScreen ([this] { return editor->isFullyDrawn(); }, 15000);
    }

    // Shortcut to the option panel that the HRTF, input and bass boost tests use.
    corvina::OptionGUI& options() { return editor->getCorvinaOptionPanel(); }
};

// Checks every child's name and bounds, which children start hidden, and the option panel's
// labels.
TEST (CorvinaEditor, ChildrenSitWhereTheLayoutPutsThem)
{
    OpenEditor open;
    auto& editor = *open.editor;
    // The editor has the same 520 x 394 size as the Corvina background pictures in the artwork
    // test.
    EXPECT_EQ (editor.getWidth(), 520);
    EXPECT_EQ (editor.getHeight(), 394);

    // The head view and the Lissajous display share one rectangle, and the overlay closer covers
    // the whole editor. The yaw and roll labels share the name "new label", so they are reached
    // through getters.
    const std::vector<velmora::test::PlacedChild> children = {
        {&editor.getHrtfLogo(), "imageButtonHrtfLogo", {409, 0, 59, 30}},
        {&editor.getInputMeters(), "inputVuMeters", {53, 64, 37, 210}},
        {&editor.getHeadView(), "openGLDemo", {143, 43, 250, 250}},
        {&editor.getLissajous(), "lissajous", {143, 43, 250, 250}},
        {&editor.getGearButton(), "engrenage", {490, 6, 18, 18}},
        {velmora::test::findChild (editor, "outVuMeter1"), "outVuMeter1", {452, 64, 3, 210}},
        {velmora::test::findChild (editor, "outVuMeter2"), "outVuMeter2", {462, 64, 3, 210}},
        {&editor.getGainSlider(), "sliderGain", {395, 323, 114, 70}},
        {&editor.getWidthSlider(), "sliderWidth", {31, 328, 93, 56}},
        {&editor.getLogoButton(), "new button", {0, 0, 180, 28}},
        {&editor.getYawLabel(), "new label", {174, 359, 44, 16}},
        {&editor.getPitchLabel(), "labelRotY", {246, 359, 44, 16}},
        {&editor.getRollLabel(), "new label", {319, 359, 44, 16}},
        {&editor.getResetButton(), "imageButtonReset", {350, 238, 18, 18}},
        {&editor.getViewSwitch(), "imageButtonVue", {408, 46, 19, 19}},
        {&editor.getYawSlider(), "sliderRotZ", {160, 322, 70, 70}},
        {&editor.getPitchSlider(), "sliderRotY", {232, 322, 70, 70}},
        {&editor.getRollSlider(), "sliderRotX", {306, 322, 70, 70}},
        {&editor.getOverlayCloser(), "closeButton", {0, 0, 520, 394}},
        {&editor.getOptionPanel(), nullptr, {0, 30, 520, 280}},
        {&editor.getAboutPanel(), nullptr, {160, 30, 220, 280}},
    };
    velmora::test::expectPlaced (editor, children);
    // Only the head view is shown at start; the Lissajous display and the overlays wait for the
    // view switch or for a button.
    EXPECT_FALSE (editor.getLissajous().isVisible());
    EXPECT_FALSE (editor.getOverlayCloser().isVisible());
    EXPECT_FALSE (editor.getOptionPanel().isVisible());
    EXPECT_FALSE (editor.getAboutPanel().isVisible());
    // The three angle knobs are marked endless, so turning one past +180 degrees carries on from
    // -180 degrees.
    for (auto* knob : {&editor.getYawSlider(), &editor.getPitchSlider(), &editor.getRollSlider()})
        EXPECT_TRUE ((bool) knob->getProperties()["endless"]) << knob->getName();

    // The option panel's own children.
    auto& options = open.options();
    // All three combo boxes are named "presetList", so they are reached through the panel's
    // getters instead of by name.
    const std::vector<velmora::test::PlacedChild> panelChildren = {
        {&options.getDropTarget(), "dragAndDrop", {20, 20, 230, 240}},
        {&options.getClearButton(), "textButtonClear", {31, 233, 39, 16}},
        {velmora::test::findChild (options, "label_SofaImporter"), "label_SofaImporter", {33, 24, 179, 24}},
        {velmora::test::findChild (options, "label_Settings"), "label_Settings", {283, 24, 179, 24}},
        {velmora::test::findChild (options, "label_FilterType"), "label_FilterType", {288, 93, 44, 24}},
        {&options.getHrtfBox(), "presetList", {373, 96, 104, 19}},
        {velmora::test::findChild (options, "label_InputConfig"), "label_InputConfig", {288, 132, 51, 24}},
        {&options.getInputBox(), "presetList", {373, 135, 104, 19}},
        {velmora::test::findChild (options, "label_BassBoost"), "label_BassBoost", {288, 173, 74, 24}},
        {&options.getBassBoostBox(), "presetList", {373, 176, 104, 19}},
    };
    velmora::test::expectPlaced (options, panelChildren);
    // Each label is found by its component name and its visible text compared.
    const std::pair<const char*, const char*> texts[] = {{"label_SofaImporter", "SOFA importer"},
                                                         {"label_Settings", "Settings"},
                                                         {"label_FilterType", "HRTF"},
                                                         {"label_InputConfig", "Input"},
                                                         {"label_BassBoost", "Bass Boost"}};
    // A label missing from the panel would leave the cast with nothing to read.
    for (const auto& [name, text] : texts)
        EXPECT_EQ (dynamic_cast<juce::Label*> (velmora::test::findChild (options, name))->getText(), text);
    // The Clear button's caption is checked separately because it is a button, not a label.
    EXPECT_EQ (options.getClearButton().getButtonText(), "Clear");
}

// Each knob writes its normalised parameter at once; the degree labels follow only at the next
// tick.
TEST (CorvinaEditor, KnobsWriteTheirParametersAndLabelsShowDegrees)
{
    OpenEditor open;
    auto& editor = *open.editor;

    // One knob setting: the value in the knob's units, the parameter it writes, and the normalised
    // value expected.
    struct Case
    {
        juce::Slider* slider;
        double value;
        int parameter;
        float normalised;
    };
    // The angles map -180 ... 180 onto 0 ... 1: 90 gives 270 / 360 = 0.75, and -45 gives 135 /
    // 360. Width maps 0 ... 100 onto 0 ... 1. Gain maps -90 ... 10 dB onto 0 ... 1, so -6 dB gives
    // 84 / 100 = 0.84.
    const Case cases[] = {
        {&editor.getYawSlider(), 90.0, Processor::yaw, 0.75f},
        {&editor.getYawSlider(), -180.0, Processor::yaw, 0.0f},
        {&editor.getPitchSlider(), -45.0, Processor::pitch, 135.0f / 360.0f},
        {&editor.getRollSlider(), 180.0, Processor::roll, 1.0f},
        {&editor.getWidthSlider(), 25.0, Processor::width, 0.25f},
        {&editor.getGainSlider(), -90.0, Processor::gain, 0.0f},
        {&editor.getGainSlider(), 10.0, Processor::gain, 1.0f},
        {&editor.getGainSlider(), -6.0, Processor::gain, 0.84f},
    };
    for (const auto& c : cases)
    {
        // Synchronous notification makes the slider's listener write the parameter before the
        // check below.
        c.slider->setValue (c.value, juce::sendNotificationSync);
        EXPECT_NEAR (open.processor.getParameterValue (c.parameter), c.normalised, 1e-6f) << c.slider->getName();
    }

    // The labels follow at the next tick, in whole degrees floor((value - 0.5) x 360).
    open.processor.setParameter (Processor::yaw, 0.75f);
    // With the label formula, 0.3 gives floor(-0.2 x 360) = -72 and 0.5 gives 0. Yaw 0.75 gives
    // 90.
    open.processor.setParameter (Processor::pitch, 0.3f);
    open.processor.setParameter (Processor::roll, 0.5f);
    // One timer tick copies the parameters into the labels and knobs.
    open.tick();
    // The degree sign is built from its UTF-8 bytes, so the comparison does not depend on the
    // encoding of this source file.
    const auto degree = juce::String::fromUTF8 ("\xc2\xb0");
    EXPECT_EQ (editor.getYawLabel().getText(), "90" + degree);
    EXPECT_EQ (editor.getPitchLabel().getText(), "-72" + degree);
    EXPECT_EQ (editor.getRollLabel().getText(), "0" + degree);
    // The pitch knob follows the parameter in the same tick, to the same whole degree as its
    // label.
    EXPECT_EQ (editor.getPitchSlider().getValue(), -72.0);
}

// A double click puts gain back to 0 dB and width back to 100 %, each in its own begin, set and
// end gesture.
TEST (CorvinaEditor, DoubleClickReturnsGainAndWidthInsideAGesture)
{
    OpenEditor open;
    auto& editor = *open.editor;
    // Values away from the defaults, so the double click has to write something.
    open.processor.setParameter (Processor::gain, 0.5f);
    open.processor.setParameter (Processor::width, 0.4f);
    open.tick();

    // The recorder starts after the setup above, so it records only the double clicks' gestures.
    HostRecorder host (open.processor);
    for (auto* slider : {&editor.getGainSlider(), &editor.getWidthSlider()})
    {
        // (80, 30) lies inside both sliders, which are 114 x 70 and 93 x 56.
        const juce::Point<float> at (80.0f, 30.0f);
        slider->mouseDoubleClick (velmora::test::mouseAt (*slider, at, at, 2));
    }
    // 0 dB on the -90 ... 10 dB range is 90 / 100 = 0.9.
    EXPECT_NEAR (open.processor.getParameterValue (Processor::gain), 0.9f, 1e-6f) << "0 dB";
    EXPECT_NEAR (open.processor.getParameterValue (Processor::width), 1.0f, 1e-6f) << "100 %";
    // Gain is parameter 2 and width is parameter 1, recorded in the loop's order, each gesture
    // closed before the next one opens.
    const std::vector<std::string> expected{"begin 2", "set 2", "end 2", "begin 1", "set 1", "end 1"};
    EXPECT_EQ (host.events, expected);
}

// The reset button sets all three angles to 0.5 (0 degrees), one gesture per angle.
TEST (CorvinaEditor, ResetCentresTheRotationInsideGestures)
{
    OpenEditor open;
    open.processor.setParameter (Processor::yaw, 0.1f);
    open.processor.setParameter (Processor::pitch, 0.9f);
    open.processor.setParameter (Processor::roll, 0.3f);
    HostRecorder host (open.processor);
    open.editor->getResetButton().triggerClick();
    // triggerClick delivers the click through the message loop, so the loop is pumped until all
    // nine events have arrived.
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return host.events.size() >= 9; }));
    for (int index : {(int) Processor::yaw, (int) Processor::pitch, (int) Processor::roll})
        EXPECT_EQ (open.processor.getParameterValue (index), 0.5f) << index;
    // The angles are reset in the order parameter 4, parameter 3, then yaw (parameter 0).
    const std::vector<std::string> expected{"begin 4", "set 4",   "end 4", "begin 3", "set 3",
                                            "end 3",   "begin 0", "set 0", "end 0"};
    EXPECT_EQ (host.events, expected);
}

// The drag rule on its own: half a turn per view width, wrapped into 0 ... 1.
TEST (CorvinaHeadView, DragTurnsYawHalfATurnPerWidthAndWraps)
{
    // One drag: the yaw at the start, the horizontal distance in pixels, the view width, and the
    // yaw expected.
    struct Case
    {
        float start, dx, width, expected;
    };
    // The new yaw is start + 0.5 x dx / width, wrapped. For example 0.9 + 0.5 x 100 / 250 = 1.1
    // becomes 0.1, and 0.3 - 0.5 x 1000 / 250 = -1.7 becomes 0.3. Whole numbers above zero land on
    // 1.0, so 0.5 + 2.5 = 3.0 gives 1.0; exactly 0 stays 0. A width of 0 leaves the yaw unchanged.
    const Case cases[] = {
        {0.5f, 250.0f, 250.0f, 1.0f},  {0.5f, 0.0f, 250.0f, 0.5f},    {0.5f, -250.0f, 250.0f, 0.0f},
        {0.9f, 100.0f, 250.0f, 0.1f},  {0.2f, -150.0f, 250.0f, 0.9f}, {0.25f, 125.0f, 250.0f, 0.5f},
        {0.5f, 1250.0f, 250.0f, 1.0f}, {0.5f, 1300.0f, 250.0f, 0.1f}, {0.3f, -1000.0f, 250.0f, 0.3f},
        {0.4f, 50.0f, 0.0f, 0.4f},
    };
    // draggedYaw is static, so the rule is tested without a view or a processor.
    for (const auto& c : cases)
        EXPECT_NEAR (OpenGLDemo::draggedYaw (c.start, c.dx, c.width), c.expected, 1e-5f)
            << c.start << " + " << c.dx << " px of " << c.width;
}

// The same rule through the view's mouse handlers on its 250 px width, with every write inside one
// yaw gesture.
TEST (CorvinaHeadView, MouseDragsTurnYawWithinOneGesture)
{
    OpenEditor open;
    auto& view = open.editor->getHeadView();
    struct Case
    {
        float start, fromX, toX, expected;
    };
    // 0.6 + 0.5 x (35 - 10) / 250 = 0.65. Each expectation depends only on where the drag starts
    // and ends.
    const Case cases[] = {{0.5f, 0.0f, 250.0f, 1.0f},
                          {0.9f, 50.0f, 150.0f, 0.1f},
                          {0.2f, 200.0f, 50.0f, 0.9f},
                          {0.6f, 10.0f, 35.0f, 0.65f}};
    for (const auto& c : cases)
    {
        // Each case starts from its own yaw and its own recorder, so gestures from one case never
        // reach the next.
        open.processor.setParameter (Processor::yaw, c.start);
        HostRecorder host (open.processor);
        const juce::Point<float> down (c.fromX, 120.0f);
        // Every event carries the press position as its drag origin. The vertical wobble of 120 to
        // 140 px does not enter the yaw.
        view.mouseDown (velmora::test::mouseAt (view, down, down));
        view.mouseDrag (velmora::test::mouseAt (view, {(c.fromX + c.toX) * 0.5f, 130.0f}, down));
        view.mouseDrag (velmora::test::mouseAt (view, {c.toX, 140.0f}, down));
        view.mouseUp (velmora::test::mouseAt (view, {c.toX, 140.0f}, down));
        EXPECT_NEAR (open.processor.getParameterValue (Processor::yaw), c.expected, 1e-5f) << c.start;
        // At least a begin, one set and an end.
        ASSERT_GE (host.events.size(), 3u);
        EXPECT_EQ (host.events.front(), "begin 0");
        EXPECT_EQ (host.events.back(), "end 0");
        // Between the begin and the end, only yaw values are written.
        for (size_t i = 1; i + 1 < host.events.size(); ++i)
            EXPECT_EQ (host.events[i], "set 0");
    }
}

// A double click puts all three angles back to 0.5. The pitch and roll gestures sit inside the yaw
// gesture, which opens at the press and closes at the release.
TEST (CorvinaHeadView, DoubleClickCentresAllThreeAngles)
{
    OpenEditor open;
    auto& view = open.editor->getHeadView();
    open.processor.setParameter (Processor::yaw, 0.7f);
    open.processor.setParameter (Processor::pitch, 0.2f);
    open.processor.setParameter (Processor::roll, 0.95f);
    HostRecorder host (open.processor);
    const juce::Point<float> at (100.0f, 100.0f);
    // Both the press and the double click carry a click count of 2, as they do for a real double
    // click.
    view.mouseDown (velmora::test::mouseAt (view, at, at, 2));
    view.mouseDoubleClick (velmora::test::mouseAt (view, at, at, 2));
    view.mouseUp (velmora::test::mouseAt (view, at, at, 2));
    for (int index : {(int) Processor::yaw, (int) Processor::pitch, (int) Processor::roll})
        EXPECT_EQ (open.processor.getParameterValue (index), 0.5f) << index;
    // Yaw's gesture stays open from the press to the release, while parameters 3 and 4 each
    // complete inside it.
    const std::vector<std::string> expected{"begin 0", "set 0", "begin 3", "set 3", "end 3",
                                            "begin 4", "set 4", "end 4",   "end 0"};
    EXPECT_EQ (host.events, expected);
}

// Each HRTF choice sets the processor's filter type and the editor's logo and head model.
TEST (CorvinaOptionPanel, HrtfBoxChoosesSetsLogosAndModels)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& box = open.options().getHrtfBox();

    // Item ids run from 1 to 4, and id 4 stays disabled until a SOFA file is loaded.
    ASSERT_EQ (box.getNumItems(), 4);
    const std::pair<int, const char*> items[] = {
        {1, "Neumann KU 100"}, {2, "Youtube 360"}, {3, "Facebook 360"}, {4, "Custom SOFA"}};
    for (const auto& [id, text] : items)
        EXPECT_EQ (box.getItemText (box.indexOfItemId (id)), text);
    EXPECT_FALSE (box.isItemEnabled (4)) << "no SOFA file loaded";
    // Item 1 is selected because the default filter type is 2.
    EXPECT_EQ (box.getSelectedId(), 1) << "the default filter type 2";

    struct Case
    {
        int item;
        int filterType;
        const void* logo; // embedded picture, or null for none
        int model;
    };
    // Item 2 gives filter type 1, item 3 gives type 3, and item 1 gives type 2. Only item 1's KU
    // 100 set shows the dummy head. Choosing the disabled item 4 keeps the type, the logo and the
    // model, and the box returns to item 1.
    const Case cases[] = {
        {2, 1, VelmoraArt::corvina_hrtf_youtube360_png, OpenGLDemo::genericHead},
        {3, 3, VelmoraArt::corvina_hrtf_facebook360_png, OpenGLDemo::genericHead},
        {1, 2, VelmoraArt::corvina_hrtf_ku100_png, OpenGLDemo::dummyHead},
        // Offered only while a file is loaded: nothing changes.
        {4, 2, VelmoraArt::corvina_hrtf_ku100_png, OpenGLDemo::dummyHead},
    };
    for (const auto& c : cases)
    {
        // Synchronous notification makes the box's listener reach the processor before the checks.
        box.setSelectedId (c.item, juce::sendNotificationSync);
        EXPECT_EQ (open.processor.getFilterType(), c.filterType) << c.item;
        EXPECT_FALSE (open.processor.isCustomSetSelected()) << c.item;
        EXPECT_EQ (open.processor.getLastFilterRequest().type, c.filterType) << c.item;
        EXPECT_FALSE (open.processor.getLastFilterRequest().useCustom) << c.item;
        // The logo and the head model follow the processor only at the next tick.
        open.tick();
        // hrtfLogoFor is compared by its data pointer with the embedded picture's array.
        EXPECT_EQ (TexturePlugAudioProcessorEditor::hrtfLogoFor (open.processor).data, c.logo) << c.item;
        EXPECT_TRUE (editor.getHrtfLogo().isVisible()) << c.item;
        EXPECT_EQ (editor.getHeadView().getModelIndex(), c.model) << c.item;
        EXPECT_EQ (box.getSelectedId(), c.item == 4 ? 1 : c.item) << c.item;
    }

    // Type 0 (a state from elsewhere) shows no logo.
    velmora::test::restore (open.processor, "<Root><idxDefaultFilterType>0</idxDefaultFilterType></Root>");
    open.tick();
    EXPECT_FALSE (editor.getHrtfLogo().isVisible());
    EXPECT_EQ (editor.getHeadView().getModelIndex(), OpenGLDemo::genericHead);
    // The box is read back after refresh; a tick alone is not relied on to update it.
    open.options().refresh();
    EXPECT_EQ (box.getSelectedId(), 1) << "type 0 shows as Neumann KU 100";
}

// Input items 2 and 3 are enabled only when the host gives enough channels: 4 channels allow item
// 1 only, 9 allow items 1 and 2, and 16 allow all three.
TEST (CorvinaOptionPanel, InputBoxFollowsTheHostsChannels)
{
    struct Case
    {
        int channels;
        bool order2, order3;
    };
    const Case cases[] = {{4, false, false}, {9, true, false}, {16, true, true}};
    for (const auto& c : cases)
    {
        OpenEditor open (c.channels);
        // Without accepted buses, the enabled items would not reflect the channel count.
        ASSERT_TRUE (open.busesAccepted) << c.channels;
        auto& box = open.options().getInputBox();
        EXPECT_TRUE (box.isItemEnabled (1)) << c.channels;
        EXPECT_EQ (box.isItemEnabled (2), c.order2) << c.channels;
        EXPECT_EQ (box.isItemEnabled (3), c.order3) << c.channels;
    }

    OpenEditor open (16);
    // Item id 2 becomes configuration index 1, since item ids start at 1 and indices at 0.
    open.options().getInputBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (open.processor.getConfigurationIndex(), 1);
    open.tick();
    // The input meters take up the new configuration at the next tick.
    EXPECT_EQ (open.editor->getInputMeters().getShownConfigurationIndex(), 1);
}

// Each bass boost item sets the processor's index and its boost target.
TEST (CorvinaOptionPanel, BassBoostBoxSetsIndexAndAmount)
{
    OpenEditor open;
    auto& box = open.options().getBassBoostBox();
    // The targets are 0, 1, 2 and 4, not the dB values in the item texts.
    const std::pair<const char*, float> items[] = {{"Off", 0.0f}, {"+3 dB", 1.0f}, {"+6 dB", 2.0f}, {"+9 dB", 4.0f}};
    // Walks down from the last item, so each selection after the first differs from the one before
    // it and triggers a change.
    for (int i = 3; i >= 0; --i)
    {
        EXPECT_EQ (box.getItemText (i), items[i].first);
        box.setSelectedItemIndex (i, juce::sendNotificationSync);
        EXPECT_EQ (open.processor.getBassBoostIndex(), i);
        EXPECT_EQ (open.processor.getBassBoostTarget(), items[i].second);
    }
    // A restored index 2 shows in the box after refresh.
    velmora::test::restore (open.processor, "<Root><idxBassBoost>2</idxBassBoost></Root>");
    open.options().refresh();
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
}

// The gear opens the option panel and moves the head view away. Closing the panel with either the
// gear or the panel's close area brings everything back.
TEST (CorvinaEditor, OptionPanelHidesTheHeadViewAndClosingRestoresIt)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& panel = editor.getOptionPanel();
    // The same 250 x 250 size, moved off the editor.
    const auto away = displayBounds.withPosition (-250, -250);

    // The first pass closes with the gear, the second with the panel's own close area.
    for (bool closeByArea : {false, true})
    {
        // The click is delivered through the message loop, so the loop is pumped until the panel
        // shows.
        editor.getGearButton().triggerClick();
        ASSERT_TRUE (velmora::test::pumpUntil ([&] { return panel.isVisible(); }));
        EXPECT_EQ (editor.getHeadView().getBounds(), away) << "its native window would cover the panel";
        EXPECT_FALSE (editor.getLogoButton().isVisible());
        EXPECT_TRUE (editor.getGearButton().getToggleState());

        // Looked up under the panel. The editor's overlay closer has the same name "closeButton".
        auto* closeArea = dynamic_cast<juce::Button*> (velmora::test::findChild (panel, "closeButton"));
        ASSERT_NE (closeArea, nullptr);
        auto& closer = closeByArea ? *closeArea : static_cast<juce::Button&> (editor.getGearButton());
        closer.triggerClick();
        ASSERT_TRUE (velmora::test::pumpUntil ([&] { return !panel.isVisible(); }));
        // The head view goes back to displayBounds at the next tick, not when the panel hides.
        open.tick();
        EXPECT_EQ (editor.getHeadView().getBounds(), displayBounds) << (closeByArea ? "close area" : "gear");
        EXPECT_TRUE (editor.getLogoButton().isVisible());
        EXPECT_FALSE (editor.getGearButton().getToggleState());
    }
}

// The view switch shows the Lissajous display, stores view index 1 in the processor, and moves the
// head view away.
TEST (CorvinaEditor, ViewSwitchShowsTheLissajousDisplayAndIsStored)
{
    OpenEditor open;
    auto& editor = *open.editor;
    editor.getViewSwitch().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return editor.getViewIndex() == 1; }));
    EXPECT_EQ (open.processor.getViewIndex(), 1);
    EXPECT_TRUE (editor.getLissajous().isVisible());
    // Only x is checked here; the head view is parked at x = -250.
    EXPECT_EQ (editor.getHeadView().getX(), -250);
    EXPECT_EQ (velmora::test::boundsInEditor (editor, editor.getResetButton()), (juce::Rectangle<int>{350, 238, 18, 18}))
        << "the reset button stays where it was, over the Lissajous display";
    EXPECT_TRUE (editor.getResetButton().isVisible());
    // The reset button belongs to the editor, not to the head view, so it stays visible while the
    // head view is parked.
    EXPECT_EQ (editor.getResetButton().getParentComponent(), &editor);

    // A restored state names the head view: the next tick shows it.
    velmora::test::restore (open.processor, "<Root><idxGUI>0</idxGUI></Root>");
    open.tick();
    EXPECT_EQ (editor.getViewIndex(), 0);
    EXPECT_FALSE (editor.getLissajous().isVisible());
    EXPECT_EQ (editor.getHeadView().getBounds(), displayBounds);
    EXPECT_FALSE (editor.getViewSwitch().getToggleState());
}

// The logo button opens the about panel together with the full-editor overlay closer. Clicking the
// closer hides both, and the next tick restores the head view.
TEST (CorvinaEditor, AboutPanelOpensWithTheOverlayCloser)
{
    OpenEditor open;
    auto& editor = *open.editor;
    editor.getLogoButton().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return editor.getAboutPanel().isVisible(); }));
    EXPECT_TRUE (editor.getOverlayCloser().isVisible());
    EXPECT_EQ (editor.getHeadView().getX(), -250);
    editor.getOverlayCloser().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return !editor.getAboutPanel().isVisible(); }));
    EXPECT_FALSE (editor.getOverlayCloser().isVisible());
    open.tick();
    EXPECT_EQ (editor.getHeadView().getBounds(), displayBounds);
}
} // namespace

//==============================================================================
// Files dropped on the option panel's drop target, through the processor's SOFA import.
namespace
{
// A file that is no SOFA file, though named like one; removed with the object.
struct UnreadableFile
{
    // Text without any netCDF structure, under a .sofa name, so the drop target accepts it and the
    // reader then fails on it.
    UnreadableFile() { file.replaceWithText ("this is not a netCDF file\n"); }
    ~UnreadableFile() { file.deleteFile(); }
    // The millisecond clock in the name keeps files from different runs apart.
    const juce::File file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("corvina-unreadable-" + juce::String (juce::Time::currentTimeMillis()) + ".sofa");
};

// Drops files the way a drag does: interest, enter, then drop, each at (10, 10).
void drop (corvina::OptionGUI& options, const juce::StringArray& files)
{
    auto& target = options.getDropTarget();
    // The ASSERT leaves only this helper. The calling test goes on and fails at its next check.
    ASSERT_TRUE (target.isInterestedInFileDrag (files)) << files[0];
    target.fileDragEnter (files, 10, 10);
    target.filesDropped (files, 10, 10);
}
} // namespace

// Only the first of three dropped files is read. The other two, one unreadable and one missing,
// are ignored.
TEST (CorvinaDropTarget, ThreeFilesLoadTheFirstAndShowItsProperties)
{
    ASSERT_TRUE (juce::File (kemarFile).existsAsFile()) << "Debian's libmysofa1";
    // Prepared at 44.1 kHz, the rate the drop target's text reports for this file.
    OpenEditor open (16, 44100.0);
    UnreadableFile second;
    drop (open.options(), {kemarFile, second.file.getFullPathName(), "/nowhere/third.sofa"});
    EXPECT_EQ (open.processor.getSofaPath(), kemarFile);
    EXPECT_TRUE (open.processor.isSofaLoaded());
    EXPECT_TRUE (open.processor.isCustomSetSelected());
    // The text holds the file's name, its sampling rate and its filter length, with each line
    // followed by a blank line.
    EXPECT_EQ (open.options().getDropTarget().getText(),
               "SOFA: MIT_KEMAR_normal_pinna.sofa\n\nSampling freq: 44100 Hz\n\nFilter size: 512 samples\n\n");
    // The drop ends the hover highlight that fileDragEnter started.
    EXPECT_FALSE (open.options().getDropTarget().isHovering());

    open.options().refresh();
    auto& box = open.options().getHrtfBox();
    EXPECT_TRUE (box.isItemEnabled (4));
    // After the drop, the custom set is in use, so the refreshed box shows item 4.
    EXPECT_EQ (box.getSelectedId(), 4) << "Custom SOFA in use";
    open.tick();
    EXPECT_EQ (TexturePlugAudioProcessorEditor::hrtfLogoFor (open.processor).data,
               (const void*) VelmoraArt::corvina_hrtf_sofa_png);
    // A custom SOFA set shows the generic head, like the other sets except KU 100.
    EXPECT_EQ (open.editor->getHeadView().getModelIndex(), OpenGLDemo::genericHead);

    // Back to a built-in set and to the file again: the file stays loaded, nothing is read.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (open.processor.isCustomSetSelected());
    EXPECT_EQ (open.processor.getSofaPath(), kemarFile);
    box.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (open.processor.isCustomSetSelected());
    EXPECT_TRUE (open.processor.getLastFilterRequest().useCustom);

    // Clear: no file, the built-in set, the invitation.
    open.options().getClearButton().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return open.processor.getSofaPath().isEmpty(); }));
    EXPECT_FALSE (open.processor.isSofaLoaded());
    EXPECT_FALSE (open.processor.isCustomSetSelected());
    EXPECT_FALSE (open.processor.getLastFilterRequest().useCustom);
    EXPECT_EQ (open.options().getDropTarget().getText(), "DRAG-AND-DROP\n\nYour Custom SOFA\n\n");
    EXPECT_FALSE (box.isItemEnabled (4));
}

// A file that fails to load still records its path, but the built-in filters stay in use.
TEST (CorvinaDropTarget, AnUnreadableFileShowsTheWarningAndKeepsTheBuiltInSet)
{
    OpenEditor open;
    UnreadableFile broken;
    const auto path = broken.file.getFullPathName();
    drop (open.options(), {path});
    EXPECT_EQ (open.processor.getSofaPath(), path);
    EXPECT_FALSE (open.processor.isSofaLoaded());
    EXPECT_FALSE (open.processor.getLastFilterRequest().useCustom) << "the built-in set of the type";
    // The warning, then the reader's own words.
    const auto reason = open.processor.getSofaInfo().error;
    ASSERT_FALSE (reason.empty());
    // The text is a warning line, the path, and the reader's reason, separated by blank lines.
    EXPECT_EQ (open.options().getDropTarget().getText(),
               "Warning ! \n\n Could not load " + path + "\n\n" + juce::String (reason) + "\n\n");

    open.options().refresh();
    // With nothing loaded, item 4 stays disabled and the box stays on item 1 (KU 100).
    EXPECT_FALSE (open.options().getHrtfBox().isItemEnabled (4)) << "Custom SOFA stays disabled";
    EXPECT_EQ (open.options().getHrtfBox().getSelectedId(), 1);
    open.tick();
    EXPECT_EQ (TexturePlugAudioProcessorEditor::hrtfLogoFor (open.processor).data,
               (const void*) VelmoraArt::corvina_hrtf_ku100_png);
}

// A generated SOFA file with 65536-sample filters loads, and the text reports both its length and
// the length it is cut to.
TEST (CorvinaDropTarget, ASofaFileOf65536SamplesShowsItsLengthAndTheCut)
{
    corvina::test::SofaSpec spec;
    // Only the filter length and the rate are set; everything else keeps SofaSpec's defaults.
    spec.n = 65536;
    spec.rate = 48000.0;
    corvina::test::SofaFile file (spec);
    const juce::String path (file.path);
    OpenEditor open;
    drop (open.options(), {path});
    EXPECT_TRUE (open.processor.isSofaLoaded());
    EXPECT_TRUE (open.processor.getLastFilterRequest().useCustom);
    // The file name is the part after the last "/" of the generated path.
    EXPECT_EQ (open.options().getDropTarget().getText(),
               "SOFA: " + path.fromLastOccurrenceOf ("/", false, false) +
                   "\n\nSampling freq: 48000 Hz\n\nFilter size: 65536 samples (cut to 51200)\n\n");
}

// Only a lower-case ".sofa" ending is accepted; upper-case and mixed-case endings are refused.
TEST (CorvinaDropTarget, EndingsAreComparedCaseSensitively)
{
    OpenEditor open;
    auto& target = open.options().getDropTarget();
    EXPECT_FALSE (target.isInterestedInFileDrag ({"/hrtf/subject.SOFA"}));
    EXPECT_FALSE (target.isInterestedInFileDrag ({"/hrtf/subject.Sofa"}));
    EXPECT_TRUE (target.isInterestedInFileDrag ({"/hrtf/subject.sofa"}));
}

//==============================================================================
// The Lissajous figure of the processor's output: signals that reach both ears alike draw a
// vertical line through the centre, signals that reach them with opposite signs a horizontal
// one. W reaches both ears alike and Y (the left-right dipole) with opposite signs, since the
// "Youtube 360" set is left-right symmetric.
TEST (CorvinaLissajous, EqualEarsDrawAVerticalLineOppositeEarsAHorizontalOne)
{
    // One input: its label, the single ACN channel fed with noise, and whether the figure should
    // be vertical.
    struct Case
    {
        const char* name;
        int channel;   // ACN channel fed
        bool vertical; // the figure's direction
    };
    // ACN channel 0 is W and channel 1 is Y.
    const Case cases[] = {{"W: equal ears", 0, true}, {"Y: opposite ears", 1, false}};
    for (const auto& c : cases)
    {
        OpenEditor open;
        // Item 2 picks the "Youtube 360" set, whose symmetry the premise depends on.
        open.options().getHrtfBox().setSelectedId (2, juce::sendNotificationSync);
        // Waits until the filter set is in place, so the blocks below run through it.
        ASSERT_TRUE (open.processor.waitForFilterSet());

        juce::AudioBuffer<float> buffer (16, 256);
        juce::MidiBuffer midi;
        // A fixed seed gives the same noise on every run.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        // 40 blocks of 256 samples, so the processor's Lissajous buffer holds settled output
        // instead of the start of the filters.
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            // Only the chosen channel carries noise; all the others stay cleared.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c.channel, i, noise (random));
            velmora::test::processBlock (open.processor, buffer, midi);
        }

        // The premise: the ears carry equal or opposite samples.
        const int count = open.processor.getLissajousCount();
        // One block's worth of points.
        ASSERT_EQ (count, 256);
        float largest = 0.0f, mismatch = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const float left = open.processor.getLissajousSample (0, i),
                        right = open.processor.getLissajousSample (1, i);
            largest = std::max (largest, std::abs (left));
            mismatch = std::max (mismatch, std::abs (c.vertical ? left - right : left + right));
        }
        // The output must be loud enough that the line has some length.
        ASSERT_GT (largest, 0.5f) << c.name;
        // The tolerance scales with the level. For example, at a peak of 0.8 the ears may differ
        // by less than 0.00008.
        ASSERT_LT (mismatch, 1e-4f * largest) << c.name;

        auto& lissajous = open.editor->getLissajous();
        // Draws exactly the samples checked above.
        lissajous.setPointCount (count);
        const auto image = velmora::test::paintAlone (lissajous);
        int lit = 0, offLine = 0, low = 1000, high = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                {
                    ++lit;
                    // For a vertical line, x must sit on the centre and y gives the extent; for a
                    // horizontal line the other way round.
                    const int across = c.vertical ? x : y, along = c.vertical ? y : x;
                    // 125 is the centre of the 250 px display. A lit pixel more than 2 px away
                    // counts as off the line.
                    if (std::abs (across - 125) > 2)
                        ++offLine;
                    low = std::min (low, along);
                    high = std::max (high, along);
                }
        EXPECT_GT (lit, 200) << c.name;
        EXPECT_EQ (offLine, 0) << c.name << ": every point on the centre line";
        // The drawn line must span more than 150 of the 250 px.
        EXPECT_GT (high - low, 150) << c.name << ": the figure keeps its size";
    }
}

//==============================================================================
// On screen: the head view's OpenGL frames.
namespace
{
// The wireframe's pixels: dark ones (the lines are black over a pale backdrop).
std::vector<bool> linesOf (const juce::Image& frame)
{
    // One flag per pixel, in row order: index y x width + x.
    std::vector<bool> lines ((size_t) (frame.getWidth() * frame.getHeight()));
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            lines[(size_t) (y * frame.getWidth() + x)] = frame.getPixelAt (x, y).getBrightness() < 0.25f;
    return lines;
}

// How much of the wireframe lies in each 10 x 10 cell: a picture of the head coarse enough
// that lines one pixel apart compare as equal.
std::vector<double> densityOf (const juce::Image& frame, bool mirrored = false)
{
    const auto lines = linesOf (frame);
    // The number of 10 px cells across. A 250 px frame gives 25 x 25 cells. Rows are counted from
    // the width too, so the frame is taken to be square.
    const int cells = frame.getWidth() / 10;
    std::vector<double> density ((size_t) (cells * cells), 0.0);
    for (int y = 0; y < cells * 10; ++y)
        for (int x = 0; x < cells * 10; ++x)
            if (lines[(size_t) (y * frame.getWidth() + (mirrored ? frame.getWidth() - 1 - x : x))])
                density[(size_t) ((y / 10) * cells + x / 10)] += 0.01;
    return density;
}

// 0 for equal pictures, up to 2 for pictures without common lines.
double difference (const std::vector<double>& a, const std::vector<double>& b)
{
    // The summed absolute difference of the cells, divided by their summed mean. Disjoint pictures
    // give sum(a + b) / (0.5 x sum(a + b)) = 2.
    double differing = 0.0, total = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        differing += std::abs (a[i] - b[i]);
        total += 0.5 * (a[i] + b[i]);
    }
    // Two pictures without any lines count as equal.
    return total > 0.0 ? differing / total : 0.0;
}

juce::Image frameAt (OpenEditor& open, float yaw)
{
    // The new yaw reaches the view through the editor's tick; the frame is captured afterwards.
    open.processor.setParameter (Processor::yaw, yaw);
    open.tick();
    return open.editor->getHeadView().captureFrame();
}
} // namespace

// Under Xvfb with Mesa: the head faces the viewer at yaw 0.5, is drawn over the editor's
// background, and quarter turns either way give mirror images.
TEST (CorvinaHeadViewOnScreen, TheHeadTurnsWithTheYaw)
{
    OpenEditor open;
    // Item 2 gives the generic head, whose symmetry the checks below rely on.
    open.options().getHrtfBox().setSelectedId (2, juce::sendNotificationSync); // the generic head
    open.tick();
    // Only real frames can be compared, so the test stops if none is drawn.
    ASSERT_TRUE (open.showOnScreen()) << "no OpenGL frame under Xvfb (Mesa missing?)";
    EXPECT_FALSE (open.editor->getHeadView().areShadersUnavailable());

    // By the label formula, 0.5 gives 0 degrees, and 0.75 and 0.25 give +90 and -90 degrees.
    const auto front = frameAt (open, 0.5f);         // display yaw 0
    const auto quarter = frameAt (open, 0.75f);      // a quarter turn one way
    const auto otherQuarter = frameAt (open, 0.25f); // and the other way
    ASSERT_TRUE (front.isValid() && quarter.isValid() && otherQuarter.isValid());
    ASSERT_EQ (front.getWidth(), 250);
    ASSERT_EQ (front.getHeight(), 250);

    // Each frame needs more than 3000 dark pixels, which an empty frame does not have.
    for (const auto* frame : {&front, &quarter, &otherQuarter})
    {
        const auto lines = linesOf (*frame);
        EXPECT_GT (std::count (lines.begin(), lines.end(), true), 3000) << "the head is drawn";
    }

    // Behind the head: the editor's picture of this region, the right way up.
    const auto backdrop =
        velmora::EmbeddedImage{VelmoraArt::corvina_background_jpg, VelmoraArt::corvina_background_jpgSize}
            .load()
            .getClippedImage (displayBounds);
    const auto frontLines = linesOf (front);
    double error = 0.0;
    int compared = 0;
    // Every second pixel in each direction. Line pixels and 8 px strips at the left and right
    // edges are left out.
    for (int y = 0; y < 250; y += 2)
        for (int x = 0; x < 250; x += 2)
            if (!frontLines[(size_t) (y * 250 + x)] && x > 8 && x < 242)
            {
                const auto a = front.getPixelAt (x, y), b = backdrop.getPixelAt (x, y);
                error += std::abs ((int) a.getRed() - (int) b.getRed()) +
                         std::abs ((int) a.getGreen() - (int) b.getGreen()) +
                         std::abs ((int) a.getBlue() - (int) b.getBlue());
                ++compared;
            }
    // The mean difference per colour channel must stay under 6 of 255.
    EXPECT_LT (error / (3.0 * compared), 6.0) << "mean difference to the editor's picture";

    // Symmetry compares a frame with its own mirror image; the last check compares a quarter turn
    // with the mirrored opposite quarter turn.
    const auto frontDensity = densityOf (front), quarterDensity = densityOf (quarter);
    const double frontSymmetry = difference (frontDensity, densityOf (front, true));
    const double quarterSymmetry = difference (quarterDensity, densityOf (quarter, true));
    const double turned = difference (frontDensity, quarterDensity);
    const double mirroredTurn = difference (quarterDensity, densityOf (otherQuarter, true));
    std::cout << "front symmetry " << frontSymmetry << ", quarter symmetry " << quarterSymmetry << ", front vs quarter "
              << turned << ", quarter vs mirrored other quarter " << mirroredTurn << "\n";
    // Measured with Mesa's llvmpipe: 0, 0.38, 0.46 and 0.0002.
    EXPECT_LT (frontSymmetry, 0.05) << "facing the viewer, the head is symmetric";
    EXPECT_GT (quarterSymmetry, 0.25) << "in profile it is not";
    EXPECT_GT (turned, 0.3) << "the head visibly turned";
    EXPECT_LT (mirroredTurn, 0.05) << "a quarter turn either way: mirror images";
}

TEST (CorvinaHeadViewOnScreen, NeumannShowsTheDummyHeadAndAReopenedContextDrawsAgain)
{
    OpenEditor open;
    open.options().getHrtfBox().setSelectedId (2, juce::sendNotificationSync);
    open.tick();
    ASSERT_TRUE (open.showOnScreen());
    auto& view = open.editor->getHeadView();
    // The generic head, captured before the set is changed.
    const auto generic = view.captureFrame();

    open.options().getHrtfBox().setSelectedId (1, juce::sendNotificationSync); // "Neumann KU 100"
    open.tick();
    EXPECT_EQ (view.getModelIndex(), OpenGLDemo::dummyHead);
    const auto dummy = view.captureFrame();
    ASSERT_TRUE (generic.isValid() && dummy.isValid());
    // A different mesh changes more than 0.2 of the wireframe's cells.
    EXPECT_GT (difference (densityOf (generic), densityOf (dummy)), 0.2) << "another mesh";

    // Hidden and shown again, as hosts do with plug-in windows: the new context draws the head.
    const int before = view.getHeadFramesDrawn();
    open.editor->setVisible (false);
    // A condition that never holds makes this a plain wait of 300, giving the context time to
    // close.
    velmora::test::pumpUntil ([] { return false; }, 300);
    open.editor->setVisible (true);
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return view.getHeadFramesDrawn() > before; }, 10000));
    const auto again = view.captureFrame();
    ASSERT_TRUE (again.isValid());
    // The reopened context draws the same dummy head as before.
    EXPECT_LT (difference (densityOf (dummy), densityOf (again)), 0.05);
}

//==============================================================================
// A dropped MIT KEMAR file switches the filters: the binaural output changes, the latency stays.
namespace
{
// Both ears' response to an impulse in W and Y, after the filters settled.
std::vector<float> impulseResponse (Processor& processor)
{
    // 16 channels to match OpenEditor's default input count, and 2 output ears.
    juce::AudioBuffer<float> buffer (16, 512);
    juce::MidiBuffer midi;
    // Eight blocks of 512 silent samples pass before the impulse is fed.
    for (int block = 0; block < 8; ++block) // silence: any swap and its crossfade are done
    {
        buffer.clear();
        velmora::test::processBlock (processor, buffer, midi);
    }
    std::vector<float> response;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        if (block == 0)
        {
            // Equal impulses of 0.5 go into W (channel 0) and Y (channel 1), so the response
            // contains both the symmetric and the antisymmetric parts.
            buffer.setSample (0, 0, 0.5f);
            buffer.setSample (1, 0, 0.5f);
        }
        velmora::test::processBlock (processor, buffer, midi);
        // Each block appends both ears' 512 samples, giving 4 x 2 x 512 = 4096 floats.
        for (int ear = 0; ear < 2; ++ear)
            response.insert (response.end(), buffer.getReadPointer (ear), buffer.getReadPointer (ear) + 512);
    }
    return response; // [block][ear][512]
}

// The result is a sample time counted across blocks: sample 100 of block 1 gives 612.
int onsetOf (const std::vector<float>& response)
{
    // Block by block, either ear: the first sample index of the stream that is not silent.
    for (int block = 0; block < 4; ++block)
        for (int i = 0; i < 512; ++i)
            for (int ear = 0; ear < 2; ++ear)
                if (std::abs (response[(size_t) ((block * 2 + ear) * 512 + i)]) > 1e-7f)
                    return block * 512 + i;
    // -1 when every sample stays at or below 1e-7.
    return -1;
}
} // namespace

// Loading the KEMAR file changes the binaural output while keeping the announced latency at 512
// samples and the onset soon after it.
TEST (CorvinaDropTarget, ADroppedKemarFileSwitchesTheFiltersAndKeepsTheLatency)
{
    // Prepared at 44.1 kHz, like the other KEMAR drop test.
    OpenEditor open (16, 44100.0);
    open.options().getHrtfBox().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (open.processor.waitForFilterSet());
    const auto builtIn = impulseResponse (open.processor);
    // 512 samples, the same value that the onset checks below use.
    EXPECT_EQ (open.processor.getLatencySamples(), 512);

    // The file is dropped after the built-in response is taken, so both responses come from one
    // processor.
    drop (open.options(), {kemarFile});
    ASSERT_TRUE (open.processor.isSofaLoaded());
    ASSERT_TRUE (open.processor.waitForFilterSet());
    EXPECT_TRUE (open.processor.getLastFilterRequest().useCustom);
    const auto sofa = impulseResponse (open.processor);
    EXPECT_EQ (open.processor.getLatencySamples(), 512);

    // The first sound must come after the announced latency: at or after sample 512, and for the
    // file's filters before 768.
    const int builtInOnset = onsetOf (builtIn), sofaOnset = onsetOf (sofa);
    EXPECT_GE (builtInOnset, 512) << "nothing before the announced latency";
    EXPECT_GE (sofaOnset, 512) << "nothing before the announced latency";
    EXPECT_LT (sofaOnset, 512 + 256);

    // Sums the built-in response's energy and the energy of the change, sample by sample.
    double energy = 0.0, change = 0.0;
    for (size_t i = 0; i < sofa.size(); ++i)
    {
        energy += (double) builtIn[i] * builtIn[i];
        change += ((double) sofa[i] - builtIn[i]) * ((double) sofa[i] - builtIn[i]);
    }
    ASSERT_GT (energy, 0.0);
    // A relative change above 0.2 in RMS terms means the file's filters really replaced the
    // built-in ones.
    EXPECT_GT (std::sqrt (change / energy), 0.2) << "the output follows the dropped file's filters";

    // The editor shows it: the SOFA logo at the next tick.
    open.tick();
    EXPECT_EQ (TexturePlugAudioProcessorEditor::hrtfLogoFor (open.processor).data,
               (const void*) VelmoraArt::corvina_hrtf_sofa_png);
}

//==============================================================================
// A context without shader support (Mesa told to offer no GLSL): the editor shows the Lissajous
// display instead and hides the view switch. The CTest entry velmora_gui_tests_without_shaders
// runs this with MESA_GLSL_VERSION_OVERRIDE=0; elsewhere it is skipped.
TEST (CorvinaWithoutShaders, FallsBackToTheLissajousDisplay)
{
    // The test runs only where the environment turns GLSL off; everywhere else it is skipped.
    const auto* glsl = std::getenv ("MESA_GLSL_VERSION_OVERRIDE");
    if (glsl == nullptr || std::string (glsl) != "0")
        GTEST_SKIP() << "needs MESA_GLSL_VERSION_OVERRIDE=0";

    OpenEditor open;
    ASSERT_TRUE (open.showOnScreen());
    auto& editor = *open.editor;
    // The view reports missing shaders only after its context has tried to start, so the loop is
    // pumped until it does.
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return editor.getHeadView().areShadersUnavailable(); }, 10000));
    // Only the background is drawn, never the head.
    EXPECT_EQ (editor.getHeadView().getHeadFramesDrawn(), 0) << "only the background";
    open.tick();
    // The editor falls back to the Lissajous view and stores index 1 in the processor.
    EXPECT_EQ (editor.getViewIndex(), TexturePlugAudioProcessorEditor::lissajousViewIndex);
    EXPECT_EQ (open.processor.getViewIndex(), 1) << "stored as \"idxGUI\"";
    EXPECT_TRUE (editor.getLissajous().isVisible());
    EXPECT_FALSE (editor.getViewSwitch().isVisible());
    EXPECT_EQ (editor.getHeadView().getX(), -250);

    // A state naming the head view changes nothing here.
    velmora::test::restore (open.processor, "<Root><idxGUI>0</idxGUI></Root>");
    open.tick();
    EXPECT_EQ (editor.getViewIndex(), TexturePlugAudioProcessorEditor::lissajousViewIndex);
}
