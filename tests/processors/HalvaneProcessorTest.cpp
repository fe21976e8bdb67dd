// Halvane's processor driven directly: parameters, channel configuration, dry/wet, state, MIDI
// program changes and the response hand-over, with small generated response files.

#include "HalvaneTestSupport.h"
#include "RealtimeScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

namespace
{
using namespace halvane::test;
using halvane::TexturePlugAudioProcessor;
using velmora::HostKind;

std::vector<juce::String> stateKeys (TexturePlugAudioProcessor& processor)
{
    const auto blob = velmora::test::stateOf (processor);
    const auto length = static_cast<int> (blob.getSize()) - 9;
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, length));
    std::vector<juce::String> keys;
    if (xml != nullptr)
        for (auto* child : xml->getChildIterator())
            keys.push_back (child->getTagName());
    return keys;
}

//==============================================================================
TEST (HalvaneParameters, ConvertAsTheTableSays)
{
    EXPECT_EQ (TexturePlugAudioProcessor::gainFor (0.5f), 1.0f);
    EXPECT_NEAR (TexturePlugAudioProcessor::gainFor (0.0f), 0.01f, 1.0e-8f);
    EXPECT_NEAR (TexturePlugAudioProcessor::gainFor (1.0f), 100.0f, 1.0e-4f);
    EXPECT_EQ (TexturePlugAudioProcessor::dryGainFor (0.0f), 1.0f);
    EXPECT_EQ (TexturePlugAudioProcessor::dryGainFor (1.0f), 0.0f);
    EXPECT_NEAR (TexturePlugAudioProcessor::dryGainFor (0.5f), std::cos (M_PI / 4.0), 1.0e-7);
    EXPECT_EQ (TexturePlugAudioProcessor::preDelaySamplesFor (1.0f, 48000), 4800.0f);
    EXPECT_EQ (TexturePlugAudioProcessor::preDelaySamplesFor (0.255f, 48000), 1200.0f); // 25 ms, truncated first
    EXPECT_EQ (TexturePlugAudioProcessor::preDelaySamplesFor (1.0f, 192000), 19199.0f);

    TexturePlugAudioProcessor processor (HostKind::other);
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 4);
    const char* const names[] { "DryWet", "Spread", "PreDelay", "Gain" };
    const float defaults[] { 0.5f, 0.5f, 0.0f, 0.5f };
    for (int index = 0; index < 4; ++index)
    {
        EXPECT_EQ (parameters[index]->getName (64), names[index]);
        EXPECT_EQ (parameters[index]->getDefaultValue(), defaults[index]);
    }
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 1024000.0 / 48000.0);
}

TEST (HalvaneResponseTable, NamesTheColumnsAndEveryResponse)
{
    const auto xml = juce::parseXML (TexturePlugAudioProcessor::responseTableXml());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "DEMO_TABLE_DATA");
    auto* columns = xml->getChildByName ("COLUMNS");
    auto* data = xml->getChildByName ("DATA");
    ASSERT_TRUE (columns != nullptr && data != nullptr);
    ASSERT_EQ (columns->getNumChildElements(), 4);
    EXPECT_EQ (columns->getChildElement (1)->getStringAttribute ("name"), "Name");
    EXPECT_EQ (columns->getChildElement (1)->getIntAttribute ("width"), 128);
    ASSERT_EQ (data->getNumChildElements(), 31);
    const auto* cite = data->getChildElement (25);
    EXPECT_EQ (cite->getIntAttribute ("Id"), 26);
    EXPECT_EQ (cite->getStringAttribute ("Name"), juce::String (juce::CharPointer_UTF8 ("Cit\xc3\xa9 Musique Paris")));
    EXPECT_EQ (cite->getStringAttribute ("Decay"), "1.40");
    EXPECT_EQ (data->getChildElement (30)->getStringAttribute ("Id"), "127");
}

