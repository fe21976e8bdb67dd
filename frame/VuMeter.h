#pragma once

#include "EmbeddedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmora
{
// One level bar drawn from a bar picture (10 x 143 vertical, 143 x 10 horizontal). It reads its
// slot from the processor when it paints; the banks and the editor's timer only repaint it.
//
// Message thread only. The processor's slots are written by the audio thread; a read sees the
// old or the new value, which is all a display needs.
class VuMeter : public juce::Component
{
public:
    // Reads the processor's meter slot (0 ... about 1), or for the gain-reduction meter (index -1)
    // the limiter's gain reduction in dB.
    using LevelSource = std::function<float (int slot)>;

    enum class Style
    {
        vertical,           // grows upward (Halvane's vertical banks, Tessane)
        verticalOneRowLess, // the same, one row shorter at the bottom (Corvina, Pivora)
        horizontal,         // grows to the right (Halvane)
        gainReduction       // grows downward from the top; 31 dB fills it (Tessane)
    };

    static constexpr int gainReductionIndex = -1;
    static constexpr float fullGainReductionDb = 31.0f;

    VuMeter (LevelSource source, int index, EmbeddedImage bar, Style style = Style::vertical);

    void paint (juce::Graphics&) override;

    int getIndex() const noexcept { return index; }
    Style getStyle() const noexcept { return style; }

    // The component rows (or columns) a level lights, as [first, end): channel meters light
    // trunc(length * (1 - level)) ... length; the gain-reduction meter 0 ... trunc(length * f).
    static juce::Range<int> litRange (Style style, int length, float value);

private:
    const LevelSource source;
    const int index;
    const EmbeddedImage bar;
    const Style style;
};
} // namespace velmora
