// Pivora's state: every key in order with its text form, byte-identical round trips, and damaged
// values.

#include "PivoraTestSupport.h"

#include <utility>
#include <vector>

namespace
{
using pivora::SceneRegistry;
using pivora::SceneWindowState;
using pivora::TexturePlugAudioProcessor;
using pivora::test::Pivora;
using velmora::HostKind;
using Parameter = TexturePlugAudioProcessor::ParameterIndex;

using KeyValues = std::vector<std::pair<juce::String, juce::String>>;

// The children of a state blob's XML document, in order.
KeyValues documentOf (const juce::MemoryBlock& blob)
{
    EXPECT_GT (blob.getSize(), 8u);
    const auto* bytes = static_cast<const char*> (blob.getData());
    const auto length = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
    EXPECT_EQ (blob.getSize(), length + 9);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, static_cast<int> (length)));
    KeyValues children;
    if (xml == nullptr)
    {
        ADD_FAILURE() << "not XML";
        return children;
    }
    EXPECT_EQ (xml->getTagName(), "Root");
    for (auto* child : xml->getChildIterator())
        children.emplace_back (child->getTagName(), child->getAllSubText());
    return children;
}

juce::String valueOf (const KeyValues& document, const juce::String& key)
{
    for (const auto& [name, text] : document)
        if (name == key)
            return text;
    ADD_FAILURE() << "no key " << key;
    return {};
}

// Scene window settings are process-wide: every test leaves them at their defaults.
void resetSceneWindow()
{
    auto& window = SceneRegistry::shared().windowState();
    const int defaults[] { 100, 100, 535, 320 };
    for (int field = 0; field < SceneWindowState::numFields; ++field)
        window.setBound (static_cast<SceneWindowState::Field> (field), defaults[field]);
    window.visible = false;
    window.showAllLabels = true;
}

class PivoraState : public ::testing::Test
{
protected:
    void SetUp() override { resetSceneWindow(); }
    void TearDown() override { resetSceneWindow(); }
};

TEST_F (PivoraState, NewInstanceWritesEveryKeyInOrder)
{
    TexturePlugAudioProcessor processor (HostKind::other);
    const KeyValues expected {
        { "Gain", "0.9" },
        { "Azi", "0.5" },
        { "Ele", "0.5" },
        { "Dist", "0.25" },
        { "Width", "0" },
        { "idxGUI", "0" },
        { "idxOutputConfig", "-1" },
        { "idxDistAttenuationFactor", "0" },
        { "transparentWindowX", "100" },
        { "transparentWindowY", "100" },
        { "transparentWindowWidth", "535" },
        { "transparentWindowHeight", "320" },
        { "transparentWindowIsVisible", "0" },
        { "transparentWindowShowAllWidgetLabels", "1" },
        { "widgetColour", "ff0b72f2" },
        { "widgetIsVisible", "1" },
        { "widgetLabel", "S" + juce::String (SceneRegistry::shared().size()) },
        { "inputConfigID", "-1" },
    };
    EXPECT_EQ (documentOf (velmora::test::stateOf (processor)), expected);
}

TEST_F (PivoraState, EverySettingSurvivesAByteIdenticalRoundTrip)
{
    Pivora source (6, 9);
    auto& p = source.processor;
    const float values[] { 0.125f, 0.7f, 0.6f, 0.35f, 0.8f };
    for (int index = 0; index < 5; ++index)
        p.setParameter (index, values[index]);
    p.setParameter (Parameter::showOnMirelle, 0.0f);
    p.setGuiIndex (1);
    p.setOutputConfiguration (1);
    p.setDistanceAttenuation (4);
    p.setInputLayout (13);
    p.setWidgetColour (0x12ab34cd);
    p.setWidgetLabel ("Vox & <Lead> Chœur");
    auto& window = SceneRegistry::shared().windowState();
    window.setBound (SceneWindowState::x, -40);
    window.setBound (SceneWindowState::width, 800);
    window.visible = true;
    window.showAllLabels = false;

    const auto saved = velmora::test::stateOf (p);
    const auto document = documentOf (saved);
    EXPECT_EQ (valueOf (document, "widgetColour"), "12ab34cd");
    EXPECT_EQ (valueOf (document, "widgetLabel"), juce::String::fromUTF8 ("Vox & <Lead> Chœur"));
    EXPECT_EQ (valueOf (document, "inputConfigID"), "13");
    EXPECT_EQ (valueOf (document, "transparentWindowX"), "-40");

    resetSceneWindow();
    Pivora restored (8, 16);
    velmora::test::restore (restored.processor, saved);
    auto& r = restored.processor;
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ (r.getParameterValue (index), values[index]) << index;
    EXPECT_FALSE (r.isWidgetVisible());
    EXPECT_EQ (r.getGuiIndex(), 1);
    EXPECT_EQ (r.getOutputConfiguration(), 1);
    EXPECT_EQ (r.getDistanceAttenuation(), 4);
    EXPECT_EQ (r.getInputLayout(), 13);
    EXPECT_EQ (r.getWidgetColour(), 0x12ab34cdu);
    EXPECT_EQ (r.getWidgetLabel(), "Vox & <Lead> Chœur");
    EXPECT_EQ (window.getBound (SceneWindowState::x), -40);
    EXPECT_TRUE (window.visible.load());
    EXPECT_FALSE (window.showAllLabels.load());
    EXPECT_TRUE (r.consumeWindowStateChanged());
    EXPECT_TRUE (r.takeSceneChanged());

    EXPECT_EQ (velmora::test::stateOf (r), saved);

    // The restored order and layout reach the audio: 9 channels, 8 sources.
    auto buffer = restored.constantBlock ({ 1, 1, 1, 1, 1, 1, 1, 1 });
    restored.process (buffer);
    EXPECT_EQ (r.getAmbiChannelCount(), 9);
    EXPECT_EQ (r.getEncodedSources(), 8);
}

