// Halvane's editor with its processor: layout, knobs, the response table (columns, natural
// sorting by every column, the selection rules, loading a chosen row), the label, the spread
// lock, the picture choice, the table overlay, the drop target and Clear. On screen under Xvfb,
// with mouse input handed to the window: a room chosen in the table changes what the processor
// renders (the old tail fading out as the reset swap does it), and the decay knob reshapes the
// response once, when the mouse lets go.
#include "HalvaneEditor.h"
#include "BareXServer.h"
#include "GuiTestSupport.h"
#include "HalvaneProcessor.h"
#include "ProcessorHarness.h"
#include "RealtimeScope.h"
#include "ScreenMouse.h"
#include "TestSignals.h"
#include "VelmoraArtwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using halvane::TableDemoComponent;
using halvane::TexturePlugAudioProcessor;
using halvane::TexturePlugAudioProcessorEditor;
using velmora::test::HostRecorder;
using Processor = TexturePlugAudioProcessor;

// Before the framework connects to the bare X server of the tests.
[[maybe_unused]] const bool atomsRegistered = (velmora::snapshot::registerWindowManagerAtoms(), true);

// Every audio call in these tests uses 512-frame blocks, the size the processor is prepared with.
// The on-screen swap test also counts its 512-sample latency and rounds the swap point to
// multiples of this same number.
constexpr int blockSize = 512;
// The preset label's text is this prefix followed by the room's name. For rooms with no name (31
// and 0 in the label test), the label shows the prefix alone.
constexpr const char* prefix = "Impulse   |   ";

// A folder of generated files, removed with the object.
class ScratchFolder
{
public:
    // A random 64-bit hex suffix keeps the folders of separate tests and runs apart. No check is
    // made for an existing folder of the same name.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("halvane-editor-" +
                                     juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        // The result is not checked. A folder that could not be made shows up later as failed file
        // writes in the helpers that use it.
        folder.createDirectory();
    }
    // Removing the whole tree here makes each test's generated files vanish when its ScratchFolder
    // goes out of scope. The static library folder is only removed at program exit.
    ~ScratchFolder() { folder.deleteRecursively(); }
    // Only builds the path inside the folder; nothing is created on disk until a writer uses it.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File folder;
};

// A four-channel response whose W channel is `w` (length samples), the rest silent: 32-bit float
// WAV, or 24-bit AIFF for a name ending in .aif or .aiff.
juce::File writeResponse (const juce::File& file, int length, const std::function<float (int)>& w,
                          double rate = 48000.0)
{
    // Maps (channel, sample) to `w` on channel 0 and to zero on channels 1 to 3. Both writers
    // below use it, so a WAV and an AIFF of the same call hold the same samples.
    const auto value = [&w] (int channel, int i) { return channel == 0 ? w (i) : 0.0f; };
    // Any other extension, .wav included, goes to the 32-bit float WAV writer.
    if (!file.hasFileExtension ("aif;aiff"))
    {
        // EXPECT rather than ASSERT, because this function returns a value. A failed write is
        // recorded, but the caller still gets the file and carries on.
        EXPECT_TRUE (velmora::test::writeFloatWav (file, 4, length, rate, value)) << file.getFullPathName();
        return file;
    }
    // The four channels are filled sample by sample from `value`, so only channel 0 carries the
    // impulse.
    juce::AudioBuffer<float> samples (4, length);
    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < length; ++i)
            samples.setSample (channel, i, value (channel, i));
    // JUCE's FileOutputStream appends to an existing file rather than truncating it. Without this
    // delete, a rerun would leave the old bytes in front of the new AIFF.
    file.deleteFile();
    // Held in a unique_ptr so that the stream is freed if no writer can be made for it.
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // The AIFF writer is asked for 4 channels at 24 bits, with no metadata and quality index 0.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::AiffAudioFormat().createWriterFor (stream.get(), rate, 4, 24, {}, 0));
    // A null writer fails the check, but the function still returns the file. The caller's later
    // loads then report the missing data.
    EXPECT_NE (writer, nullptr) << file.getFullPathName();
    if (writer != nullptr)
    {
        // Ownership moves only once a writer exists. On failure, the unique_ptr above deletes the
        // stream instead.
        stream.release(); // the writer owns it now
        // Writes all `length` frames of the four channels. The writer is destroyed at the end of
        // this block and so finishes the file before it is returned.
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, length));
    }
    return file;
}

// The library: IR1, IR2, IR3 are single W impulses (0.5 at sample 100, 0.25 at 200, 0.75 at 300),
// inside the engines' first partition, which they convolve exactly. Other rooms are missing (they
// load as silence).
struct LibraryImpulse
{
    // The sample index of the single non-zero W sample.
    int position;
    // The value of that sample. The wet output scales the input impulse by this amount.
    float amplitude;
};
// Entry n - 1 describes room n, so room 2 puts 0.25 at sample 200. The hand-over test checks for
// that peak at 200 + 512.
constexpr LibraryImpulse libraryImpulses[]{{100, 0.5f}, {200, 0.25f}, {300, 0.75f}};
// Function-local statics make the folder and its three files be written once, on first use, and
// shared by every test in the process. Their initialisation is thread-safe under C++11.
const ScratchFolder& library()
{
    // Static, so it lives until program exit, when its destructor removes the files.
    static const ScratchFolder folder;
    // An immediately invoked lambda whose static initialisation runs the writes only once, however
    // often library() is called.
    static const bool written = []
    {
        // n runs from 1 to 3, giving the files IR1.wav, IR2.wav and IR3.wav.
        for (int n = 1; n <= 3; ++n)
        {
            const auto [position, amplitude] = libraryImpulses[n - 1];
            // Each file is 2000 samples long. ChoosingARowLoadsItsResponse expects exactly this as
            // the used length. Position and amplitude are copied through init-captures, because
            // C++17 lambdas cannot capture structured bindings.
            writeResponse (folder.file ("IR" + juce::String (n) + ".wav"), 2000,
                           [position = position, amplitude = amplitude] (int i)
                           { return i == position ? amplitude : 0.0f; });
        }
        return true;
    }();
    (void) written;
    return folder;
}

// The steps run in order: buses, library folder, rate and block size, then prepareToPlay. Four
// channels is the first-order layout; SettingsAndAboutPanels passes 16.
void prepare (Processor& processor, int channels = 4)
{
    // The processor has to accept the requested layout. If it refuses, the test fails here instead
    // of misbehaving later.
    EXPECT_TRUE (velmora::test::setMainBuses (processor, channels, channels));
    // Points the processor at the three generated rooms; rooms 4 to 30 have no file there and load
    // as silence.
    processor.setLibraryFolder (library().folder);
    // Rate and block size are set before prepareToPlay, so the processor knows both when it is
    // prepared.
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
}

// Blocks of silence through `processor`, as a running host gives them.
void processSilence (Processor& processor, int blocks)
{
    // Sized to the processor's total input channels and processed in place, so channel counts
    // match whatever buses prepare() set.
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        // Processing writes output into the buffer, so it is cleared before every block to keep
        // the input silent.
        buffer.clear();
        velmora::test::processBlock (processor, buffer, midi);
    }
}

// Wet only, spread 1 (channel 0 is W through response channel 0), pre-delay settled at 0.
void makeWetOnly (Processor& processor)
{
    // Spread 1 makes channel 0 carry W through response channel 0. The wet output of W then
    // follows that channel's impulse alone.
    processor.setParameter (Processor::spread, 1.0f);
    processor.setParameter (Processor::dryWet, 1.0f);
    processor.setParameter (Processor::preDelay, 0.0f);
    // 160 blocks is 160 × 512 = 81920 samples of silence, so the wet output starts with the
    // pre-delay already settled.
    processSilence (processor, 160); // the pre-delay glides down from its 19199-sample start
}

// Serves the outstanding hand-over as a running host would: audio blocks and timer ticks.
void handOver (Processor& processor)
{
    // At most 50 rounds. Each round gives one audio block and one message-thread timer tick,
    // because the hand-over needs both sides. The loop stops as soon as nothing is pending.
    for (int round = 0; round < 50 && processor.isResponseHandOverPending(); ++round)
    {
        processSilence (processor, 1);
        processor.timerCallback();
    }
    // Still pending after 50 rounds means the hand-over never completed, which fails the test.
    EXPECT_FALSE (processor.isResponseHandOverPending());
    // Four more silent blocks run before the caller's own audio starts.
    processSilence (processor, 4);
}

