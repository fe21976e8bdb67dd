#include "SoundFieldRotation.h"

#include <algorithm>
#include <cmath>

namespace corvina
{
namespace
{
    // One glide step: 0.005 of the way in double precision, or a snap once within glideSnap.
    // Near 1.4 a step of 0.005 * 1.2e-5 is below half a float ulp, so the stored value would stop
    // short of the snap distance for ever; a step that no longer moves the value snaps as well.
    inline void glide (float& current, float target) noexcept
    {
        if (std::abs (target - current) > SoundFieldRotation::glideSnap)
        {
            const auto next = static_cast<float> (0.005 * target + 0.995 * current);
            current = next != current ? next : target;
        }
        else
        {
            current = target;
        }
    }

    // One sample of band l: glides its (2l+1)^2 gains, then out = gains * in.
    template <int size>
    inline void rotateBandSample (float* gains, const float* aims, const float* const* in, float* const* out, int frame) noexcept
    {
        for (int i = 0; i < size * size; ++i)
            glide (gains[i], aims[i]);
        float x[size];
        for (int column = 0; column < size; ++column)
            x[column] = in[column][frame];
        for (int row = 0; row < size; ++row)
        {
            float sum = 0.0f;
            for (int column = 0; column < size; ++column)
                sum += gains[row * size + column] * x[column];
            out[row][frame] = sum;
        }
    }
} // namespace

SoundFieldRotation::SoundFieldRotation()
    : rotated ((size_t) maxChannels * maxFrames, 0.0f), channelPointers ((size_t) maxChannels, nullptr),
      silence ((size_t) maxFrames, 0.0f)
{
    for (int channel = 0; channel < maxChannels; ++channel)
        channelPointers[(size_t) channel] = rotated.data() + (size_t) channel * maxFrames;
    current.wGain = 1.0f;
    takeNewTargets();
}

void SoundFieldRotation::setYawTurn (float turns) noexcept
{
    yawTurn.store (turns, std::memory_order_relaxed);
    publish();
}

void SoundFieldRotation::setPitchTurn (float turns) noexcept
{
    pitchTurn.store (turns, std::memory_order_relaxed);
    publish();
}

void SoundFieldRotation::setRollTurn (float turns) noexcept
{
    rollTurn.store (turns, std::memory_order_relaxed);
    publish();
}

void SoundFieldRotation::setWidth (float newWidth) noexcept
{
    width.store (newWidth, std::memory_order_relaxed);
    publish();
}

void SoundFieldRotation::takeNewTargets() noexcept
{
    const auto version = settingsVersion.load (std::memory_order_acquire);
    if (version == appliedVersion)
        return;
    appliedVersion = version;
    targets = makeRotationTargets (yawTurn.load (std::memory_order_relaxed), pitchTurn.load (std::memory_order_relaxed),
                                   rollTurn.load (std::memory_order_relaxed), width.load (std::memory_order_relaxed));
}

void SoundFieldRotation::rotate (const float* const* inputs, int numActive, int numFrames) noexcept
{
    takeNewTargets();
    numFrames = std::clamp (numFrames, 0, maxFrames);
    numActive = std::clamp (numActive, 0, maxChannels);
    auto* const* out = channelPointers.data();

    // W pass
    for (int i = 0; i < numFrames; ++i)
    {
        glide (current.wGain, targets.wGain);
        out[0][i] = numActive > 0 ? current.wGain * inputs[0][i] : 0.0f;
    }

    // Matrix pass
    for (int channel = 1; channel < maxChannels; ++channel)
        std::fill (out[channel], out[channel] + numFrames, 0.0f);

    // Band 1 always runs; a missing input channel reads as silence.
    const float* band1In[3];
    for (int k = 0; k < 3; ++k)
        band1In[k] = 1 + k < numActive ? inputs[1 + k] : silence.data();
    const bool withBand2 = numActive >= 9, withBand3 = numActive >= 16;

    for (int i = 0; i < numFrames; ++i)
    {
        rotateBandSample<3> (current.band1.data(), targets.band1.data(), band1In, out + 1, i);
        if (withBand2)
            rotateBandSample<5> (current.band2.data(), targets.band2.data(), inputs + 4, out + 4, i);
        if (withBand3)
            rotateBandSample<7> (current.band3.data(), targets.band3.data(), inputs + 9, out + 9, i);
    }
}
} // namespace corvina