TEST_F (PivoraState, DamagedValuesAreReadByTheirOwnRules)
{
    Pivora pivora (2, 16);
    auto& p = pivora.processor;
    velmora::test::restore (p, std::string ("<State><inputConfigID>99</inputConfigID><widgetColour>xyz</widgetColour>"
                                            "<AZI>0.75</AZI><Gain>3.5</Gain><idxDistAttenuationFactor>9</idxDistAttenuationFactor>"
                                            "<idxOutputConfig>7</idxOutputConfig><widgetIsVisible>5</widgetIsVisible>"
                                            "<unknownKey>1</unknownKey><Dist>-2</Dist></State>"));
    EXPECT_EQ (p.getInputLayout(), 99);                     // stored unchanged ...
    EXPECT_EQ (p.getLayout().sourceCount, 2);               // ... with the Mono geometry
    EXPECT_EQ (p.getWidgetColour(), 0u);                    // no hexadecimal digits: transparent black
    EXPECT_EQ (p.getParameterValue (Parameter::azimuth), 0.75f);
    EXPECT_EQ (p.getParameterValue (Parameter::gain), 1.0f); // normalised values are clamped into 0 ... 1
    EXPECT_EQ (p.getParameterValue (Parameter::distance), 0.0f);
    EXPECT_EQ (p.getDistanceAttenuation(), 5);              // brought to the nearest menu entry
    EXPECT_EQ (p.getOutputConfiguration(), 7);
    EXPECT_TRUE (p.isWidgetVisible());
    EXPECT_EQ (p.getParameterValue (Parameter::showOnMirelle), 1.0f);

    auto buffer = pivora.constantBlock ({ 0.5f, 0.9f });
    pivora.process (buffer);
    EXPECT_EQ (p.getAmbiChannelCount(), 4);  // a damaged order index acts as order 1
    EXPECT_EQ (p.getEncodedSources(), 1);    // Mono geometry reads input 1 only
    for (int c = 4; c < 16; ++c)
        EXPECT_EQ (buffer.getMagnitude (c, 0, buffer.getNumSamples()), 0.0f);

    const auto document = documentOf (velmora::test::stateOf (p));
    EXPECT_EQ (valueOf (document, "inputConfigID"), "99");
    EXPECT_EQ (valueOf (document, "idxOutputConfig"), "7");
    EXPECT_EQ (valueOf (document, "widgetColour"), "0");

    velmora::test::restore (p, std::string ("<Root><widgetColour>#FF00fF80</widgetColour><idxDistAttenuationFactor>-3</idxDistAttenuationFactor></Root>"));
    EXPECT_EQ (p.getWidgetColour(), 0xff00ff80u);
    EXPECT_EQ (p.getDistanceAttenuation(), 0);
}

TEST_F (PivoraState, UnreadableBlobsChangeNothing)
{
    TexturePlugAudioProcessor processor (HostKind::other);
    processor.setParameter (Parameter::width, 0.4f);
    const auto before = velmora::test::stateOf (processor);

    const char shortBlob[] { 'V', 'C', '2', '!', 0, 0, 0, 0 };
    processor.setStateInformation (shortBlob, sizeof (shortBlob));
    velmora::test::restore (processor, std::string ("Width=0.9, not XML"));
    juce::MemoryBlock otherMagic (before);
    static_cast<char*> (otherMagic.getData())[0] = 'X';
    velmora::test::restore (processor, otherMagic);

    EXPECT_EQ (velmora::test::stateOf (processor), before);
}

TEST_F (PivoraState, ColourChangeFromAStateRaisesBothFlagsOnlyWhenItDiffers)
{
    TexturePlugAudioProcessor processor (HostKind::other);
    processor.setWidgetColour (0xff0b72f2);
    processor.consumeParametersChanged();
    processor.takeSceneChanged();
    processor.setWidgetColour (0xff0b72f2);
    EXPECT_FALSE (processor.consumeParametersChanged());
    EXPECT_FALSE (processor.takeSceneChanged());
    processor.setWidgetColour (0xff102030);
    EXPECT_TRUE (processor.consumeParametersChanged());
    EXPECT_TRUE (processor.takeSceneChanged());
}
} // namespace
