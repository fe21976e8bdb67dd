// Tests of Corvina's SOFA import: small netCDF-4 files written here cover each reading rule and
// each refusal; long responses are cut, not refused; the MIT KEMAR file of the system's package
// imports; the 32-direction decoder against its published rows; which measurement each of the
// 32 directions picks; the conversion's alignment, decoding and lengths.

#include "BinauralRenderer.h"
#include "SofaDecoder.h"
#include "SofaReader.h"
#include "SofaTestFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace corvina;
using corvina::test::SofaFile;
using corvina::test::SofaSpec;

constexpr const char* kemarFile = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

//==============================================================================
TEST (SofaReader, ReadsAValidFile)
{
    SofaSpec spec;
    spec.positions = { 10, 5, 1.5f, -90, -20, 2, 180, 45, 1 };
    SofaFile file (spec);
    SofaReader reader;
    ASSERT_TRUE (reader.read (file.path));
    EXPECT_EQ (reader.getNumMeasurements(), 3);
    EXPECT_EQ (reader.getResponseLength(), 8);
    EXPECT_EQ (reader.getSampleRate(), 48000u);
    EXPECT_FLOAT_EQ (reader.getAzimuth (1), 270.0f); // negative azimuths get 360 added
    EXPECT_FLOAT_EQ (reader.getElevation (1), -20.0f);
    EXPECT_FLOAT_EQ (reader.getDistance (0), 1.5f);
    EXPECT_EQ (reader.getDelay (2, 1), 0);
    EXPECT_FLOAT_EQ (reader.getResponse (2, 0)[3], 0.5f); // peak 0.5: not normalised
    EXPECT_FLOAT_EQ (reader.getResponse (2, 1)[3], -0.25f);
}

TEST (SofaReader, ConventionAttributesDecideAcceptance)
{
    struct Case
    {
        std::string conventions;
        std::string sofaConventions;
        bool accepted;
    };
    const Case cases[] {
        { "SOFA", "SimpleFreeFieldHRIR", true },
        { "SOFA 1.0", "Simple", true },                                  // a beginning of the name
        { "SOFA", "GeneralFIR", false },
        { "SOFA", "SimpleFreeFieldHRIRs", false },                       // longer than the name
        { "NetCDF", "SimpleFreeFieldHRIR", false },
        { "SOFA", std::string ("SimpleFreeFieldHRIR\0", 20), true },     // trailing NULs, as some writers store them
        { std::string ("SOFA\0\0", 6), std::string ("SimpleFreeFieldHRIR\0\0\0", 22), true },
        { "SOFA", std::string ("GeneralFIR\0", 11), false },
        { "SOFA", std::string ("SimpleFree\0FieldHRIR", 20), false },    // a NUL inside is not trailing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.conventions + " / " + c.sofaConventions);
        SofaSpec spec;
        spec.conventions = c.conventions;
        spec.sofaConventions = c.sofaConventions;
        SofaFile file (spec);
        SofaReader reader;
        EXPECT_EQ (reader.read (file.path), c.accepted);
        EXPECT_EQ (reader.getError().empty(), c.accepted) << reader.getError();
    }
}

TEST (SofaReader, NormalisesOnlyResponsesPeakingAboveOne)
{
    SofaSpec loud;
    loud.ir = [] (int i, int r, int s) { return s == 0 ? (i == 1 && r == 1 ? -2.0f : 1.0f) : 0.0f; };
    SofaFile file (loud);
    SofaReader reader;
    ASSERT_TRUE (reader.read (file.path));
    EXPECT_FLOAT_EQ (reader.getResponse (1, 1)[0], -1.0f);
    EXPECT_FLOAT_EQ (reader.getResponse (0, 0)[0], 0.5f);
}