// A processor on a first-order bus with the test library, prepared, with its editor open.
struct OpenEditor : velmora::test::EditorHost<Processor, TexturePlugAudioProcessorEditor>
{
    // The processor is prepared and pointed at the library before the editor is made, so the
    // editor opens on a running configuration.
    explicit OpenEditor (int channels = 4)
    {
        prepare (processor, channels);
        open();
    }

    // On the desktop, painted once.
    bool showOnScreen()
    {
        // Counts as drawn once the editor has a native peer and reports itself showing, or gives
        // up after 2000 ms.
        return EditorHost::showOnScreen ([this] { return editor->getPeer() != nullptr && editor->isShowing(); }, 2000);
    }

    // The response table lives inside the table overlay panel, reached through the editor.
    TableDemoComponent& table() { return editor->getTablePanel().getTable(); }
    // The response number of each row in displayed order, read afresh on every call. Polling it
    // therefore reflects a sort that lands asynchronously.
    std::vector<int> shownOrder()
    {
        std::vector<int> ids;
        for (int row = 0; row < table().getTable().getNumRows(); ++row)
            ids.push_back (table().responseOfRow (row));
        return ids;
    }
    // Returns -1 when no row or more than one row is selected, so "nothing marked" can be compared
    // directly.
    int selectedResponse()
    {
        auto& list = table().getTable();
        return list.getNumSelectedRows() == 1 ? table().responseOfRow (list.getSelectedRow (0)) : -1;
    }
};

//==============================================================================
TEST (HalvaneEditor, ChildrenSitWhereTheLayoutPutsThem)
{
    // Built with the default four channels, so every child is laid out for the first-order
    // configuration.
    OpenEditor open;
    auto& editor = *open.editor;
    // The editor's fixed size: 600 by 492 px.
    EXPECT_EQ (editor.getWidth(), 600);
    EXPECT_EQ (editor.getHeight(), 492);

    auto& panel = editor.getTablePanel();
    // Bounds are in editor coordinates whatever panel holds the child. The table at (16, 46) is 16
    // px into the overlay panel, which itself sits at (0, 30). A null name checks bounds only.
    const std::vector<velmora::test::PlacedChild> children = {
        {&editor.getInputMeters(), "inputVuMeters", {15, 344, 570, 35}},
        {&editor.getDryWetSlider(), "sliderDryWet", {11, 423, 110, 56}},
        {&editor.getDecaySlider(), "sliderDecay", {127, 423, 110, 56}},
        {&editor.getSpreadSlider(), "sliderSpread", {244, 423, 110, 56}},
        {&editor.getPreDelaySlider(), "sliderPreDelay", {359, 423, 110, 56}},
        {&editor.getGainSlider(), "sliderGain", {480, 420, 114, 70}},
        {&editor.getLockButton(), "imageButtonLock", {331, 471, 10, 13}},
        {&editor.getGearButton(), "engrenage", {571, 6, 18, 18}},
        {&editor.getLogoButton(), "new button", {0, 0, 208, 28}},
        {&editor.getPresetButton(), "imageButtonPreset", {364, 288, 219, 25}},
        {&editor.getPresetLabel(), "labelActivePreset", {392, 288, 188, 23}},
        {&editor.getTableCloser(), "textButtonOptionTableGUI", {0, 0, 600, 30}},
        {&panel, "OptionTableGUI", {0, 30, 600, 377}},
        {&panel.getTable(), "tableDemoComponent", {16, 46, 333, 268}},
        {&panel.getDropTarget(), "dragAndDrop", {365, 46, 219, 228}},
        {&panel.getCustomLabel(), "labelCustom", {379, 50, 179, 24}},
        {&panel.getClearButton(), "textButtonClear", {375, 248, 39, 16}},
        {&editor.getOptionPanel(), nullptr, {0, 30, 600, 300}},
        {&editor.getAboutPanel(), nullptr, {0, 0, 600, 492}},
    };
    // Reports a null child as a failure and keeps checking the rest.
    velmora::test::expectPlaced (editor, children);
    // On opening, the table overlay, its closing strip, the option and about panels, and the
    // spread lock are all hidden.
    for (auto* hidden :
         std::initializer_list<juce::Component*>{&panel, &editor.getTableCloser(), &editor.getOptionPanel(),
                                                 &editor.getAboutPanel(), &editor.getLockButton()})
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();
    EXPECT_EQ (panel.getCustomLabel().getText(), "Custom");
    EXPECT_EQ (panel.getClearButton().getButtonText(), "Clear");

    // In front of the table overlay: its button and the name on it; in front of the top strip's
    // buttons: the strip that closes the table.
    const auto z = [&editor] (juce::Component& c) { return editor.getIndexOfChildComponent (&c); };
    // A higher child index is nearer the front, so the preset button is drawn over the table
    // overlay.
    EXPECT_GT (z (editor.getPresetButton()), z (panel));
    EXPECT_GT (z (editor.getPresetLabel()), z (editor.getPresetButton()));
    EXPECT_GT (z (editor.getTableCloser()), z (editor.getGearButton()));
    EXPECT_GT (z (editor.getTableCloser()), z (editor.getLogoButton()));
    EXPECT_GT (z (editor.getLockButton()), z (editor.getSpreadSlider()));
    // Both flags start true, so the expectation can only pass if the call really writes false into
    // `labelClicks`.
    bool labelClicks = true, childClicks = true;
    editor.getPresetLabel().getInterceptsMouseClicks (labelClicks, childClicks);
    // The label passes clicks through to the preset button beneath it.
    EXPECT_FALSE (labelClicks) << "clicks reach the button";
}

TEST (HalvaneEditor, KnobsShowTheirRangesAndWriteTheirParameters)
{
    OpenEditor open;
    auto& editor = *open.editor;
    // The expected setup of one knob: its range, double-click value, text suffix and text-box
    // width.
    struct Knob
    {
        juce::Slider* slider;
        double minimum, maximum, doubleClick;
        const char* suffix;
        int textBoxWidth;
    };
    // Each knob's double-click value is checked against its range. For example, pre-delay returns
    // to 0 ms and gain to 0 dB, the middle of -40..40.
    const Knob knobs[] = {
        {&editor.getDryWetSlider(), 0, 100, 50, " %", 35}, {&editor.getDecaySlider(), 0, 100, 100, " %", 30},
        {&editor.getSpreadSlider(), 0, 100, 50, " %", 35}, {&editor.getPreDelaySlider(), 0, 100, 0, " ms", 35},
        {&editor.getGainSlider(), -40, 40, 0, " dB", 45},
    };
    // Besides its own numbers, every knob must step by 1, be a rotary vertical-drag knob and have
    // its text box on the left.
    for (const auto& k : knobs)
    {
        EXPECT_EQ (k.slider->getMinimum(), k.minimum) << k.slider->getName();
        EXPECT_EQ (k.slider->getMaximum(), k.maximum) << k.slider->getName();
        EXPECT_EQ (k.slider->getInterval(), 1.0) << k.slider->getName();
        EXPECT_EQ (k.slider->getDoubleClickReturnValue(), k.doubleClick) << k.slider->getName();
        EXPECT_EQ (k.slider->getTextValueSuffix(), k.suffix) << k.slider->getName();
        EXPECT_EQ (k.slider->getTextBoxWidth(), k.textBoxWidth) << k.slider->getName();
        EXPECT_EQ (k.slider->getSliderStyle(), juce::Slider::RotaryVerticalDrag) << k.slider->getName();
        EXPECT_EQ (k.slider->getTextBoxPosition(), juce::Slider::TextBoxLeft) << k.slider->getName();
    }

    // One knob move, with the parameter it must write and the normalised value expected.
    struct Case
    {
        juce::Slider* slider;
        double value;
        int parameter;
        float normalised;
    };
    // The mapping is linear over the knob's range. For example, gain 10 dB gives (10 + 40) / 80 =
    // 0.625, and pre-delay 7 of 100 gives 0.07.
    const Case cases[] = {
        {&editor.getDryWetSlider(), 25, Processor::dryWet, 0.25f},
        {&editor.getDryWetSlider(), 100, Processor::dryWet, 1.0f},
        {&editor.getSpreadSlider(), 80, Processor::spread, 0.8f},
        {&editor.getPreDelaySlider(), 100, Processor::preDelay, 1.0f},
        {&editor.getPreDelaySlider(), 7, Processor::preDelay, 0.07f},
        {&editor.getGainSlider(), -40, Processor::gain, 0.0f},
        {&editor.getGainSlider(), 10, Processor::gain, 0.625f},
        {&editor.getGainSlider(), 40, Processor::gain, 1.0f},
    };
    for (const auto& c : cases)
    {
        // A synchronous notification, so the parameter is written before the next line reads it.
        c.slider->setValue (c.value, juce::sendNotificationSync);
        EXPECT_NEAR (open.processor.getParameterValue (c.parameter), c.normalised, 1e-6f) << c.slider->getName();
    }

    // Host automation moves the knobs at the next tick, without a change sent back.
    HostRecorder host (open.processor);
    // 0.75 of the gain range is -40 + 0.75 × 80 = 20 dB, the value the knob must show after the
    // tick.
    open.processor.setParameter (Processor::gain, 0.75f);
    // 0.3 of dry/wet shows as 30 on the knob.
    open.processor.setParameter (Processor::dryWet, 0.3f);
    // The editor only reads parameters in its timer callback, so nothing moves until this tick.
    open.tick();
    EXPECT_EQ (editor.getGainSlider().getValue(), 20.0);
    EXPECT_EQ (editor.getDryWetSlider().getValue(), 30.0);
    // The recorder was attached before the automation, so an empty list proves the knob moves sent
    // nothing back to the host.
    EXPECT_TRUE (host.events.empty());
}

