#pragma once

#include <atomic>
#include <vector>

namespace halvane
{
// The wet path's pre-delay: four channels, a 19200-sample ring, a fractional delay that glides
// towards its target (current = current * 0.9995 + target * 0.0005 per sample) with linear
// interpolation between neighbouring ring samples.
//
// Threads: setTarget from any thread; process on the audio thread only.
class PreDelayLine
{
public:
    static constexpr int numChannels = 4;
    static constexpr int ringLength = 19200;
    static constexpr float maxDelay = 19199.0f; // samples

    PreDelayLine();

    // samples, clamped into 0 ... maxDelay
    void setTarget (float delaySamples) noexcept;
    float getTarget() const noexcept { return target.load (std::memory_order_relaxed); }
    float getCurrent() const noexcept { return current; }

    // audio thread; channels [numChannels <= 4][numSamples], in place
    void process (float* const* channels, int channelCount, int numSamples) noexcept;

private:
    std::vector<float> ring; // [channel][ringLength]
    int writeIndex = ringLength - 1;
    std::atomic<float> target { maxDelay };
    float current = maxDelay;
};
} // namespace halvane
