#pragma once

#include <cmath>

namespace pivora::test
{
// Real SN3D spherical harmonics (ambiX: ACN order, no Condon-Shortley phase) evaluated from
// associated Legendre functions in double precision, independently of the encoder's closed forms.

// P_n^m (x) without the Condon-Shortley phase, by the standard three-term recurrence in n.
inline double associatedLegendre (int n, int m, double x)
{
    double pmm = 1.0; // P_m^m
    const double s = std::sqrt ((1.0 - x) * (1.0 + x));
    for (int k = 1; k <= m; ++k)
        pmm *= (2.0 * k - 1.0) * s;
    if (n == m)
        return pmm;

    double previous = pmm;
    double current = x * (2.0 * m + 1.0) * pmm; // P_{m+1}^m
    for (int l = m + 2; l <= n; ++l)
    {
        const double next = ((2.0 * l - 1.0) * x * current - (l + m - 1.0) * previous) / (l - m);
        previous = current;
        current = next;
    }
    return current;
}

inline double factorial (int n)
{
    double result = 1.0;
    for (int k = 2; k <= n; ++k)
        result *= k;
    return result;
}

// Y for ACN channel acn at azimuth phi (radians, counter-clockwise) and elevation theta (radians, up).
inline double sn3dHarmonic (int acn, double phi, double theta)
{
    const int n = static_cast<int> (std::floor (std::sqrt (static_cast<double> (acn))));
    const int m = acn - n * (n + 1);
    const int am = m < 0 ? -m : m;
    const double normalisation = std::sqrt ((m == 0 ? 1.0 : 2.0) * factorial (n - am) / factorial (n + am));
    const double legendre = associatedLegendre (n, am, std::sin (theta));
    const double azimuthal = m >= 0 ? std::cos (am * phi) : std::sin (am * phi);
    return normalisation * legendre * azimuthal;
}
} // namespace pivora::test
