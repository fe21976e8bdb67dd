#pragma once

#include <complex>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

struct fftwf_plan_s;

namespace velmora
{
// The lock every FFTW planner call of the suite runs under (FFTW's planner is not thread-safe); FFTW
// is told on first use to serialise the planner calls of every other library in the process with
// its own lock too. Off the audio thread only.
std::mutex& fftwPlannerLock();

// Storage for the arrays a RealFft transforms: every element array starts on a RealFft::alignment
// boundary, which FFTW's vectorised plans need.
template <typename T>
struct AlignedAllocator
{
    using value_type = T;
    static constexpr std::align_val_t boundary { 64 }; // bytes

    AlignedAllocator() = default;
    template <typename U>
    AlignedAllocator (const AlignedAllocator<U>&) noexcept
    {
    }

    T* allocate (std::size_t count) { return static_cast<T*> (::operator new (count * sizeof (T), boundary)); }
    void deallocate (T* pointer, std::size_t) noexcept { ::operator delete (pointer, boundary); }

    template <typename U>
    bool operator== (const AlignedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!= (const AlignedAllocator<U>&) const noexcept
    {
        return false;
    }
};

template <typename T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;

// A real FFT of one fixed even size on FFTW's single-precision library, shared by the engines that
// convolve in the frequency domain. The plans are made with FFTW_ESTIMATE, so the same machine
// always picks the same algorithms and renders repeat bit for bit.
//
// Threads: FFTW's planner is not thread-safe. The constructor and the destructor plan and free
// under a process-wide planner lock (FFTW's own, so that every library in the host that plans
// through FFTW waits for it too): make and destroy a RealFft off the audio thread only. forward()
// and inverse() never allocate or lock and may run on any thread, also on one object from two
// threads at once.
//
// Arrays: every array handed to forward() and inverse() starts on an `alignment` boundary (an
// AlignedVector's data(), or an offset into one that is a multiple of 64 bytes).
class RealFft
{
public:
    static constexpr std::size_t alignment = 64; // bytes
    using Complex = std::complex<float>;

    explicit RealFft (int size);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }

    // samples [size] in, left unchanged; bins [size / 2 + 1] out.
    void forward (const float* samples, Complex* bins) const noexcept;
    // bins [size / 2 + 1] in, overwritten as scratch; samples [size] out, not normalised: a forward
    // and an inverse transform multiply a signal by size.
    void inverse (Complex* bins, float* samples) const noexcept;

private:
    int size;
    fftwf_plan_s* forwardPlan;
    fftwf_plan_s* inversePlan;
};
} // namespace velmora
