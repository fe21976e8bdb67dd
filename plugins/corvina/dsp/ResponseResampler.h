#pragma once

namespace corvina
{
// Resamples a picked SOFA response to the host rate for the conversion. The plug-in supplies a
// 4-point Lagrange interpolator; tests may supply their own.
class ResponseResampler
{
public:
    virtual ~ResponseResampler() = default;
    // Forgets all history; called before every response.
    virtual void reset() noexcept = 0;
    // Writes numOut samples read from `in` at `speedRatio` input samples per output sample;
    // `in` holds at least numOut * speedRatio + 4 samples.
    virtual void process (double speedRatio, const float* in, float* out, int numOut) noexcept = 0;
};
} // namespace corvina
