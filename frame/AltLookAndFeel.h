#pragma once

#include "EmbeddedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// Which plug-in's row of the knob and layout rules a look-and-feel follows. `generic` keeps the
// framework's knob drawing and layout (the process-wide default, and Pivora's plain knobs).
enum class SuiteMember
{
    generic,
    corvina,
    halvane,
    pivora,
    tessane
};

// The suite's base look-and-feel: colours, the embedded Roboto typeface, buttons, combo boxes and
// the plain knob drawn from a 127-frame strip ("knob strip A": 70 x 70 frames stacked
// vertically). Message thread only (the process-wide default may be constructed on a host thread).
class AltLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static constexpr int stripFrameSize = 70; // px, frame k at y = 70k
    static constexpr int knobFrames = 127;

    explicit AltLookAndFeel (SuiteMember member = SuiteMember::generic, EmbeddedImage knobStrip = {});
    ~AltLookAndFeel() override;

    SuiteMember getSuiteMember() const noexcept { return member; }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    int getDefaultScrollbarWidth() override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    // Frame of knob strip A shown at slider position p (0 ... 1): Tessane and Halvane round up,
    // the others down.
    static int knobFrameIndex (SuiteMember member, double p) noexcept;
    // Frame floor(126p) of a 127-frame strip, kept inside the strip.
    static int floorFrameIndex (double p) noexcept;

    // Draws frame k of a 70 px film strip: the part `sourceInFrame` of the frame, scaled into
    // `destination`. Nothing when the strip is missing.
    static void drawStripFrame (juce::Graphics&, const EmbeddedImage& strip, int frame,
                                juce::Rectangle<int> sourceInFrame, juce::Rectangle<int> destination);

protected:
    const SuiteMember member;
    const EmbeddedImage knobStrip;

private:
    // The embedded Roboto Regular, made once and shared by every look-and-feel object alive.
    struct SharedTypeface;
    juce::SharedResourcePointer<SharedTypeface> typeface;
};
} // namespace velmora
