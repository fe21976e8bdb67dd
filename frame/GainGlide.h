#pragma once

#include <atomic>
#include <cmath>

namespace velmora
{
// The suite's gain smoothing: per frame current = current * 0.995 + target * 0.005, snapping to
// the target only at block starts when within 1e-6. The target may be set from any thread; the
// current value belongs to the audio thread.
class GainGlide
{
public:
    explicit GainGlide (float initialGain = 1.0f) : target (initialGain), current (initialGain) {}

    void setTarget (float gain) noexcept { target.store (gain, std::memory_order_relaxed); }
    float getTarget() const noexcept { return target.load (std::memory_order_relaxed); }
    float getCurrent() const noexcept { return current; }

    // audio thread; channels [numChannels][numFrames], in place. With no channels the glide
    // still advances one step per frame.
    void process (float* const* channels, int numChannels, int numFrames) noexcept
    {
        const double aim = target.load (std::memory_order_relaxed);

        if (std::abs (current - aim) <= 1.0e-6)
        {
            current = static_cast<float> (aim);
            if (current != 1.0f)
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < numFrames; ++i)
                        channels[c][i] *= current;
            return;
        }

        for (int i = 0; i < numFrames; ++i)
        {
            current = static_cast<float> (current * 0.995 + aim * 0.005);
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= current;
        }
    }

private:
    std::atomic<float> target;
    float current;
};
} // namespace velmora
