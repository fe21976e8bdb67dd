#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Shared by the painters of every plug-in's pictures: the suite's palette, the typeface and the
// knob drawing. Everything is drawn in code, so the pictures are reproducible from this source.
namespace velmora::artwork
{
namespace palette
{
    const juce::Colour ink{0xff07090c};   // deepest background
    const juce::Colour panel{0xff12161c}; // main panel
    const juce::Colour panelLight{0xff1b2129};
    const juce::Colour groove{0xff040506}; // recessed wells
    const juce::Colour line{0xff2a323c};   // hairlines
    const juce::Colour text{0xffc9d1da};
    const juce::Colour textDim{0xff7d8894};
    const juce::Colour blue{0xff1f7cf2};
    const juce::Colour cyan{0xff5ec5da};
    const juce::Colour gold{0xffe0b255};
    const juce::Colour hot{0xffe5553a};
} // namespace palette

// One picture: file name, size and how to draw it.
struct Picture
{
    juce::String fileName; // ".png" or ".jpg"
    int width = 0, height = 0;
    std::function<void (juce::Graphics&, int width, int height)> paint;
};

// Roboto Regular, loaded once by main from the file the build passes in.
void setTypeface (juce::Typeface::Ptr typeface);
juce::Font font (float height);
// Letter-spaced caps, the suite's label style.
void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                     float tracking, juce::Justification justification);

// A rotary knob of the given diameter centred in a frame; position 0 ... 1 over a 270 degree sweep.
struct KnobStyle
{
    float diameter = 48.0f;
    juce::Colour accent = palette::cyan;
    bool bipolar = false; // value arc from the top centre instead of the start
    bool ticks = true;
};
void drawKnobFrame (juce::Graphics& g, juce::Rectangle<float> frame, float position, const KnobStyle& style);
// A vertical film strip: frame k at y = frameSize * k.
Picture knobStrip (const juce::String& fileName, int frameSize, int frames, KnobStyle style);

// Brushed, faintly lit panel fill.
void fillPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom);
// A recessed well with an inner shadow.
void drawWell (juce::Graphics& g, juce::Rectangle<float> area, float corner);
// The suite's emblem: a wire sphere with a horizon ring, in the plug-in's accent.
void drawEmblem (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour accent);

// Colour of an ambisonic channel's degree (0 omni, 1, 2, 3).
juce::Colour degreeColour (int acn);

// A caption in the suite's letter-spaced style.
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Colour colour = palette::textDim, float height = 9.5f,
                  juce::Justification justification = juce::Justification::centred);
// The top strip every editor shares: emblem, plug-in name, kind, maker; `logoWidth` is the logo
// button's width, underlined in the accent.
void drawHeader (juce::Graphics& g, float width, float height, const juce::String& name, const juce::String& kind,
                 juce::Colour accent, float logoWidth, float makerRight);
// A 220 x 280 about card; the title label lies at `titleTop` (52 px high) over it.
void drawAboutCard (juce::Graphics& g, int width, int height, juce::Colour accent, float titleTop,
                    const juce::StringArray& lines);
// Level colours of a bar picture, 0 ... 1 from the quiet end to the loud end; `zero` is where 0 dB lies.
juce::ColourGradient levelGradient (juce::Point<float> quiet, juce::Point<float> loud, double zero);
// A -60 ... +10 dB scale beside a vertical meter of the given top and length; labels left or right of x.
void drawDbScale (juce::Graphics& g, float x, float top, float length, bool labelsLeft);
// The bar rectangle of channel i in a bank of the given order, along a bar of the given length
// (vertical banks; swap x and y for horizontal ones).
juce::Rectangle<float> bankBarRect (int order, int i, float length);
// A bank background: dark well, dB lines (-60 ... +10 dB, 0 dB in gold) and faint bar lanes.
void paintVerticalBank (juce::Graphics& g, int width, int height, int order);
// The 43 x 7 order badge: one tick per channel at the bar positions, 3 px right of the bank.
void paintOrderBadge (juce::Graphics& g, int width, int height, int order);
// A small button face (rounded, lit when on) for icon buttons.
void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour accent);

// The pictures of each part of the suite.
std::vector<Picture> framePictures();
std::vector<Picture> tessanePictures();
std::vector<Picture> pivoraPictures();
std::vector<Picture> corvinaPictures();
std::vector<Picture> halvanePictures();
} // namespace velmora::artwork
