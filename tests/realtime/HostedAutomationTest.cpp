// The built VST3 of each plug-in, hosted through JUCE's hosting classes as a host runs a session:
// on the host's audio thread (while the message thread runs its loop) automation moves every
// parameter before every block, MIDI controllers and program changes arrive, and the host's
// process call is marked real-time (RealtimeScope.h).
//
// In the RealtimeSanitizer build this also checks the plug-in format's wrapper. JUCE's own code
// takes locks and allocates there, in the wrapper compiled into our bundles and in the hosting
// classes, and we cannot change it; so the sanitizer reports and goes on, the test reads its
// reports back, fails on every report whose stack passes through our code, and prints the others,
// what JUCE does on the audio thread around our processors, from a reviewed list that says why
// each stays (juceCallsOnTheAudioThread; one not on it fails). A test-only plug-in that allocates
// shows the check failing.

#include "AutomatedBlocks.h"
#include "BuiltPlugins.h"
#include "MessagePump.h"
#include "PluginHost.h"
#include "RealtimeScope.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if VELMORA_REALTIME_CHECKED
    #include <sanitizer/common_interface_defs.h>

// Reports do not stop this binary (RTSAN_OPTIONS still overrides): the test sorts them.
extern "C" const char* __rtsan_default_options()
{
    return "halt_on_error=0";
}
#endif

namespace
{
//==============================================================================
// One report of the sanitizer: the unsafe call and the stack's frames, innermost first.
struct RealtimeReport
{
    std::string call;
    std::vector<std::string> frames;

    // Whether the stack passes through our code: any frame in the plug-ins' or the frame's
    // namespaces (the tests' own harness and host excepted).
    bool passesThroughOurCode() const
    {
        static const std::regex ours (R"((^|[^\w:])(tessane|pivora|corvina|halvane|velmora::(?!test::|hosting::)\w+)::)");
        for (const auto& frame : frames)
            if (std::regex_search (frame, ours))
                return true;
        return false;
    }

    // Whether the stack is symbolised: some frame names a C++ function.
    bool namesItsFunctions() const
    {
        for (const auto& frame : frames)
            if (frame.find ("::") != std::string::npos)
                return true;
        return false;
    }

    // The call and the first frames that name it, without the lock and container helpers.
    std::string summary() const
    {
        std::string text = call;
        int named = 0;
        for (const auto& frame : frames)
        {
            if (std::regex_search (frame, helper()))
                continue;
            text += (named == 0 ? " in " : " <- ") + frame.substr (0, frame.find ('('));
            if (++named == 3)
                break;
        }
        return text;
    }