TEST (SofaReader, DelaysForAllOrPerMeasurementWithInvalidOnesAsZero)
{
    struct Case
    {
        const char* dim;
        std::vector<int> delays;
        std::vector<int> expected; // M x 2
    };
    const Case cases[] {
        { "I", { 3, 5 }, { 3, 5, 3, 5, 3, 5 } },
        { "I", { -4, 9 }, { 0, 0, 0, 0, 0, 0 } }, // N + 1 and negative count as 0
        { "M", { 1, 2, 3, 4, 8, -1 }, { 1, 2, 3, 4, 8, 0 } },
    };
    for (const auto& c : cases)
    {
        SofaSpec spec;
        spec.delayDim = c.dim;
        spec.delays = c.delays;
        SofaFile file (spec);
        SofaReader reader;
        ASSERT_TRUE (reader.read (file.path)) << c.dim;
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < 2; ++r)
                EXPECT_EQ (reader.getDelay (i, r), c.expected[(size_t) (2 * i + r)]) << c.dim << " " << i << " " << r;
    }

    // The picked responses start at their delays.
    SofaSpec spec;
    spec.delayDim = "I";
    spec.delays = { 3, 5 };
    SofaFile file (spec);
    SofaReader reader;
    ASSERT_TRUE (reader.read (file.path));
    std::vector<float> left (64), right (64);
    reader.nearestPair (0, 0, 1.0f, 64, left.data(), right.data()); // measurement 0: impulse at 1
    EXPECT_FLOAT_EQ (left[4], 0.5f);
    EXPECT_FLOAT_EQ (right[6], -0.25f);
}

TEST (SofaReader, RefusesDamagedFilesWithoutReadingThem)
{
    struct Case
    {
        const char* name;
        std::function<void (SofaSpec&)> spoil;
    };
    const Case cases[] {
        { "no SOFAConventions", [] (SofaSpec& s) { s.writeSofaConventions = false; } },
        { "attribute over 500 characters", [] (SofaSpec& s) { s.conventions = "SOFA" + std::string (600, 'x'); } },
        { "three receivers", [] (SofaSpec& s) { s.r = 3; } },
        { "one receiver", [] (SofaSpec& s) { s.r = 1; } },
        { "no Data.IR", [] (SofaSpec& s) { s.writeIr = false; } },
        { "Data.IR of the wrong shape", [] (SofaSpec& s) { s.irDims = { 3, 2, 9 }; } },
        { "Data.IR of two dimensions", [] (SofaSpec& s) { s.irDims = { 3, 16 }; } },
        { "no SourcePosition", [] (SofaSpec& s) { s.writePositions = false; } },
        { "SourcePosition with two columns", [] (SofaSpec& s) { s.positionColumns = 2; } },
        { "no sampling rate", [] (SofaSpec& s) { s.writeRate = false; } },
        { "a sampling rate per measurement", [] (SofaSpec& s) { s.rateCount = 3; } },
        { "a negative sampling rate", [] (SofaSpec& s) { s.rate = -48000.0; } },
        { "a NaN sample", [] (SofaSpec& s) { s.ir = [] (int, int, int x) { return x == 2 ? std::numeric_limits<float>::quiet_NaN() : 0.1f; }; } },
        { "an infinite sample", [] (SofaSpec& s) { s.ir = [] (int, int, int x) { return x == 2 ? std::numeric_limits<float>::infinity() : 0.1f; }; } },
        { "a NaN position", [] (SofaSpec& s) { s.positions[4] = std::numeric_limits<float>::quiet_NaN(); } },
        { "Data.Delay of another dimension", [] (SofaSpec& s) { s.delayDim = "Q"; s.delays = { 1, 1 }; } },
        { "more measurements than the limit", [] (SofaSpec& s) { s.m = 2000000; s.n = 4; s.ir = nullptr; } },
        { "more samples to keep than the limit", [] (SofaSpec& s) { s.m = 1400; s.n = 60000; s.ir = nullptr; } },
    };
    for (const auto& c : cases)
    {
        SofaSpec spec;
        c.spoil (spec);
        if (spec.ir == nullptr)
            spec.writeIrData = false; // declared, never written
        SofaFile file (spec);
        SofaReader reader;
        EXPECT_FALSE (reader.read (file.path)) << c.name;
        EXPECT_FALSE (reader.isLoaded()) << c.name;
        EXPECT_EQ (reader.getNumMeasurements(), 0) << c.name;
        EXPECT_FALSE (reader.getError().empty()) << c.name;
    }
    SofaReader reader;
    EXPECT_FALSE (reader.read (""));
    EXPECT_FALSE (reader.read ("/nonexistent/file.sofa"));
    EXPECT_FALSE (reader.read ("/etc/hostname")); // not netCDF
}

