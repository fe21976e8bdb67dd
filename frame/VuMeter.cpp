#include "VuMeter.h"

#include <cmath>

namespace velmora
{
namespace
{
    // Levels are shown within 0 ... 1; the processor's 1.00001 top and any stray value stay inside.
    double clampedLevel (float level) noexcept
    {
        return std::isfinite (level) ? juce::jlimit (0.0, 1.0, (double) level) : 0.0;
    }

    double gainReductionFraction (float dB) noexcept
    {
        return std::isfinite (dB) ? juce::jlimit (0.0, (double) VuMeter::fullGainReductionDb, (double) dB) /
                                        VuMeter::fullGainReductionDb
                                  : 0.0;
    }
} // namespace

VuMeter::VuMeter (LevelSource levelSource, int slot, EmbeddedImage barImage, Style meterStyle)
    : source (std::move (levelSource)), index (slot), bar (barImage), style (meterStyle)
{
    setSize (4, 35);
    setInterceptsMouseClicks (false, false);
}

juce::Range<int> VuMeter::litRange (Style meterStyle, int length, float value)
{
    if (meterStyle == Style::gainReduction)
        return {0, (int) (length * gainReductionFraction (value))};
    const int end = meterStyle == Style::verticalOneRowLess ? length - 1 : length;
    const int start = (int) (length * (1.0 - clampedLevel (value)));
    return {juce::jmin (start, end), end};
}

void VuMeter::paint (juce::Graphics& g)
{
    if (source == nullptr)
        return;
    const auto image = bar.load();
    if (!image.isValid())
        return;

    const float value = source (index);
    const int imageWidth = image.getWidth(), imageHeight = image.getHeight();

    if (style == Style::horizontal)
    {
        const double level = clampedLevel (value);
        const int columns = getWidth() - (int) (getWidth() * (1.0 - level));
        const int sourceColumns = imageWidth - (int) (imageWidth * (1.0 - level));
        if (columns > 0 && sourceColumns > 0)
            g.drawImage (image, 0, 0, columns, getHeight(), 0, 0, sourceColumns, imageHeight);
        return;
    }

    const auto rows = litRange (style, getHeight(), value);
    if (rows.isEmpty())
        return;

    if (style == Style::gainReduction)
    {
        const int sourceRows = (int) (imageHeight * gainReductionFraction (value));
        if (sourceRows > 0)
            g.drawImage (image, 0, 0, getWidth(), rows.getLength(), 0, 0, imageWidth, sourceRows);
        return;
    }

    // The lower part of the picture, from the row the level reaches, scaled into the lit rows.
    const int sourceTop = juce::jlimit (0, imageHeight - 1, (int) (imageHeight * (1.0 - clampedLevel (value))));
    g.drawImage (image, 0, rows.getStart(), getWidth(), rows.getLength(), 0, sourceTop, imageWidth,
                 imageHeight - sourceTop);
}
} // namespace velmora
