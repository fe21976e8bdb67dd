#include "HalvaneEditor.h"

#include "ResponseTable.h"
#include "VelmoraArtwork.h"

namespace halvane
{
namespace
{
    using velmora::EmbeddedImage;
    using Processor = TexturePlugAudioProcessor;

    EmbeddedImage art (const char* data, int size) { return {data, size}; }

    const juce::Rectangle<int> pictureBounds{0, 30, 600, 300};

    velmora::EditorFrame::Setup editorSetup()
    {
        velmora::EditorFrame::Setup setup;
        setup.pluginName = "Halvane";
        setup.member = velmora::SuiteMember::halvane;
        setup.width = 600;
        setup.height = 492;
        setup.background = art (VelmoraArt::halvane_background_jpg, VelmoraArt::halvane_background_jpgSize);
        setup.gear = art (VelmoraArt::gear_png, VelmoraArt::gear_pngSize);
        setup.aboutPicture = art (VelmoraArt::halvane_about_png, VelmoraArt::halvane_about_pngSize);
        setup.gearBounds = {571, 6, 18, 18};
        setup.logoBounds = {0, 0, 208, 28};
        setup.statusBounds = {222, 1, 272, 27}; // between the subtitle and the wordmark
        setup.about = velmora::WelcomeGUI::halvane();
        return setup;
    }

    // The settings overlay over the room picture, its order menu on a side panel at the right.
    velmora::OptionGUI::Geometry settingsGeometry()
    {
        velmora::OptionGUI::Geometry geometry;
        geometry.panel = {0, 30, 600, 300};
        geometry.sidePanel = {497, 0, 103, 110};
        geometry.label = {508, 12, 80, 24};
        geometry.menu = {510, 40, 78, 19};
        geometry.timerMilliseconds = 250;
        geometry.member = velmora::SuiteMember::halvane;
        return geometry;
    }

    velmora::MeterBank::Setup inputBankSetup (Processor& processor)
    {
        velmora::MeterBank::Setup setup;
        setup.source = [&processor] (int slot) { return processor.getMeterLevel (slot); };
        setup.bar = art (VelmoraArt::halvane_meter_bar_png, VelmoraArt::halvane_meter_bar_pngSize);
        setup.style = velmora::VuMeter::Style::horizontal;
        setup.arrangement = velmora::MeterBank::Arrangement::horizontal;
        setup.barLength = 570;
        setup.backgrounds = {art (VelmoraArt::halvane_meters_o1_png, VelmoraArt::halvane_meters_o1_pngSize),
                             art (VelmoraArt::halvane_meters_o2_png, VelmoraArt::halvane_meters_o2_pngSize),
                             art (VelmoraArt::halvane_meters_o3_png, VelmoraArt::halvane_meters_o3_pngSize)};
        return setup;
    }

    // Knob ranges in display units.
    using Knob = velmora::EditorFrame::KnobRange;
    constexpr Knob dryWetKnob{0.0, 100.0, 1.0, 1.0, 50.0, " %"};
    constexpr Knob decayKnob{0.0, 100.0, 1.0, 1.0, 100.0, " %"};
    constexpr Knob spreadKnob{0.0, 100.0, 1.0, 1.0, 50.0, " %"};
    constexpr Knob preDelayKnob{0.0, 100.0, 1.0, 1.0, 0.0, " ms"};
    constexpr Knob gainKnob{-40.0, 40.0, 1.0, 1.0, 0.0, " dB"};