TEST (HalvaneParameters, PreDelayFollowsTheSampleRate)
{
    Halvane halvane;
    halvane.processor.setParameter (TexturePlugAudioProcessor::preDelay, 1.0f);
    EXPECT_EQ (halvane.processor.getPreDelayTarget(), 4800.0f);
    halvane.processor.prepareToPlay (192000.0, blockSize);
    EXPECT_EQ (halvane.processor.getPreDelayTarget(), 19199.0f);
}

TEST (HalvaneParameters, ALockedSpreadStoresOne)
{
    TexturePlugAudioProcessor processor (HostKind::other);
    processor.setLockSpread (1);
    processor.setParameter (TexturePlugAudioProcessor::spread, 0.3f);
    EXPECT_EQ (processor.getParameterValue (TexturePlugAudioProcessor::spread), 1.0f);
    processor.setLockSpread (0);
    processor.setParameter (TexturePlugAudioProcessor::spread, 0.3f);
    EXPECT_EQ (processor.getParameterValue (TexturePlugAudioProcessor::spread), 0.3f);
}

//==============================================================================
TEST (HalvaneSignal, DryWetZeroPassesTheInputBitExactlyOnceSettled)
{
    Halvane halvane (16);
    halvane.processor.setParameter (TexturePlugAudioProcessor::dryWet, 0.0f);
    halvane.processSilence (8 * blockSize);

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (16, blockSize);
        velmora::test::fillNoise (buffer, 0.8f, static_cast<std::uint32_t> (block + 1));
        const auto input = buffer;
        halvane.process (buffer);
        for (int c = 0; c < 16; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "channel " << c << " sample " << i;
    }
}

TEST (HalvaneSignal, AnOrder3StreamGetsReverbOnChannels0To3Only)
{
    Halvane halvane (16);
    EXPECT_EQ (halvane.processor.getConfigurationIndex(), 2);
    halvane.processSilence (80000); // the pre-delay glides down from its 19199-sample start
    const auto dry = TexturePlugAudioProcessor::dryGainFor (0.5f);

    juce::AudioBuffer<float> buffer (16, 4 * blockSize);
    velmora::test::fillNoise (buffer, 0.5f, 3);
    const auto input = buffer;
    halvane.process (buffer);
    EXPECT_EQ (halvane.processor.getActiveChannels(), 16);
    for (int c = 0; c < 16; ++c)
    {
        double difference = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto dryOnly = input.getSample (c, i) * dry;
            if (c >= 4)
            {
                ASSERT_EQ (buffer.getSample (c, i), dryOnly) << "channel " << c << " sample " << i;
            }
            difference = std::max (difference, (double) std::abs (buffer.getSample (c, i) - dryOnly));
        }
        if (c < 4)
        {
            EXPECT_GT (difference, 1.0e-3) << "channel " << c << " carries no reverb";
        }
    }
}

TEST (HalvaneSignal, ARestoredOrderTheHostCannotCarryGivesWayOnTheFirstBlock)
{
    Halvane halvane (4);
    velmora::test::restore (halvane.processor, "<Root><idxInputConfig>2</idxInputConfig></Root>");
    halvane.processSilence (blockSize);
    EXPECT_EQ (halvane.processor.getConfigurationIndex(), 0);
    EXPECT_EQ (halvane.processor.getActiveChannels(), 4);
}