TEST (HalvaneEditor, DoubleClickReturnsEachParameterKnobInsideAGesture)
{
    OpenEditor open;
    auto& editor = *open.editor;
    // All four parameters are set to 0.9 and the knobs synchronised by a tick, so every
    // double-click really changes a value.
    for (int index :
         {(int) Processor::dryWet, (int) Processor::spread, (int) Processor::preDelay, (int) Processor::gain})
        open.processor.setParameter (index, 0.9f);
    open.tick();

    // Attached only after the setup, so only the double-clicks' host traffic is recorded.
    HostRecorder host (open.processor);
    for (auto* slider :
         {&editor.getDryWetSlider(), &editor.getSpreadSlider(), &editor.getPreDelaySlider(), &editor.getGainSlider()})
    {
        // (70, 25) lies inside each knob: the dry/wet, spread and pre-delay knobs are 110 × 56 and
        // the gain knob is 114 × 70.
        const juce::Point<float> at (70.0f, 25.0f);
        // Called directly with a click count of 2, so the event needs no message loop or screen.
        slider->mouseDoubleClick (velmora::test::mouseAt (*slider, at, at, 2));
    }
    // The double-click values normalised: 50 % is 0.5, 0 ms is 0, and 0 dB is the middle of the
    // gain range, 0.5.
    EXPECT_EQ (open.processor.getParameterValue (Processor::dryWet), 0.5f);
    EXPECT_EQ (open.processor.getParameterValue (Processor::spread), 0.5f);
    EXPECT_EQ (open.processor.getParameterValue (Processor::preDelay), 0.0f);
    EXPECT_EQ (open.processor.getParameterValue (Processor::gain), 0.5f);
    // Each write is wrapped in its own begin and end gesture. The order 0 to 3 matches the knob
    // order above, so dryWet, spread, preDelay and gain are parameter indices 0 to 3.
    const std::vector<std::string> expected{"begin 0", "set 0", "end 0", "begin 1", "set 1", "end 1",
                                            "begin 2", "set 2", "end 2", "begin 3", "set 3", "end 3"};
    EXPECT_EQ (host.events, expected);
}

//==============================================================================
// The response table.
TEST (HalvaneTable, ColumnsAndRowsComeFromTheTableXml)
{
    OpenEditor open;
    auto& header = open.table().getTable().getHeader();
    // ASSERT, so the loop below never asks for a column that is not there.
    ASSERT_EQ (header.getNumColumns (false), 4);
    const std::pair<const char*, int> columns[] = {{"Id", 40}, {"Name", 133}, {"Type", 90}, {"Decay", 60}};
    for (int index = 0; index < 4; ++index)
    {
        const int id = header.getColumnIdOfIndex (index, false);
        // Column ids run 1 to 4 in display order; the later tests read cells by these ids.
        EXPECT_EQ (id, index + 1);
        EXPECT_EQ (header.getColumnName (id), columns[index].first);
        EXPECT_EQ (header.getColumnWidth (id), columns[index].second);
    }
    EXPECT_TRUE (header.isSortedForwards());
    // Sort column id 0 means no column is sorted yet.
    EXPECT_EQ (header.getSortColumnId(), 0) << "shown in the table's own order until a header is clicked";

    // 31 rows: rooms 1 to 30 and the Custom row, number 127, last.
    ASSERT_EQ (open.table().getTable().getNumRows(), 31);
    std::vector<int> ids;
    for (int n = 1; n <= 30; ++n)
        ids.push_back (n);
    ids.push_back (127);
    EXPECT_EQ (open.shownOrder(), ids);
    // Each entry is (row, Id text, Name, Decay text). The Id is zero-padded to two digits, and the
    // Custom row shows "Custom" in the Decay column too.
    const std::tuple<int, const char*, const char*, const char*> rows[] = {
        {0, "01", "Orvenne", "2.70"},
        {6, "07", "Car 1", "0.09"},
        {25, "26", "Cit\xc3\xa9 Musique Paris", "1.40"},
        {30, "127", "Custom", "Custom"}};
    for (const auto& [row, id, name, decay] : rows)
    {
        // Columns 1, 2 and 4 are checked; the Type column is left to the sorting test.
        EXPECT_EQ (open.table().cellText (row, 1), id);
        EXPECT_EQ (open.table().cellText (row, 2), juce::String::fromUTF8 (name));
        EXPECT_EQ (open.table().cellText (row, 4), decay);
    }
}

TEST (HalvaneTable, NaturalOrderComparesRunsOfDigitsByValue)
{
    struct Case
    {
        const char *a, *b;
        // Only the sign of the result matters: negative when `a` comes first, zero when they are
        // equal, positive otherwise.
        int order; // sign
    };
    // Runs of digits compare by value, so "007" equals "7" and "9" comes before "10". Letters
    // ignore case, so "car 1" equals "Car 1". A digit sorts before a letter ("0.60" before
    // "Custom"), and an empty string comes first.
    const Case cases[] = {
        {"0.09", "0.13", -1},
        {"0.13", "2.70", -1},
        {"2.70", "0.09", 1},
        {"1.40", "1.40", 0},
        {"01", "127", -1},
        {"30", "127", -1},
        {"9", "10", -1},
        {"007", "7", 0},
        {"Bathroom 2", "Bathroom 10", -1},
        {"Car 2", "Car park 1", -1},
        {"car 1", "Car 1", 0},
        {"0.60", "Custom", -1},
        {"Hall", "Large Hall", -1},
        {"", "a", -1},
        {"a", "", 1},
        {"Concert Hall", "Church", 1},
    };
    for (const auto& c : cases)
    {
        // The sign is normalised because compareNatural may return any magnitude.
        const int order = TableDemoComponent::compareNatural (c.a, c.b);
        EXPECT_EQ ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
        // The reversed pair must give the opposite sign, which checks that the comparison is
        // antisymmetric.
        const int reverse = TableDemoComponent::compareNatural (c.b, c.a);
        EXPECT_EQ ((reverse > 0) - (reverse < 0), -c.order) << c.b << " vs " << c.a;
    }
}