    void setImages (juce::ImageButton& button, const EmbeddedImage& normal, float normalOpacity,
                    const EmbeddedImage& over, const EmbeddedImage& down)
    {
        const auto none = juce::Colours::transparentBlack;
        button.setImages (false, true, true, normal.load(), normalOpacity, none, over.load(), 1.0f, none, down.load(),
                          1.0f, none);
    }
} // namespace

TexturePlugAudioProcessorEditor::TexturePlugAudioProcessorEditor (Processor& owner)
    : EditorFrame (owner, editorSetup()), processor (owner),
      altLookAndFeel (velmora::SuiteMember::halvane,
                      art (VelmoraArt::halvane_knob_png, VelmoraArt::halvane_knob_pngSize)),
      gainLookAndFeel (velmora::SuiteMember::halvane,
                       art (VelmoraArt::halvane_knob_gain_png, VelmoraArt::halvane_knob_gain_pngSize)),
      inputVuMeters (inputBankSetup (owner)), optionTableGUI (owner)
{
    setLookAndFeel (&altLookAndFeel);

    inputVuMeters.setName ("inputVuMeters");
    addAndMakeVisible (inputVuMeters);

    setUpKnob (sliderDryWet, "sliderDryWet", altLookAndFeel, 35);
    applyRange (sliderDryWet, dryWetKnob);
    bindSlider (sliderDryWet, linearBinding (Processor::dryWet, dryWetKnob));

    // Not a host parameter: the response is reshaped once, when the mouse lets go.
    setUpKnob (sliderDecay, "sliderDecay", altLookAndFeel, 30);
    applyRange (sliderDecay, decayKnob);
    sliderDecay.setChangeNotificationOnlyOnRelease (true);
    sliderDecay.addListener (this);

    setUpKnob (sliderSpread, "sliderSpread", altLookAndFeel, 35);
    applyRange (sliderSpread, spreadKnob);
    bindSlider (sliderSpread, linearBinding (Processor::spread, spreadKnob));

    setUpKnob (sliderPreDelay, "sliderPreDelay", altLookAndFeel, 35);
    applyRange (sliderPreDelay, preDelayKnob);
    bindSlider (sliderPreDelay, linearBinding (Processor::preDelay, preDelayKnob));

    setUpKnob (sliderGain, "sliderGain", gainLookAndFeel, 45);
    applyRange (sliderGain, gainKnob);
    bindSlider (sliderGain, linearBinding (Processor::gain, gainKnob));

    imageButtonLock.setName ("imageButtonLock");
    setImages (imageButtonLock, art (VelmoraArt::halvane_lock_open_png, VelmoraArt::halvane_lock_open_pngSize), 0.9f,
               art (VelmoraArt::halvane_lock_open_png, VelmoraArt::halvane_lock_open_pngSize),
               art (VelmoraArt::halvane_lock_closed_png, VelmoraArt::halvane_lock_closed_pngSize));
    imageButtonLock.setClickingTogglesState (true);
    imageButtonLock.addListener (this);
    addChildComponent (imageButtonLock);

    addFrameButtons();

    optionTableGUI.setName ("OptionTableGUI");
    addChildComponent (optionTableGUI);

    // In front of the table overlay, which opens and closes with it.
    imageButtonPreset.setName ("imageButtonPreset");
    setImages (imageButtonPreset,
               art (VelmoraArt::halvane_preset_normal_png, VelmoraArt::halvane_preset_normal_pngSize), 1.0f,
               art (VelmoraArt::halvane_preset_over_png, VelmoraArt::halvane_preset_over_pngSize),
               art (VelmoraArt::halvane_preset_down_png, VelmoraArt::halvane_preset_down_pngSize));
    imageButtonPreset.setClickingTogglesState (true);
    imageButtonPreset.addListener (this);
    addAndMakeVisible (imageButtonPreset);

    labelActivePreset.setName ("labelActivePreset");
    labelActivePreset.setText ("Impulse | Studio 1", juce::dontSendNotification);
    labelActivePreset.setFont (juce::Font (14.0f, juce::Font::plain));
    labelActivePreset.setJustificationType (juce::Justification::centredLeft);
    labelActivePreset.setEditable (false, false, false);
    labelActivePreset.setColour (juce::Label::textColourId, juce::Colour (0xffb9b9b9));
    labelActivePreset.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (labelActivePreset);

    // Over the top strip while the table is open: a click there closes it.
    textButtonOptionTableGUI.setName ("textButtonOptionTableGUI");
    textButtonOptionTableGUI.setButtonText ({});
    textButtonOptionTableGUI.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                                                juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    textButtonOptionTableGUI.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00bbbbff));
    textButtonOptionTableGUI.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x48e8e8e8));
    textButtonOptionTableGUI.setLookAndFeel (&transparentLookAndFeel);
    textButtonOptionTableGUI.addListener (this);
    addChildComponent (textButtonOptionTableGUI);

    finishSetup (std::make_unique<velmora::OptionGUI> (owner, settingsGeometry()));
    processor.consumeResponseChanged();
    showResponse();
    updateLockVisibility();
}

