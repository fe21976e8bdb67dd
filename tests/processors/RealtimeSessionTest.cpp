// Every processor of the suite through a busy session, each on every bus layout it accepts. The
// audio thread's work is marked real-time (RealtimeScope.h): in the RealtimeSanitizer build any
// allocation, free, lock, sleep or file call it makes stops the run with a report. On that
// thread every parameter moves before every block (as hosts apply automation there), MIDI
// controllers and program changes arrive, blocks run from 1 to 8192 frames and some are
// bypassed. Meanwhile another thread restores states, changes the order, moves parameters as an
// editor does and makes each plug-in's own hand-overs: Pivora's input layouts, Corvina's filter
// sets and SOFA files, Halvane's responses and decay.

#include "AutomatedBlocks.h"
#include "CorvinaIdentity.h"
#include "CorvinaProcessor.h"
#include "HalvaneIdentity.h"
#include "HalvaneProcessor.h"
#include "PivoraIdentity.h"
#include "PivoraProcessor.h"
#include "ProcessorHarness.h"
#include "RealtimeScope.h"
#include "TessaneIdentity.h"
#include "TessaneProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

namespace
{
using velmora::ProcessorFrame;

constexpr int maxFrames = velmora::AmbisonicFormat::frameLimit;
constexpr int blockSizes[] { 1, maxFrames, 2, 3, 7, 64, 127, 441, 512, 1000, 1024, 2047, 4096, maxFrames - 1 };
constexpr int blocksPerLayout = 2 * static_cast<int> (std::size (blockSizes));
constexpr const char* kemarFile = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

// A folder of two small first-order responses for Halvane: IR1.wav and IR2.wav.
const juce::File& responseFolder()
{
    static const auto folder = [] {
        const auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("velmora-realtime-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        made.createDirectory();
        for (int number = 1; number <= 2; ++number)
            velmora::test::writeFloatWav (made.getChildFile ("IR" + juce::String (number) + ".wav"), 4, 3000 * number,
                                          48000.0, [=] (int c, int i) { return i == 100 * number + c ? 0.5f : 0.0f; });
        return made;
    }();
    return folder;
}

//==============================================================================
// One plug-in as the session drives it.
struct Subject
{
    const char* name;
    const velmora::PluginIdentity& identity;
    std::function<std::unique_ptr<ProcessorFrame>()> create;
    // The plug-in's own changes, made from the message thread while audio runs; `step` counts up.
    std::function<void (ProcessorFrame&, int step)> changeOwnSettings;

    friend std::ostream& operator<< (std::ostream& stream, const Subject& subject) { return stream << subject.name; }
};

template <typename Processor>
Processor& as (ProcessorFrame& frame)
{
    return static_cast<Processor&> (frame);
}

const Subject subjects[] {
    { "Tessane", tessane::identity,
      [] { return std::make_unique<tessane::TexturePlugAudioProcessor> (velmora::HostKind::other); },
      [] (ProcessorFrame&, int) {} },

    { "Pivora", pivora::identity,
      [] { return std::make_unique<pivora::TexturePlugAudioProcessor> (velmora::HostKind::other); },
      [] (ProcessorFrame& frame, int step) {
          auto& pivora = as<pivora::TexturePlugAudioProcessor> (frame);
          pivora.setInputLayout (step % pivora::InputLayouts::count);
          pivora.setDistanceAttenuation (step % pivora::TexturePlugAudioProcessor::numAttenuationIndexes);
          pivora.setWidgetLabel ("S" + std::to_string (step));
          pivora::SceneRegistry::shared().refresh();
      } },

    { "Corvina", corvina::identity,
      [] { return std::make_unique<corvina::TexturePlugAudioProcessor> (velmora::HostKind::other); },
      [] (ProcessorFrame& frame, int step) {
          auto& corvina = as<corvina::TexturePlugAudioProcessor> (frame);
          switch (step % 5)
          {
              case 0: corvina.setFilterType (step % 4); break;
              case 1: corvina.loadSofaFile (kemarFile); break;
              case 2: corvina.setCustomSetSelected (step % 2 == 0); break;
              case 3: corvina.setBassBoostIndex (step % 4); break;
              default: corvina.clearSofaFile(); break;
          }
      } },

    { "Halvane", halvane::identity,
      [] {
          auto halvane = std::make_unique<halvane::TexturePlugAudioProcessor> (velmora::HostKind::other);
          halvane->setLibraryFolder (responseFolder());
          return halvane;
      },
      [] (ProcessorFrame& frame, int step) {
          auto& halvane = as<halvane::TexturePlugAudioProcessor> (frame);
          switch (step % 4)
          {
              case 0:
                  halvane.setIdxRir (1 + step % 2);
                  halvane.loadImpulseResponse();
                  break;
              case 1:
                  halvane.setDecayInPercent (30 + step % 70);
                  halvane.reshapeDecay();
                  break;
              case 2: halvane.setUserResponseFile (responseFolder().getChildFile ("IR2.wav").getFullPathName()); break;
              default: halvane.setLockSpread (step % 2); break;
          }
          halvane.timerCallback(); // the processor's own message-thread timer: program changes, retries
      } },
};

//==============================================================================
// MIDI for block `block`: a controller for each of Corvina's mapped parameters and one unmapped,
// a program change selecting a library response (Halvane), a missing one or the user's file,
// and a system-exclusive message longer than a short message.
void fillMidi (juce::MidiBuffer& midi, int block, int frames)
{
    midi.clear();
    for (const auto controller : { 16, 17, 18, 7 })
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, (block * 37 + controller) % 128), (block + controller) % frames);
    const int programs[] { 1, 2, 3, 127, 30 };
    midi.addEvent (juce::MidiMessage::programChange (1, programs[block % 5]), frames - 1);
    const juce::uint8 vendorData[32] {};
    midi.addEvent (juce::MidiMessage::createSysExMessage (vendorData, (int) sizeof (vendorData)), block % frames);
}

