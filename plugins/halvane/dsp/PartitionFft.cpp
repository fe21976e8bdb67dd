#include "PartitionFft.h"

#include "RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace halvane
{
namespace
{
    static_assert (sizeof (PartitionFft::Complex) == sizeof (fftwf_complex), "spectra are FFTW's complex values");

    // Costs in complex multiply-adds of the products (memory-bound, about 1.2 ns each here): FFTW's
    // transforms per point and stage, and the passes that touch each point once. Timed item by item
    // beside the products: the transforms of 1024 to 65536 points take 0.14 to 0.24 of a
    // multiply-add per point and stage; the forward's passes (gather and twiddle, split) about 2 per
    // point; the inverse's (merge, twiddle, the strided gather of the output) 3.6 to 4. Costed lower,
    // a level's transform items crowd into fewer callbacks than their time needs, and a keep swap's
    // catching up, whose windows end in their inverses, runs them all in its last callbacks.
    constexpr double transformCostPerPoint = 0.2;
    constexpr double forwardPassCostPerPoint = 2.0;
    constexpr double inversePassCostPerPoint = 4.0;

    fftwf_complex* asFftw (PartitionFft::Complex* values) noexcept { return reinterpret_cast<fftwf_complex*> (values); }

    int log2Of (int value) noexcept
    {
        int bits = 0;
        while ((1 << bits) < value)
            ++bits;
        return bits;
    }

    PartitionFft::Complex unitTurn (double turns) noexcept
    {
        constexpr double twoPi = 6.283185307179586476925286766559;
        return { static_cast<float> (std::cos (twoPi * turns)), static_cast<float> (std::sin (twoPi * turns)) };
    }
} // namespace

PartitionFft::PartitionFft (int blockSize) : size (blockSize), whole (blockSize <= wholeLimit)
{
    if (whole)
    {
        wholeTransform = std::make_unique<velmora::RealFft> (2 * size);
        return;
    }

    columnBits = log2Of (size) / 2;
    columns = 1 << columnBits;
    rows = size / columns;
    rowBits = log2Of (rows);
    columnsPerItem = std::max (1, batchPoints / rows);
    rowsPerItem = std::max (1, batchPoints / columns);
    columnItems = columns / columnsPerItem;
    rowItems = rows / rowsPerItem;
    splitChunks = (size / 2 + 1 + chunk - 1) / chunk;
    mergeChunks = (size + chunk - 1) / chunk;
    outputChunks = (size / 2 + chunk - 1) / chunk;

    stepTwiddles.resize ((size_t) size);
    for (int b2 = 0; b2 < columns; ++b2)
        for (int a1 = 0; a1 < rows; ++a1)
            stepTwiddles[(size_t) (b2 * rows + a1)] = unitTurn (-static_cast<double> (b2 * a1) / size);
    splitTwiddles.resize ((size_t) size);
    for (int k = 0; k < size; ++k)
        splitTwiddles[(size_t) k] = unitTurn (-static_cast<double> (k) / (2.0 * size));

    // Planned on aligned arrays: the items run them on the engine's page-aligned working memory.
    const std::lock_guard<std::mutex> guard (velmora::fftwPlannerLock());
    auto* in = fftwf_alloc_complex ((size_t) batchPoints);
    auto* out = fftwf_alloc_complex ((size_t) batchPoints);
    forwardColumns = fftwf_plan_many_dft (1, &rows, columnsPerItem, in, nullptr, 1, rows, out, nullptr, 1, rows, FFTW_FORWARD,
                                          FFTW_ESTIMATE);
    inverseColumns = fftwf_plan_many_dft (1, &rows, columnsPerItem, in, nullptr, 1, rows, out, nullptr, 1, rows, FFTW_BACKWARD,
                                          FFTW_ESTIMATE);
    forwardRows = fftwf_plan_many_dft (1, &columns, rowsPerItem, in, nullptr, 1, columns, in, nullptr, 1, columns, FFTW_FORWARD,
                                       FFTW_ESTIMATE);
    inverseRows = fftwf_plan_many_dft (1, &columns, rowsPerItem, in, nullptr, 1, columns, in, nullptr, 1, columns, FFTW_BACKWARD,
                                       FFTW_ESTIMATE);
    fftwf_free (in);
    fftwf_free (out);
}

PartitionFft::~PartitionFft()
{
    if (whole)
        return;
    const std::lock_guard<std::mutex> guard (velmora::fftwPlannerLock());
    for (auto* plan : { forwardColumns, inverseColumns, forwardRows, inverseRows })
        fftwf_destroy_plan (plan);
}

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

double PartitionFft::transformCost (int points) const noexcept
{
    return transformCostPerPoint * points * log2Of (points);
}

//==============================================================================
// scratch: 2L samples (as L complex values), then L + 1 bins.
void PartitionFft::forwardWhole (const float* first, const float* second, Complex* scratch, float* re, float* im) const noexcept
{
    auto* samples = reinterpret_cast<float*> (scratch);
    auto* bins = reinterpret_cast<velmora::RealFft::Complex*> (scratch + size);
    std::memcpy (samples, first, (size_t) size * sizeof (float));
    if (second != nullptr)
        std::memcpy (samples + size, second, (size_t) size * sizeof (float));
    else
        std::fill (samples + size, samples + 2 * size, 0.0f);
    wholeTransform->forward (samples, bins);
    for (int k = 0; k < size; ++k)
    {
        re[k] = bins[k].real();
        im[k] = bins[k].imag();
    }
    im[0] = bins[size].real();
}

void PartitionFft::inverseWhole (const float* re, const float* im, Complex* scratch, const Destination& destination) const noexcept
{
    auto* samples = reinterpret_cast<float*> (scratch);
    auto* bins = reinterpret_cast<velmora::RealFft::Complex*> (scratch + size);
    for (int k = 0; k < size; ++k)
        bins[k] = { re[k], im[k] };
    bins[0] = { re[0], 0.0f };
    bins[size] = { im[0], 0.0f };
    wholeTransform->inverse (bins, samples);
    addSamples (samples + size, 0, size, destination);
}

void PartitionFft::addSamples (const float* samples, int first, int end, const Destination& destination) noexcept
{
    // In at most two runs that do not wrap around the circular buffer.
    auto from = std::max<std::int64_t> (first, destination.clipFrom - destination.start);
    while (from < end)
    {
        const auto at = (destination.start + from) & destination.mask;
        const auto count = std::min<std::int64_t> (end - from, destination.mask + 1 - at);
        auto* __restrict out = destination.samples + at;
        const auto* __restrict in = samples + (from - first);
        for (std::int64_t i = 0; i < count; ++i)
            out[i] += destination.scale * in[i];
        from += count;
    }
}

void PartitionFft::twiddleColumns (const Complex* transformed, int firstColumn, bool inverse, Complex* work) const noexcept
{
    const auto sign = inverse ? -1.0f : 1.0f;
    for (int t = 0; t < columnsPerItem; ++t)
    {
        const auto b2 = firstColumn + t;
        const auto* column = transformed + (size_t) t * (size_t) rows;
        const auto* twiddle = stepTwiddles.data() + (size_t) b2 * (size_t) rows;
        for (int a1 = 0; a1 < rows; ++a1)
        {
            const auto c = column[a1];
            const auto wr = twiddle[a1].re, wi = sign * twiddle[a1].im;
            work[(size_t) (a1 * columns + b2)] = { c.re * wr - c.im * wi, c.re * wi + c.im * wr };
        }
    }
}

//==============================================================================
void PartitionFft::forwardItem (int item, const float* first, const float* second, Complex* work, Complex* scratch, float* re,
                                float* im) const noexcept
{
    if (whole)
    {
        forwardWhole (first, second, scratch, re, im);
        return;
    }
    if (item < columnItems)
    {
        // z[n] = s[2n] + i s[2n + 1], s the pair (first, second); column b2 takes z[P * b1 + b2],
        // from `first` for b1 < Q / 2. The batch's columns go through `scratch` one after the other,
        // then twiddled to work[a1 * P + b2].
        auto* in = scratch;
        auto* out = scratch + batchPoints;
        const auto firstColumn = item * columnsPerItem;
        for (int t = 0; t < columnsPerItem; ++t)
        {
            const auto b2 = firstColumn + t;
            auto* column = in + (size_t) t * (size_t) rows;
            for (int b1 = 0; b1 < rows / 2; ++b1)
            {
                const auto n = (size_t) (columns * b1 + b2);
                column[b1] = { first[2 * n], first[2 * n + 1] };
            }
            for (int b1 = rows / 2; b1 < rows; ++b1)
            {
                const auto n = (size_t) (columns * b1 + b2) - (size_t) size / 2;
                column[b1] = second != nullptr ? Complex { second[2 * n], second[2 * n + 1] } : Complex { 0.0f, 0.0f };
            }
        }
        fftwf_execute_dft (forwardColumns, asFftw (in), asFftw (out));
        twiddleColumns (out, firstColumn, false, work);
        return;
    }
    item -= columnItems;
    if (item < rowItems)
    {
        // Rows a1 in place: afterwards bin a1 + Q * a2 sits at work[a1 * P + a2].
        auto* points = asFftw (work + (size_t) item * (size_t) rowsPerItem * (size_t) columns);
        fftwf_execute_dft (forwardRows, points, points);
        return;
    }
    item -= rowItems;

    // The split: X[k] = E + W^k O and X[L - k] = conj (E - W^k O), where E = (Z[k] + conj Z[L - k]) / 2,
    // O = -i (Z[k] - conj Z[L - k]) / 2 and W = e^(-2 pi i / 2L).
    const auto binOf = [this, work] (int k) noexcept { return work[(size_t) (((k & (rows - 1)) << columnBits) + (k >> rowBits))]; };
    const auto firstBin = item * chunk;
    const auto endBin = std::min (firstBin + chunk, size / 2 + 1);
    for (int k = firstBin; k < endBin; ++k)
    {
        const auto zk = binOf (k);
        if (k == 0)
        {
            re[0] = zk.re + zk.im;
            im[0] = zk.re - zk.im;
            continue;
        }
        const auto zm = binOf (size - k);
        const Complex e { 0.5f * (zk.re + zm.re), 0.5f * (zk.im - zm.im) };
        const Complex o { 0.5f * (zk.im + zm.im), -0.5f * (zk.re - zm.re) };
        const auto w = splitTwiddles[(size_t) k];
        const Complex wo { w.re * o.re - w.im * o.im, w.re * o.im + w.im * o.re };
        re[k] = e.re + wo.re;
        im[k] = e.im + wo.im;
        re[size - k] = e.re - wo.re;
        im[size - k] = wo.im - e.im;
    }
}

void PartitionFft::inverseItem (int item, const float* re, const float* im, Complex* spread, Complex* work, Complex* scratch,
                                const Destination& destination) const noexcept
{
    if (whole)
    {
        inverseWhole (re, im, scratch, destination);
        return;
    }
    if (item < mergeChunks)
    {
        // Z[k] = (X[k] + conj X[L - k]) + i W^-k (X[k] - conj X[L - k]), stored column by column:
        // k = P * b1 + b2 at spread[b2 * Q + b1].
        const auto binOf = [this, re, im] (int k) noexcept {
            if (k == 0)
                return Complex { re[0], 0.0f };
            if (k == size)
                return Complex { im[0], 0.0f };
            return Complex { re[k], im[k] };
        };
        const auto firstBin = item * chunk;
        const auto endBin = std::min (firstBin + chunk, size);
        for (int k = firstBin; k < endBin; ++k)
        {
            const auto xk = binOf (k), xm = binOf (size - k);
            const Complex a { xk.re + xm.re, xk.im - xm.im };
            const Complex b { xk.re - xm.re, xk.im + xm.im };
            const auto w = splitTwiddles[(size_t) k]; // W^-k = conj (w)
            const Complex c { w.re * b.re + w.im * b.im, w.re * b.im - w.im * b.re };
            spread[(size_t) (((k & (columns - 1)) << rowBits) + (k >> columnBits))] = { a.re - c.im, a.im + c.re };
        }
        return;
    }
    item -= mergeChunks;
    if (item < columnItems)
    {
        const auto firstColumn = item * columnsPerItem;
        auto* out = scratch;
        fftwf_execute_dft (inverseColumns, asFftw (spread + (size_t) firstColumn * (size_t) rows), asFftw (out));
        twiddleColumns (out, firstColumn, true, work);
        return;
    }
    item -= columnItems;
    if (item < rowItems)
    {
        auto* points = asFftw (work + (size_t) item * (size_t) rowsPerItem * (size_t) columns);
        fftwf_execute_dft (inverseRows, points, points);
        return;
    }
    item -= rowItems;

    // The last L samples: z[n] = s[2n] + i s[2n + 1] for n from L / 2 on, z[a1 + Q * a2] at
    // work[a1 * P + a2]; through scratch (2 * chunk samples).
    const auto firstPoint = size / 2 + item * chunk;
    const auto endPoint = std::min (firstPoint + chunk, size);
    auto* samples = reinterpret_cast<float*> (scratch);
    for (int n = firstPoint; n < endPoint; ++n)
    {
        const auto z = work[(size_t) (((n & (rows - 1)) << columnBits) + (n >> rowBits))];
        samples[2 * (n - firstPoint)] = z.re;
        samples[2 * (n - firstPoint) + 1] = z.im;
    }
    addSamples (samples, 2 * firstPoint - size, 2 * endPoint - size, destination);
}

double PartitionFft::forwardItemCost (int item) const noexcept
{
    if (whole)
        return transformCost (2 * size);
    if (item < columnItems)
        return columnsPerItem * (transformCost (rows) + 2.0 * forwardPassCostPerPoint * rows);
    if (item < columnItems + rowItems)
        return rowsPerItem * transformCost (columns);
    return forwardPassCostPerPoint * 2 * chunk;
}

double PartitionFft::inverseItemCost (int item) const noexcept
{
    if (whole)
        return transformCost (2 * size);
    if (item < mergeChunks)
        return inversePassCostPerPoint * chunk;
    if (item < mergeChunks + columnItems)
        return columnsPerItem * (transformCost (rows) + inversePassCostPerPoint * rows);
    if (item < mergeChunks + columnItems + rowItems)
        return rowsPerItem * transformCost (columns);
    return inversePassCostPerPoint * chunk;
}

void PartitionFft::forward (const float* first, const float* second, Complex* work, Complex* scratch, float* re,
                            float* im) const noexcept
{
    for (int item = 0; item < getForwardItemCount(); ++item)
        forwardItem (item, first, second, work, scratch, re, im);
}
} // namespace halvane