TEST (SofaReader, LimitsThatRemainAreStatedInTheErrorText)
{
    struct Case
    {
        int m, n;
        const char* stated;
    };
    const Case cases[] {
        { 100001, 4, "100000 measurements" },
        { 1400, 60000, "134217728 samples" }, // 1400 x 2 x 51200 kept samples
    };
    for (const auto& c : cases)
    {
        SofaSpec spec;
        spec.m = c.m;
        spec.n = c.n;
        spec.writeIrData = false;
        SofaFile file (spec);
        SofaReader reader;
        EXPECT_FALSE (reader.read (file.path)) << c.stated;
        EXPECT_NE (reader.getError().find (c.stated), std::string::npos) << reader.getError();
    }
}

TEST (SofaReader, LongResponsesAreCutToTheSamplesKeptNotRefused)
{
    // Marks at 20, 51189, 51195 and 55000 (see longResponsesSpec); only what lies below 51200 is
    // read. Responses that do not fit the 51200-sample pick buffer end with its ten-sample fade.
    struct Case
    {
        const char* name;
        int m, n;
    };
    const Case cases[] {
        { "KEMAR-sized, 60000 samples", 710, 60000 },
        { "one sample too long", 2, 51201 },
        { "exactly 51200", 2, 51200 },
        { "four million samples", 1, 1 << 22 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto spec = test::longResponsesSpec();
        spec.m = std::min (spec.m, c.m);
        spec.positions.resize ((size_t) (3 * spec.m));
        spec.n = c.n;
        SofaFile file (spec);
        SofaReader reader;
        ASSERT_TRUE (reader.read (file.path)) << reader.getError();
        EXPECT_EQ (reader.getNumMeasurements(), c.m);
        EXPECT_EQ (reader.getLengthInFile(), c.n);
        EXPECT_EQ (reader.getResponseLength(), std::min (c.n, 51200));
        for (int i : { 0, c.m - 1 })
            for (int r = 0; r < 2; ++r)
            {
                const float gain = r == 0 ? 1.0f : 0.5f;
                const float* response = reader.getResponse (i, r);
                EXPECT_EQ (response[20], 0.8f * gain);
                EXPECT_EQ (response[51189], c.n > 51189 ? 0.1f * gain : 0.0f);
                EXPECT_EQ (response[51195], c.n > 51195 ? 0.2f * gain : 0.0f);
            }

        std::vector<float> left (51200), right (51200);
        reader.nearestPair (0, -40, 1.0f, 51200, left.data(), right.data());
        const bool cut = c.n > 51200;
        EXPECT_EQ (left[20], 0.8f);
        EXPECT_EQ (left[51189], 0.1f);
        EXPECT_FLOAT_EQ (left[51195], cut ? 0.2f * 0.4f : 0.2f);
        EXPECT_FLOAT_EQ (right[51195], cut ? 0.1f * 0.4f : 0.1f);
    }
}

TEST (SofaReader, AFailedReadClearsWhatWasReadBefore)
{
    SofaFile good ((SofaSpec()));
    SofaReader reader;
    ASSERT_TRUE (reader.read (good.path));
    EXPECT_FALSE (reader.read ("/nonexistent.sofa"));
    EXPECT_FALSE (reader.isLoaded());
    std::vector<float> left (16, 1.0f), right (16, 1.0f);
    reader.nearestPair (0, 0, 1.0f, 16, left.data(), right.data());
    EXPECT_EQ (left, std::vector<float> (16, 0.0f));
}

TEST (SofaReader, NearestPairUsesPlainDifferencesAndCutsLongResponses)
{
    SofaSpec spec;
    spec.m = 3;
    spec.positions = { 0, 0, 1, 350, 0, 1, 350, 0, 1 }; // two equal candidates: the later wins
    spec.ir = [] (int i, int, int s) { return s == 0 ? 0.1f * (float) (i + 1) : 0.0f; };
    SofaFile file (spec);
    SofaReader reader;
    ASSERT_TRUE (reader.read (file.path));
    std::vector<float> left (40), right (40);
    reader.nearestPair (359, 0, 1.0f, 40, left.data(), right.data()); // 9 from 350, 359 from 0: no wrap-around
    EXPECT_FLOAT_EQ (left[0], 0.3f);

    SofaSpec longSpec;
    longSpec.m = 1;
    longSpec.n = 60;
    longSpec.positions = { 0, 0, 1 };
    longSpec.ir = [] (int, int, int) { return 0.5f; };
    SofaFile longFile (longSpec);
    ASSERT_TRUE (reader.read (longFile.path));
    reader.nearestPair (0, 0, 1.0f, 40, left.data(), right.data()); // 60 samples into 40: cut with a fade
    for (int k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ (left[(size_t) (30 + k)], 0.5f * (float) (9 - k) / 10.0f) << k;
    EXPECT_EQ (left[39], 0.0f);
    EXPECT_FLOAT_EQ (left[29], 0.5f);
}

TEST (SofaReader, TheMitKemarFileImports)
{
    SofaReader reader;
    ASSERT_TRUE (reader.read (kemarFile));
    EXPECT_EQ (reader.getSampleRate(), 44100u);
    EXPECT_EQ (reader.getResponseLength(), 512);
    EXPECT_GT (reader.getNumMeasurements(), 700);
    float peak = 0.0f;
    for (int i = 0; i < reader.getNumMeasurements(); ++i)
        for (int r = 0; r < 2; ++r)
            for (int s = 0; s < 512; ++s)
                peak = std::max (peak, std::abs (reader.getResponse (i, r)[s]));
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.1f);
}

//==============================================================================
TEST (SofaDecoder, MatchesThePublishedRowsAndInvertsTheHarmonics)
{
    const float published[3][16] {
        { 0.0317f, 0.0420f, 0.0033f, 0.0853f, 0.1062f, 0.0053f, -0.0784f, 0.0128f, 0.0850f, 0.1698f, 0.0158f, -0.0573f, -0.0115f, -0.1203f, 0.0139f, 0.0374f },
        { 0.0299f, 0.0041f, 0.0815f, 0.0386f, 0.0076f, 0.0115f, 0.1097f, 0.1031f, 0.0242f, 0.0083f, 0.0162f, 0.0182f, 0.1038f, 0.1720f, 0.0679f, 0.0132f },
        { 0.0313f, 0.0527f, 0.0549f, 0.0539f, 0.0889f, 0.0889f, 0.0022f, 0.0931f, 0.0072f, 0.0706f, 0.1646f, 0.0542f, -0.0821f, 0.0554f, 0.0074f, -0.0588f },
    };
    const int rows[] { 0, 16, 24 };
    const auto& d = SofaDecoder::matrix();
    for (int r = 0; r < 3; ++r)
        for (int m = 0; m < 16; ++m)
            EXPECT_NEAR (d[(size_t) rows[r]][(size_t) m], published[r][m], 0.008f) << "row " << rows[r] << ", m " << m;

    float largest = 0.0f;
    for (int j = 0; j < 32; ++j)
        for (int m = 0; m < 16; ++m)
            largest = std::max (largest, std::abs (d[(size_t) j][(size_t) m]));
    EXPECT_NEAR (largest, 0.1732f, 0.008f);

    for (int m = 0; m < 16; ++m)
        for (int k = 0; k < 16; ++k)
        {
            double sum = 0.0;
            for (int j = 0; j < 32; ++j)
            {
                const auto& dir = SofaDecoder::directions()[(size_t) j];
                sum += d[(size_t) j][(size_t) m] * SofaDecoder::harmonics (dir.azimuth, dir.elevation)[(size_t) k];
            }
            EXPECT_NEAR (sum, m == k ? 1.0 : 0.0, 1.0e-5) << m << " " << k;
        }
}

//==============================================================================
// A resampler that must not be asked: the file's rate equals the host's.
struct UnusedResampler : ResponseResampler
{
    void reset() noexcept override {}
    void process (double, const float*, float* out, int numOut) noexcept override
    {
        ADD_FAILURE() << "resampled at the file's own rate";
        std::fill_n (out, numOut, 0.0f);
    }
};

// Linear interpolation, enough to check which lengths the conversion asks for.
struct LinearResampler : ResponseResampler
{
    double lastRatio = 0.0;
    int lastCount = 0;
    void reset() noexcept override {}
    void process (double ratio, const float* in, float* out, int numOut) noexcept override
    {
        lastRatio = ratio;
        lastCount = numOut;
        for (int i = 0; i < numOut; ++i)
        {
            const double t = i * ratio;
            const auto k = (int) t;
            out[i] = (float) (in[k] + (t - k) * (in[k + 1] - in[k]));
        }
    }
};

// Which measurement each of the 32 virtual directions picks, against the direction table as
// published ("looked up as": azimuth and elevation truncated, 360 added to negative azimuths)
// and a plain search: the sum of absolute differences, no wrap-around, the later one on ties.
// Every measurement has amplitudes of its own, so each pick shows in the decoded filters.
TEST (SofaConversion, EachVirtualDirectionPicksItsNearestMeasurement)
{
    const int lookedUpAs[32][2] {
        { 25, 2 },  { 335, -2 }, { 3, -25 },  { 357, 25 },  { 154, -2 },  { 206, 2 },   { 176, 25 }, { 184, -25 },
        { 86, 25 }, { 93, -25 }, { 115, 2 },  { 64, -2 },   { 267, 25 },  { 274, -25 }, { 296, 2 },  { 245, -2 },
        { 6, 64 },  { 187, 64 }, { 277, 64 }, { 96, 64 },   { 354, -64 }, { 173, -64 }, { 83, -64 }, { 264, -64 },
        { 45, 35 }, { 45, -35 }, { 315, 35 }, { 315, -35 }, { 135, 35 },  { 135, -35 }, { 225, 35 }, { 225, -35 },
    };

    // Measurements spread over the sphere, azimuths written from -180 to 180 as many files do,
    // at two distances; two more just across the front from the lookups at 3 and 357 degrees,
    // which only a search with wrap-around would pick.
    std::mt19937 random (32);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f), amplitude (0.1f, 0.9f);
    SofaSpec spec;
    spec.positions.clear();
    for (int i = 0; i < 900; ++i)
    {
        const auto z = unit (random);
        const auto azimuth = 180.0f * unit (random);
        spec.positions.insert (spec.positions.end(), { azimuth, std::asin (z) * 57.29578f, i % 3 == 0 ? 1.3f : 1.0f });
    }
    spec.positions.insert (spec.positions.end(), { -0.5f, -25.0f, 1.0f, 1.0f, 25.0f, 1.0f });
    spec.m = (int) spec.positions.size() / 3;
    spec.n = 4;
    std::vector<float> gains ((size_t) (2 * spec.m));
    for (auto& g : gains)
        g = amplitude (random);
    spec.ir = [&] (int i, int r, int s) { return s == 0 ? gains[(size_t) (2 * i + r)] : 0.0f; };
    SofaFile file (spec);

    int picks[32] {};
    for (int j = 0; j < 32; ++j)
    {
        float best = 1000.0f;
        for (int i = 0; i < spec.m; ++i)
        {
            auto azimuth = spec.positions[(size_t) (3 * i)];
            if (azimuth < 0.0f)
                azimuth += 360.0f;
            const auto sum = (float) (std::abs ((double) azimuth - lookedUpAs[j][0])
                                      + std::abs ((double) spec.positions[(size_t) (3 * i + 1)] - lookedUpAs[j][1])
                                      + std::abs ((double) spec.positions[(size_t) (3 * i + 2)] - 1.0));
            if (sum <= best)
            {
                best = sum;
                picks[j] = i;
            }
        }
    }

    UnusedResampler resampler;
    BinauralRenderer renderer (nullptr, resampler);
    ASSERT_TRUE (renderer.readSofa (file.path));
    EXPECT_EQ (renderer.convertSofa (48000), 4); // every onset at sample 0: no shift
    const auto& d = SofaDecoder::matrix();
    for (int ear = 0; ear < 2; ++ear)
        for (int m = 0; m < 16; ++m)
        {
            double expected = 0.0;
            for (int j = 0; j < 32; ++j)
                expected += d[(size_t) j][(size_t) m] * gains[(size_t) (2 * picks[j] + ear)];
            EXPECT_NEAR (renderer.getConvertedFilter (ear, m)[0], expected, 1.0e-6) << "ear " << ear << ", ACN " << m;
        }
}

