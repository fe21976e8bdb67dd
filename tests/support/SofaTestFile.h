#pragma once

// Small netCDF-4 SOFA files written by the tests themselves, each field of which a case can
// spoil. Header-only, so that the engine tests (which do not link JUCE) share it with the
// processor and plug-in tests.

#include "FuzzSeeds.h"
#include "SofaFileCheck.h"

#include <netcdf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvina::test
{
// What a generated file holds.
struct SofaSpec
{
    std::string conventions = "SOFA";
    std::string sofaConventions = "SimpleFreeFieldHRIR"; // may carry NULs: std::string (text, length)
    bool writeSofaConventions = true;
    int m = 3, r = 2, n = 8;
    std::vector<float> positions { 0, 0, 1, 90, 0, 1, 270, 10, 1 }; // M x 3: azimuth, elevation, distance
    int positionColumns = 3;
    bool writePositions = true;
    bool writeIr = true;
    bool writeIrData = true;     // false: Data.IR declared only (its chunks never stored)
    std::vector<int> irDims;     // overrides the M x R x N shape when set (sizes); declared only
    std::function<float (int measurement, int receiver, int sample)> ir = [] (int i, int r, int s) {
        return s == i + 1 ? (r == 0 ? 0.5f : -0.25f) : 0.0f;
    };
    double rate = 48000.0;
    bool writeRate = true;
    int rateCount = 1;
    std::string delayDim;    // "", "I" or "M" or any other name
    std::vector<int> delays; // I x 2 or M x 2
};

// The file exists while the object does. Data.IR is stored in deflated chunks of one measurement,
// so that long, mostly silent responses make small files and undeclared data costs nothing.
class SofaFile
{
public:
    explicit SofaFile (const SofaSpec& spec)
        : path ((std::filesystem::temp_directory_path()
                 / ("corvina-sofa-test-" + std::to_string (getpid()) + "-" + std::to_string (counter++) + ".sofa"))
                    .string())
    {
        int id = -1;
        EXPECT_EQ (nc_create (path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id), NC_NOERR);
        int dimM, dimR, dimN, dimC, dimI, dimX = -1;
        nc_def_dim (id, "M", (size_t) spec.m, &dimM);
        nc_def_dim (id, "R", (size_t) spec.r, &dimR);
        nc_def_dim (id, "N", (size_t) spec.n, &dimN);
        nc_def_dim (id, "C", (size_t) spec.positionColumns, &dimC);
        nc_def_dim (id, "I", 1, &dimI);
        if (! spec.delayDim.empty() && spec.delayDim != "I" && spec.delayDim != "M")
            nc_def_dim (id, spec.delayDim.c_str(), 1, &dimX);
        nc_put_att_text (id, NC_GLOBAL, "Conventions", spec.conventions.size(), spec.conventions.c_str());
        if (spec.writeSofaConventions)
            nc_put_att_text (id, NC_GLOBAL, "SOFAConventions", spec.sofaConventions.size(), spec.sofaConventions.c_str());

        int irVar = -1, posVar = -1, rateVar = -1, delayVar = -1;
        if (spec.writeIr)
        {
            std::vector<int> dims { dimM, dimR, dimN };
            std::vector<size_t> sizes { (size_t) spec.m, (size_t) spec.r, (size_t) spec.n };
            if (! spec.irDims.empty())
            {
                dims.clear();
                sizes.clear();
                for (size_t d = 0; d < spec.irDims.size(); ++d)
                {
                    int extra;
                    nc_def_dim (id, ("D" + std::to_string (d)).c_str(), (size_t) spec.irDims[d], &extra);
                    dims.push_back (extra);
                    sizes.push_back ((size_t) spec.irDims[d]);
                }
            }
            nc_def_var (id, "Data.IR", NC_FLOAT, (int) dims.size(), dims.data(), &irVar);
            std::vector<size_t> chunk (sizes);
            chunk[0] = 1;
            EXPECT_EQ (nc_def_var_chunking (id, irVar, NC_CHUNKED, chunk.data()), NC_NOERR);
            EXPECT_EQ (nc_def_var_deflate (id, irVar, 0, 1, 1), NC_NOERR);
        }
        if (spec.writePositions)
        {
            const int dims[] { dimM, dimC };
            nc_def_var (id, "SourcePosition", NC_FLOAT, 2, dims, &posVar);
        }
        if (spec.writeRate)
        {
            if (spec.rateCount == 1)
                nc_def_var (id, "Data.SamplingRate", NC_DOUBLE, 1, &dimI, &rateVar);
            else
                nc_def_var (id, "Data.SamplingRate", NC_DOUBLE, 1, &dimM, &rateVar);
        }
        if (! spec.delayDim.empty())
        {
            const int first = spec.delayDim == "I" ? dimI : spec.delayDim == "M" ? dimM : dimX;
            const int dims[] { first, dimR };
            nc_def_var (id, "Data.Delay", NC_INT, 2, dims, &delayVar);
        }
        EXPECT_EQ (nc_enddef (id), NC_NOERR);

        if (irVar >= 0 && spec.irDims.empty() && spec.writeIrData && spec.ir != nullptr)
        {
            std::vector<float> measurement ((size_t) (spec.r * spec.n));
            for (int i = 0; i < spec.m; ++i)
            {
                for (int r = 0; r < spec.r; ++r)
                    for (int s = 0; s < spec.n; ++s)
                        measurement[(size_t) (r * spec.n + s)] = spec.ir (i, r, s);
                const size_t start[] { (size_t) i, 0, 0 }, count[] { 1, (size_t) spec.r, (size_t) spec.n };
                EXPECT_EQ (nc_put_vara_float (id, irVar, start, count, measurement.data()), NC_NOERR);
            }
        }
        if (posVar >= 0 && spec.m <= 100000) // larger counts stay declared only: the file stays small
        {
            std::vector<float> p ((size_t) (spec.m * spec.positionColumns), 0.0f);
            for (int i = 0; i < spec.m; ++i)
                for (int c = 0; c < std::min (3, spec.positionColumns); ++c)
                    if ((size_t) (3 * i + c) < spec.positions.size())
                        p[(size_t) (i * spec.positionColumns + c)] = spec.positions[(size_t) (3 * i + c)];
            nc_put_var_float (id, posVar, p.data());
        }
        if (rateVar >= 0)
        {
            std::vector<double> rates ((size_t) (spec.rateCount == 1 ? 1 : spec.m), spec.rate);
            nc_put_var_double (id, rateVar, rates.data());
        }
        if (delayVar >= 0 && ! spec.delays.empty())
            nc_put_var_int (id, delayVar, spec.delays.data());
        EXPECT_EQ (nc_close (id), NC_NOERR);
        velmora::test::keepFuzzSeedFile ("sofa", path);
    }

    ~SofaFile() { std::remove (path.c_str()); }

    SofaFile (const SofaFile&) = delete;
    SofaFile& operator= (const SofaFile&) = delete;

    const std::string path;

private:
    static inline std::atomic<int> counter { 0 };
};

// The two files of the issue cases: the convention written with a trailing NUL, as some writers
// store it, and a KEMAR-sized set (710 measurements on a 10-degree grid) of 60000-sample
// responses, each an impulse at sample 20 (left 0.8, right 0.4) with marks at samples 51189
// (kept whole), 51195 (in the fade of the cut) and 55000 (cut away).
inline SofaSpec nulTerminatedConventionSpec()
{
    SofaSpec spec;
    spec.sofaConventions = std::string ("SimpleFreeFieldHRIR\0", 20);
    return spec;
}

inline SofaSpec longResponsesSpec()
{
    SofaSpec spec;
    spec.n = 60000;
    spec.positions.clear();
    for (int elevation = -40; elevation <= 90 && (int) spec.positions.size() < 3 * 710; elevation += 10)
        for (int azimuth = 0; azimuth < 360 && (int) spec.positions.size() < 3 * 710; azimuth += 5)
            spec.positions.insert (spec.positions.end(), { (float) azimuth, (float) elevation, 1.0f });
    spec.m = (int) spec.positions.size() / 3;
    spec.rate = 48000.0;
    spec.ir = [] (int, int r, int s) {
        const float gain = r == 0 ? 1.0f : 0.5f;
        switch (s)
        {
            case 20: return 0.8f * gain;
            case 51189: return 0.1f * gain;
            case 51195: return 0.2f * gain;
            case 55000: return 0.3f * gain;
            default: return 0.0f;
        }
    };
    return spec;
}
// Whether `reason` is what reading tests/fuzz/third-party/hdf5-free-of-uninitialised-pointer.sofa
// in a separate process may give. HDF5 frees an uninitialised table on it: where fresh heap
// blocks hold garbage, as in a host (and under glibc's MALLOC_PERTURB_, which the CTest entries
// reading it set, tests/CMakeLists.txt), the program crashes; where they hold zeros (a young
// process, a sanitizer's allocator), it refuses the file as the reader does.
inline bool isGarbageFreeingRefusal (const std::string& reason)
{
    return reason == SofaFileCheck::crashedReason || reason == "not a netCDF file, or it cannot be opened";
}
} // namespace corvina::test
