// The real-time check itself: a processor that does on the audio thread what none of ours may do
// is stopped, with a report naming the call. Only the RealtimeSanitizer build checks.

#include "RealtimeScope.h"
#include "UnsafeProcessor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
using velmora::fault::UnsafeProcessor;

struct UnsafeAct
{
    const char* name;
    UnsafeProcessor::Act act;
    const char* report; // what the sanitizer's report must name

    friend std::ostream& operator<< (std::ostream& stream, const UnsafeAct& unsafe) { return stream << unsafe.name; }
};

const UnsafeAct unsafeActs[] {
    { "Allocation", velmora::fault::keepACopyOfTheBlock, "real-time unsafe function `malloc`" },
    { "Lock", velmora::fault::takeTheEditorLock, "real-time unsafe function `pthread_mutex_lock`" },
};

class RealtimeCheck : public ::testing::TestWithParam<UnsafeAct>
{
};

TEST_P (RealtimeCheck, UnsafeCallInProcessBlockStopsTheRunWithAReport)
{
    if (! velmora::test::realtimeChecked)
        GTEST_SKIP() << "checked only in the RealtimeSanitizer build";

    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            UnsafeProcessor processor (GetParam().act);
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            velmora::test::processBlock (processor, buffer, midi);
        },
        GetParam().report);
}

INSTANTIATE_TEST_SUITE_P (Acts, RealtimeCheck, ::testing::ValuesIn (unsafeActs),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
