// Corvina reads a SOFA file only after the program corvina-sofa-check has read it in a process of
// its own (SofaFileCheck, BinauralRenderer::readCheckedSofa): the damaged files on which Debian's
// HDF5 crashes or never returns are refused with a reason within the time limit while this
// process lives on; a valid file loads and converts exactly as a read in this process does; the
// program missing refuses every file. Stand-in programs (shell scripts) show how the check takes
// a crash, an overrun, a program that closes its output and lingers, long or no output, and that
// the program gets neither the host's stdin nor its other descriptors.
//
// The table of damaged files runs as a CTest entry of its own under glibc's MALLOC_PERTURB_ (see
// tests/CMakeLists.txt): fresh heap blocks then hold garbage, as in a host, rather than the zeros
// of a young process, which HDF5 frees harmlessly (isGarbageFreeingRefusal).

#include "BinauralRenderer.h"
#include "SofaFileCheck.h"
#include "SofaTestFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace corvina;
using Clock = std::chrono::steady_clock;

const std::string checkProgram = VELMORA_SOFA_CHECK_PROGRAM;
const std::string thirdParty = VELMORA_THIRD_PARTY_SOFA;
constexpr double marginSeconds = 2.0; // starting the program and killing it, on a loaded machine

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// A case's description as a test name: its letters and digits.
std::string nameOfCase (const char* description)
{
    std::string name;
    for (const char* p = description; *p != 0; ++p)
        if (std::isalnum ((unsigned char) *p))
            name += *p;
    return name;
}

