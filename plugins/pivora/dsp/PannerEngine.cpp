#include "PannerEngine.h"

#include <algorithm>

namespace pivora
{
namespace
{
    // A linear gain ramp from start to end over n frames, the gain stepping after each frame.
    void applyGainRamp (float* samples, int numFrames, float start, float end) noexcept
    {
        const float increment = (end - start) / static_cast<float> (numFrames);
        float gain = start;
        for (int i = 0; i < numFrames; ++i)
        {
            samples[i] *= gain;
            gain += increment;
        }
    }
} // namespace

PannerEngine::PannerEngine() : inputCopies ((std::size_t) numEncoders * (std::size_t) maxFrames, 0.0f) {}

float PannerEngine::azimuthTurnsFor (float azimuth, float width, float layoutAzimuth) noexcept
{
    const float spread = width * layoutAzimuth / 360.0f;
    return -static_cast<float> ((static_cast<double> (azimuth) - 0.5) + static_cast<double> (spread));
}

float PannerEngine::elevationFloorFor (float distance) noexcept
{
    return distance < 0.25f ? (0.25f - distance) * 4.0f : 0.0f;
}

float PannerEngine::elevationHalfTurnsFor (float elevation, float elevationFloor) noexcept
{
    const float lifted = elevation > elevationFloor ? elevation : elevationFloor;
    return lifted - 0.5f;
}

void PannerEngine::applySettings (const PannerSettings& settings) noexcept
{
    const auto& layout = InputLayouts::forId (settings.layoutId);
    const float exponent = attenuationExponentFor (settings.attenuationIndex);
    const float halfTurns = elevationHalfTurnsFor (settings.elevation, elevationFloorFor (settings.distance));

    for (int i = 0; i < numEncoders; ++i)
    {
        auto& encoder = encoders[(std::size_t) i];
        encoder.setAttenuationExponent (exponent);
        encoder.setDistance (settings.distance);
        encoder.setElevation (halfTurns);
        if (i < layout.sourceCount)
            encoder.setAzimuth (azimuthTurnsFor (settings.azimuth, settings.width, layout.azimuths[(std::size_t) i]));
    }
}

void PannerEngine::setEncodedSources (int count) noexcept
{
    numEncoded = std::clamp (count, 1, numEncoders);
}

void PannerEngine::crossfadeSources (int wanted, int frames) noexcept
{
    const int previous = numEncoded;
    for (int j = previous; j < wanted; ++j)
        applyGainRamp (copy (j), frames, 0.0f, 1.0f);
    for (int j = wanted; j < previous; ++j)
        applyGainRamp (copy (j), frames, 1.0f, 0.0f);

    // The second source's input moves between input 2 and input 1 when one input is entered or left.
    const float* first = copy (0);
    float* second = copy (1);
    const float n = static_cast<float> (frames);
    if (wanted == 1)
        for (int i = 0; i < frames; ++i)
            second[i] += first[i] * (static_cast<float> (i) / n);
    if (previous == 1)
        for (int i = 0; i < frames; ++i)
            second[i] += first[i] * (1.0f - static_cast<float> (i) / n);

    numEncoded = std::max (numEncoded, wanted);
}

void PannerEngine::process (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                            int numFrames, int encodedSources) noexcept
{
    if (numFrames <= 0)
        return;
    const int frames = std::min (numFrames, maxFrames);
    const int wanted = std::clamp (encodedSources, 1, numEncoders);

    // Copies first: the outputs overwrite the host's input channels in place.
    const int used = std::max (wanted, numEncoded);
    for (int j = 0; j < used; ++j)
    {
        if (j < numInputs && inputs[j] != nullptr)
            std::copy (inputs[j], inputs[j] + frames, copy (j));
        else
            std::fill (copy (j), copy (j) + frames, 0.0f);
    }

    if (wanted != numEncoded)
        crossfadeSources (wanted, frames);

    encoders[0].encodeReplace (copy (0), outputs, numOutputs, frames);
    if (numEncoded == 1)
        encoders[1].encodeAccumulate (copy (0), outputs, numOutputs, frames);
    else
        for (int j = 1; j < numEncoded; ++j)
            encoders[(std::size_t) j].encodeAccumulate (copy (j), outputs, numOutputs, frames);

    numEncoded = wanted;
}
} // namespace pivora