    // A frame of a lock, allocation or container helper, after the return type a template's
    // frame begins with ("void std::vector<…>::_M_realloc_insert").
    static const std::regex& helper()
    {
        static const std::regex pattern (R"(^(\w+[*&]* )?(pthread_|__gthread|std::|juce::(GenericScoped|Array|HeapBlock)|malloc|free|operator new|allocate_|tls_get|__tls))");
        return pattern;
    }
};

// Splits the sanitizer's output into reports.
std::vector<RealtimeReport> parseReports (const std::string& text)
{
    static const std::regex callLine (R"(function `([^`]+)`)");
    static const std::regex frameLine (R"(^\s*#\d+ 0x[0-9a-f]+ in (.*)$)");
    std::vector<RealtimeReport> reports;
    std::istringstream lines (text);
    for (std::string line; std::getline (lines, line);)
    {
        std::smatch match;
        if (line.find ("ERROR: RealtimeSanitizer") != std::string::npos)
            reports.emplace_back();
        else if (reports.empty())
            continue;
        else if (reports.back().call.empty() && std::regex_search (line, match, callLine))
            reports.back().call = match[1];
        else if (std::regex_search (line, match, frameLine))
            reports.back().frames.push_back (match[1]);
    }
    return reports;
}

// Reports as the sanitizer writes them: JUCE's callback lock, a plug-in's MIDI handling, a
// plug-in's meter, a frame parameter, a stack without names, and the VST3 wrapper copying a
// channel map (with a template's return type before a helper frame).
const char* const sampleLog = "==7==ERROR: RealtimeSanitizer: unsafe-library-call\n"
                              "Intercepted call to real-time unsafe function `pthread_mutex_lock` in real-time context!\n"
                              "    #0 0x1 in pthread_mutex_lock (/bin/t+0x1)\n"
                              "    #1 0x2 in juce::GenericScopedLock<juce::CriticalSection>::GenericScopedLock(juce::CriticalSection const&) /j.h:67:97\n"
                              "    #2 0x3 in void juce::JuceVST3Component::processAudio<float>(Steinberg::Vst::ProcessData&) /w.cpp:3602:30\n"
                              "    #3 0x4 in velmora::test::processBlock(juce::AudioProcessor&) /r.h:38:15\n"
                              "SUMMARY: RealtimeSanitizer: unsafe-library-call\n"
                              "==7==ERROR: RealtimeSanitizer: unsafe-library-call\n"
                              "Intercepted call to real-time unsafe function `malloc` in real-time context!\n"
                              "    #0 0x1 in malloc (/bin/t+0x1)\n"
                              "    #1 0x5 in juce::MidiMessage::MidiMessage(void const*, int, double) /m.cpp:1:1\n"
                              "    #2 0x6 in corvina::TexturePlugAudioProcessor::handleMidi(juce::MidiBuffer&) /c.cpp:2:2\n"
                              "    #3 0x7 in void juce::JuceVST3Component::processAudio<float>(Steinberg::Vst::ProcessData&) /w.cpp:3620:9\n"
                              "==7==ERROR: RealtimeSanitizer: unsafe-library-call\n"
                              "Intercepted call to real-time unsafe function `free` in real-time context!\n"
                              "    #0 0x1 in free (/bin/t+0x1)\n"
                              "    #1 0x8 in tessane::(anonymous namespace)::meterLevelFor(float) /t.cpp:3:3\n"
                              "==7==ERROR: RealtimeSanitizer: unsafe-library-call\n"
                              "Intercepted call to real-time unsafe function `free` in real-time context!\n"
                              "    #0 0x1 in free (/bin/t+0x1)\n"
                              "    #1 0x9 in velmora::IndexedParameter::setValue(float) /i.cpp:4:4\n"
                              "==7==ERROR: RealtimeSanitizer: unsafe-library-call\n"
                              "Intercepted call to real-time unsafe function `malloc` in real-time context!\n"
                              "    #0 0x1  (/bin/t+0x1)\n"
                              "    #1 0x2  (/lib/Tessane.so+0x2)\n"
                              "==7==ERROR: RealtimeSanitizer: unsafe-library-call\n"
                              "Intercepted call to real-time unsafe function `malloc` in real-time context!\n"
                              "    #0 0x1 in malloc (/bin/t+0x1)\n"
                              "    #1 0xa in operator new(unsigned long) (/lib/libstdc++.so.6+0xa)\n"
                              "    #2 0xb in void std::vector<int, std::allocator<int>>::_M_range_initialize<int const*>(int const*, int const*) /v.h:1:1\n"
                              "    #3 0xc in juce::ChannelMapping::ChannelMapping(juce::ChannelMapping const&) /c.h:1:1\n"
                              "    #4 0xd in juce::DynamicChannelMapping::DynamicChannelMapping(juce::DynamicChannelMapping const&) /c.h:2:2\n"
                              "    #5 0xe in juce::ClientBufferMapperData<float>::setUpInputChannels(Steinberg::Vst::ProcessData&, unsigned long) /c.h:3:3\n";

TEST (RealtimeReports, OnlyStacksThroughOurCodeCountAsOurs)
{
    const auto reports = parseReports (sampleLog);
    ASSERT_EQ (reports.size(), 6u);
    EXPECT_EQ (reports[0].call, "pthread_mutex_lock");
    EXPECT_EQ (reports[0].frames.size(), 4u);
    EXPECT_FALSE (reports[0].passesThroughOurCode());
    EXPECT_EQ (reports[0].summary(), "pthread_mutex_lock in void juce::JuceVST3Component::processAudio<float> <- velmora::test::processBlock");
    EXPECT_TRUE (reports[1].passesThroughOurCode());
    EXPECT_TRUE (reports[2].passesThroughOurCode());
    EXPECT_TRUE (reports[3].passesThroughOurCode());
    EXPECT_TRUE (reports[3].namesItsFunctions());
    EXPECT_EQ (reports[4].call, "malloc");
    EXPECT_FALSE (reports[4].namesItsFunctions());
    EXPECT_FALSE (reports[5].passesThroughOurCode());
    EXPECT_EQ (reports[5].summary(), "malloc in juce::ChannelMapping::ChannelMapping <- juce::DynamicChannelMapping::DynamicChannelMapping <- juce::ClientBufferMapperData<float>::setUpInputChannels");
}

//==============================================================================
constexpr double sampleRate = 48000.0;
constexpr int maxFrames = 8192;
constexpr int blockSizes[] { 512, 1, 64, maxFrames, 441, 2048 };
constexpr int numBlocks = 60;

struct HostedBundle
{
    const char* name;
    const char* path;
    int inputs, outputs;

