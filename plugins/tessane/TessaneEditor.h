#pragma once

#include "AltLookAndFeel.h"
#include "AltLookAndFeel_Gain.h"
#include "AltLookAndFeel_MaxPeak.h"
#include "AmbixVuMeters.h"
#include "BlueLine.h"
#include "EditorFrame.h"
#include "TessaneProcessor.h"
#include "VuMeter.h"

namespace tessane
{
// Tessane's editor (435 x 365): input gain, attack, release and maximum peak level knobs, input
// and output meter banks with their order labels, the gain-reduction bar and the threshold
// marker over the output meters. Message thread only.
class TexturePlugAudioProcessorEditor : public velmora::EditorFrame
{
public:
    explicit TexturePlugAudioProcessorEditor (TexturePlugAudioProcessor&);
    ~TexturePlugAudioProcessorEditor() override;

    // Top of the threshold marker for a normalised Max Peak Level: +10 dB at 75, -10 dB at 155.
    static int markerY (float normalised) noexcept { return 75 + (int) (80.0f * (1.0f - normalised)); }

    juce::Slider& getGainSlider() noexcept { return sliderGain; }
    juce::Slider& getAttackSlider() noexcept { return sliderAttack; }
    juce::Slider& getReleaseSlider() noexcept { return sliderRelease; }
    juce::Slider& getThresholdSlider() noexcept { return sliderThreshold; }
    velmora::AmbixVuMeters& getInputMeters() noexcept { return inputVuMeters; }
    velmora::AmbixVuMeters& getOutputMeters() noexcept { return outputVuMeters; }
    velmora::VuMeter& getGainReductionMeter() noexcept { return vuMeterGainReduction; }
    BlueLine& getBlueLine() noexcept { return blueLine; }

private:
    void updateMeters (int configurationIndex) override;
    void parametersRefreshed (int configurationIndex) override;
    void paintPictures (juce::Graphics&) override;
    void placeControls() override;

    void setUpKnob (juce::Slider&, const char* name, juce::LookAndFeel&, int textBoxWidth, int textBoxHeight,
                    bool textBelow);

    TexturePlugAudioProcessor& processor;

    velmora::AltLookAndFeel altLookAndFeel;
    velmora::AltLookAndFeel_Gain gainLookAndFeel;
    velmora::AltLookAndFeel_MaxPeak maxPeakLookAndFeel;

    velmora::AmbixVuMeters outputVuMeters;
    juce::Slider sliderGain;
    juce::Slider sliderAttack;
    juce::Slider sliderRelease;
    juce::Slider sliderThreshold;
    velmora::VuMeter vuMeterGainReduction;
    BlueLine blueLine;
    velmora::AmbixVuMeters inputVuMeters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TexturePlugAudioProcessorEditor)
};
} // namespace tessane
