#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct fftwf_plan_s;

namespace velmora
{
class RealFft;
}

namespace halvane
{
// The real FFT of 2L points made of two blocks of L samples, and the inverse's last L samples:
// overlap-save. A response partition is transformed with a silent second block; input is
// transformed as the pair (previous block, current block), and the last half of the inverse of
// their product is the pair's current block convolved with the partition, exactly (the first half
// holds the circular wrap and is dropped). Spectra are packed into L reals and L imaginaries: bin k
// in re[k], im[k] for 1 <= k < L, the real bins 0 and L in re[0] and im[0], so that products run
// over plain float arrays.
//
// A transform is cut into items of about the same small cost, so that one transform can be spread
// over many audio callbacks. Up to 4096 points of L, one item is the whole transform (the frame's
// RealFft). Above, the 2L real points are L complex ones (even samples real, odd imaginary),
// transformed in four steps with L = P * Q: P column FFTs of Q points, twiddles, Q row FFTs of P
// points (FFTW, in batches), then the split into the real spectrum (or, for the inverse, the same
// steps backwards).
//
// Threads: built off the audio thread (FFTW's plans, under the frame's planner lock); then
// immutable, one instance per size serves every engine and thread.
class PartitionFft
{
public:
    struct Complex
    {
        float re, im;
    };

    // Where an inverse transform adds its last L samples: a circular buffer of `mask + 1` samples
    // (a power of two), sample L + i of the transform at position start + i; positions before
    // `clipFrom` are left out (already played). `scale` multiplies every sample.
    struct Destination
    {
        float* samples;
        std::int64_t mask;
        std::int64_t start;
        std::int64_t clipFrom;
        float scale;
    };

    // blockSize: L, a power of two from 512 on.
    explicit PartitionFft (int blockSize);
    ~PartitionFft();

    // The shared instance for each block size the engines use (512, 4096, 32768); built on first use,
    // which the engine's constructor makes sure happens off the audio thread.
    static const PartitionFft& forSize (int blockSize);

    int getBlockSize() const noexcept { return size; }
    // Working memory of a transform, each 64-byte aligned: `work` and `spread` of L complex values,
    // `scratch` of getScratchSize() complex values.
    int getScratchSize() const noexcept { return 2 * size + 1; }

    // Forward items, in order: column batches, row batches, then the split in chunks. first,
    // second: L samples each (second null: silence); re, im: L values each.
    int getForwardItemCount() const noexcept { return whole ? 1 : columnItems + rowItems + splitChunks; }
    void forwardItem (int item, const float* first, const float* second, Complex* work, Complex* scratch, float* re,
                      float* im) const noexcept;
    // Inverse items, in order: the merge in chunks, column batches, row batches, then the output in
    // chunks. Adds the last L samples of 2L times the inverse transform of (re, im), times
    // destination.scale, into destination.
    int getInverseItemCount() const noexcept { return whole ? 1 : mergeChunks + columnItems + rowItems + outputChunks; }
    void inverseItem (int item, const float* re, const float* im, Complex* spread, Complex* work, Complex* scratch,
                      const Destination&) const noexcept;

    // Cost of an item, in complex multiply-adds of the engine's products, for spreading work evenly.
    double forwardItemCost (int item) const noexcept;
    double inverseItemCost (int item) const noexcept;

    // A whole forward transform (loader thread, tests).
    void forward (const float* first, const float* second, Complex* work, Complex* scratch, float* re,
                  float* im) const noexcept;

private:
    static constexpr int wholeLimit = 4096; // largest L transformed as one item
    static constexpr int chunk = 2048;      // points per split, merge and output item
    static constexpr int batchPoints = 2048; // points per column or row batch

    double transformCost (int points) const noexcept;
    void forwardWhole (const float* first, const float* second, Complex* scratch, float* re, float* im) const noexcept;
    void inverseWhole (const float* re, const float* im, Complex* scratch, const Destination&) const noexcept;
    static void addSamples (const float* samples, int first, int end, const Destination&) noexcept;
    // A batch's columns (columnsPerItem of Q points from firstColumn on, one after the other), each
    // point times its twiddle (conjugated for the inverse), to work[a1 * P + b2].
    void twiddleColumns (const Complex* transformed, int firstColumn, bool inverse, Complex* work) const noexcept;

    int size;    // L
    bool whole;  // one item per transform
    std::unique_ptr<velmora::RealFft> wholeTransform; // 2L points
    int columns = 0, rows = 0;       // P (columns of Q points), Q (rows of P points)
    int columnBits = 0, rowBits = 0; // log2 P, log2 Q
    int columnsPerItem = 0, rowsPerItem = 0;
    int columnItems = 0, rowItems = 0, splitChunks = 0, mergeChunks = 0, outputChunks = 0;
    // Batches of contiguous complex transforms: columnsPerItem of Q points (out of place), rowsPerItem
    // of P points (in place).
    fftwf_plan_s* forwardColumns = nullptr;
    fftwf_plan_s* inverseColumns = nullptr;
    fftwf_plan_s* forwardRows = nullptr;
    fftwf_plan_s* inverseRows = nullptr;
    std::vector<Complex> stepTwiddles;  // [P][Q]: e^(-2 pi i b2 a1 / L)
    std::vector<Complex> splitTwiddles; // [L]: e^(-2 pi i k / 2L)

    PartitionFft (const PartitionFft&) = delete;
    PartitionFft& operator= (const PartitionFft&) = delete;
};
} // namespace halvane