    friend std::ostream& operator<< (std::ostream& stream, const HostedBundle& bundle) { return stream << bundle.name; }
};

const HostedBundle bundles[] {
    { "Tessane", velmora::test::tessanevst3Path, 16, 16 },
    { "Pivora", velmora::test::pivoravst3Path, 2, 16 },
    { "Corvina", velmora::test::corvinavst3Path, 16, 2 },
    { "Halvane", velmora::test::halvanevst3Path, 16, 16 },
};

// The sanitizer's reports made while it lives, collected from a file of their own.
class ReportCollector
{
public:
    explicit ReportCollector (const std::string& name)
        : base (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("velmora-rtsan-" + juce::String (name) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
#if VELMORA_REALTIME_CHECKED
        __sanitizer_set_report_path (base.getFullPathName().toRawUTF8());
#endif
    }

    ~ReportCollector()
    {
#if VELMORA_REALTIME_CHECKED
        __sanitizer_set_report_path ("stderr");
#endif
        for (const auto& file : files())
            file.deleteFile();
    }

    std::vector<RealtimeReport> reports() const
    {
        std::vector<RealtimeReport> all;
        for (const auto& file : files())
            for (auto& report : parseReports (file.loadFileAsString().toStdString()))
                all.push_back (std::move (report));
        return all;
    }

private:
    juce::Array<juce::File> files() const
    {
        return base.getParentDirectory().findChildFiles (juce::File::findFiles, false, base.getFileName() + ".*");
    }

    const juce::File base;
};

//==============================================================================
// JUCE 7.0.5 on the audio thread in a hosted session: every unsafe call the sanitizer reports
// without a frame of ours, as its summary names it (the call and its innermost frames), found in
// this test's runs. Each stays in the real-time scope: the VST3 wrapper is compiled into each of
// our bundles and the hosting classes into this test's host, and neither can be changed without
// patching JUCE. A JUCE report that matches no entry fails the test, so that a new one is looked
// at, not just printed.
//
// The sanitizer reports each stack once per process: the host's calls (in this executable) show
// in the first hosted test only, the wrapper's (in each bundle) once per plug-in.
struct JuceCall
{
    const char* call;  // the unsafe function the sanitizer intercepted
    const char* where; // the start of RealtimeReport::summary() after " in "
    const char* when;
    const char* why; // why it stays
};

const JuceCall juceCallsOnTheAudioThread[] {
    // The VST3 wrapper in our bundles (JuceVST3Component).
    { "pthread_mutex_lock", "void juce::JuceVST3Component::processAudio<float>", "every block",
      "the wrapper holds the processor's callback lock around processBlock; only "
      "AudioProcessor::suspendProcessing takes it besides, which neither our code nor the wrapper "
      "calls, so it is never contended" },
    { "pthread_mutex_unlock", "void juce::JuceVST3Component::processAudio<float>", "every block",
      "the release of that callback lock" },
    { "malloc", "juce::ChannelMapping::ChannelMapping <- juce::DynamicChannelMapping::DynamicChannelMapping <- juce::ClientBufferMapperData<float>::setUpInputChannels",
      "every block, per input bus",
      "ClientBufferMapperData::setUpInputChannels copies each bus's channel map by value (a "
      "std::vector of one int per channel)" },
    { "free", "juce::ChannelMapping::~ChannelMapping <- juce::DynamicChannelMapping::~DynamicChannelMapping <- juce::ClientBufferMapperData<float>::setUpInputChannels",
      "every block, per input bus", "that copy freed" },
    { "malloc", "juce::JuceVST3Component::processParameterChanges", "once per audio thread",
      "the wrapper's thread_local flag for its own parameter callbacks: in a plug-in module loaded "
      "at run time the C library allocates the module's thread-local storage on a thread's first use" },
    { "pthread_mutex_lock", "juce::AudioProcessorParameter::sendValueChangedMessageToListeners <- juce::setValueAndNotifyIfChanged",
      "when automation arrives",
      "processParameterChanges passes automation on through setValueNotifyingHost, which locks the "
      "parameter's listener list after our setValue (velmora::IndexedParameter: atomics only)" },
    { "pthread_mutex_unlock", "juce::setValueAndNotifyIfChanged <- juce::JuceVST3Component::processParameterChanges",
      "when automation arrives", "the release of that listener lock" },
    // The host's MIDI event lists, read by the wrapper: JUCE's own class when the host is JUCE.
    { "pthread_mutex_lock", "juce::MidiEventList::getEventCount <- juce::MidiEventList::toMidiBuffer <- juce::JuceVST3Component::process",
      "every block", "the wrapper reads the host's input events; JUCE's event list locks on every call" },
    { "pthread_mutex_unlock", "juce::MidiEventList::getEventCount <- juce::MidiEventList::toMidiBuffer <- juce::JuceVST3Component::process",
      "every block", "the release of that lock" },
    { "pthread_mutex_lock", "juce::MidiEventList::getEvent <- juce::MidiEventList::toMidiBuffer <- juce::JuceVST3Component::process",
      "every MIDI event", "the same list, per event read" },
    { "pthread_mutex_unlock", "juce::MidiEventList::getEvent <- juce::MidiEventList::toMidiBuffer <- juce::JuceVST3Component::process",
      "every MIDI event", "the release of that lock" },
    // The hosting classes in this test's host (VST3PluginInstance), around the plug-in.
    { "pthread_mutex_lock", "juce::MidiEventList::clear <- juce::VST3PluginInstance::associateWith", "every block",
      "the host empties its event lists under their lock" },
    { "pthread_mutex_unlock", "juce::MidiEventList::clear <- juce::VST3PluginInstance::associateWith", "every block",
      "the release of that lock" },
    { "pthread_mutex_lock", "juce::MidiEventList::addEvent", "every MIDI event",
      "the host adds each event to the plug-in's input list under the list's lock" },
    { "pthread_mutex_unlock", "juce::MidiEventList::addEvent", "every MIDI event", "the release of that lock" },
    { "malloc", "juce::MidiEventList::addEvent", "until the list is large enough",
      "the host's event list (a juce::Array) grows on its first events" },
    { "pthread_mutex_lock", "juce::MidiEventList::getEventCount <- juce::MidiEventList::toMidiBuffer <- void juce::VST3PluginInstance::processAudio<float>",
      "every block", "the host reads the plug-in's output events from its own list" },
    { "pthread_mutex_unlock", "juce::MidiEventList::getEventCount <- juce::MidiEventList::toMidiBuffer <- void juce::VST3PluginInstance::processAudio<float>",
      "every block", "the release of that lock" },
    { "pthread_mutex_lock", "juce::AudioProcessorParameter::sendValueChangedMessageToListeners <- juce::AudioProcessorParameter::setValueNotifyingHost <- auto juce::VST3PluginInstance::associateWith",
      "every MIDI controller",
      "the host turns controllers into the parameters the plug-in maps them to (IMidiMapping) "
      "through setValueNotifyingHost, which locks the listener list" },
    { "pthread_mutex_unlock", "juce::AudioProcessorParameter::setValueNotifyingHost <- auto juce::VST3PluginInstance::associateWith",
      "every MIDI controller", "the release of that listener lock" },
    { "pthread_mutex_lock", "juce::MessageManager::isThisTheMessageThread <- juce::EditControllerParameterDispatcher::push <- juce::VST3PluginInstance::VST3Parameter::setValue",
      "when automation arrives",
      "the host's VST3Parameter::setValue asks whether it runs on the message thread, under the "
      "message manager's lock" },
    { "pthread_mutex_unlock", "juce::MessageManager::isThisTheMessageThread <- juce::EditControllerParameterDispatcher::push <- juce::VST3PluginInstance::VST3Parameter::setValue",
      "when automation arrives", "the release of that lock" },
};

const JuceCall* reviewedJuceCall (const RealtimeReport& report)
{
    const auto summary = report.summary();
    for (const auto& entry : juceCallsOnTheAudioThread)
        if (summary.rfind (std::string (entry.call) + " in " + entry.where, 0) == 0)
            return &entry;
    return nullptr;
}

TEST (RealtimeReports, JuceCallsAreReviewedByTheirCallAndPlace)
{
    const auto reports = parseReports (sampleLog);
    ASSERT_EQ (reports.size(), 6u);
    const auto* callbackLock = reviewedJuceCall (reports[0]);
    ASSERT_NE (callbackLock, nullptr);
    EXPECT_STREQ (callbackLock->when, "every block");
    // The same place with another call, and the same call in another place, are not reviewed.
    auto unlisted = reports[0];
    unlisted.call = "malloc";
    EXPECT_EQ (reviewedJuceCall (unlisted), nullptr);
    unlisted.call = reports[0].call;
    unlisted.frames[2] = "juce::AudioProcessor::suspendProcessing(bool) /a.cpp:571:5";
    EXPECT_EQ (reviewedJuceCall (unlisted), nullptr);
    // A place named by more frames than the summary shows must match all of them.
    const auto* channelMap = reviewedJuceCall (reports[5]);
    ASSERT_NE (channelMap, nullptr);
    EXPECT_STREQ (channelMap->when, "every block, per input bus");
    unlisted = reports[5];
    unlisted.frames.pop_back();
    EXPECT_EQ (reviewedJuceCall (unlisted), nullptr);
}

//==============================================================================
struct HostedSession
{
    int automatedParameters = 0;
    int nonFinite = 0;
    std::vector<RealtimeReport> reports;
};

// Loads the bundle and runs the automated session on an audio thread of its own while this thread
// runs the message loop; collects the sanitizer's reports made meanwhile.
void runAutomatedSession (const HostedBundle& bundle, HostedSession& session)
{
    auto loaded = velmora::hosting::loadPlugin (juce::File (bundle.path), sampleRate, maxFrames);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    ASSERT_TRUE (velmora::hosting::setChannelCount (plugin, bundle.inputs, bundle.outputs));
    velmora::hosting::prepareHostedPlugin (plugin, sampleRate, maxFrames);

    juce::Array<juce::AudioProcessorParameter*> automated;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable() && parameter != plugin.getBypassParameter())
            automated.add (parameter);
    session.automatedParameters = automated.size();

