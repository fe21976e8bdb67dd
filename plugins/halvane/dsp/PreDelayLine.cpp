#include "PreDelayLine.h"

#include <algorithm>
#include <cmath>

namespace halvane
{
PreDelayLine::PreDelayLine() : ring (static_cast<size_t> (numChannels) * ringLength, 0.0f) {}

void PreDelayLine::setTarget (float delaySamples) noexcept
{
    target.store (std::clamp (delaySamples, 0.0f, maxDelay), std::memory_order_relaxed);
}

void PreDelayLine::process (float* const* channels, int channelCount, int numSamples) noexcept
{
    const auto used = std::clamp (channelCount, 0, numChannels);
    const double aim = target.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        if (++writeIndex == ringLength)
            writeIndex = 0;
        for (int c = 0; c < used; ++c)
            ring[(size_t) c * ringLength + (size_t) writeIndex] = channels[c][i];

        if (std::abs (current - aim) > 1.0e-9)
        {
            // In single precision the glide stalls up to half a sample short of a large target
            // (the step falls below the rounding), which would leave the wet path interpolating
            // for ever: a stalled glide lands on the target.
            const auto next = std::clamp (static_cast<float> (current * 0.9995 + aim * 0.0005), 0.0f, maxDelay);
            current = next == current ? static_cast<float> (aim) : next;
        }

        const auto whole = std::floor (current);
        auto read = writeIndex - static_cast<int> (whole);
        while (read < 0)
            read += ringLength;
        const auto before = read == 0 ? ringLength - 1 : read - 1;
        const auto fraction = current - whole;

        for (int c = 0; c < used; ++c)
        {
            const auto* channelRing = ring.data() + (size_t) c * ringLength;
            channels[c][i] = channelRing[read] * (1.0f - fraction) + channelRing[before] * fraction;
        }
    }
}
} // namespace halvane
