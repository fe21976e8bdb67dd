#pragma once

#include "ChannelEncoder.h"
#include "InputLayouts.h"

#include <array>
#include <cstddef>
#include <vector>

namespace pivora
{
// The values the encoders' directions and gains derive from: normalised parameters 0 ... 1 and
// the two menu indexes.
struct PannerSettings
{
    float azimuth = 0.5f;   // 0.5 = front; (v - 0.5) * 360 degrees, clockwise positive
    float elevation = 0.5f; // 0.5 = horizon; (v - 0.5) * 180 degrees, up positive
    float distance = 0.25f; // the distance law reads it directly; 0.25 = 1 m on screen
    float width = 0.0f;     // 1 = sources at their nominal layout angles around the azimuth
    int layoutId = InputLayouts::notChosen;
    int attenuationIndex = 0; // "Off", "1" ... "5"; exponent = index / 3
};

// Eight encoders fed from private copies of the input channels: the layout's geometry, the
// crossover when the number of encoded sources changes (Mono entered or left, layouts swapped),
// and the encoding into up to 16 ambiX channels.
//
// Audio thread only, except construction. Never allocates after construction.
class PannerEngine
{
public:
    static constexpr int numEncoders = InputLayouts::maxSources;
    static constexpr int maxFrames = ChannelEncoder::maxFrames;
    static constexpr int maxOutputs = ChannelEncoder::numCoefficients;

    PannerEngine();

    // Points every encoder at the settings: trigonometry and powers, so call it only when they
    // changed. Encoders beyond the layout's sources keep their azimuths (a fading source stays put).
    void applySettings (const PannerSettings& settings) noexcept;

    // Encodes min(numFrames, 8192) frames. inputs [numInputs][frames] are the host's input
    // channels (missing ones read as silence); outputs [numOutputs][frames] take ACN 0 ...
    // numOutputs - 1 and may be the same buffers as the inputs. encodedSources is the count the
    // current layout wants (1 for a one-input layout); when it differs from the previous block's,
    // this block crossfades between the two.
    void process (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numFrames,
                  int encodedSources) noexcept;

    // Sources the last block encoded; set directly when a state or the automatic choice picks a
    // layout, so that no crossover follows.
    int getEncodedSources() const noexcept { return numEncoded; }
    void setEncodedSources (int count) noexcept;

    const ChannelEncoder& getEncoder (int index) const noexcept { return encoders[(std::size_t) index]; }

    // The geometry rules, for the engine and for anything drawing the sources.
    // Turns of a source at layoutAzimuth degrees: -((azimuth - 0.5) + width * layoutAzimuth / 360).
    static float azimuthTurnsFor (float azimuth, float width, float layoutAzimuth) noexcept;
    // Below a normalised distance of 0.25 the source is lifted: floor 0.5 at 0.125, 1 at 0.
    static float elevationFloorFor (float distance) noexcept;
    static float elevationHalfTurnsFor (float elevation, float elevationFloor) noexcept;
    static float attenuationExponentFor (int attenuationIndex) noexcept { return static_cast<float> (attenuationIndex) / 3.0f; }

private:
    float* copy (int source) noexcept { return inputCopies.data() + (std::size_t) source * (std::size_t) maxFrames; }
    void crossfadeSources (int wanted, int frames) noexcept;

    std::array<ChannelEncoder, numEncoders> encoders;
    std::vector<float> inputCopies; // [numEncoders][maxFrames]
    int numEncoded = 2;
};
} // namespace pivora
