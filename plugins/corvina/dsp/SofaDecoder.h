#pragma once

#include <array>

namespace corvina
{
// The 32 virtual loudspeaker directions of the SOFA conversion and their decoding matrix.
namespace SofaDecoder
{
    constexpr int numDirections = 32;
    constexpr int numChannels = 16;

    struct Direction
    {
        float azimuth;   // degrees, counter-clockwise from the front
        float elevation; // degrees, upwards
    };

    const std::array<Direction, numDirections>& directions() noexcept;

    // Real SN3D spherical harmonics (ACN, no Condon-Shortley phase) of a direction in degrees.
    std::array<double, numChannels> harmonics (double azimuthDegrees, double elevationDegrees) noexcept;

    // D[j][m]: the mode-matching decoder Y (Y^T Y)^-1 of the 32 directions, Y[j][k] the harmonic
    // k at direction j, so that sum over j of D[j][m] Y[j][k] is the identity. Computed once, on
    // first use (not on the audio thread).
    const std::array<std::array<float, numChannels>, numDirections>& matrix() noexcept;
} // namespace SofaDecoder
} // namespace corvina
