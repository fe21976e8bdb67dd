#pragma once

#include <cstdint>
#include <memory>

namespace velmora
{
class RealFft;
}

namespace halvane
{
// The real FFT of 2L points made of two blocks of L samples, and the inverse's last L samples, on
// the frame's RealFft (FFTW): overlap-save. A response partition is transformed with a silent second
// block; input is transformed as the pair (previous block, current block), and the last half of
// the inverse of their product is the pair's current block convolved with the partition, exactly
// (the first half holds the circular wrap and is dropped). Spectra are packed into L reals and L
// imaginaries: bin k in re[k], im[k] for 1 <= k < L, the real bins 0 and L in re[0] and im[0], so
// that products run over plain float arrays.
//
// Threads: built off the audio thread (the plans); then immutable, one instance per size serves
// every engine and thread.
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
    // Scratch a transform needs: getScratchSize() complex values, 64-byte aligned.
    int getScratchSize() const noexcept { return 2 * size + 1; }
    // Relative cost of one transform, in complex multiply-adds of the engine's products.
    double transformCost() const noexcept;

    // first, second: L samples each (second null: silence); re, im: L values each.
    void forward (const float* first, const float* second, Complex* scratch, float* re, float* im) const noexcept;
    // Adds the last L samples of 2L times the inverse transform of (re, im), times
    // destination.scale, into destination.
    void inverseAddLastHalf (const float* re, const float* im, Complex* scratch, const Destination&) const noexcept;

private:
    // FFTW's transforms against the products' memory-bound multiply-adds, as measured by the bench.
    static constexpr double costPerPoint = 0.25;

    int size; // L
    std::unique_ptr<velmora::RealFft> transform; // 2L points

    PartitionFft (const PartitionFft&) = delete;
    PartitionFft& operator= (const PartitionFft&) = delete;
};
} // namespace halvane