TEST (SofaConversion, AlignsOnsetsKeepingInterauralDelaysAndDecodes)
{
    // Every measurement: a left impulse at 2 + i and a right one at 6 + i of half the height.
    // The latest onset (measurement 2, left at 4) sets the alignment: all left peaks land on 4.
    SofaSpec spec;
    spec.ir = [] (int i, int r, int s) { return s == (r == 0 ? 2 + i : 6 + i) ? (r == 0 ? 0.8f : 0.4f) : 0.0f; };
    spec.positions = { 0, 0, 1, 90, 0, 1, 270, 0, 1 };
    spec.n = 12;
    spec.rate = 48000.0;
    SofaFile file (spec);
    UnusedResampler resampler;
    BinauralRenderer renderer (nullptr, resampler);
    ASSERT_TRUE (renderer.readSofa (file.path));
    const auto length = renderer.convertSofa (48000);
    // count 12 (N), largest shift 2 (measurement 0, peak at 2, the latest at 4)
    EXPECT_EQ (length, 14);

    // Which measurement each direction picks decides its weight: sum D[j][m] over the directions
    // nearest to each measurement, all at tap 4 (left) and tap 8 (right).
    const auto& d = SofaDecoder::matrix();
    for (int m = 0; m < 16; ++m)
    {
        double left = 0.0, right = 0.0;
        for (int j = 0; j < 32; ++j)
        {
            left += 0.8 * d[(size_t) j][(size_t) m];
            right += 0.4 * d[(size_t) j][(size_t) m];
        }
        EXPECT_NEAR (renderer.getConvertedFilter (0, m)[4], left, 1.0e-5) << m;
        EXPECT_NEAR (renderer.getConvertedFilter (1, m)[8], right, 1.0e-5) << m;
        for (int i : { 0, 1, 2, 3, 5, 6, 7, 8, 9, 13 })
            EXPECT_EQ (renderer.getConvertedFilter (0, m)[i], 0.0f) << m << " " << i;
    }
    EXPECT_TRUE (renderer.tryLoadConvertedSofa());
}

