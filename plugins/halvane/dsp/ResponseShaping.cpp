#include "ResponseShaping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvane::ResponseShaping
{
void shapeDecay (const float* const* raw, float* const* shaped, int length, int decayInPercent, bool withFloor) noexcept
{
    if (length <= 0)
        return;

    const auto decay = std::clamp (decayInPercent, 0, 100);
    // Single precision throughout, 10 * length formed as an integer first.
    const auto step = static_cast<float> (-(100 - decay)) / static_cast<float> (10 * length);
    for (int i = 0; i < length; ++i)
    {
        auto gain = std::pow (10.0f, static_cast<float> (i) * step);
        if (withFloor && gain < decayFloor)
            gain = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            shaped[c][i] = raw[c][i] * gain;
    }
}

int makePerChannelVariant (float* const* shaped, int length, int hostRate) noexcept
{
    if (length <= 0)
        return length;

    for (int c = 1; c < numChannels; ++c)
        std::memcpy (shaped[c], shaped[0], static_cast<size_t> (length) * sizeof (float));

    const auto fadeLength = perChannelSeconds * hostRate;
    if (fadeLength <= 0 || length <= fadeLength)
        return length;

    const auto e = static_cast<float> (fadeLength);
    for (int i = 0; i < fadeLength; ++i)
    {
        const auto gain = (e - static_cast<float> (i)) / e;
        for (int c = 1; c < numChannels; ++c)
            shaped[c][i] *= gain;
    }
    return fadeLength;
}
} // namespace halvane::ResponseShaping
