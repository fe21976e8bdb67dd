#pragma once

#include "AltLookAndFeel_transparentButton.h"
#include "EmbeddedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora
{
// The about panel: the about picture (220 x 280) over the dimmed editor, the plug-in's name and
// version, and a link to the maker's site. An invisible button under everything else closes the
// panel when clicked anywhere but on the link. Message thread only.
class WelcomeGUI : public juce::Component, private juce::Button::Listener
{
public:
    struct Geometry
    {
        juce::Rectangle<int> panel; // size, and the close area when closable
        juce::Point<int> picture;   // top-left of the about picture
        float pictureOpacity = 0.8f;
        juce::Rectangle<int> title;
        juce::Rectangle<int> hyperlink;
        bool closable = true; // Corvina's panel has no close area
    };

    static Geometry tessane();
    static Geometry halvane();
    static Geometry pivora();
    static Geometry corvina();

    static constexpr const char* makerAddressText = "www.velmora.audio";
    static constexpr const char* makerAddress = "https://www.velmora.audio";
    static constexpr const char* versionSuffix = " v1.2";

    WelcomeGUI (const juce::String& pluginName, EmbeddedImage aboutPicture, Geometry geometry);
    ~WelcomeGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label& getTitleLabel() noexcept { return labelTitle; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::HyperlinkButton& getHyperlink() noexcept { return hyperlink; }

private:
    void buttonClicked (juce::Button*) override;

    const EmbeddedImage aboutPicture;
    const Geometry geometry;
    AltLookAndFeel_transparentButton transparentLookAndFeel;
    juce::TextButton closeButton;
    juce::Label labelTitle;
    juce::HyperlinkButton hyperlink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeGUI)
};
} // namespace velmora