    const ReportCollector collector (bundle.name);
    std::atomic<bool> audioDone { false };
    std::atomic<int> nonFinite { 0 };
    std::thread audioThread ([&] {
        nonFinite = velmora::test::runAutomatedBlocks (
            juce::jmax (bundle.inputs, bundle.outputs), blockSizes, numBlocks, automated,
            [] (juce::MidiBuffer& midi, int block, int frames) {
                midi.clear();
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 16 + block % 3, (block * 11) % 128), 0);
                midi.addEvent (juce::MidiMessage::programChange (1, 1 + block % 3), frames - 1);
            },
            [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int) {
                velmora::test::processBlock (plugin, buffer, midi);
            });
        audioDone = true;
    });
    // Meanwhile this thread runs the message loop: the wrapper's and the plug-in's timers.
    EXPECT_TRUE (velmora::test::pumpUntil ([&] { return audioDone.load(); }, 120000));
    audioThread.join();
    plugin.releaseResources();
    session.nonFinite = nonFinite.load();
    session.reports = collector.reports();
}

// One failure naming every report through our code and every JUCE call not reviewed above; the
// reviewed JUCE calls are printed.
void sortReports (const char* name, const std::vector<RealtimeReport>& reports)
{
    std::string failures;
    std::set<std::string> reviewed;
    for (const auto& report : reports)
    {
        // Unnamed stacks could not be sorted: the symbolizer is missing.
        if (! report.namesItsFunctions())
            failures += "\na report without function names (RTSAN_OPTIONS external_symbolizer_path): " + report.call;
        else if (report.passesThroughOurCode())
        {
            failures += "\nreal-time violation through our code: " + report.call;
            for (const auto& frame : report.frames)
                failures += "\n    " + frame;
        }
        else if (const auto* entry = reviewedJuceCall (report))
            reviewed.insert (std::string (entry->call) + " in " + entry->where + " (" + entry->when + ")");
        else
            failures += "\nJUCE on the audio thread, not reviewed in juceCallsOnTheAudioThread: " + report.summary();
    }
    if (! failures.empty())
        ADD_FAILURE() << name << ":" << failures;
    for (const auto& line : reviewed)
        std::cout << name << ", JUCE on the audio thread: " << line << "\n";
}