TEST (HalvaneSignal, OrderChangesRampChannelsInAndOut)
{
    Halvane halvane (16);
    halvane.processor.setParameter (TexturePlugAudioProcessor::dryWet, 0.0f); // output = input once settled
    halvane.processor.setConfigurationIndex (0);
    halvane.processSilence (8 * blockSize);
    ASSERT_EQ (halvane.processor.getActiveChannels(), 4);

    const auto constantBlock = [] {
        juce::AudioBuffer<float> buffer (16, blockSize);
        for (int c = 0; c < 16; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, blockSize);
        return buffer;
    };

    // Growing: the added channels' input rises from 0 to 1 over the block.
    halvane.processor.setConfigurationIndex (2);
    auto grow = constantBlock();
    halvane.process (grow);
    EXPECT_EQ (halvane.processor.getActiveChannels(), 16);
    for (int j : { 0, 128, 511 })
    {
        EXPECT_EQ (grow.getSample (2, j), 0.5f);
        EXPECT_FLOAT_EQ (grow.getSample (9, j), 0.5f * j / blockSize);
    }

    // Shrinking: this block still carries 16 channels, the surplus falling from 1 to 0; then they
    // are silent.
    halvane.processor.setConfigurationIndex (1);
    auto shrink = constantBlock();
    halvane.process (shrink);
    EXPECT_EQ (halvane.processor.getActiveChannels(), 9);
    for (int j : { 0, 128, 511 })
    {
        EXPECT_EQ (shrink.getSample (8, j), 0.5f);
        EXPECT_FLOAT_EQ (shrink.getSample (12, j), 0.5f * (1.0f - (float) j / blockSize));
    }
    auto after = constantBlock();
    halvane.process (after);
    EXPECT_EQ (after.getMagnitude (9, 0, blockSize), 0.0f);
    EXPECT_EQ (after.getSample (8, 100), 0.5f);
}

TEST (HalvaneSignal, MetersRiseAtOnceAndFallByTheBlock)
{
    Halvane halvane (4);
    halvane.processor.setParameter (TexturePlugAudioProcessor::dryWet, 0.0f);
    halvane.processSilence (8 * blockSize);

    juce::AudioBuffer<float> buffer (4, blockSize);
    buffer.clear();
    buffer.setSample (0, 17, 0.5f);
    halvane.process (buffer);
    const auto expected = (20.0 * std::log10 (0.5) - 10.0) / 70.0 + 1.0; // -6 dB on the -60 ... +10 dB scale
    EXPECT_NEAR (halvane.processor.getMeterLevel (0), expected, 1.0e-6);
    EXPECT_EQ (halvane.processor.getMeterLevel (1), 0.0f);

    halvane.processSilence (blockSize);
    EXPECT_NEAR (halvane.processor.getMeterLevel (0), expected * 0.9, 1.0e-6);
}

//==============================================================================
TEST (HalvaneState, WritesEveryKeyInOrderAndRestoresIt)
{
    Halvane source;
    source.processor.setParameter (TexturePlugAudioProcessor::gain, 0.25f);
    source.processor.setParameter (TexturePlugAudioProcessor::dryWet, 0.75f);
    source.processor.setIdxRir (2);
    source.processor.loadImpulseResponse();
    source.processor.setDecayInPercent (40);
    source.processor.setOptionTableGuiOpened (1);
    source.processor.setLockSpread (1);

    const std::vector<juce::String> expected { "Gain", "PreDelay", "Spread", "idxInputConfig", "DryWet", "SofaPresetName",
                                               "idxRir", "decayInPercent", "isOptionTableGuiOpened", "lockSpread" };
    EXPECT_EQ (stateKeys (source.processor), expected);

    Halvane restored;
    velmora::test::restore (restored.processor, velmora::test::stateOf (source.processor));
    EXPECT_EQ (restored.processor.getIdxRir(), 2);
    EXPECT_EQ (restored.processor.getDecayInPercent(), 40);
    EXPECT_EQ (restored.processor.getOptionTableGuiOpened(), 1);
    EXPECT_EQ (restored.processor.getLockSpread(), 1);
    EXPECT_EQ (restored.processor.getParameterValue (TexturePlugAudioProcessor::gain), 0.25f);
    EXPECT_EQ (velmora::test::stateOf (restored.processor), velmora::test::stateOf (source.processor));
}

// A stored Spread comes back as saved whatever lock the processor held before or the state holds
// (also when the state names the lock first); the restored lock then forces later values to 1.
struct LockRestoreCase
{
    int lockBefore;
    const char* xml;
    float spread;
    int lock;
};

void PrintTo (const LockRestoreCase& c, std::ostream* stream) { *stream << "lock " << c.lockBefore << " before " << c.xml; }

class HalvaneLockRestore : public ::testing::TestWithParam<LockRestoreCase>
{
};

