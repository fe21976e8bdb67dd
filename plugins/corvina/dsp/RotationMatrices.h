#pragma once

#include <array>

namespace corvina
{
// Rotation and width matrices for ambiX streams (ACN, SN3D) of orders 1 to 3.
//
// A band-l matrix acts on the 2l + 1 channels ACN l^2 ... l^2 + 2l; row and column k stand for
// the degree m = k - l, so band 1 is ordered (Y, Z, X) with X to the front, Y to the left, Z up.
// Matrices are row-major: out[row] = sum over columns of m[row][column] * in[column].
using Band1Matrix = std::array<float, 9>;
using Band2Matrix = std::array<float, 25>;
using Band3Matrix = std::array<float, 49>;

// The complete set of gains the rotation stage glides towards.
struct RotationTargets
{
    float wGain = 1.0f;  // ACN 0
    Band1Matrix band1 {}; // ACN 1 ... 3
    Band2Matrix band2 {}; // ACN 4 ... 8
    Band3Matrix band3 {}; // ACN 9 ... 15
};

// Cosine and sine of one angle given in turns: radians = turns * 6.2831855 in single precision,
// the functions evaluated in double precision and stored in single precision.
struct AngleTerms
{
    float cosine = 1.0f;
    float sine = 0.0f;

    static AngleTerms fromTurns (float turns) noexcept;
};

// The band-1 rotation R_x(roll) * R_y(pitch) * R_z(yaw) in (Y, Z, X) order: a positive yaw turns
// a frontal source to the left, a positive pitch turns it down, a positive roll turns a source on
// the left upwards.
Band1Matrix band1Rotation (AngleTerms yaw, AngleTerms pitch, AngleTerms roll) noexcept;

// The real-spherical-harmonic rotation of band 2 (from band 1) and band 3 (from bands 1 and 2),
// by the recursion of Ivanic and Ruedenberg. Homogeneous of degree l in the band-1 input.
Band2Matrix band2FromBand1 (const Band1Matrix& band1) noexcept;
Band3Matrix band3FromBands (const Band1Matrix& band1, const Band2Matrix& band2) noexcept;

// The gains for turns (yaw, pitch, roll) and width g in 0 ... 1:
// W 1.4142 - 0.4142 g, band 1 g M, band 2 g^3 D2(M), band 3 g^4 D3(M).
RotationTargets makeRotationTargets (float yawTurn, float pitchTurn, float rollTurn, float width) noexcept;
} // namespace corvina