class RealtimeSession : public ::testing::TestWithParam<Subject>
{
};

TEST_P (RealtimeSession, AudioThreadStaysRealtimeSafeWhileOtherThreadsChangeEverything)
{
    const auto& subject = GetParam();
    auto processor = subject.create();
    const auto savedDefault = velmora::test::stateOf (*processor);
    const auto& parameters = processor->getParameters();

    for (int layout = 0; layout < subject.identity.numChannelConfigurations; ++layout)
    {
        const auto buses = subject.identity.channelConfigurations[layout];
        SCOPED_TRACE (testing::Message() << buses.inputs << " in, " << buses.outputs << " out");
        processor->releaseResources();
        ASSERT_TRUE (velmora::test::setMainBuses (*processor, buses.inputs, buses.outputs));
        processor->prepareToPlay (48000.0, maxFrames);
        const auto savedHere = velmora::test::stateOf (*processor);

        // The audio thread, as a host's: not the message thread.
        std::atomic<bool> audioRunning { true };
        std::atomic<int> nonFinite { 0 };
        std::thread audioThread ([&] {
            nonFinite = velmora::test::runAutomatedBlocks (
                juce::jmax (buses.inputs, buses.outputs), blockSizes, blocksPerLayout, parameters, fillMidi,
                [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int block) {
                    if (block % 7 == 3)
                        velmora::test::processBlockBypassed (*processor, buffer, midi);
                    else
                        velmora::test::processBlock (*processor, buffer, midi);
                });
            audioRunning = false;
        });

        // This thread is the message thread.
        for (int step = 0; audioRunning.load(); ++step)
        {
            processor->setConfigurationIndex (step % 3);
            subject.changeOwnSettings (*processor, step);
            parameters[step % parameters.size()]->setValueNotifyingHost (velmora::test::automatedValue (step, 1));
            velmora::test::restore (*processor, step % 2 == 0 ? savedHere : savedDefault);
            velmora::test::stateOf (*processor);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        audioThread.join();
        EXPECT_EQ (nonFinite.load(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (AllPlugins, RealtimeSession, ::testing::ValuesIn (subjects),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
