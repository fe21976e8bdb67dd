// Any bytes as a SOFA file dropped on Corvina, through its reader (netCDF opens the file by its
// path, so the bytes go to a temporary file first) and the conversion into the filter set at a
// host rate of 44.1 or 48 kHz: no crash, and a file read gives filters of at most 51200 taps that are
// finite and no larger than the decoding matrix allows for responses normalised to 1; the bank
// then renders with them to finite output.
#include "BinauralRenderer.h"
#include "LagrangeResponseResampler.h"
#include "ModuleFolder.h"
#include "SofaDecoder.h"
#include "TemporaryInput.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr int blockFrames = 1024; // two partitions of the bank

// Per ACN channel: the largest |filter tap| responses of magnitude 1 can give, sum over the
// directions of |D[j][m]|, times the largest gain of the 4-point Lagrange interpolator (1.25, at
// half-sample offsets).
float tapBound (int acn)
{
    double sum = 0.0;
    for (const auto& row : corvina::SofaDecoder::matrix())
        sum += std::abs (row[(size_t) acn]);
    return static_cast<float> (1.25 * sum * 1.0001);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Created once and never destroyed: a renderer holds about 40 MB of conversion buffers.
    static auto* const resampler = new corvina::LagrangeResponseResampler();
    static auto* const renderer = new corvina::BinauralRenderer (nullptr, *resampler);
    static const velmora::test::TemporaryInput file ("sofa");

    if (! file.write (data, size))
        return 0;
#if VELMORA_SOFA_READ_CHECKED
    // The bounded run of an ordinary build reads as Corvina does, after the check in a process of
    // its own: HDF5's faults on some damaged files depend on what the heap held before, and would
    // end the run at random. Under libFuzzer the reader itself is what the search explores
    // (tools/fuzz.sh defuses or passes those faults).
    static const corvina::SofaFileCheck check (
        velmora::getModuleFolder().getChildFile (corvina::SofaFileCheck::programName).getFullPathName().toStdString());
    const auto loaded = renderer->readCheckedSofa (file.path, check);
#else
    const auto loaded = renderer->readSofa (file.path);
#endif
    // The reader closes the file on every path after nc_open. When nc_open itself gives up on
    // some damaged HDF5 files, netCDF 4.9 leaves the file open (with the memory tests/fuzz/lsan.supp
    // names) and gives no id to close it by; HDF5 closes it at exit (and fails if it was closed
    // under it), so it stays open here too.
    const auto openFailed = ! loaded && renderer->getSofaInfo().error == "not a netCDF file, or it cannot be opened";
    if (! openFailed && ! file.openDescriptors().empty())
        std::abort();
    file.remove();
    // Inputs of odd size convert for 44.1 kHz, even ones for 48 kHz: a file at either rate takes
    // both the plain copy and the resampling.
    const auto length = renderer->convertSofa (size % 2 == 1 ? 44100 : 48000);
    if (! loaded)
    {
        if (length != 0)
            std::abort();
        return 0;
    }

    if (length < 0 || length > corvina::BinauralRenderer::maxFilterLength)
        std::abort();
    for (int ear = 0; ear < 2; ++ear)
        for (int acn = 0; acn < 16; ++acn)
        {
            const auto bound = tapBound (acn);
            const auto* taps = renderer->getConvertedFilter (ear, acn);
            for (int i = 0; i < length; ++i)
                if (! (std::abs (taps[i]) <= bound))
                    std::abort();
        }
    // The filters through the bank: its transform when handed over, then two partitions of
    // noise so the audio side switches to them and crossfades; the output must stay finite.
    if (! renderer->tryLoadConvertedSofa())
        std::abort();
    static auto* const block = new std::vector<float> ((size_t) (16 + 2) * blockFrames);
    static const auto inputs = [] {
        std::vector<const float*> pointers;
        std::minstd_rand random (1);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int c = 0; c < 16; ++c)
        {
            pointers.push_back (block->data() + (size_t) c * blockFrames);
            for (int i = 0; i < blockFrames; ++i)
                (*block)[(size_t) (c * blockFrames + i)] = noise (random);
        }
        return pointers;
    }();
    auto* const left = block->data() + (size_t) 16 * blockFrames;
    auto* const right = left + blockFrames;
    for (int pass = 0; pass < 2; ++pass)
    {
        renderer->render (inputs.data(), 16, blockFrames, left, right);
        for (int i = 0; i < blockFrames; ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                std::abort();
    }
    return 0;
}
