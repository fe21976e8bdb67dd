#include "AltLookAndFeel.h"

#include "VelmoraArtwork.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace velmora
{
struct AltLookAndFeel::SharedTypeface
{
    const juce::Typeface::Ptr roboto = juce::Typeface::createSystemTypefaceFor (
        VelmoraArt::roboto_regular_ttf, (size_t) VelmoraArt::roboto_regular_ttfSize);
};

AltLookAndFeel::AltLookAndFeel (SuiteMember suiteMember, EmbeddedImage strip) : member (suiteMember), knobStrip (strip)
{
    const auto accent = juce::Colour (0xf65ec5da).withAlpha (0.75f);

    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::ComboBox::buttonColourId, juce::Colour (0xff000000));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xfff5f5f5));
    setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    if (member == SuiteMember::halvane)
    {
        setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        setColour (juce::ListBox::textColourId, juce::Colours::white);
        setColour (juce::ListBox::outlineColourId, juce::Colours::white.withAlpha (0.0f));
        setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha (0.25f));
    }
    if (member == SuiteMember::pivora)
        setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentWhite);
}

AltLookAndFeel::~AltLookAndFeel() = default;

juce::Typeface::Ptr AltLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (typeface->roboto != nullptr && font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return typeface->roboto;
    return LookAndFeel_V3::getTypefaceForFont (font);
}

void AltLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    if (down || highlighted)
        base = base.contrasting (down ? 0.2f : 0.1f);

    const float width = (float) button.getWidth() - 1.0f;
    const float height = (float) button.getHeight() - 1.0f;
    if (width > 0.0f && height > 0.0f)
    {
        const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
        const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
        juce::Path outline;
        outline.addRoundedRectangle (0.5f, 0.5f, width, height, 4.0f, 4.0f, !(left || top), !(right || top),
                                     !(left || bottom), !(right || bottom));

        g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.2f), 0.0f, base.darker (0.25f), height));
        g.fillPath (outline);

        const float brightness = base.getBrightness();
        g.setColour (juce::Colours::white.withAlpha (0.4f * base.getFloatAlpha() * brightness * brightness));
        g.strokePath (outline, juce::PathStrokeType (1.0f),
                      juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (height - 1.6f) / height));

        g.setColour (juce::Colours::white);
        g.strokePath (outline, juce::PathStrokeType (1.0f));
    }

    if (button.getToggleState())
    {
        g.setColour (juce::Colour (0xffff0000).withAlpha (0.9f));
        g.drawRect (button.getLocalBounds(), 1);
    }
}

juce::Font AltLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    const bool small = member == SuiteMember::corvina || member == SuiteMember::halvane;
    return juce::Font (small ? 13.0f : 14.0f, juce::Font::plain);
}

void AltLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                   int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    const float x = (float) buttonX, y = (float) buttonY, w = (float) buttonW, h = (float) buttonH;
    juce::Path arrows;
    arrows.addTriangle (x + 0.5f * w, y + 0.25f * h, x + 0.7f * w, y + 0.45f * h, x + 0.3f * w, y + 0.45f * h);
    arrows.addTriangle (x + 0.5f * w, y + 0.75f * h, x + 0.7f * w, y + 0.55f * h, x + 0.3f * w, y + 0.55f * h);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (0.7f));
    g.fillPath (arrows);
}

juce::Font AltLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (14.0f, juce::Font::plain); }

int AltLookAndFeel::floorFrameIndex (double p) noexcept
{
    return juce::jlimit (0, knobFrames - 1, (int) std::floor ((knobFrames - 1) * p));
}

int AltLookAndFeel::knobFrameIndex (SuiteMember suiteMember, double p) noexcept
{
    if (suiteMember == SuiteMember::tessane || suiteMember == SuiteMember::halvane)
        return juce::jlimit (0, knobFrames - 1, (int) std::ceil ((knobFrames - 1) * p));
    return floorFrameIndex (p);
}

void AltLookAndFeel::drawStripFrame (juce::Graphics& g, const EmbeddedImage& strip, int frame,
                                     juce::Rectangle<int> sourceInFrame, juce::Rectangle<int> destination)
{
    const auto image = strip.load();
    if (!image.isValid())
        return;
    const auto source = sourceInFrame.translated (0, stripFrameSize * frame);
    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

void AltLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const int frame = knobFrameIndex (member, sliderPos);
    const juce::Rectangle<int> inner (5, 5, 60, 60);
    switch (member)
    {
        case SuiteMember::tessane:
            drawStripFrame (g, knobStrip, frame, inner, {0, 0, 48, 48});
            break;
        case SuiteMember::halvane:
            drawStripFrame (g, knobStrip, frame, inner, {47, 8, 48, 48});
            break;
        case SuiteMember::corvina:
            drawStripFrame (g, knobStrip, frame, inner, {50, 8, 60, 60});
            break;
        case SuiteMember::pivora:
        case SuiteMember::generic:
            LookAndFeel_V3::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                              slider);
            break;
    }
}

juce::Slider::SliderLayout AltLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    switch (member)
    {
        case SuiteMember::tessane:
            return {{0, 0, 48, 48}, {56, 6, 55, 15}};
        case SuiteMember::halvane:
            return {{30, 0, 48, 48}, {-2, 30, 44, 15}};
        case SuiteMember::pivora:
            return {{25, 0, 48, 48}, {-2, 30, 37, 15}};
        case SuiteMember::corvina:
        case SuiteMember::generic:
            break;
    }
    return LookAndFeel_V3::getSliderLayout (slider);
}

int AltLookAndFeel::getDefaultScrollbarWidth()
{
    return member == SuiteMember::halvane ? 8 : LookAndFeel_V3::getDefaultScrollbarWidth();
}

void AltLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    if (member != SuiteMember::halvane)
    {
        LookAndFeel_V3::drawTableHeaderBackground (g, header);
        return;
    }
    g.fillAll (juce::Colours::white.withAlpha (0.2f));
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    int x = 0;
    for (int i = 0; i < header.getNumColumns (true) - 1; ++i)
    {
        x += header.getColumnWidth (header.getColumnIdOfIndex (i, true));
        g.fillRect (x - 1, 0, 1, header.getHeight());
    }
}

void AltLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                            const juce::String& columnName, int columnId, int width, int height,
                                            bool isMouseOver, bool isMouseDown, int columnFlags)
{
    if (member != SuiteMember::halvane)
    {
        LookAndFeel_V3::drawTableHeaderColumn (g, header, columnName, columnId, width, height, isMouseOver, isMouseDown,
                                               columnFlags);
        return;
    }
    if (isMouseDown)
        g.fillAll (juce::Colour (0x8899aadd));
    else if (isMouseOver)
        g.fillAll (juce::Colour (0x5599aadd));

    juce::Rectangle<int> area (width, height);
    area.reduce (4, 0);
    if ((columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        juce::Path arrow;
        arrow.addTriangle (0.0f, 0.0f, 0.5f,
                           (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0 ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour (juce::Colour (0x99000000));
        g.fillPath (arrow,
                    arrow.getTransformToScaleToFit (area.removeFromRight (height / 2).reduced (2).toFloat(), true));
    }
    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (juce::Font ((float) height * 0.5f, juce::Font::bold));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}
} // namespace velmora