TexturePlugAudioProcessorEditor::~TexturePlugAudioProcessorEditor()
{
    stopTimer();
    textButtonOptionTableGUI.setLookAndFeel (nullptr);
    for (auto* slider : {&sliderDryWet, &sliderDecay, &sliderSpread, &sliderPreDelay, &sliderGain})
        slider->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void TexturePlugAudioProcessorEditor::setUpKnob (juce::Slider& slider, const char* name, juce::LookAndFeel& lookAndFeel,
                                                 int textBoxWidth)
{
    slider.setName (name);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, textBoxWidth, 15);
    colourKnob (slider);
    addAndMakeVisible (slider);
}

void TexturePlugAudioProcessorEditor::placeControls()
{
    inputVuMeters.setBounds (15, 344, 570, 35);
    sliderDryWet.setBounds (11, 423, 110, 56);
    sliderDecay.setBounds (127, 423, 110, 56);
    sliderSpread.setBounds (244, 423, 110, 56);
    sliderPreDelay.setBounds (359, 423, 110, 56);
    sliderGain.setBounds (480, 420, 114, 70);
    imageButtonLock.setBounds (331, 471, 10, 13);
    optionTableGUI.setBounds (0, 30, 600, 377);
    imageButtonPreset.setBounds (364, 288, 219, 25);
    labelActivePreset.setBounds (392, 288, 188, 23);
    textButtonOptionTableGUI.setBounds (0, 0, 600, 30);
}

//==============================================================================
velmora::EmbeddedImage TexturePlugAudioProcessorEditor::builtInPicture (int response)
{
    if (response < 1 || response > numLibraryResponses)
        return {};
    const auto name = "halvane_room_" + juce::String (response).paddedLeft ('0', 2) + "_jpg";
    int size = 0;
    const auto* data = VelmoraArt::getNamedResource (name.toRawUTF8(), size);
    return {data, size};
}

velmora::EmbeddedImage TexturePlugAudioProcessorEditor::defaultPicture()
{
    return art (VelmoraArt::halvane_room_default_jpg, VelmoraArt::halvane_room_default_jpgSize);
}

juce::Image TexturePlugAudioProcessorEditor::pictureBeside (const juce::String& responsePath)
{
    if (!juce::File::isAbsolutePath (responsePath))
        return {};
    const juce::File response (responsePath);
    for (const auto* ending : {".png", ".jpg"})
    {
        const auto picture = response.withFileExtension (ending);
        if (picture.existsAsFile())
            if (auto image = juce::ImageFileFormat::loadFrom (picture); image.isValid())
                return image;
    }
    return {};
}

juce::Image TexturePlugAudioProcessorEditor::pictureFor (const Processor& processor)
{
    const auto number = processor.getIdxRir();
    if (const auto builtIn = builtInPicture (number); !builtIn.isEmpty())
        return builtIn.load();
    if (number == customResponse && processor.isUserResponseValid())
        return pictureBeside (processor.getUserResponsePath());
    return {};
}

void TexturePlugAudioProcessorEditor::showResponse()
{
    auto& table = optionTableGUI.getTable();
    const auto number = processor.getIdxRir();
    table.selectCurrentResponse();
    labelActivePreset.setText (presetLabelPrefix + table.nameOfResponse (number), juce::dontSendNotification);
    roomPicture = pictureFor (processor);
    roomPictureIsDefault = !roomPicture.isValid();
    if (roomPictureIsDefault)
        roomPicture = defaultPicture().load();

    refusalText = {};
    const auto response = processor.getResponseStatus();
    if (number == customResponse && ! response.userValid && response.userPath.isNotEmpty())
        refusalText = "Could not load " + juce::File::createFileWithoutCheckingPath (response.userPath).getFileName()
                      + (response.userFailureReason.isNotEmpty() ? ": " + response.userFailureReason : juce::String());

    optionTableGUI.getDropTarget().refresh();
    repaint (pictureBounds);
}