// The orders below were worked out from the table on their own: decays read as decimal numbers
// ("Custom" last), names and types compared without regard to case, ties by the number of "Id".
TEST (HalvaneTable, SortsByEveryColumnBothWaysWithTiesById)
{
    // One sort: the column header name, its direction and the expected order of response numbers.
    struct Case
    {
        const char* column;
        bool forwards;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"Decay", true, {7,  12, 2,  13, 24, 3, 4,  10, 16, 11, 21, 6, 17, 19, 28, 23,
                         14, 15, 20, 27, 22, 8, 26, 29, 30, 5,  25, 1, 9,  18, 127}},
        {"Decay", false, {127, 18, 9,  1, 25, 5,  30, 29, 26, 8, 22, 27, 20, 15, 14, 23,
                          28,  19, 17, 6, 21, 11, 16, 10, 4,  3, 24, 13, 2,  12, 7}},
        {"Type", true, {7, 12, 1,  18, 26, 28, 29, 30, 127, 6,  15, 16, 19, 20, 22, 5,
                        8, 9,  25, 13, 14, 2,  3,  4,  10,  11, 17, 21, 23, 24, 27}},
        {"Name", true, {3,  4,  2,  7,  12, 8,  25, 18, 26, 21, 23, 6, 20, 22, 127, 16,
                        27, 15, 14, 10, 11, 17, 1,  29, 30, 28, 24, 9, 5,  13, 19}},
        {"Id", false, {127, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                       15,  14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1}},
        {"Id", true, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                      17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 127}},
    };
    // A single editor serves every case, so each sort starts from the previous case's order. A
    // sort that depended on its starting order would show here.
    OpenEditor open;
    for (const auto& c : cases)
    {
        // True for a known column name; "Colour" below is refused.
        ASSERT_TRUE (open.table().sortByColumn (c.column, c.forwards));
        // The header tells the table asynchronously, as after a click.
        EXPECT_TRUE (velmora::test::pumpUntil ([&] { return open.shownOrder() == c.ids; }))
            << c.column << (c.forwards ? " forwards" : " backwards");
    }
    EXPECT_FALSE (open.table().sortByColumn ("Colour", true));
}

// Sorting only reorders the rows and must never re-choose a response.
TEST (HalvaneTable, SortingKeepsTheCurrentRowSelectedWithoutLoading)
{
    OpenEditor open;
    // Set on the processor, then the editor picks it up at the tick. The row is marked and the
    // change flag cleared, so only a later load would set it again.
    open.processor.setIdxRir (12);
    open.tick();
    open.table().selectCurrentResponse();
    open.processor.consumeResponseChanged();

    // The row where response 12 must land. Decay forwards starts 7, 12 (row 1). Name forwards puts
    // 12 at row 4, so backwards puts it at 30 - 4 = 26. Type forwards starts 7, 12 (row 1).
    const std::tuple<const char*, bool, int> sorts[] = {{"Decay", true, 1}, {"Name", false, 26}, {"Type", true, 1}};
    for (const auto& [column, forwards, row] : sorts)
    {
        open.table().sortByColumn (column, forwards);
        // Polled, because the header hands the sort to the table asynchronously.
        ASSERT_TRUE (velmora::test::pumpUntil ([&] { return open.table().responseOfRow (row) == 12; })) << column;
        EXPECT_EQ (open.table().getTable().getNumSelectedRows(), 1) << column;
        EXPECT_EQ (open.table().getTable().getSelectedRow (0), row) << column;
        EXPECT_EQ (open.processor.getIdxRir(), 12);
        EXPECT_FALSE (open.processor.consumeResponseChanged()) << column << ": nothing was loaded";
    }

    // A response chosen elsewhere (a MIDI program change): the editor marks its row, loading nothing more.
    juce::AudioBuffer<float> buffer (4, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    // A program change to 3 on MIDI channel 1 at sample 0 of the block.
    midi.addEvent (juce::MidiMessage::programChange (1, 3), 0);
    velmora::test::processBlock (open.processor, buffer, midi);
    // The processor's own timer finishes the change on the message thread before the check.
    open.processor.timerCallback();
    ASSERT_EQ (open.processor.getIdxRir(), 3);
    // The editor marks the new row and renames the label at its tick, without choosing a response
    // itself.
    open.tick();
    EXPECT_EQ (open.selectedResponse(), 3);
    EXPECT_EQ (open.editor->getPresetLabel().getText(), juce::String (prefix) + "Bathroom 1");
    EXPECT_FALSE (open.processor.consumeResponseChanged());
}

// The list shows the current row when it opens, scrolled no further than needed: a row near the
// top leaves the top in view.
TEST (HalvaneTable, OpensWithTheCurrentRowInViewAndNoFurther)
{
    // (response, first row shown). Rooms 2 and 1 are near the top, so the list stays at row 0. The
    // Custom row, 127, is last, so the list must scroll to some row above 0.
    const std::pair<int, int> cases[] = {{2, 0}, {1, 0}, {127, -1}}; // response, first row shown (-1: not 0)
    OpenEditor open;
    for (const auto& [response, firstShown] : cases)
    {
        // The editor is closed and reopened each time, because the list is scrolled when the
        // editor opens.
        open.close();
        open.processor.setIdxRir (response);
        open.open();
        auto& list = open.table().getTable();
        const auto rowHeight = list.getRowHeight();
        // The index of the top row shown: the view's vertical offset divided by the row height.
        const int top = list.getViewport()->getViewPositionY() / rowHeight;
        if (firstShown >= 0)
        {
            EXPECT_EQ (top, firstShown) << response;
        }
        else
        {
            EXPECT_GT (top, 0) << response;
        }
        const int selected = list.getSelectedRow (0);
        const auto visible = list.getViewport()->getViewArea();
        // The whole row must be in view: both its first pixel line and its last, (selected + 1) ×
        // height - 1.
        EXPECT_TRUE (visible.contains (0, selected * rowHeight) && visible.contains (0, (selected + 1) * rowHeight - 1))
            << response << ": row " << selected << " in view";
    }
}

// The columns fill the width beside the vertical scroll bar (the editor's look-and-feel makes it
// 8 px), and every text of every row fits its cell (10 px in, 2 px clear of the separator).
TEST (HalvaneTable, ColumnsAndTheirTextsFitBesideTheScrollBar)
{
    OpenEditor open;
    // With the Custom row current and the table open, restored as a host would restore a session.
    velmora::test::restore (open.processor,
                            "<Root><idxRir>127</idxRir><isOptionTableGuiOpened>1</isOptionTableGuiOpened></Root>");
    open.tick();
    auto& list = open.table().getTable();
    auto& header = list.getHeader();
    auto& viewport = *list.getViewport();
    // The scroll bar must be there, or the width checks below would prove nothing.
    ASSERT_TRUE (viewport.isVerticalScrollBarShown());
    EXPECT_EQ (viewport.getScrollBarThickness(), open.editor->getLookAndFeel().getDefaultScrollbarWidth());
    // The columns together must fit both the visible width and the space left of the scroll bar.
    EXPECT_LE (header.getTotalWidth(), viewport.getMaximumVisibleWidth());
    EXPECT_LE (header.getTotalWidth(), viewport.getVerticalScrollBar().getX());

    const auto& font = open.table().getCellFont();
    // Only visible columns are walked, matching what the user sees.
    for (int index = 0; index < header.getNumColumns (true); ++index)
    {
        const auto id = header.getColumnIdOfIndex (index, true);
        for (int row = 0; row < list.getNumRows(); ++row)
        {
            const auto text = open.table().cellText (row, id);
            // A text may take the column width less 12 px: 10 px of left inset and 2 px clear of
            // the separator.
            EXPECT_LE (font.getStringWidthFloat (text), (float) (header.getColumnWidth (id) - 12))
                << header.getColumnName (id) << " of row " << row << ": " << text;
        }
    }
}

TEST (HalvaneTable, ChoosingARowLoadsItsResponse)
{
    OpenEditor open;
    // Clears the flag set when the editor opened, so the check below sees only this selection.
    open.processor.consumeResponseChanged();
    auto& list = open.table().getTable();
    // Row 2 in the table's own order is room 3; selecting it loads the room at once.
    list.selectRow (2); // as a click or a key would
    EXPECT_EQ (open.processor.getIdxRir(), 3);
    EXPECT_TRUE (open.processor.consumeResponseChanged()) << "loaded at once, on the message thread";
    // The library's files are 2000 samples long, and all of them are used.
    EXPECT_EQ (open.processor.getResponseUsedLength(), 2000);

    // The "Custom" row without a file of the user's: silence, the default picture.
    list.selectRow (30);
    EXPECT_EQ (open.processor.getIdxRir(), 127);
    EXPECT_FALSE (open.processor.isUserResponseValid());
    open.tick();
    EXPECT_EQ (open.editor->getPresetLabel().getText(), juce::String (prefix) + "Custom");
    EXPECT_TRUE (open.editor->getRoomPicture() == TexturePlugAudioProcessorEditor::defaultPicture().load());
    EXPECT_TRUE (open.editor->getRefusalText().isEmpty()) << "no file was named";
}

TEST (HalvaneEditor, LabelNamesTheCurrentResponse)
{
    struct Case
    {
        // The state's response number (idxRir).
        int response;
        // The name expected after the prefix, in UTF-8; empty for numbers with no room.
        const char* name; // UTF-8; after the separator
        // The response of the selected row; -1 for none.
        int selected;     // the selected row's response; -1 for none
    };
    // 31 and 0 lie outside the table's rooms, so the label shows the prefix alone and no row is
    // marked.
    const Case cases[] = {{1, "Orvenne", 1},
                          {26, "Cit\xc3\xa9 Musique Paris", 26},
                          {30, "Philharmonie Paris 2", 30},
                          {127, "Custom", 127},
                          {31, "", -1},
                          {0, "", -1}};
    OpenEditor open;
    // Room 1 is current before any state is restored.
    EXPECT_EQ (open.editor->getPresetLabel().getText(), juce::String (prefix) + "Orvenne") << "at construction";
    for (const auto& c : cases)
    {
        // Restored through the processor's state XML, as a host would, then followed by the editor
        // at the next tick.
        velmora::test::restore (open.processor, "<Root><idxRir>" + std::to_string (c.response) + "</idxRir></Root>");
        open.tick();
        EXPECT_EQ (open.editor->getPresetLabel().getText(), juce::String (prefix) + juce::String::fromUTF8 (c.name))
            << c.response;
        EXPECT_EQ (open.selectedResponse(), c.selected) << c.response;
    }
    const auto& label = open.editor->getPresetLabel();
    // The label's fixed styling: 14 px text in this grey, not editable by the user.
    EXPECT_EQ (label.getFont().getHeight(), 14.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffb9b9b9));
    EXPECT_FALSE (label.isEditable());
}

