#include "RealFft.h"

#include <fftw3.h>

#include <cassert>
#include <cstdint>
#include <mutex>

namespace velmora
{
std::mutex& fftwPlannerLock()
{
    // FFTW serialises the planner calls of every other library in the process (another plug-in's
    // copy of this code, a peer plug-in) with its own lock.
    static std::mutex lock;
    static std::once_flag madeSafe;
    std::call_once (madeSafe, [] { fftwf_make_planner_thread_safe(); });
    return lock;
}

namespace
{
    static_assert (sizeof (RealFft::Complex) == sizeof (fftwf_complex), "std::complex<float> is FFTW's complex layout");

    [[maybe_unused]] bool isAligned (const void* pointer) noexcept
    {
        return reinterpret_cast<std::uintptr_t> (pointer) % RealFft::alignment == 0;
    }
} // namespace

RealFft::RealFft (int sizeIn) : size (sizeIn)
{
    // The plans are made for aligned arrays (fftwf_malloc's), so FFTW may pick its vectorised
    // algorithms; forward() and inverse() are then given arrays aligned the same way.
    const std::lock_guard<std::mutex> guard (fftwPlannerLock());
    auto* samples = fftwf_alloc_real ((size_t) size);
    auto* bins = fftwf_alloc_complex ((size_t) size / 2 + 1);
    forwardPlan = fftwf_plan_dft_r2c_1d (size, samples, bins, FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d (size, bins, samples, FFTW_ESTIMATE);
    fftwf_free (samples);
    fftwf_free (bins);
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> guard (fftwPlannerLock());
    fftwf_destroy_plan (forwardPlan);
    fftwf_destroy_plan (inversePlan);
}

void RealFft::forward (const float* samples, Complex* bins) const noexcept
{
    assert (isAligned (samples) && isAligned (bins));
    // FFTW's new-array execute takes non-const input; an out-of-place real forward transform
    // leaves it unchanged.
    fftwf_execute_dft_r2c (forwardPlan, const_cast<float*> (samples), reinterpret_cast<fftwf_complex*> (bins));
}

void RealFft::inverse (Complex* bins, float* samples) const noexcept
{
    assert (isAligned (samples) && isAligned (bins));
    fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (bins), samples);
}
} // namespace velmora
