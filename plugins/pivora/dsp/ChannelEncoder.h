#pragma once

#include <array>
#include <cstddef>

namespace pivora
{
// One point source encoded into ambiX (ACN order, SN3D) up to order 3: its direction, its
// distance gain, and the 16 coefficients that glide per sample towards their targets.
//
// Setters compute trigonometry and powers; the kernels only multiply. Owned and driven by one
// thread (the audio thread in the processor).
class ChannelEncoder
{
public:
    static constexpr int numCoefficients = 16; // ACN 0 ... 15
    static constexpr int maxFrames = 8192;     // per kernel call

    // turns: fraction of a full circle, counter-clockwise positive (ambiX azimuth)
    void setAzimuth (float turns) noexcept;
    // halfTurns: fraction of half a circle, positive up (+0.5 = zenith)
    void setElevation (float halfTurns) noexcept;
    // normalised distance 0 ... 1; recomputes the distance gain with the stored exponent
    void setDistance (float normalisedDistance) noexcept;
    // exponent of the distance law; takes effect with the next setDistance
    void setAttenuationExponent (float exponent) noexcept { attenuationExponent = exponent; }

    // The distance law: 0.5 up to a normalised distance of 0.1, then 0.5 / (10 d)^k.
    static float distanceGainFor (float normalisedDistance, float exponent) noexcept;

    float getDistance() const noexcept { return distance; }
    float getDistanceGain() const noexcept { return distanceGain; }
    const std::array<float, numCoefficients>& getTargetCoefficients() const noexcept { return targetCoefficients; }
    const std::array<float, numCoefficients>& getCurrentCoefficients() const noexcept { return currentCoefficients; }

    // input [numFrames]; outputs [numOutputs][numFrames], channel c carrying ACN c. Writes at most
    // 16 channels and 8192 frames; nothing (and no glide step) for empty requests.
    void encodeReplace (const float* input, float* const* outputs, int numOutputs, int numFrames) noexcept;
    void encodeAccumulate (const float* input, float* const* outputs, int numOutputs, int numFrames) noexcept;

private:
    template <bool accumulate>
    void encode (const float* input, float* const* outputs, int numOutputs, int numFrames) noexcept;
    void updateTargets() noexcept;

    float distance = 1.0f;
    float attenuationExponent = 1.0f;
    float distanceGain = 0.05f; // includes the factor 0.5 every source carries
    float cosAz = 1.0f, sinAz = 0.0f;
    float cosEl = 1.0f, sinEl = 0.0f;
    float cos2Az = 1.0f, sin2Az = 0.0f;
    float sin2El = 0.0f;
    float cos3Az = 1.0f, sin3Az = 0.0f;
    std::array<float, numCoefficients> currentCoefficients {};
    std::array<float, numCoefficients> targetCoefficients {};
};
} // namespace pivora