//==============================================================================
TEST (HalvaneEditor, SpreadLockShowsAtFullSpreadAndHoldsIt)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& lock = editor.getLockButton();
    // Spread starts at 0.5, so the lock stays hidden after the first tick.
    open.tick();
    EXPECT_FALSE (lock.isVisible()) << "spread 0.5";

    // Spread at full, 1.0, makes the lock appear at the next tick, still released.
    open.processor.setParameter (Processor::spread, 1.0f);
    open.tick();
    ASSERT_TRUE (lock.isVisible());
    EXPECT_FALSE (lock.getToggleState());

    // The click is delivered through the message loop, so the lock state is polled.
    lock.triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return open.processor.getLockSpread() == 1; }));
    EXPECT_TRUE (lock.getToggleState());
    EXPECT_FALSE (editor.getSpreadSlider().isEnabled());
    // Automation while the lock is on is ignored, and spread stays 1.
    open.processor.setParameter (Processor::spread, 0.3f); // automation while locked
    EXPECT_EQ (open.processor.getParameterValue (Processor::spread), 1.0f);
    open.tick();
    EXPECT_TRUE (lock.isVisible());
    EXPECT_EQ (editor.getSpreadSlider().getValue(), 100.0);

    lock.triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return open.processor.getLockSpread() == 0; }));
    EXPECT_TRUE (editor.getSpreadSlider().isEnabled());
    // Once released, the knob writes spread again: 60 gives 0.6.
    editor.getSpreadSlider().setValue (60.0, juce::sendNotificationSync);
    EXPECT_NEAR (open.processor.getParameterValue (Processor::spread), 0.6f, 1e-6f);
    open.tick();
    // A spread below 1 hides the released lock at the next tick.
    EXPECT_FALSE (lock.isVisible());

    // A restored lock shows at once; stored beside a spread below 1 (a damaged state), the lock
    // stays visible so that it can be released.
    velmora::test::restore (open.processor, "<Root><Spread>1</Spread><lockSpread>1</lockSpread></Root>");
    open.tick();
    EXPECT_TRUE (lock.isVisible());
    EXPECT_TRUE (lock.getToggleState());
    EXPECT_FALSE (editor.getSpreadSlider().isEnabled());
    // A locked state stored with spread 0.4: the lock is still shown, so the user can release it.
    velmora::test::restore (open.processor, "<Root><Spread>0.4</Spread><lockSpread>1</lockSpread></Root>");
    open.tick();
    EXPECT_TRUE (lock.isVisible());
    lock.triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return open.processor.getLockSpread() == 0; }));
    EXPECT_TRUE (editor.getSpreadSlider().isEnabled());
}

//==============================================================================
// Pictures.
namespace
{
    // A 600 × 300 picture of one colour. The format follows the extension: PNG for .png, otherwise
    // JPEG at full quality, so the colour survives within `near`'s tolerance.
    juce::File writePicture (const juce::File& file, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 600, 300, true);
        image.clear (image.getBounds(), colour);
        std::unique_ptr<juce::ImageFileFormat> format;
        if (file.hasFileExtension ("png"))
            format = std::make_unique<juce::PNGImageFormat>();
        else
        {
            auto jpeg = std::make_unique<juce::JPEGImageFormat>();
            jpeg->setQuality (1.0f);
            format = std::move (jpeg);
        }
        // FileOutputStream appends to an existing file, so any old file is deleted first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // openedOk is tested first; a stream that failed to open is never written to.
        EXPECT_TRUE (out.openedOk() && format->writeImageToStream (image, out)) << file.getFullPathName();
        return file;
    }

    // Each of red, green and blue may differ by up to 4, enough for JPEG rounding; alpha is
    // ignored.
    bool near (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 4 && std::abs (a.getGreen() - b.getGreen()) <= 4 &&
               std::abs (a.getBlue() - b.getBlue()) <= 4;
    }

    // An ASSERT failure here returns from this helper only, and the calling test continues.
    void dropOn (OpenEditor& open, const juce::File& file)
    {
        auto& target = open.editor->getTablePanel().getDropTarget();
        const juce::StringArray files (file.getFullPathName());
        ASSERT_TRUE (target.isInterestedInFileDrag (files)) << file.getFileName();
        // Entered before dropped, as a real drag arrives. The drop test then checks that the hover
        // state is gone afterwards.
        target.fileDragEnter (files, 10, 10);
        target.filesDropped (files, 10, 10);
    }

    // Distinct colours for the PNG and the JPEG beside a response, so the picture shown tells
    // which file was read.
    const juce::Colour pngColour{0xffd0302a}, jpgColour{0xff2aa050};
} // namespace

TEST (HalvanePicture, EachBuiltInRoomHasItsOwnPicture)
{
    // 0, 31, 127 and -1 have no built-in picture; only rooms 1 to 30 do.
    for (int n : {0, 31, 127, -1})
        EXPECT_TRUE (TexturePlugAudioProcessorEditor::builtInPicture (n).isEmpty()) << n;
    // Keyed by data pointer, so 30 entries prove each room points at its own embedded picture.
    std::set<const void*> seen;
    for (int n = 1; n <= 30; ++n)
    {
        const auto picture = TexturePlugAudioProcessorEditor::builtInPicture (n);
        ASSERT_FALSE (picture.isEmpty()) << n;
        seen.insert (picture.data);
        const auto image = picture.load();
        EXPECT_EQ (image.getWidth(), 600) << n;
        EXPECT_EQ (image.getHeight(), 300) << n;
    }
    EXPECT_EQ (seen.size(), 30u);
    // Room 7's picture is this particular embedded JPEG.
    EXPECT_EQ (TexturePlugAudioProcessorEditor::builtInPicture (7).data, (const void*) VelmoraArt::halvane_room_07_jpg);

    OpenEditor open;
    // Restoring room 2 makes the editor show room 2's built-in picture at the tick.
    velmora::test::restore (open.processor, "<Root><idxRir>2</idxRir></Root>");
    open.tick();
    EXPECT_TRUE (open.editor->getRoomPicture() == TexturePlugAudioProcessorEditor::builtInPicture (2).load());
}