TEST_P (HalvaneLockRestore, RestoresTheStoredSpreadAndKeepsTheLock)
{
    const auto& c = GetParam();
    TexturePlugAudioProcessor processor (HostKind::other);
    processor.setParameter (TexturePlugAudioProcessor::spread, 1.0f);
    processor.setLockSpread (c.lockBefore);

    velmora::test::restore (processor, std::string (c.xml));
    EXPECT_EQ (processor.getParameterValue (TexturePlugAudioProcessor::spread), c.spread);
    EXPECT_EQ (processor.getLockSpread(), c.lock);

    const auto saved = velmora::test::stateOf (processor);
    velmora::test::restore (processor, saved);
    EXPECT_EQ (velmora::test::stateOf (processor), saved) << "save, restore, save";

    processor.setParameter (TexturePlugAudioProcessor::spread, 0.3f);
    EXPECT_EQ (processor.getParameterValue (TexturePlugAudioProcessor::spread), c.lock == 1 ? 1.0f : 0.3f);
}

INSTANTIATE_TEST_SUITE_P (
    Table, HalvaneLockRestore,
    ::testing::Values (LockRestoreCase { 0, "<Root><Spread>0.5</Spread><lockSpread>1</lockSpread></Root>", 0.5f, 1 },
                       LockRestoreCase { 1, "<Root><Spread>0.5</Spread><lockSpread>1</lockSpread></Root>", 0.5f, 1 },
                       LockRestoreCase { 1, "<Root><Spread>0.5</Spread><lockSpread>0</lockSpread></Root>", 0.5f, 0 },
                       LockRestoreCase { 1, "<Root><lockSpread>1</lockSpread><Spread>0.25</Spread></Root>", 0.25f, 1 },
                       LockRestoreCase { 0, "<Root><lockSpread>1</lockSpread><Spread>0</Spread></Root>", 0.0f, 1 },
                       LockRestoreCase { 1, "<Root><Spread>1</Spread><lockSpread>1</lockSpread></Root>", 1.0f, 1 },
                       LockRestoreCase { 1, "<Root><Spread>0.75</Spread></Root>", 0.75f, 1 }, // no lock stored: kept
                       LockRestoreCase { 0, "<Root><Spread>0</Spread><lockSpread>0</lockSpread></Root>", 0.0f, 0 }));

struct DecayRestoreCase
{
    const char* text;
    int expected;
};

void PrintTo (const DecayRestoreCase& decay, std::ostream* stream) { *stream << "decayInPercent " << decay.text; }

class HalvaneDecayRestore : public ::testing::TestWithParam<DecayRestoreCase>
{
};