TEST (SofaConversion, LengthsFollowTheRatesAndTheLimit)
{
    struct Case
    {
        double fileRate;
        int hostRate, n;
        int count; // resampled response length
    };
    const Case cases[] {
        { 48000.0, 44100, 1000, 918 },      // trunc(1000 / 1.0884354)
        { 44100.0, 48000, 512, 557 },       // trunc(512 / 0.91875)
        { 48000.0, 48000, 60000, 51200 },   // cut to 51200, no resampling
        { 44100.0, 96000, 30000, 51200 },   // resampled beyond the limit: cut
    };
    for (const auto& c : cases)
    {
        SofaSpec spec;
        spec.m = 1;
        spec.n = c.n;
        spec.positions = { 0, 0, 1 };
        spec.rate = c.fileRate;
        spec.ir = [] (int, int r, int s) { return s == 0 ? (r == 0 ? 0.5f : 0.25f) : 0.0f; };
        SofaFile file (spec);
        LinearResampler linear;
        UnusedResampler unused;
        const bool resampled = (int) c.fileRate != c.hostRate;
        BinauralRenderer renderer (nullptr, resampled ? (ResponseResampler&) linear : unused);
        ASSERT_TRUE (renderer.readSofa (file.path));
        EXPECT_EQ (renderer.convertSofa (c.hostRate), c.count) << c.hostRate; // one direction: no shift
        if (resampled)
        {
            EXPECT_EQ (linear.lastCount, c.count);
            EXPECT_FLOAT_EQ ((float) linear.lastRatio, (float) c.fileRate / (float) c.hostRate);
        }
        EXPECT_TRUE (renderer.tryLoadConvertedSofa());
        // The bank takes it at its next partition boundary: ceil(L / 512) partitions, at most 100.
        std::vector<float> silence (512, 0.0f), left (512), right (512);
        const float* in[] { silence.data() };
        renderer.render (in, 1, 512, left.data(), right.data());
        EXPECT_EQ (renderer.getFilterBank().getCurrentPartitionCount(), std::min (100, (c.count + 511) / 512));
    }
}