TEST (HalvanePicture, AUserFileShowsThePictureBesideIt)
{
    struct Case
    {
        const char* response;
        bool png, jpg;
        juce::Colour expected; // transparent: the default picture
    };
    // With both a PNG and a JPEG beside the response, the PNG wins. An upper-case "ROOM.WAV" still
    // finds "ROOM.jpg" beside it. The .aif and .aiff names go through the AIFF writer.
    const Case cases[] = {
        {"room.wav", true, false, pngColour},  {"room.wav", false, true, jpgColour},
        {"room.wav", true, true, pngColour},   {"room.wav", false, false, juce::Colours::transparentBlack},
        {"ROOM.WAV", false, true, jpgColour},  {"hall.aif", true, false, pngColour},
        {"hall.aiff", false, true, jpgColour}, {"hall.aiff", false, false, juce::Colours::transparentBlack},
    };
    OpenEditor open;
    for (const auto& c : cases)
    {
        // A fresh folder per case, so pictures written for earlier cases cannot sit beside this
        // response.
        ScratchFolder folder;
        // 3000 samples at 44100 Hz with a single 0.5 at sample 0.
        const auto response = writeResponse (
            folder.file (c.response), 3000, [] (int i) { return i == 0 ? 0.5f : 0.0f; }, 44100.0);
        if (c.png)
            writePicture (response.withFileExtension ("png"), pngColour);
        if (c.jpg)
            writePicture (response.withFileExtension ("jpg"), jpgColour);
        // A picture of another name beside it is not the file's own.
        writePicture (folder.file ("other.png"), juce::Colours::yellow);

        dropOn (open, response);
        ASSERT_TRUE (open.processor.isUserResponseValid()) << c.response;
        // A dropped file makes the Custom row, number 127, current.
        ASSERT_EQ (open.processor.getIdxRir(), 127);
        open.tick();
        const auto& picture = open.editor->getRoomPicture();
        const auto label = juce::String (c.response) + (c.png ? " png" : "") + (c.jpg ? " jpg" : "");
        if (c.expected.isTransparent())
        {
            EXPECT_TRUE (picture == TexturePlugAudioProcessorEditor::defaultPicture().load()) << label;
        }
        else
        {
            ASSERT_TRUE (picture.isValid()) << label;
            // The centre pixel of the 600 × 300 picture.
            EXPECT_TRUE (near (picture.getPixelAt (300, 150), c.expected)) << label;
        }
        EXPECT_EQ (open.editor->getPresetLabel().getText(), juce::String (prefix) + "Custom") << label;

        // Painted into the picture area.
        const auto shot = open.editor->createSnapshot (1.0f);
        if (!c.expected.isTransparent())
        {
            EXPECT_TRUE (near (shot.getPixelAt (100, 200), c.expected)) << label;
        }
    }
}

TEST (HalvanePicture, ARefusedFileShowsTheDefaultPictureAndWhyNot)
{
    ScratchFolder folder;
    const auto broken = folder.file ("broken.wav");
    // A .wav name on text content, so the loader must refuse it.
    broken.replaceWithText ("not a RIFF file\n");
    // A matching picture exists beside the refused file; the check below requires that it still
    // not be shown.
    writePicture (folder.file ("broken.png"), pngColour);

    OpenEditor open;
    dropOn (open, broken);
    EXPECT_FALSE (open.processor.isUserResponseValid());
    EXPECT_EQ (open.processor.getIdxRir(), 127);
    open.tick();
    EXPECT_TRUE (open.editor->getRoomPicture() == TexturePlugAudioProcessorEditor::defaultPicture().load())
        << "a refused file's picture is not shown";
    EXPECT_TRUE (open.editor->getRefusalText().startsWith ("Could not load broken.wav"))
        << open.editor->getRefusalText();
    // The drop target states the refusal and the file's full path under its heading.
    EXPECT_TRUE (open.editor->getTablePanel().getDropTarget().getText().startsWith (
        "DRAG-AND-DROP\n\n!  Warning  ! \n\n Could not load " + broken.getFullPathName() + "\n\n"))
        << open.editor->getTablePanel().getDropTarget().getText();
}

// The default picture's title runs through the 16 px gap between the table and the drop target;
// under the half-darkening overlay it would show there. A room's own picture stays behind the
// open table.
TEST (HalvanePicture, TheDefaultPictureIsNotDrawnUnderTheOpenTable)
{
    struct Case
    {
        int response;
        bool tableOpen;
        bool titleShows; // the default picture's title, bright, in the gap
    };
    // Custom with the table closed shows the bright title in the gap. With the table open it must
    // not, and a room's own picture (room 2) stays dark there too.
    const Case cases[] = {{127, false, true}, {127, true, false}, {2, true, false}};
    // The gap beside the table at the title's height, in editor coordinates.
    const juce::Rectangle<int> gap{350, 196, 14, 30};
    OpenEditor open;
    for (const auto& [response, tableOpen, titleShows] : cases)
    {
        const auto label = juce::String (response) + (tableOpen ? " open" : " closed");
        // Restores both the room and whether the table overlay is open.
        velmora::test::restore (open.processor, "<Root><idxRir>" + std::to_string (response) +
                                                    "</idxRir><isOptionTableGuiOpened>" + (tableOpen ? "1" : "0") +
                                                    "</isOptionTableGuiOpened></Root>");
        open.tick();
        ASSERT_EQ (open.editor->getTablePanel().isVisible(), tableOpen) << label;
        const auto shot = open.editor->createSnapshot (1.0f);
        // The brightest pixel in the gap. The table ends at x = 16 + 333 = 349 and the drop target
        // starts at 365, so the sampled x from 350 to 363 lie inside the gap.
        float brightest = 0.0f;
        for (int y = gap.getY(); y < gap.getBottom(); ++y)
            for (int x = gap.getX(); x < gap.getRight(); ++x)
                brightest = std::max (brightest, shot.getPixelAt (x, y).getBrightness());
        if (titleShows)
        {
            // The thresholds are far apart: above 0.8 for the title, below 0.15 when it is hidden.
            EXPECT_GT (brightest, 0.8f) << label;
        }
        else
        {
            EXPECT_LT (brightest, 0.15f) << label;
        }
    }
}

//==============================================================================
TEST (HalvaneEditor, TableOverlayOpensClosesAndIsKeptByTheProcessor)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& panel = editor.getTablePanel();

    // The preset button opens the overlay through the message loop, so its visibility is polled.
    editor.getPresetButton().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return panel.isVisible(); }));
    EXPECT_TRUE (editor.getTableCloser().isVisible());
    EXPECT_TRUE (editor.getPresetButton().getToggleState());
    // The processor keeps whether the table is open, so a reopened editor can restore it.
    EXPECT_EQ (open.processor.getOptionTableGuiOpened(), 1);
    // The current response, room 1, is marked when the table opens.
    EXPECT_EQ (open.selectedResponse(), 1);

    // The strip over the top buttons closes the table, and releases the preset button with it.
    editor.getTableCloser().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return !panel.isVisible(); }));
    EXPECT_FALSE (editor.getTableCloser().isVisible());
    EXPECT_FALSE (editor.getPresetButton().getToggleState());
    EXPECT_EQ (open.processor.getOptionTableGuiOpened(), 0);

    editor.getPresetButton().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return panel.isVisible(); }));
    // A second click on the preset button closes the table as well.
    editor.getPresetButton().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return !panel.isVisible(); }));

    // A restored state opens it within a tick, the current row marked; a new editor opens as left.
    velmora::test::restore (open.processor,
                            "<Root><idxRir>3</idxRir><isOptionTableGuiOpened>1</isOptionTableGuiOpened></Root>");
    // A single tick opens the overlay restored in the state and marks room 3.
    open.tick();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (editor.getPresetButton().getToggleState());
    EXPECT_EQ (open.selectedResponse(), 3);
    // The new editor reads the processor's stored flag and opens with the table shown.
    open.close();
    open.open();
    EXPECT_TRUE (open.editor->getTablePanel().isVisible());
    EXPECT_TRUE (open.editor->getTableCloser().isVisible());
    EXPECT_EQ (open.selectedResponse(), 3);
}

