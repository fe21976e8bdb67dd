// PannerEngine: the elevation floor below 1 m, the width, the crossover when the number of
// encoded sources changes, and the in-place encoding of host buffers.

#include "PannerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace pivora;
constexpr int acnChannels = 16;

// Host-style channels [channels][frames]: the first ones carry the inputs, all take the outputs.
struct HostBuffer
{
    HostBuffer (int channels, int frames) : data ((size_t) channels, std::vector<float> ((size_t) frames, 0.0f))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    void fill (int channel, float value) { std::fill (data[(size_t) channel].begin(), data[(size_t) channel].end(), value); }
    float at (int channel, int frame) const { return data[(size_t) channel][(size_t) frame]; }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

PannerSettings settingsFor (int layoutId, float azimuth = 0.5f, float width = 0.0f)
{
    PannerSettings settings;
    settings.layoutId = layoutId;
    settings.azimuth = azimuth;
    settings.width = width;
    settings.distance = 0.25f; // on the horizon; with attenuation "Off" the distance gain is 0.5
    settings.attenuationIndex = 0;
    return settings;
}

// Runs blocks of constant inputs until every coefficient has reached its target.
void settle (PannerEngine& engine, int numInputs, int encodedSources)
{
    HostBuffer buffer (acnChannels, 4096);
    for (int c = 0; c < numInputs; ++c)
        buffer.fill (c, 0.1f);
    engine.process (buffer.pointers.data(), numInputs, buffer.pointers.data(), acnChannels, 4096, encodedSources);
}

TEST (PannerEngine, DistanceZeroLiftsEverySourceToTheZenith)
{
    PannerEngine engine;
    auto settings = settingsFor (1, 0.3f, 1.0f);
    settings.elevation = 0.1f; // asked for -72 degrees
    settings.distance = 0.0f;
    engine.applySettings (settings);
    for (int source = 0; source < 2; ++source)
    {
        const auto& targets = engine.getEncoder (source).getTargetCoefficients();
        for (int acn = 0; acn < acnChannels; ++acn)
        {
            const bool zonal = acn == 0 || acn == 2 || acn == 6 || acn == 12;
            EXPECT_NEAR (targets[(size_t) acn], zonal ? 0.5 : 0.0, 1.0e-6) << "ACN " << acn;
        }
    }
}

TEST (PannerEngine, ElevationFloorRisesLinearlyBelowOneMetre)
{
    struct Case
    {
        float distance, elevation;
        double expectedDegrees;
    };
    const Case cases[] {
        { 0.125f, 0.3f, 0.0 },    // floor at the horizon lifts a source below it
        { 0.125f, 0.8f, 54.0 },   // and leaves one above it
        { 0.0625f, 0.5f, 45.0 },  // floor 0.75: +45 degrees
        { 0.25f, 0.2f, -54.0 },   // from 1 m on there is no floor
        { 0.9f, 0.0f, -90.0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (PannerEngine::elevationFloorFor (c.distance), c.distance < 0.25f ? (0.25 - c.distance) * 4.0 : 0.0, 1.0e-7);
        PannerEngine engine;
        auto settings = settingsFor (0);
        settings.distance = c.distance;
        settings.elevation = c.elevation;
        engine.applySettings (settings);
        const auto& encoder = engine.getEncoder (0);
        const double sinElevation = std::sin (c.expectedDegrees * 3.141592653589793 / 180.0);
        EXPECT_NEAR (encoder.getTargetCoefficients()[2] / encoder.getDistanceGain(), sinElevation, 2.0e-6)
            << "distance " << c.distance << ", elevation " << c.elevation;
    }
}

TEST (PannerEngine, StereoAtFullWidthPutsLeftOnTheLeft)
{
    PannerEngine engine;
    engine.applySettings (settingsFor (1, 0.5f, 1.0f));
    EXPECT_NEAR (engine.getEncoder (0).getTargetCoefficients()[1], 0.5, 1.0e-7);
    EXPECT_NEAR (engine.getEncoder (1).getTargetCoefficients()[1], -0.5, 1.0e-7);
}

TEST (PannerEngine, AzimuthParameterThreeQuartersIsOnTheRight)
{
    PannerEngine engine;
    engine.applySettings (settingsFor (0, 0.75f));
    settle (engine, 1, 1);

    HostBuffer buffer (acnChannels, 256);
    buffer.fill (0, 1.0f);
    engine.process (buffer.pointers.data(), 1, buffer.pointers.data(), acnChannels, 256, 1);
    EXPECT_NEAR (buffer.at (0, 100), 1.0, 1.0e-6); // two sources of 0.5 each
    EXPECT_NEAR (buffer.at (1, 100), -1.0, 1.0e-6);
    EXPECT_NEAR (buffer.at (3, 100), 0.0, 1.0e-6);
}

TEST (PannerEngine, EnteringMonoCrossesTheSecondSourceFromInputTwoToInputOne)
{
    constexpr int frames = 1000;
    constexpr float left = 0.8f, right = -0.3f;
    PannerEngine engine;
    engine.applySettings (settingsFor (1)); // width 0: both sources at the front
    settle (engine, 2, 2);

    HostBuffer buffer (acnChannels, frames);
    buffer.fill (0, left);
    buffer.fill (1, right);
    engine.applySettings (settingsFor (0));
    engine.process (buffer.pointers.data(), 2, buffer.pointers.data(), acnChannels, frames, 1);
    EXPECT_EQ (engine.getEncodedSources(), 1);
    for (int i : { 0, 250, 500, 999 })
    {
        const double t = static_cast<double> (i) / frames;
        const double second = right * (1.0 - t) + left * t;
        EXPECT_NEAR (buffer.at (0, i), 0.5 * (left + second), 2.0e-6) << "frame " << i;
    }

    buffer.fill (0, left);
    buffer.fill (1, right);
    engine.process (buffer.pointers.data(), 2, buffer.pointers.data(), acnChannels, frames, 1);
    for (int i : { 0, 500, 999 })
        EXPECT_NEAR (buffer.at (0, i), left, 1.0e-6) << "both sources read input 1 afterwards";
}

TEST (PannerEngine, LeavingMonoCrossesTheSecondSourceBackToInputTwo)
{
    constexpr int frames = 800;
    constexpr float left = 0.8f, right = -0.3f;
    PannerEngine engine;
    engine.applySettings (settingsFor (0));
    engine.setEncodedSources (1);
    settle (engine, 1, 1);

    HostBuffer buffer (acnChannels, frames);
    buffer.fill (0, left);
    buffer.fill (1, right);
    engine.applySettings (settingsFor (1));
    engine.process (buffer.pointers.data(), 2, buffer.pointers.data(), acnChannels, frames, 2);
    EXPECT_EQ (engine.getEncodedSources(), 2);
    for (int i : { 0, 400, 799 })
    {
        const double t = static_cast<double> (i) / frames;
        const double second = right * t + left * (1.0 - t);
        EXPECT_NEAR (buffer.at (0, i), 0.5 * (left + second), 2.0e-6) << "frame " << i;
    }
}

TEST (PannerEngine, DroppedSourcesFadeOutOverOneBlockAtTheirOldAngles)
{
    constexpr int frames = 512;
    PannerEngine engine;
    engine.applySettings (settingsFor (13, 0.5f, 1.0f)); // 8.0: Sl at -90 is source 6
    engine.setEncodedSources (8);
    HostBuffer warm (acnChannels, 4096);
    for (int c = 0; c < 8; ++c)
        warm.fill (c, 0.1f);
    engine.process (warm.pointers.data(), 8, warm.pointers.data(), acnChannels, 4096, 8);

    // Only input 7 (Sl, on the left) carries signal; the layout becomes Stereo.
    HostBuffer buffer (acnChannels, frames);
    buffer.fill (6, 1.0f);
    engine.applySettings (settingsFor (1, 0.5f, 1.0f));
    engine.process (buffer.pointers.data(), 8, buffer.pointers.data(), acnChannels, frames, 2);
    EXPECT_NEAR (buffer.at (1, 0), 0.5, 1.0e-6);                    // still at +90 (left)
    EXPECT_NEAR (buffer.at (1, frames / 2), 0.25, 1.0e-3);          // halfway down the ramp
    EXPECT_NEAR (buffer.at (1, frames - 1), 0.5 / frames, 1.0e-5);  // nearly gone

    buffer.fill (6, 1.0f);
    for (int c = 0; c < 6; ++c)
        buffer.fill (c, 0.0f);
    engine.process (buffer.pointers.data(), 8, buffer.pointers.data(), acnChannels, frames, 2);
    EXPECT_EQ (buffer.at (0, 10), 0.0f);
    EXPECT_EQ (buffer.at (1, 10), 0.0f);
}

TEST (PannerEngine, MissingInputsReadAsSilenceAndLongBlocksStopAtTheLimit)
{
    constexpr int frames = PannerEngine::maxFrames + 50;
    PannerEngine engine;
    engine.applySettings (settingsFor (15));
    engine.setEncodedSources (8);
    HostBuffer buffer (acnChannels, frames);
    for (int c = 0; c < acnChannels; ++c)
        buffer.fill (c, 3.0f); // channels 2 ... 15 are not inputs here
    engine.process (buffer.pointers.data(), 2, buffer.pointers.data(), acnChannels, frames, 8);

    // Only the first two sources (L at -45, R at +45 clockwise) carry signal.
    PannerEngine reference;
    reference.applySettings (settingsFor (15));
    reference.setEncodedSources (8);
    HostBuffer twoOnly (acnChannels, frames);
    twoOnly.fill (0, 3.0f);
    twoOnly.fill (1, 3.0f);
    reference.process (twoOnly.pointers.data(), 8, twoOnly.pointers.data(), acnChannels, frames, 8);

    for (int c = 0; c < acnChannels; ++c)
    {
        EXPECT_EQ (buffer.at (c, 5000), twoOnly.at (c, 5000)) << "channel " << c;
        EXPECT_EQ (buffer.at (c, PannerEngine::maxFrames), 3.0f) << "frames after 8192 untouched";
    }
}
} // namespace
