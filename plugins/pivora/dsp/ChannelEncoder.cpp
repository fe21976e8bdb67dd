#include "ChannelEncoder.h"

#include <algorithm>
#include <cmath>

namespace pivora
{
namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr float pi = 3.1415927f;

    // SN3D normalisation factors in single precision: sqrt(3)/2, sqrt(5/8), sqrt(15)/2, sqrt(3/8).
    constexpr float sqrt3Over2 = 0.8660254f;
    constexpr float sqrt5Over8 = 0.7905694f;
    constexpr float sqrt15Over2 = 1.9364917f;
    constexpr float sqrt3Over8 = 0.61237246f;

    // The one-pole coefficient glide: snaps once within 1e-5 of the target.
    inline float glide (float current, float target) noexcept
    {
        const float difference = current - target;
        if (std::abs (static_cast<double> (difference)) > 1.0e-5)
            return static_cast<float> (current * 0.995 + target * 0.005);
        return target;
    }
} // namespace

void ChannelEncoder::setAzimuth (float turns) noexcept
{
    const float phi = turns * twoPi;
    cosAz = std::cos (phi);
    sinAz = std::sin (phi);
    cos2Az = std::cos (2.0f * phi);
    sin2Az = std::sin (2.0f * phi);
    cos3Az = std::cos (3.0f * phi);
    sin3Az = std::sin (3.0f * phi);
    updateTargets();
}

void ChannelEncoder::setElevation (float halfTurns) noexcept
{
    const float theta = halfTurns * pi;
    cosEl = std::cos (theta);
    sinEl = std::sin (theta);
    sin2El = std::sin (2.0f * theta);
    updateTargets();
}

float ChannelEncoder::distanceGainFor (float normalisedDistance, float exponent) noexcept
{
    const float scaled = 10.0f * normalisedDistance;
    // Nearer than the reference point (or not a number): no boost.
    if (! (scaled >= 1.0f))
        return 0.5f;
    return 0.5f / std::pow (scaled, exponent);
}

void ChannelEncoder::setDistance (float normalisedDistance) noexcept
{
    distance = normalisedDistance;
    distanceGain = distanceGainFor (normalisedDistance, attenuationExponent);
    updateTargets();
}

void ChannelEncoder::updateTargets() noexcept
{
    const float g = distanceGain;
    const float cosEl2 = cosEl * cosEl;
    const float cosEl3 = std::pow (cosEl, 3.0f);
    const float sinEl2 = sinEl * sinEl;
    auto& t = targetCoefficients;

    t[0] = g;
    t[1] = g * sinAz * cosEl;
    t[2] = g * sinEl;
    t[3] = g * cosAz * cosEl;
    t[4] = g * sqrt3Over2 * sin2Az * cosEl2;
    t[5] = g * sqrt3Over2 * sinAz * sin2El;
    t[6] = g * (1.5f * sinEl2 - 0.5f);
    t[7] = g * sqrt3Over2 * cosAz * sin2El;
    t[8] = g * sqrt3Over2 * cos2Az * cosEl2;
    t[9] = g * sqrt5Over8 * sin3Az * cosEl3;
    t[10] = g * sqrt15Over2 * sin2Az * sinEl * cosEl2;
    t[11] = g * sqrt3Over8 * sinAz * cosEl * (5.0f * sinEl2 - 1.0f);
    t[12] = g * 0.5f * sinEl * (5.0f * sinEl2 - 3.0f);
    t[13] = g * sqrt3Over8 * cosAz * cosEl * (5.0f * sinEl2 - 1.0f);
    t[14] = g * sqrt15Over2 * cos2Az * sinEl * cosEl2;
    t[15] = g * sqrt5Over8 * cos3Az * cosEl3;
}

template <bool accumulate>
void ChannelEncoder::encode (const float* input, float* const* outputs, int numOutputs, int numFrames) noexcept
{
    if (numFrames <= 0 || numOutputs <= 0)
        return;
    const int channels = std::min (numOutputs, numCoefficients);
    const int frames = std::min (numFrames, maxFrames);

    // While any coefficient moves: per sample, every channel's coefficient steps, then every
    // channel takes its sample. Once all sit on their targets the remaining frames are plain
    // gains, channel by channel (the same products, laid out to vectorise).
    int i = 0;
    for (; i < frames; ++i)
    {
        bool settled = true;
        for (int c = 0; c < channels; ++c)
            settled = settled && currentCoefficients[(std::size_t) c] == targetCoefficients[(std::size_t) c];
        if (settled)
            break;

        for (int c = 0; c < channels; ++c)
            currentCoefficients[(std::size_t) c] = glide (currentCoefficients[(std::size_t) c], targetCoefficients[(std::size_t) c]);

        const float x = input[i];
        for (int c = 0; c < channels; ++c)
        {
            const float gain = currentCoefficients[(std::size_t) c];
            outputs[c][i] = accumulate ? gain * x + outputs[c][i] : gain * x;
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        const float gain = targetCoefficients[(std::size_t) c];
        float* out = outputs[c];
        for (int j = i; j < frames; ++j)
            out[j] = accumulate ? gain * input[j] + out[j] : gain * input[j];
    }
}

void ChannelEncoder::encodeReplace (const float* input, float* const* outputs, int numOutputs, int numFrames) noexcept
{
    encode<false> (input, outputs, numOutputs, numFrames);
}

void ChannelEncoder::encodeAccumulate (const float* input, float* const* outputs, int numOutputs, int numFrames) noexcept
{
    encode<true> (input, outputs, numOutputs, numFrames);
}
} // namespace pivora