// Each conversion touches only the taps it uses: after a longer, dense set the filters of a short
// one equal those of a renderer that never converted anything, at the file's rate and resampled.
TEST (SofaConversion, AShortSetAfterALongOneEqualsAFreshConversion)
{
    SofaSpec dense;
    dense.n = 700;
    dense.ir = [] (int i, int r, int s) { return 0.5f * std::sin (0.37f * (float) (s + 1) + (float) (i + 3 * r)); };
    SofaSpec sparse;
    sparse.n = 12;
    sparse.ir = [] (int i, int r, int s) { return s == (r == 0 ? 2 + i : 6 + i) ? (r == 0 ? 0.8f : -0.4f) : 0.0f; };
    SofaFile denseFile (dense), sparseFile (sparse);

    for (const int hostRate : { 48000, 44100 })
    {
        LinearResampler usedResampler, freshResampler;
        BinauralRenderer used (nullptr, usedResampler), fresh (nullptr, freshResampler);
        ASSERT_TRUE (used.readSofa (denseFile.path));
        ASSERT_GT (used.convertSofa (hostRate), 600);
        ASSERT_TRUE (used.readSofa (sparseFile.path));
        ASSERT_TRUE (fresh.readSofa (sparseFile.path));
        const auto length = used.convertSofa (hostRate);
        ASSERT_EQ (fresh.convertSofa (hostRate), length);
        ASSERT_GT (length, 12) << "the onsets are aligned";
        for (int ear = 0; ear < 2; ++ear)
            for (int acn = 0; acn < 16; ++acn)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (used.getConvertedFilter (ear, acn)[i], fresh.getConvertedFilter (ear, acn)[i])
                        << hostRate << " Hz, ear " << ear << ", ACN " << acn << ", tap " << i;
    }
}

