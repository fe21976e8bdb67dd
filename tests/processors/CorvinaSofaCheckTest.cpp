// Corvina's processor reads a dropped or restored SOFA file only after the program beside its
// binary (here: beside the test's executable, as in a bundle) has read it in a process of its own:
// the damaged files on which Debian's HDF5 crashes or never returns are refused like any
// unreadable file (path kept, not loaded, the built-in set in use, the reason for the drop
// target) within the time limit, and this process lives on; a valid file loads and converts as a
// read in this process alone does.
//
// A CTest entry of its own under glibc's MALLOC_PERTURB_ (tests/CMakeLists.txt): fresh heap blocks
// hold garbage, as in a host, so HDF5's free of its uninitialised table crashes whichever process
// reads that file (a young process's zeros it frees harmlessly: isGarbageFreeingRefusal).

#include "CorvinaProcessor.h"
#include "LagrangeResponseResampler.h"
#include "ProcessorHarness.h"
#include "SofaTestFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>

namespace
{
using corvina::SofaFileCheck;
using corvina::TexturePlugAudioProcessor;

const std::string thirdParty = VELMORA_THIRD_PARTY_SOFA;
constexpr const char* kemarFile = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
constexpr double marginSeconds = 2.0;

enum class Way
{
    drop,   // loadSofaFile, as the drop target calls it
    restore // "SofaPresetName" and "idxHrirType" 1 in a restored state
};

struct LoadCase
{
    const char* name;
    std::string file;
    Way way;
    bool loaded;
    const char* reason; // nullptr: HDF5 freeing garbage (isGarbageFreeingRefusal)
};

const LoadCase loadCases[] {
    { "KEMAR dropped", kemarFile, Way::drop, true, "" },
    { "KEMAR restored", kemarFile, Way::restore, true, "" },
    { "HDF5 frees garbage dropped", thirdParty + "/hdf5-free-of-uninitialised-pointer.sofa", Way::drop, false, nullptr },
    { "HDF5 frees garbage restored", thirdParty + "/hdf5-free-of-uninitialised-pointer.sofa", Way::restore, false, nullptr },
    // The host's restore thread, which a hang would have held for ever.
    { "HDF5 never returns restored", thirdParty + "/hdf5-endless-global-heap-read.sofa", Way::restore, false,
      "damaged: the netCDF library did not finish reading it within 10 s" },
};

class CorvinaSofaCheck : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P (CorvinaSofaCheck, DamagedFilesAreRefusedInTimeAndValidOnesLoadAsBefore)
{
    const auto& c = GetParam();
    ASSERT_TRUE (juce::File (c.file).existsAsFile()) << c.file;
    TexturePlugAudioProcessor processor (velmora::HostKind::other);
    ASSERT_TRUE (velmora::test::setMainBuses (processor, 16, 2));
    processor.prepareToPlay (48000.0, 512);

    const auto start = std::chrono::steady_clock::now();
    if (c.way == Way::drop)
    {
        EXPECT_EQ (processor.loadSofaFile (c.file), c.loaded);
    }
    else
        velmora::test::restore (processor, "<Root><SofaPresetName>" + c.file + "</SofaPresetName><idxHrirType>1</idxHrirType></Root>");
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LE (seconds, SofaFileCheck::timeLimitMilliseconds / 1000.0 + marginSeconds);

    EXPECT_EQ (processor.getSofaPath(), juce::String (c.file));
    EXPECT_EQ (processor.isSofaLoaded(), c.loaded);
    EXPECT_TRUE (processor.isCustomSetSelected());
    const auto info = processor.getSofaInfo();
    EXPECT_EQ (info.loaded, c.loaded);
    if (c.reason == nullptr)
    {
        EXPECT_TRUE (corvina::test::isGarbageFreeingRefusal (info.error)) << info.error;
    }
    else
        EXPECT_EQ (info.error, c.reason);
    ASSERT_TRUE (processor.waitForFilterSet());
    EXPECT_EQ (processor.getLastFilterRequest().useCustom, c.loaded) << "a refused file leaves the built-in set in use";
    if (! c.loaded)
        return;

    // The set is the one a read in this process alone gives.
    corvina::LagrangeResponseResampler resampler;
    corvina::BinauralRenderer reference (nullptr, resampler);
    ASSERT_TRUE (reference.readSofa (c.file));
    const auto length = reference.convertSofa (48000);
    const auto& converted = processor.getRenderer();
    ASSERT_EQ (converted.getConvertedLength(), length);
    for (int ear = 0; ear < 2; ++ear)
        for (int acn = 0; acn < 16; ++acn)
            EXPECT_EQ (std::memcmp (converted.getConvertedFilter (ear, acn), reference.getConvertedFilter (ear, acn), sizeof (float) * (size_t) length), 0)
                << "ear " << ear << ", ACN " << acn;
}

INSTANTIATE_TEST_SUITE_P (Cases, CorvinaSofaCheck, ::testing::ValuesIn (loadCases), [] (const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p != 0; ++p)
        if (std::isalnum ((unsigned char) *p))
            name += *p;
    return name;
});
} // namespace