class HostedRealtime : public ::testing::TestWithParam<HostedBundle>
{
};

TEST_P (HostedRealtime, AutomatedSessionRunsRealtimeSafeThroughTheVst3Wrapper)
{
    HostedSession session;
    ASSERT_NO_FATAL_FAILURE (runAutomatedSession (GetParam(), session));
    EXPECT_GT (session.automatedParameters, 0);
    EXPECT_EQ (session.nonFinite, 0);
    sortReports (GetParam().name, session.reports);
}

INSTANTIATE_TEST_SUITE_P (AllPlugins, HostedRealtime, ::testing::ValuesIn (bundles),
                          [] (const auto& info) { return std::string (info.param.name); });

// The check able to fail: a test-only VST3 plug-in whose processBlock allocates every block
// (UnsafeProcessor.h), hosted the same way. Its report passes through JUCE's wrapper and is
// attributed to the plug-in's code, which fails the sorting.
TEST (HostedRealtimeFault, AllocationInsideAHostedPluginIsAttributedToItAndFails)
{
#ifdef VELMORA_UNSAFE_VST3
    if (! velmora::test::realtimeChecked)
        GTEST_SKIP() << "checked only in the RealtimeSanitizer build";
    const HostedBundle unsafe { "Unsafe", VELMORA_UNSAFE_VST3, 2, 2 };
    HostedSession session;
    ASSERT_NO_FATAL_FAILURE (runAutomatedSession (unsafe, session));

    std::vector<RealtimeReport> ours;
    for (const auto& report : session.reports)
        if (report.passesThroughOurCode())
            ours.push_back (report);
    ASSERT_FALSE (ours.empty());
    EXPECT_EQ (ours.front().call, "malloc");
    // The plug-in's act itself; processBlock and std::function reach it by tail calls, which
    // leave no frames of their own.
    const auto& frames = ours.front().frames;
    EXPECT_TRUE (std::any_of (frames.begin(), frames.end(), [] (const std::string& frame) {
        return frame.find ("velmora::fault::keepACopyOfTheBlock") != std::string::npos;
    })) << ours.front().summary();
    EXPECT_NONFATAL_FAILURE (sortReports (unsafe.name, session.reports), "real-time violation through our code: malloc");
#else
    GTEST_SKIP() << "the unsafe plug-in is built only for the RealtimeSanitizer build";
#endif
}
} // namespace
