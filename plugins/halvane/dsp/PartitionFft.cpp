#include "PartitionFft.h"

#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvane
{
PartitionFft::PartitionFft (int blockSize)
    : size (blockSize), transform (std::make_unique<velmora::RealFft> (2 * blockSize))
{
}

PartitionFft::~PartitionFft() = default;

const PartitionFft& PartitionFft::forSize (int blockSize)
{
    static const PartitionFft size512 (512), size4096 (4096), size32768 (32768);
    switch (blockSize)
    {
        case 512:  return size512;
        case 4096: return size4096;
        default:   return size32768;
    }
}

double PartitionFft::transformCost() const noexcept
{
    return costPerPoint * 2.0 * size * std::log2 (2.0 * size);
}

// scratch: 2L samples (as L complex values), then L + 1 bins.
void PartitionFft::forward (const float* first, const float* second, Complex* scratch, float* re, float* im) const noexcept
{
    auto* samples = reinterpret_cast<float*> (scratch);
    auto* bins = reinterpret_cast<velmora::RealFft::Complex*> (scratch + size);
    std::memcpy (samples, first, (size_t) size * sizeof (float));
    if (second != nullptr)
        std::memcpy (samples + size, second, (size_t) size * sizeof (float));
    else
        std::fill (samples + size, samples + 2 * size, 0.0f);
    transform->forward (samples, bins);
    for (int k = 0; k < size; ++k)
    {
        re[k] = bins[k].real();
        im[k] = bins[k].imag();
    }
    im[0] = bins[size].real();
}

void PartitionFft::inverseAddLastHalf (const float* re, const float* im, Complex* scratch, const Destination& destination) const noexcept
{
    auto* samples = reinterpret_cast<float*> (scratch);
    auto* bins = reinterpret_cast<velmora::RealFft::Complex*> (scratch + size);
    for (int k = 0; k < size; ++k)
        bins[k] = { re[k], im[k] };
    bins[0] = { re[0], 0.0f };
    bins[size] = { im[0], 0.0f };
    transform->inverse (bins, samples);

    // Added in at most two runs that do not wrap around the circular buffer.
    auto from = std::max<std::int64_t> (0, destination.clipFrom - destination.start);
    while (from < size)
    {
        const auto at = (destination.start + from) & destination.mask;
        const auto count = std::min<std::int64_t> (size - from, destination.mask + 1 - at);
        auto* __restrict out = destination.samples + at;
        const auto* __restrict in = samples + size + from;
        for (std::int64_t i = 0; i < count; ++i)
            out[i] += destination.scale * in[i];
        from += count;
    }
}
} // namespace halvane