// Above 100 the shaping gain would grow without bound; a restored value is clamped into 0 ... 100.
TEST_P (HalvaneDecayRestore, IsClampedAndKeepsTheOutputBounded)
{
    Halvane halvane;
    velmora::test::restore (halvane.processor, std::string ("<Root><idxRir>3</idxRir><decayInPercent>") + GetParam().text
                                                   + "</decayInPercent></Root>");
    EXPECT_EQ (halvane.processor.getDecayInPercent(), GetParam().expected);
    halvane.makeWetOnly();
    halvane.runUntilHandedOver();
    const auto response = halvane.impulseResponse (4 * blockSize);
    for (auto sample : response)
        ASSERT_LE (std::abs (sample), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Values, HalvaneDecayRestore,
                          ::testing::Values (DecayRestoreCase { "250", 100 }, DecayRestoreCase { "100", 100 },
                                             DecayRestoreCase { "37", 37 }, DecayRestoreCase { "-20", 0 }));

//==============================================================================
TEST (HalvaneMidi, ProgramChangesSelectLibraryResponsesThroughTheTimer)
{
    Halvane halvane;
    halvane.makeWetOnly();

    const auto sendProgram = [&halvane] (int program) {
        juce::AudioBuffer<float> buffer (4, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 10);
        halvane.process (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
        halvane.processor.timerCallback();
    };

    sendProgram (2);
    EXPECT_EQ (halvane.processor.getIdxRir(), 2);
    halvane.runUntilHandedOver();
    EXPECT_EQ (playedLibraryResponse (halvane), 2);

    for (int ignored : { 0, 31, 126 })
    {
        sendProgram (ignored);
        EXPECT_EQ (halvane.processor.getIdxRir(), 2) << "program " << ignored;
    }

    sendProgram (3);
    halvane.runUntilHandedOver();
    EXPECT_EQ (playedLibraryResponse (halvane), 3);
}

TEST (HalvaneMidi, Program127LoadsTheUsersFile)
{
    ScratchFolder scratch;
    const auto file = writeImpulseResponse (scratch.file ("room.wav"), 300, 0.75f); // as IR3
    Halvane halvane;
    halvane.makeWetOnly();
    ASSERT_EQ (halvane.processor.setUserResponseFile (file.getFullPathName()), 0);
    EXPECT_TRUE (halvane.processor.isUserResponseValid());

    juce::AudioBuffer<float> buffer (4, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 127), 0);
    halvane.process (buffer, midi);
    halvane.processor.timerCallback();
    EXPECT_EQ (halvane.processor.getIdxRir(), 127);
    halvane.runUntilHandedOver();
    EXPECT_EQ (playedLibraryResponse (halvane), 3);
}

//==============================================================================
// Loads while the audio thread does not run (a host stops calling processBlock when idle or
// bypassed) return at once; when audio resumes, the last one requested is what plays.
TEST (HalvaneHandOver, LoadsNeverWaitForTheAudioThreadAndTheLastRequestWins)
{
    Halvane halvane;
    halvane.makeWetOnly();

    for (int number : { 1, 2, 3, 2 })
    {
        halvane.processor.setIdxRir (number);
        halvane.processor.loadImpulseResponse(); // no audio thread is running: must not wait
    }
    EXPECT_TRUE (halvane.processor.isResponseHandOverPending());
    halvane.runUntilHandedOver();
    EXPECT_EQ (playedLibraryResponse (halvane), 2);
}

TEST (HalvaneHandOver, AFrozenPerChannelEngineTakesTheLatestResponseWhenUnlocked)
{
    Halvane halvane;
    halvane.makeWetOnly();
    halvane.processor.setLockSpread (1); // the per-channel engine is not run
    halvane.processor.setIdxRir (1);
    halvane.processor.loadImpulseResponse();
    halvane.processSilence (2 * blockSize);
    halvane.processor.setIdxRir (3);
    halvane.processor.loadImpulseResponse();
    halvane.processSilence (2 * blockSize);
    halvane.processor.timerCallback();
    EXPECT_EQ (playedLibraryResponse (halvane), 3);
    EXPECT_TRUE (halvane.processor.isResponseHandOverPending()); // the per-channel engine is frozen

    halvane.processor.setLockSpread (0);
    halvane.runUntilHandedOver();
}

TEST (HalvaneHandOver, ADecayChangeReshapesWithoutReadingAgain)
{
    ScratchFolder scratch;
    const auto file = writeWav (scratch.file ("flat.wav"), 1, 4000, 48000.0, [] (int, int) { return 0.01f; });
    Halvane halvane;
    halvane.makeWetOnly();
    halvane.processor.setUserResponseFile (file.getFullPathName());
    halvane.processor.setIdxRir (127);
    halvane.processor.loadImpulseResponse();
    halvane.runUntilHandedOver();
    file.deleteFile(); // a reshape must not need the file

    halvane.processor.setDecayInPercent (50);
    halvane.processor.reshapeDecay();
    halvane.runUntilHandedOver();
    const auto response = halvane.impulseResponse (10 * blockSize);
    // 4000 samples falling on a straight line to -100 dB: -2.5 dB at sample 100 (first partition,
    // exact), -44.8 dB in the middle of the fourth partition (sample 1792; later partitions lose
    // their highest bins to the cut-offs, which blurs partition edges only).
    EXPECT_NEAR (response[(size_t) engineLatency + 100], 0.01 * std::pow (10.0, -2.5 / 20.0), 1.0e-7);
    EXPECT_NEAR (20.0 * std::log10 (response[(size_t) engineLatency + 1792] / 0.01), -44.8, 1.0);
}
// A host stops while a keep swap (a reshaped decay) is still being prepared, loads another response
// (which the engines cannot take meanwhile) and prepares again: the first block after prepareToPlay
// already plays the new response.
TEST (HalvaneHandOver, AResponseLoadedWhileAKeepSwapIsPreparedPlaysFromTheFirstBlockAfterPrepare)
{
    Halvane halvane;
    halvane.makeWetOnly();
    halvane.processor.setIdxRir (1);
    halvane.processor.loadImpulseResponse();
    halvane.runUntilHandedOver();
    halvane.processor.reshapeDecay();
    halvane.processSilence (blockSize); // claimed: lands 16384 samples later
    EXPECT_TRUE (halvane.processor.isResponseHandOverPending());

    halvane.processor.setIdxRir (2);
    halvane.processor.loadImpulseResponse();
    halvane.processor.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (playedLibraryResponse (halvane), 2);
}

//==============================================================================
// Audio runs on one thread while the message thread loads responses (programs, decay, the
// timer's retries), a host thread restores states and automation moves every parameter. Run
// under ThreadSanitizer in the sanitizer build.
TEST (HalvaneConcurrency, AudioKeepsRunningWhileResponsesStatesAndParametersChange)
{
    Halvane halvane;
    auto& processor = halvane.processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (4, blockSize);
        while (running.load() || blocks.load() < 50)
        {
            velmora::test::fillNoise (buffer, 0.5f, static_cast<std::uint32_t> (blocks.load()));
            juce::MidiBuffer midi;
            if (blocks.load() % 40 == 0)
                midi.addEvent (juce::MidiMessage::programChange (1, 1 + blocks.load() / 40 % 3), 0);
            velmora::test::processBlock (processor, buffer, midi);
            nonFinite += velmora::test::inspect (buffer).nonFinite;
            ++blocks;
        }
    });

    std::thread message ([&] {
        for (int round = 0; running.load(); ++round)
        {
            processor.setIdxRir (1 + round % 3);
            processor.loadImpulseResponse();
            processor.setDecayInPercent (20 + round % 80);
            processor.reshapeDecay();
            processor.timerCallback();
            processor.consumeResponseChanged();
            processor.consumeParametersChanged();
            if (processor.getResponseStatus().loadedNumber == 0)
                ++nonFinite; // every load above is reported
        }
    });

    std::thread host ([&] {
        std::mt19937 random (4);
        while (running.load())
        {
            processor.getParameters()[(int) (random() % 4)]->setValueNotifyingHost ((float) (random() % 100) / 100.0f);
            velmora::test::restore (processor, velmora::test::stateOf (processor));
        }
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    running = false;
    for (auto* thread : { &audio, &message, &host })
        thread->join();

    EXPECT_GE (blocks.load(), 50);
    EXPECT_EQ (nonFinite.load(), 0);

    // Once the threads stop, the last settings are in effect: the response last requested plays,
    // shaped by the last decay (a straight line in dB over the 2000-sample file).
    const auto number = processor.getIdxRir(), decay = processor.getDecayInPercent();
    ASSERT_TRUE (number >= 1 && number <= 3) << number;
    processor.setParameter (TexturePlugAudioProcessor::gain, 0.5f);
    halvane.makeWetOnly();
    halvane.runUntilHandedOver();
    const auto response = halvane.impulseResponse (2 * blockSize);
    for (int n = 1; n <= 3; ++n)
    {
        const auto [position, amplitude] = libraryImpulses[n - 1];
        const auto gain = std::pow (10.0, 2.0 * (decay - 100) * position / 2000.0 / 20.0);
        EXPECT_NEAR (response[(size_t) (engineLatency + position)], n == number ? amplitude * gain : 0.0, 1.0e-5)
            << "response " << n << " (" << number << " requested last, decay " << decay << ")";
    }
}
} // namespace
