#include "SofaDecoder.h"

#include <cmath>

namespace corvina::SofaDecoder
{
namespace
{
    constexpr float cubeElevation = 35.26439f; // atan(1 / sqrt 2) in degrees

    std::array<std::array<float, numChannels>, numDirections> pseudoInverse()
    {
        // Y: 32 x 16; G = Y^T Y (16 x 16, symmetric positive definite for these directions),
        // solved by Cholesky for D^T = G^-1 Y^T.
        double y[numDirections][numChannels];
        for (int j = 0; j < numDirections; ++j)
        {
            const auto h = harmonics (directions()[(size_t) j].azimuth, directions()[(size_t) j].elevation);
            for (int k = 0; k < numChannels; ++k)
                y[j][k] = h[(size_t) k];
        }
        double g[numChannels][numChannels] {};
        for (int a = 0; a < numChannels; ++a)
            for (int b = 0; b < numChannels; ++b)
                for (int j = 0; j < numDirections; ++j)
                    g[a][b] += y[j][a] * y[j][b];

        double l[numChannels][numChannels] {};
        for (int i = 0; i < numChannels; ++i)
            for (int k = 0; k <= i; ++k)
            {
                double sum = g[i][k];
                for (int p = 0; p < k; ++p)
                    sum -= l[i][p] * l[k][p];
                l[i][k] = i == k ? std::sqrt (sum) : sum / l[k][k];
            }

        std::array<std::array<float, numChannels>, numDirections> d {};
        for (int j = 0; j < numDirections; ++j)
        {
            double z[numChannels], x[numChannels];
            for (int i = 0; i < numChannels; ++i) // L z = y_j
            {
                double sum = y[j][i];
                for (int p = 0; p < i; ++p)
                    sum -= l[i][p] * z[p];
                z[i] = sum / l[i][i];
            }
            for (int i = numChannels - 1; i >= 0; --i) // L^T x = z
            {
                double sum = z[i];
                for (int p = i + 1; p < numChannels; ++p)
                    sum -= l[p][i] * x[p];
                x[i] = sum / l[i][i];
            }
            for (int m = 0; m < numChannels; ++m)
                d[(size_t) j][(size_t) m] = (float) x[m];
        }
        return d;
    }
} // namespace

const std::array<Direction, numDirections>& directions() noexcept
{
    static const std::array<Direction, numDirections> table { {
        { 25.85f, 2.75f },     { -25.85f, -2.75f },   { 3.05f, -25.82f },    { -3.05f, 25.82f },
        { 154.15f, -2.75f },   { -154.15f, 2.75f },   { 176.95f, 25.82f },   { -176.95f, -25.82f },
        { 86.95f, 25.82f },    { 93.05f, -25.82f },   { 115.85f, 2.75f },    { 64.15f, -2.75f },
        { -93.05f, 25.82f },   { -86.95f, -25.82f },  { -64.15f, 2.75f },    { -115.85f, -2.75f },
        { 6.29f, 64.01f },     { -173.71f, 64.01f },  { -83.71f, 64.01f },   { 96.29f, 64.01f },
        { -6.29f, -64.01f },   { 173.71f, -64.01f },  { 83.71f, -64.01f },   { -96.29f, -64.01f },
        { 45.0f, cubeElevation },   { 45.0f, -cubeElevation },   { -45.0f, cubeElevation },   { -45.0f, -cubeElevation },
        { 135.0f, cubeElevation },  { 135.0f, -cubeElevation },  { -135.0f, cubeElevation },  { -135.0f, -cubeElevation },
    } };
    return table;
}

std::array<double, numChannels> harmonics (double azimuthDegrees, double elevationDegrees) noexcept
{
    constexpr double degrees = 3.14159265358979323846 / 180.0;
    const double a = azimuthDegrees * degrees, e = elevationDegrees * degrees;
    const double x = std::cos (e) * std::cos (a), y = std::cos (e) * std::sin (a), z = std::sin (e);
    const double s3 = std::sqrt (3.0), s15 = std::sqrt (15.0), s58 = std::sqrt (5.0 / 8.0), s38 = std::sqrt (3.0 / 8.0);
    return { 1.0,
             y, z, x,
             s3 * x * y, s3 * y * z, 0.5 * (3.0 * z * z - 1.0), s3 * x * z, 0.5 * s3 * (x * x - y * y),
             s58 * y * (3.0 * x * x - y * y), s15 * x * y * z, s38 * y * (5.0 * z * z - 1.0), 0.5 * z * (5.0 * z * z - 3.0),
             s38 * x * (5.0 * z * z - 1.0), 0.5 * s15 * z * (x * x - y * y), s58 * x * (x * x - 3.0 * y * y) };
}

const std::array<std::array<float, numChannels>, numDirections>& matrix() noexcept
{
    static const auto d = pseudoInverse();
    return d;
}
} // namespace corvina::SofaDecoder