TEST (HalvaneEditor, SettingsAndAboutPanels)
{
    // 16 channels per bus, the third-order layout offered as "ambiX O3".
    OpenEditor open (16);
    auto& editor = *open.editor;
    editor.getGearButton().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return editor.getOptionPanel().isVisible(); }));
    auto& menu = editor.getOptionPanel().getConfigurationMenu();
    EXPECT_EQ (menu.getItemText (2), "ambiX O3");
    // Menu item id 2 sets configuration index 1, and the input meters follow it at the next tick.
    menu.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (open.processor.getConfigurationIndex(), 1);
    open.tick();
    EXPECT_EQ (editor.getInputMeters().getShownConfigurationIndex(), 1);

    editor.getLogoButton().triggerClick();
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return editor.getAboutPanel().isVisible(); }));
    EXPECT_EQ (editor.getAboutPanel().getTitleLabel().getText(), "Halvane v1.2");
    // showPanel takes a panel name; unknown names, including "table:Colour", are refused with
    // false.
    EXPECT_TRUE (editor.showPanel ("table"));
    EXPECT_TRUE (editor.getTablePanel().isVisible());
    EXPECT_FALSE (editor.showPanel ("table:Colour"));
    EXPECT_FALSE (editor.showPanel ("scene"));
}

//==============================================================================
// The drop target on the table overlay.
TEST (HalvaneDropTarget, ADroppedFileIsLoadedAndClearForgetsIt)
{
    ScratchFolder folder;
    const auto response = writeResponse (
        folder.file ("room.wav"), 3000, [] (int i) { return i == 10 ? 0.5f : 0.0f; }, 44100.0);
    OpenEditor open;
    auto& target = open.editor->getTablePanel().getDropTarget();
    EXPECT_EQ (target.getText(), "DRAG-AND-DROP\n\nYOUR OWN IR WAVFILE\n\n");
    // Paths the target does not accept are turned down before any drop happens.
    EXPECT_FALSE (target.isInterestedInFileDrag ({"/rooms/room.Wav"}));

    dropOn (open, response);
    // The processor keeps the dropped file's full path and switches to the Custom row.
    EXPECT_EQ (open.processor.getUserResponsePath(), response.getFullPathName());
    EXPECT_EQ (open.processor.getIdxRir(), 127);
    EXPECT_EQ (target.getText(),
               "DRAG-AND-DROP\n\nIR loaded: room.wav\n\nSampling freq: 44100 Hz\n\nFilter size: 3000 samples\n\n");
    // The drop ends the hover state that fileDragEnter started.
    EXPECT_FALSE (target.isHovering());
    EXPECT_EQ (open.selectedResponse(), 127) << "the Custom row marked at once";

    // Clear: the file is forgotten and, as it played, silence follows.
    open.editor->getTablePanel().getClearButton().triggerClick();
    // The Clear click arrives through the message loop, so the path is polled until it is empty.
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return open.processor.getUserResponsePath().isEmpty(); }));
    EXPECT_FALSE (open.processor.isUserResponseValid());
    // Reloaded: the response in play is no longer the file read before (the editor's own tick
    // consumes the change flag, so the loader's report tells).
    EXPECT_EQ (open.processor.getResponseStatus().loadedNumber, 127);
    EXPECT_FALSE (open.processor.getResponseStatus().loadedRead);
    // The reload leaves one silent 512-sample partition.
    EXPECT_EQ (open.processor.getResponseUsedLength(), 512) << "one silent partition";
    EXPECT_EQ (target.getText(), "DRAG-AND-DROP\n\nYOUR OWN IR WAVFILE\n\n");

    // Clear while a library room plays forgets the file but does not reload the room (which would
    // cut its tail).
    dropOn (open, response);
    // Row 1 is room 2, so a library room now plays while the user file is still remembered.
    open.table().getTable().selectRow (1);
    ASSERT_EQ (open.processor.getIdxRir(), 2);
    // Clears the flag, so only a reload caused by Clear could set it again.
    open.processor.consumeResponseChanged();
    open.editor->getTablePanel().getClearButton().triggerClick();
    // Checked right after the click, before the editor's tick could consume the flag.
    EXPECT_FALSE (open.processor.consumeResponseChanged()); // before the editor's tick could take it
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return open.processor.getUserResponsePath().isEmpty(); }));
    // Room 2 is still the loaded response, so its tail was not cut.
    EXPECT_EQ (open.processor.getResponseStatus().loadedNumber, 2);
    EXPECT_EQ (open.processor.getIdxRir(), 2);
}

TEST (HalvaneDropTarget, AStateNamingAnotherFileRefreshesTheReport)
{
    ScratchFolder folder;
    const auto response = writeResponse (folder.file ("hall.wav"), 1500, [] (int i) { return i == 0 ? 0.5f : 0.0f; });
    OpenEditor open;
    // A state naming a file, as a session saved with a user file would hold.
    velmora::test::restore (open.processor, "<Root><SofaPresetName>" + response.getFullPathName().toStdString() +
                                                "</SofaPresetName></Root>");
    auto& target = open.editor->getTablePanel().getDropTarget();
    // The overlay's timer updates the report, so this waits up to 3000 ms.
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return target.getText().contains ("hall.wav"); }, 3000))
        << "the overlay's timer refreshes the report";
    EXPECT_EQ (target.getText(),
               "DRAG-AND-DROP\n\nIR loaded: hall.wav\n\nSampling freq: 48000 Hz\n\nFilter size: 1500 samples\n\n");
}