TEST (SofaConversion, WithoutAFileTheFiltersAreSilent)
{
    UnusedResampler resampler;
    BinauralRenderer renderer (nullptr, resampler);
    EXPECT_FALSE (renderer.readSofa ("/nonexistent.sofa"));
    EXPECT_EQ (renderer.convertSofa (48000), 0);
    EXPECT_FALSE (renderer.getSofaInfo().loaded);
}
TEST (SofaConversion, AnAsymmetricHeadIsRenderedThroughBothEarsOwnFilters)
{
    // Each ear hears every direction alike (left at 2 + i, right at 6 + i at half the height,
    // with a tail), so the right ear is no mirror image of the left: the bank keeps both ears,
    // and each ear's output is the direct convolution of that ear's converted filters.
    SofaSpec spec;
    spec.n = 700; // two partitions
    spec.ir = [] (int i, int r, int s) {
        const int onset = r == 0 ? 2 + i : 6 + i;
        return s < onset ? 0.0f : (r == 0 ? 0.8f : 0.4f) * std::exp (-0.01f * (float) (s - onset)) * (s % 3 == 0 ? 1.0f : -0.5f);
    };
    spec.positions = { 0, 0, 1, 90, 0, 1, 270, 0, 1 };
    SofaFile file (spec);
    UnusedResampler resampler;
    BinauralRenderer renderer (nullptr, resampler);
    ASSERT_TRUE (renderer.readSofa (file.path));
    const int length = renderer.convertSofa (48000);
    ASSERT_TRUE (renderer.tryLoadConvertedSofa());

    auto& bank = renderer.getFilterBank();
    constexpr int frames = 5000, block = 500;
    std::vector<std::vector<float>> input (16, std::vector<float> (frames, 0.0f));
    for (int c = 0; c < 16; ++c)
        for (int i = 1000; i < frames; ++i) // the first two blocks (silence) take the set in
            input[(size_t) c][(size_t) i] = std::sin (0.001f * (float) ((c + 3) * i * (i % 7 + 1)));
    std::vector<float> out[2] { std::vector<float> (frames), std::vector<float> (frames) };
    for (int start = 0; start < frames; start += block)
    {
        const float* in[16];
        for (int c = 0; c < 16; ++c)
            in[c] = input[(size_t) c].data() + start;
        bank.render (in, 16, block, out[0].data() + start, out[1].data() + start);
    }
    EXPECT_FALSE (bank.isCurrentSetMirrored());

    for (int ear = 0; ear < 2; ++ear)
    {
        std::vector<double> reference (frames, 0.0);
        for (int c = 0; c < 16; ++c)
        {
            const float* h = renderer.getConvertedFilter (ear, c);
            for (int n = 0; n + 512 < frames; ++n)
                for (int k = 0; k < length && n + k + 512 < frames; ++k)
                    reference[(size_t) (n + k + 512)] += (double) input[(size_t) c][(size_t) n] * h[k];
        }
        double peak = 0.0, error = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            peak = std::max (peak, std::abs (reference[(size_t) i]));
            error = std::max (error, std::abs (out[ear][(size_t) i] - reference[(size_t) i]));
        }
        EXPECT_GT (peak, 0.1) << ear;
        EXPECT_LT (error / peak, 1.0e-5) << ear;
    }
}
} // namespace