void TexturePlugAudioProcessorEditor::showTable (bool shown)
{
    optionTableGUI.setVisible (shown);
    textButtonOptionTableGUI.setVisible (shown);
    imageButtonPreset.setToggleState (shown, juce::dontSendNotification);
    shownTableOpened = shown ? 1 : 0;
    if (shown)
        optionTableGUI.getTable().selectCurrentResponse();
    repaint (pictureBounds); // the default picture is drawn only while the table is closed
}

void TexturePlugAudioProcessorEditor::applyLock (int locked)
{
    shownLock = locked;
    imageButtonLock.setToggleState (locked == 1, juce::dontSendNotification);
    sliderSpread.setEnabled (locked != 1);
}

void TexturePlugAudioProcessorEditor::updateLockVisibility()
{
    // Also while locked, so that a lock stored beside a spread below 1 can still be released.
    const bool shown = processor.getParameterValue (Processor::spread) == 1.0f || processor.getLockSpread() == 1;
    if (imageButtonLock.isVisible() != shown)
        imageButtonLock.setVisible (shown);
}

//==============================================================================
void TexturePlugAudioProcessorEditor::timerCallback()
{
    EditorFrame::timerCallback(); // meters, and the controls when the processor flags a change
    if (processor.consumeResponseChanged())
        showResponse();
    updateLockVisibility();
}

bool TexturePlugAudioProcessorEditor::showPanel (const juce::String& name)
{
    if (name != "table" && !name.startsWith ("table:"))
        return EditorFrame::showPanel (name);
    if (name.startsWith ("table:") &&
        !optionTableGUI.getTable().sortByColumn (name.fromFirstOccurrenceOf (":", false, false), true))
        return false;
    showTable (true);
    processor.setOptionTableGuiOpened (1);
    return true;
}

void TexturePlugAudioProcessorEditor::updateMeters (int configurationIndex)
{
    inputVuMeters.update (configurationIndex);
    inputVuMeters.repaint();
}

void TexturePlugAudioProcessorEditor::parametersRefreshed (int)
{
    sliderDecay.setValue (processor.getDecayInPercent(), juce::dontSendNotification);

    const int opened = processor.getOptionTableGuiOpened() == 1 ? 1 : 0;
    if (opened != shownTableOpened)
        showTable (opened == 1);

    const int locked = processor.getLockSpread();
    if (locked != shownLock)
        applyLock (locked);
}

void TexturePlugAudioProcessorEditor::paintPictures (juce::Graphics& g)
{
    // The default picture's title would show through the gaps beside the open table, half
    // darkened: the table is read on the background's plain dark ground instead.
    if (roomPicture.isValid() && !(roomPictureIsDefault && optionTableGUI.isVisible()))
        g.drawImage (roomPicture, pictureBounds.toFloat());
    if (refusalText.isNotEmpty() && !optionTableGUI.isVisible()) // the drop target tells it there
    {
        g.setColour (juce::Colour (0xffe8a33c));
        g.setFont (juce::Font (14.0f, juce::Font::plain));
        g.drawFittedText (refusalText, pictureBounds.getX() + 20, pictureBounds.getY() + 222,
                          pictureBounds.getWidth() - 40, 20, juce::Justification::centred, 1);
    }
    g.setColour (juce::Colour (0xffd2d2d2));
    g.fillRect (0, 330, getWidth(), 1);
}

//==============================================================================
void TexturePlugAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &imageButtonPreset)
    {
        const bool open = !optionTableGUI.isVisible();
        showTable (open);
        processor.setOptionTableGuiOpened (open ? 1 : 0);
    }
    else if (button == &textButtonOptionTableGUI)
    {
        showTable (false);
        processor.setOptionTableGuiOpened (0);
    }
    else if (button == &imageButtonLock)
    {
        const int locked = imageButtonLock.getToggleState() ? 1 : 0;
        processor.setLockSpread (locked);
        applyLock (locked);
        repaint();
    }
    else
    {
        EditorFrame::buttonClicked (button);
    }
}

void TexturePlugAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &sliderDecay)
    {
        EditorFrame::sliderValueChanged (slider);
        return;
    }
    const auto percent = juce::roundToInt (sliderDecay.getValue());
    if (percent == processor.getDecayInPercent())
        return;
    processor.setDecayInPercent (percent);
    processor.reshapeDecay();
}
} // namespace halvane