// True when this process has no child left, running or unreaped.
bool noChildLeft()
{
    int status = 0;
    return waitpid (-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Linear interpolation: both renderers of a comparison use the same one.
struct LinearResampler : ResponseResampler
{
    void reset() noexcept override {}
    void process (double ratio, const float* in, float* out, int numOut) noexcept override
    {
        for (int i = 0; i < numOut; ++i)
        {
            const auto position = i * ratio;
            const auto index = (int) position;
            const auto fraction = (float) (position - index);
            out[i] = in[index] + fraction * (in[index + 1] - in[index]);
        }
    }
};

// A file removed with the object.
struct TextFile
{
    TextFile (const std::string& name, const std::string& text, bool executable)
        : path ((std::filesystem::temp_directory_path() / (name + "-" + std::to_string (getpid()))).string())
    {
        std::ofstream (path) << text;
        chmod (path.c_str(), executable ? 0700 : 0600);
    }
    ~TextFile() { std::remove (path.c_str()); }
    const std::string path;
};

//==============================================================================
enum class Input
{
    valid,
    notNetCdf,
    hdf5FreesGarbage,
    hdf5ReadsForever,
    none
};

struct CheckedCase
{
    const char* name;
    Input input;
    bool programPresent;
    bool loaded;
    const char* reason;      // nullptr: the reason a read in this process gives (HDF5 freeing garbage: isGarbageFreeingRefusal)
    bool runsToTheLimit;
};

const CheckedCase checkedCases[] {
    { "a valid file", Input::valid, true, true, "", false },
    { "no netCDF file: the reader's own reason", Input::notNetCdf, true, false, nullptr, false },
    { "HDF5 frees uninitialised pointers", Input::hdf5FreesGarbage, true, false, nullptr, false },
    { "HDF5 never returns", Input::hdf5ReadsForever, true, false, "damaged: the netCDF library did not finish reading it within 10 s", true },
    { "the program missing", Input::valid, false, false, SofaFileCheck::missingReason, false },
    { "no path: nothing opened, nothing checked", Input::none, false, false, "no file", false },
};

class ReadCheckedSofa : public ::testing::TestWithParam<CheckedCase>
{
};

TEST_P (ReadCheckedSofa, RefusesWhatTheSeparateReadDoesNotFinishAndLoadsTheRestAsBefore)
{
    const auto& c = GetParam();
    const corvina::test::SofaFile valid ({});
    const TextFile notNetCdf ("corvina-not-netcdf.sofa", "this is not a netCDF file\n", false);
    std::string path;
    switch (c.input)
    {
        case Input::valid:            path = valid.path; break;
        case Input::notNetCdf:        path = notNetCdf.path; break;
        case Input::hdf5FreesGarbage: path = thirdParty + "/hdf5-free-of-uninitialised-pointer.sofa"; break;
        case Input::hdf5ReadsForever: path = thirdParty + "/hdf5-endless-global-heap-read.sofa"; break;
        case Input::none:             break;
    }
    if (c.input == Input::hdf5FreesGarbage || c.input == Input::hdf5ReadsForever)
    {
        ASSERT_TRUE (std::filesystem::exists (path)) << path;
    }

    LinearResampler resampler;
    BinauralRenderer renderer (nullptr, resampler);
    const SofaFileCheck check (c.programPresent ? checkProgram : "/nonexistent/" + std::string (SofaFileCheck::programName));
    const auto start = Clock::now();
    const auto loaded = renderer.readCheckedSofa (path, check);
    const auto seconds = secondsSince (start);

    const auto limit = SofaFileCheck::timeLimitMilliseconds / 1000.0;
    EXPECT_LE (seconds, limit + marginSeconds);
    if (c.runsToTheLimit)
    {
        EXPECT_GE (seconds, limit);
    }
    EXPECT_TRUE (noChildLeft()) << "the program was reaped";

    EXPECT_EQ (loaded, c.loaded);
    const auto info = renderer.getSofaInfo();
    EXPECT_EQ (info.loaded, c.loaded);
    EXPECT_EQ (info.path, path);
    if (c.input == Input::hdf5FreesGarbage)
    {
        EXPECT_TRUE (corvina::test::isGarbageFreeingRefusal (info.error)) << info.error;
    }
    else if (c.reason == nullptr)
    {
        SofaReader inProcess;
        EXPECT_FALSE (inProcess.read (path));
        EXPECT_EQ (info.error, inProcess.getError());
    }
    else
        EXPECT_EQ (info.error, c.reason);
    if (! c.loaded)
    {
        EXPECT_EQ (renderer.convertSofa (48000), 0) << "nothing loaded";
        return;
    }

    // The same file read in this process only: the same conversion, to the bit, at the file's
    // rate and resampled.
    BinauralRenderer reference (nullptr, resampler);
    ASSERT_TRUE (reference.readSofa (path));
    for (const int hostRate : { 48000, 44100 })
    {
        const auto length = renderer.convertSofa (hostRate);
        ASSERT_EQ (length, reference.convertSofa (hostRate));
        ASSERT_GT (length, 0);
        for (int ear = 0; ear < 2; ++ear)
            for (int acn = 0; acn < 16; ++acn)
                EXPECT_EQ (std::memcmp (renderer.getConvertedFilter (ear, acn), reference.getConvertedFilter (ear, acn),
                                        sizeof (float) * (size_t) length),
                           0)
                    << hostRate << " Hz, ear " << ear << ", ACN " << acn;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, ReadCheckedSofa, ::testing::ValuesIn (checkedCases),
                          [] (const auto& info) { return nameOfCase (info.param.name); });

//==============================================================================
// Stand-ins for the program; the file argument is passed on as $1.
struct StandInCase
{
    const char* name;
    const char* script;
    bool readable;
    std::string reason;
    int limitMs = SofaFileCheck::timeLimitMilliseconds; // short only where the limit is the point
};

const StandInCase standInCases[] {
    { "accepts", "echo 3 measurements\nexit 0\n", true, "" },
    { "refuses with the reader's reason", "echo 'no dimensions M and N'\necho second line\nexit 1\n", false, "no dimensions M and N" },
    { "refuses with a line longer than the reason may be", "printf '%0400d\\n' 0\nexit 1\n", false, std::string (SofaFileCheck::maxReasonLength, '0') },
    { "refuses without a word", "exit 3\n", false, SofaFileCheck::silentRefusalReason },
    { "crashes", "kill -SEGV $$\n", false, SofaFileCheck::crashedReason },
    { "is killed", "kill -KILL $$\n", false, SofaFileCheck::crashedReason },
    { "runs past the limit", "exec sleep 30\n", false, "damaged: the netCDF library did not finish reading it within 300 ms", 300 },
    { "closes its output and lingers", "exec >&-\nexec sleep 30\n", false,
      "damaged: the netCDF library did not finish reading it within 300 ms", 300 },
    { "is started without the host's stdin and descriptors",
      "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ] || { echo 'stdin is not /dev/null'; exit 1; }\n"
      "[ -e /proc/$$/fd/$1 ] && { echo \"descriptor $1 reached the program\"; exit 1; }\n"
      "[ -e /proc/$$/fd/2 ] || { echo 'no stderr'; exit 1; }\nexit 0\n",
      true, "" },
};

class SofaFileCheckStandIn : public ::testing::TestWithParam<StandInCase>
{
};

TEST_P (SofaFileCheckStandIn, ItsExitDecidesAndItIsReapedWithinTheLimit)
{
    const auto& c = GetParam();
    const TextFile program ("corvina-stand-in", std::string ("#!/bin/sh\n") + c.script, true);
    const SofaFileCheck check (program.path, c.limitMs);

    // A descriptor of the host without close-on-exec, far from the ones the shell takes.
    const int hostDescriptor = fcntl (open ("/dev/null", O_RDONLY | O_CLOEXEC), F_DUPFD, 40);
    ASSERT_GE (hostDescriptor, 40);
    const auto start = Clock::now();
    const auto verdict = check.run (std::to_string (hostDescriptor));
    const auto seconds = secondsSince (start);
    close (hostDescriptor);

    EXPECT_EQ (verdict.readable, c.readable);
    EXPECT_EQ (verdict.reason, c.reason);
    EXPECT_LE (seconds, c.limitMs / 1000.0 + marginSeconds);
    EXPECT_TRUE (noChildLeft()) << "the program was reaped";
}

INSTANTIATE_TEST_SUITE_P (Cases, SofaFileCheckStandIn, ::testing::ValuesIn (standInCases),
                          [] (const auto& info) { return nameOfCase (info.param.name); });

TEST (SofaFileCheck, AProgramThatCannotBeRunIsMissing)
{
    const TextFile notExecutable ("corvina-not-executable", "#!/bin/sh\nexit 0\n", false);
    for (const auto& path : { std::string(), std::string ("/nonexistent/corvina-sofa-check"), notExecutable.path })
        EXPECT_EQ (SofaFileCheck (path).run ("/any.sofa").reason, SofaFileCheck::missingReason) << path;
}
} // namespace

//==============================================================================
// The check runs before the reader's lock is taken: a conversion (the loader thread's work) goes
// on while a read waits for its program. Run under ThreadSanitizer by tools/test.sh.
TEST (CorvinaEngineConcurrency, ConversionsGoOnWhileACheckedReadWaitsForItsProgram)
{
    const corvina::test::SofaFile file ({});
    const auto started = std::filesystem::temp_directory_path() / ("corvina-check-started-" + std::to_string (getpid()));
    std::filesystem::remove (started);
    // The real program, after saying it started and waiting 2 s.
    const TextFile slowProgram ("corvina-slow-check",
                                "#!/bin/sh\ntouch '" + started.string() + "'\nsleep 2\nexec '" + checkProgram + "' \"$1\"\n", true);
    LinearResampler resampler;
    BinauralRenderer renderer (nullptr, resampler);
    ASSERT_TRUE (renderer.readSofa (file.path));

    std::atomic<bool> readReturned { false };
    std::thread reading ([&] {
        EXPECT_TRUE (renderer.readCheckedSofa (file.path, SofaFileCheck (slowProgram.path)));
        readReturned = true;
    });
    const auto start = Clock::now();
    while (! std::filesystem::exists (started) && secondsSince (start) < 10.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_TRUE (std::filesystem::exists (started));
    EXPECT_GT (renderer.convertSofa (48000), 0);
    EXPECT_FALSE (readReturned.load()) << "the conversion waited for the check";
    reading.join();
    EXPECT_TRUE (renderer.getSofaInfo().loaded);
    std::filesystem::remove (started);
}
