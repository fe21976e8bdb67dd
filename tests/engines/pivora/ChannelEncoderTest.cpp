// ChannelEncoder: coefficients against independently evaluated SN3D harmonics, the distance law,
// and the gliding kernels.

#include "ChannelEncoder.h"
#include "SphericalHarmonicsReference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using pivora::ChannelEncoder;
constexpr int acnChannels = 16;
constexpr double twoPi = 6.283185307179586;

// An encoder with distance gain 0.5 (attenuation "Off") pointing at the given direction.
ChannelEncoder encoderAt (double azimuthTurns, double elevationHalfTurns)
{
    ChannelEncoder encoder;
    encoder.setAttenuationExponent (0.0f);
    encoder.setDistance (0.5f);
    encoder.setAzimuth (static_cast<float> (azimuthTurns));
    encoder.setElevation (static_cast<float> (elevationHalfTurns));
    return encoder;
}

// A set of output channels [channels][frames] with a canary channel after them.
struct Outputs
{
    Outputs (int channels, int frames, float fill = 0.0f)
        : data ((size_t) channels + 1, std::vector<float> ((size_t) frames, fill))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

TEST (ChannelEncoder, CoefficientsMatchSn3dHarmonicsFromLegendreFunctions)
{
    // 24 azimuths x 13 elevations including both poles, every ACN channel of orders 0 to 3.
    for (int a = 0; a < 24; ++a)
    {
        for (int e = 0; e <= 12; ++e)
        {
            const double turns = -0.5 + a / 24.0 + 0.013;
            const double halfTurns = -0.5 + e / 12.0;
            const auto encoder = encoderAt (turns, halfTurns);
            const double phi = static_cast<float> (turns) * twoPi;
            const double theta = static_cast<float> (halfTurns) * (twoPi / 2.0);
            for (int acn = 0; acn < acnChannels; ++acn)
            {
                const double expected = 0.5 * pivora::test::sn3dHarmonic (acn, phi, theta);
                ASSERT_NEAR (encoder.getTargetCoefficients()[(size_t) acn], expected, 3.0e-6)
                    << "ACN " << acn << " at " << turns << " turns, " << halfTurns << " half-turns";
            }
        }
    }
}

TEST (ChannelEncoder, FrontSourceHasTheWorkedCoefficients)
{
    const auto encoder = encoderAt (0.0, 0.0);
    const std::array<float, acnChannels> expected { 0.5f, 0, 0, 0.5f, 0, 0, -0.25f, 0,
                                                    0.4330127f, 0, 0, 0, 0, -0.3061862f, 0, 0.3952847f };
    for (int acn = 0; acn < acnChannels; ++acn)
        EXPECT_NEAR (encoder.getTargetCoefficients()[(size_t) acn], expected[(size_t) acn], 1.0e-7) << "ACN " << acn;
}

TEST (ChannelEncoder, LeftAndRightSourcesHaveOppositeFirstOrderY)
{
    EXPECT_NEAR (encoderAt (0.25, 0.0).getTargetCoefficients()[1], 0.5f, 1.0e-7);  // +90 deg: left
    EXPECT_NEAR (encoderAt (-0.25, 0.0).getTargetCoefficients()[1], -0.5f, 1.0e-7); // -90 deg: right
}

struct DistanceCase
{
    float distance;
    int attenuationIndex; // exponent = index / 3
    double expectedGain;
};

TEST (ChannelEncoder, DistanceLawFollowsTheInverseDistancePower)
{
    const DistanceCase cases[] {
        { 0.0f, 5, 0.5 },  { 0.05f, 3, 0.5 }, { 0.099f, 5, 0.5 }, // nearer than the reference: no boost
        { 0.1f, 5, 0.5 },  { 0.25f, 3, 0.2 }, { 0.25f, 1, 0.5 / std::cbrt (2.5) },
        { 0.25f, 0, 0.5 }, { 1.0f, 3, 0.05 }, { 1.0f, 5, 0.5 / std::pow (10.0, 5.0 / 3.0) },
        { 0.6f, 2, 0.5 / std::pow (6.0, 2.0 / 3.0) },
    };
    for (const auto& c : cases)
    {
        ChannelEncoder encoder;
        encoder.setAttenuationExponent (static_cast<float> (c.attenuationIndex) / 3.0f);
        encoder.setDistance (c.distance);
        EXPECT_NEAR (encoder.getDistanceGain(), c.expectedGain, 2.0e-7 * c.expectedGain * 10)
            << "distance " << c.distance << ", index " << c.attenuationIndex;
        EXPECT_EQ (encoder.getTargetCoefficients()[0], encoder.getDistanceGain());
    }
}

TEST (ChannelEncoder, ExponentTakesEffectWithTheNextDistance)
{
    ChannelEncoder encoder;
    encoder.setDistance (1.0f);
    EXPECT_NEAR (encoder.getDistanceGain(), 0.05f, 1.0e-8);
    encoder.setAttenuationExponent (2.0f);
    EXPECT_NEAR (encoder.getDistanceGain(), 0.05f, 1.0e-8);
    encoder.setDistance (1.0f);
    EXPECT_NEAR (encoder.getDistanceGain(), 0.005f, 1.0e-9);
}

TEST (ChannelEncoder, CoefficientsGlidePerSampleFromZeroThenSettleExactly)
{
    auto encoder = encoderAt (0.1, 0.2);
    const auto targets = encoder.getTargetCoefficients();
    constexpr int frames = 4096;
    const std::vector<float> input ((size_t) frames, 1.0f);
    Outputs out (acnChannels, frames);
    encoder.encodeReplace (input.data(), out.pointers.data(), acnChannels, frames);

    for (int acn = 0; acn < acnChannels; ++acn)
    {
        // The glide's arithmetic: difference in single precision, step in double, stored as float.
        float current = 0.0f;
        const float target = targets[(size_t) acn];
        for (int i = 0; i < frames; ++i)
        {
            const float difference = current - target;
            current = std::abs (static_cast<double> (difference)) > 1.0e-5
                          ? static_cast<float> (current * 0.995 + target * 0.005)
                          : target;
            ASSERT_EQ (out.data[(size_t) acn][(size_t) i], current) << "ACN " << acn << ", frame " << i;
        }
        EXPECT_NEAR (out.data[(size_t) acn][0], 0.005 * target, 1.0e-9);
        EXPECT_EQ (encoder.getCurrentCoefficients()[(size_t) acn], targets[(size_t) acn]);
        EXPECT_EQ (out.data[(size_t) acn][frames - 1], targets[(size_t) acn]);
    }

    // Settled: every further frame is exactly target x input.
    const std::vector<float> ramp = [] {
        std::vector<float> r ((size_t) 256);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = 0.01f * static_cast<float> (i) - 1.0f;
        return r;
    }();
    encoder.encodeReplace (ramp.data(), out.pointers.data(), acnChannels, 256);
    for (int acn = 0; acn < acnChannels; ++acn)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (out.data[(size_t) acn][(size_t) i], targets[(size_t) acn] * ramp[(size_t) i]);
}

TEST (ChannelEncoder, AccumulateAddsToWhatTheOutputsHold)
{
    auto first = encoderAt (0.0, 0.0);
    auto second = encoderAt (0.25, 0.0);
    constexpr int frames = 2048;
    const std::vector<float> a ((size_t) frames, 0.5f), b ((size_t) frames, -0.25f);
    Outputs mixed (acnChannels, frames), alone (acnChannels, frames), other (acnChannels, frames);
    auto firstCopy = first, secondCopy = second;

    first.encodeReplace (a.data(), mixed.pointers.data(), acnChannels, frames);
    second.encodeAccumulate (b.data(), mixed.pointers.data(), acnChannels, frames);
    firstCopy.encodeReplace (a.data(), alone.pointers.data(), acnChannels, frames);
    secondCopy.encodeReplace (b.data(), other.pointers.data(), acnChannels, frames);

    for (int acn = 0; acn < acnChannels; ++acn)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (mixed.data[(size_t) acn][(size_t) i],
                       other.data[(size_t) acn][(size_t) i] + alone.data[(size_t) acn][(size_t) i]);
}

TEST (ChannelEncoder, KernelsKeepToSixteenChannelsAndTheFrameLimit)
{
    constexpr int frames = ChannelEncoder::maxFrames + 100;
    const std::vector<float> input ((size_t) frames, 1.0f);

    auto encoder = encoderAt (0.0, 0.0);
    Outputs wide (20, frames, 7.0f);
    encoder.encodeReplace (input.data(), wide.pointers.data(), 20, frames);
    for (int channel = 16; channel <= 20; ++channel)
        EXPECT_EQ (wide.data[(size_t) channel][0], 7.0f) << "channel " << channel;
    for (int channel = 0; channel < 16; ++channel)
    {
        EXPECT_NE (wide.data[(size_t) channel][0], 7.0f);
        EXPECT_EQ (wide.data[(size_t) channel][ChannelEncoder::maxFrames], 7.0f) << "frame 8192 is not touched";
    }

    // Empty requests write nothing and advance no coefficient.
    auto idle = encoderAt (0.0, 0.0);
    Outputs untouched (4, 16, 7.0f);
    idle.encodeReplace (input.data(), untouched.pointers.data(), 0, 16);
    idle.encodeAccumulate (input.data(), untouched.pointers.data(), 4, 0);
    idle.encodeReplace (input.data(), untouched.pointers.data(), -3, -1);
    for (const auto& channel : untouched.data)
        EXPECT_EQ (channel[0], 7.0f);
    for (auto current : idle.getCurrentCoefficients())
        EXPECT_EQ (current, 0.0f);

    // Only the channels written glide.
    Outputs two (2, 64);
    idle.encodeReplace (input.data(), two.pointers.data(), 2, 64);
    EXPECT_NE (idle.getCurrentCoefficients()[0], 0.0f);
    EXPECT_EQ (idle.getCurrentCoefficients()[8], 0.0f);
}
} // namespace