// A host that stops calling processBlock (stopped, bypassed) never holds up the editor: rows
// chosen and files dropped meanwhile all return at once, and when audio resumes the last choice
// is what plays.
TEST (HalvaneDropTarget, ChoicesWhileNoAudioRunsNeverWaitAndTheLastOneWins)
{
    ScratchFolder folder;
    const auto response = writeResponse (folder.file ("near.wav"), 1000, [] (int i) { return i == 40 ? 0.5f : 0.0f; });
    OpenEditor open;
    // Wet only, with spread 1 and no pre-delay, so the W output is the room's impulse alone.
    makeWetOnly (open.processor);
    auto& list = open.table().getTable();

    // Three choices with no audio running. Each call returns at once, and only the last, room 2,
    // must end up playing.
    list.selectRow (2);      // room 3
    dropOn (open, response); // the user's file
    list.selectRow (1);      // room 2
    EXPECT_EQ (open.processor.getIdxRir(), 2);
    // Nothing is taken over until audio blocks run, so the hand-over is still pending.
    EXPECT_TRUE (open.processor.isResponseHandOverPending()) << "nothing taken over without audio";
    handOver (open.processor);

    // An impulse on W comes out where room 2 puts it (0.25 at 200), 512 samples late.
    juce::AudioBuffer<float> buffer (4, 4 * blockSize);
    buffer.clear();
    // A unit impulse at sample 0 on W.
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    velmora::test::processBlock (open.processor, buffer, midi);
    const auto* w = buffer.getReadPointer (0);
    // The peak is found by absolute value, so a negative peak would be found too.
    const auto peak =
        std::max_element (w, w + buffer.getNumSamples(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    // Room 2 has its impulse at 200, plus the engines' 512-sample latency: 712.
    EXPECT_EQ (peak - w, 200 + 512);
    EXPECT_NEAR (*peak, 0.25f, 1e-6f);
}

//==============================================================================
// On screen, with the mouse.
namespace
{
    // Scrolls the row into view first, so its position lies on screen. The centre is then
    // converted from the list's coordinates to the table's, where the mouse click is aimed.
    juce::Point<int> centreOfRow (TableDemoComponent& table, int row)
    {
        auto& list = table.getTable();
        list.scrollToEnsureRowIsOnscreen (row);
        // With `true`, the row position is relative to the list component, not to its viewport
        // content.
        return table.getLocalPoint (&list, list.getRowPosition (row, true).getCentre());
    }

    // Searches only the visible columns. An unknown name returns the point (0, 0).
    juce::Point<int> centreOfHeader (TableDemoComponent& table, const juce::String& column)
    {
        auto& header = table.getTable().getHeader();
        for (int index = 0; index < header.getNumColumns (true); ++index)
        {
            const int id = header.getColumnIdOfIndex (index, true);
            if (header.getColumnName (id) == column)
                return table.getLocalPoint (&header, header.getColumnPosition (index).getCentre());
        }
        // A missing column falls back to the table's top-left corner.
        return {};
    }
} // namespace

// What the reset swap does to the wet output of W noise x when room 1 (0.5 at 100) gives way to
// room 2 (0.25 at 200) at the partition producing output samples [s, s + 512), worked out from the
// rules on their own (engines 512 samples late): before it, 0.5 x(n - 612); inside it, at i = n - s,
// room 1's output faded by 1 - i/512, room 2's output of the current input faded in by i/512
// (history cleared: nothing of earlier input, so nothing before i = 200); after it, 0.25 x(n - 712)
// alone.
double expectedAcrossSwap (const std::vector<float>& x, size_t n, size_t s)
{
    // Room 1 needs 612 samples of input history (100 plus the 512 latency); before that its output
    // is 0.
    const auto old = [&x, n] { return n >= 612 ? 0.5 * x[n - 612] : 0.0; };
    // Room 2 needs 712 samples of history (200 plus 512).
    const auto fresh = [&x, n] { return n >= 712 ? 0.25 * x[n - 712] : 0.0; };
    // Before the swap partition, room 1 alone.
    if (n < s)
        return old();
    // From the end of the 512-sample swap partition onward, room 2 alone.
    if (n >= s + 512)
        return fresh();
    const double i = (double) (n - s);
    // Inside the partition the two are crossfaded. For example, at i = 256 both weights are 0.5;
    // at i = 100 the old part is weighted 1 - 100/512 ≈ 0.805 and the new part is 0, because i <
    // 200.
    return (1.0 - i / 512.0) * old() + (i >= 200 ? i / 512.0 * fresh() : 0.0);
}

TEST (HalvaneOnScreen, ARoomChosenWithTheMouseChangesTheRenderingAndTheOldTailFades)
{
    OpenEditor open;
    // Room 1 is loaded and handed over before wet-only mode, so its output matches the 0.5 × x(n -
    // 612) model from the first played block.
    open.processor.loadImpulseResponse(); // room 1
    handOver (open.processor);
    // Its 160 silent blocks settle the pre-delay before the noise begins.
    makeWetOnly (open.processor);
    ASSERT_TRUE (open.showOnScreen());
    auto& editor = *open.editor;
    // Sends real mouse input to the on-screen window; the header and row clicks below go through
    // it.
    velmora::test::ScreenMouse mouse (editor);

    // Open the table and sort it by "Decay" with the mouse.
    mouse.click (editor.getPresetButton(), {100, 12});
    ASSERT_TRUE (editor.getTablePanel().isShowing());
    // Sorting by Decay puts Car 1 (0.09) first and Custom last.
    mouse.click (open.table(), centreOfHeader (open.table(), "Decay"));
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return open.table().responseOfRow (0) == 7; }))
        << "Car 1 (0.09) first";
    EXPECT_EQ (open.table().responseOfRow (1), 12);
    EXPECT_EQ (open.table().responseOfRow (30), 127);
    // Sorting did not change the current response, room 1.
    EXPECT_EQ (open.selectedResponse(), 1);

    // W noise through room 1, then "Bedroom" (room 2, 0.20 s) chosen with the mouse: loaded on
    // the message thread at once, heard from the next block.
    juce::Random random (11);
    std::vector<float> x, out;
    const auto play = [&] (int blocks)
    {
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                // Uniform noise in [-0.5, 0.5) on W. x and out grow across every play() call, so
                // sample n of out lines up with sample n of x.
                x.push_back (random.nextFloat() - 0.5f);
                buffer.setSample (0, i, x.back());
            }
            velmora::test::processBlock (open.processor, buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
    };
    // 8 blocks, 4096 samples of room 1, before the click.
    play (8);
    // In Decay order the rows begin 7, 12, 2, so row 2 is room 2, "Bedroom".
    const int bedroomRow = 2;
    ASSERT_EQ (open.table().responseOfRow (bedroomRow), 2);
    mouse.click (open.table(), centreOfRow (open.table(), bedroomRow));
    // The click loads the room on the message thread before any further audio block.
    EXPECT_EQ (open.processor.getIdxRir(), 2);
    EXPECT_EQ (open.selectedResponse(), 2);
    play (8);

    // The swap: the first sample room 1 alone does not explain, at a partition boundary.
    size_t changed = 612;
    // Scans from 612 for the first sample that room 1 alone does not explain.
    while (changed < out.size() && std::abs (out[changed] - 0.5 * x[changed - 612]) < 1e-6)
        ++changed;
    // No change may come before the 4096 samples played before the click.
    ASSERT_GE (changed, (size_t) 8 * blockSize) << "room 1 until the click";
    // At least 1024 samples must follow the change, so the crossfade and what comes after it are
    // checked too.
    ASSERT_LT (changed, out.size() - 1024);
    // At i = 0 the crossfade gives exactly room 1's output, so the first differing sample is
    // inside the partition. Rounding down finds its start: for example, 4097 gives 4096.
    const size_t swap = changed / 512 * 512;
    double worst = 0.0;
    // Every sample from 612 on is checked against the model: before, during and after the swap.
    for (size_t n = 612; n < out.size(); ++n)
        worst = std::max (worst, std::abs (out[n] - expectedAcrossSwap (x, n, swap)));
    EXPECT_LT (worst, 2e-6) << "swap at output sample " << swap;
    // 10 × 512 = 5120, so the swap comes within the two blocks after the 8 played before the
    // click.
    EXPECT_LE (swap, (size_t) 10 * blockSize) << "within two blocks of the click";

    // The editor shows the room at its next tick.
    ASSERT_TRUE (velmora::test::pumpUntil (
        [&] { return editor.getPresetLabel().getText() == juce::String (prefix) + "Bedroom"; }));
    // The picture follows the label to room 2's built-in one.
    EXPECT_TRUE (editor.getRoomPicture() == TexturePlugAudioProcessorEditor::builtInPicture (2).load());
}

TEST (HalvaneOnScreen, TheDecayKnobReshapesOnceWhenTheMouseLetsGo)
{
    OpenEditor open;
    // Room 1 is loaded and handed over, so nothing is pending before the drag.
    open.processor.loadImpulseResponse();
    handOver (open.processor);
    ASSERT_TRUE (open.showOnScreen());
    auto& editor = *open.editor;
    auto& decay = editor.getDecaySlider();
    // The decay knob starts at 100 %.
    ASSERT_EQ (decay.getValue(), 100.0);

    struct Counter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++changes; }
        int changes = 0;
    } counter;
    // Counts value notifications, which the processor's reshape follows. The count stays 0 during
    // the drag.
    decay.addListener (&counter);

    // 150 px down in ten steps: 100 % to 40 % (250 px for the whole travel).
    velmora::test::ScreenMouse mouse (editor);
    double lastShown = 100.0;
    // 150 px down in ten steps. At 250 px for the whole 0 to 100 travel, that is a drop of 60, so
    // the knob reads 40. The callback runs after each step.
    mouse.drag (decay, {70, 20}, {70, 170}, 10,
                [&]
                {
                    lastShown = decay.getValue();
                    // While dragging, the processor is still at 100 % with nothing handed over.
                    EXPECT_EQ (open.processor.getDecayInPercent(), 100) << "nothing reshaped while dragging";
                    EXPECT_FALSE (open.processor.isResponseHandOverPending());
                    EXPECT_EQ (counter.changes, 0);
                });
    // The knob itself shows the dragged value, though nothing was notified.
    EXPECT_EQ (lastShown, 40.0) << "the knob itself followed the drag";
    // The single notification arrives after the mouse is released.
    ASSERT_TRUE (velmora::test::pumpUntil ([&] { return counter.changes > 0; }));
    // A further 100 ms of message pumping, so that a second notification would be caught.
    velmora::test::pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (open.processor.getDecayInPercent(), 40);
    EXPECT_TRUE (open.processor.isResponseHandOverPending()) << "one reshape handed over";
    // A reshape is handed over but does not count as a new response.
    EXPECT_FALSE (open.processor.consumeResponseChanged()) << "a reshape is not a new response";
    handOver (open.processor);

    // A restored decay moves the knob without reshaping again from the editor.
    velmora::test::restore (open.processor, "<Root><decayInPercent>70</decayInPercent></Root>");
    // The restored decay is processed and handed over before the editor's tick.
    handOver (open.processor);
    open.tick();
    EXPECT_EQ (decay.getValue(), 70.0);
    // Moving the knob to the restored 70 sends no notification, so the editor reshapes nothing
    // again.
    EXPECT_EQ (counter.changes, 1);
    EXPECT_FALSE (open.processor.isResponseHandOverPending());
    // Removed before the counter, declared after `open`, is destroyed, so the still-living slider
    // holds no pointer to it.
    decay.removeListener (&counter);
}
} // namespace
