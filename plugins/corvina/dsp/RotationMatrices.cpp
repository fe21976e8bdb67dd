#include "RotationMatrices.h"

#include <cmath>
#include <cstdlib>

namespace corvina
{
namespace
{
    constexpr float radiansPerTurn = 6.2831855f;

    // One band of the recursion in double precision: result (2l+1)^2, previous (2l-1)^2.
    class BandRecursion
    {
    public:
        BandRecursion (const Band1Matrix& band1, const double* previousBand, int degree) noexcept
            : r1 (band1), previous (previousBand), l (degree)
        {
        }

        void compute (double* result) const noexcept
        {
            for (int m = -l; m <= l; ++m)
                for (int n = -l; n <= l; ++n)
                    result[(m + l) * (2 * l + 1) + (n + l)] = element (m, n);
        }

    private:
        double one (int i, int j) const noexcept { return r1[(size_t) ((i + 1) * 3 + (j + 1))]; }
        double prev (int a, int b) const noexcept { return previous[(a + l - 1) * (2 * l - 1) + (b + l - 1)]; }

        double p (int i, int a, int b) const noexcept
        {
            if (b == l)
                return one (i, 1) * prev (a, l - 1) - one (i, -1) * prev (a, -l + 1);
            if (b == -l)
                return one (i, 1) * prev (a, -l + 1) + one (i, -1) * prev (a, l - 1);
            return one (i, 0) * prev (a, b);
        }

        static double delta (int x, int y) noexcept { return x == y ? 1.0 : 0.0; }

        double element (int m, int n) const noexcept
        {
            const auto absM = std::abs (m);
            const double d = std::abs (n) < l ? (double) ((l + n) * (l - n)) : (double) (2 * l * (2 * l - 1));
            const auto u = std::sqrt ((double) ((l + m) * (l - m)) / d);
            const auto v = 0.5 * std::sqrt ((1.0 + delta (m, 0)) * (double) ((l + absM - 1) * (l + absM)) / d)
                           * (1.0 - 2.0 * delta (m, 0));
            const auto w = -0.5 * std::sqrt ((double) ((l - absM - 1) * (l - absM)) / d) * (1.0 - delta (m, 0));

            // A zero coefficient's term would index outside the previous band: it is skipped.
            double sum = 0.0;
            if (u != 0.0)
                sum += u * p (0, m, n);
            if (v != 0.0)
                sum += v * termV (m, n);
            if (w != 0.0)
                sum += w * termW (m, n);
            return sum;
        }

        double termV (int m, int n) const noexcept
        {
            if (m == 0)
                return p (1, 1, n) + p (-1, -1, n);
            if (m > 0)
                return m == 1 ? p (1, 0, n) * std::sqrt (2.0) : p (1, m - 1, n) - p (-1, -m + 1, n);
            return m == -1 ? p (-1, 0, n) * std::sqrt (2.0) : p (1, m + 1, n) + p (-1, -m - 1, n);
        }

        double termW (int m, int n) const noexcept
        {
            return m > 0 ? p (1, m + 1, n) + p (-1, -m - 1, n) : p (1, m - 1, n) - p (-1, -m + 1, n);
        }

        const Band1Matrix& r1;
        const double* previous;
        const int l;
    };

    template <size_t size>
    std::array<float, size> toFloat (const double* values, double scale) noexcept
    {
        std::array<float, size> result {};
        for (size_t i = 0; i < size; ++i)
            result[i] = static_cast<float> (values[i] * scale);
        return result;
    }

    void band2Double (const Band1Matrix& band1, double* band2) noexcept
    {
        double one[9];
        for (size_t i = 0; i < 9; ++i)
            one[i] = band1[i];
        BandRecursion (band1, one, 2).compute (band2);
    }
} // namespace

AngleTerms AngleTerms::fromTurns (float turns) noexcept
{
    const float radians = turns * radiansPerTurn;
    return { static_cast<float> (std::cos ((double) radians)), static_cast<float> (std::sin ((double) radians)) };
}

Band1Matrix band1Rotation (AngleTerms yaw, AngleTerms pitch, AngleTerms roll) noexcept
{
    const double a = yaw.cosine, c = yaw.sine;
    const double b = pitch.cosine, d = pitch.sine;
    const double f = roll.cosine, e = roll.sine;
    const double m[9] {
        f * a - e * d * c, -e * b, f * c + e * d * a, // out Y
        e * a + f * d * c, f * b,  e * c - f * d * a, // out Z
        -b * c,            d,      b * a,             // out X
    };
    return toFloat<9> (m, 1.0);
}

Band2Matrix band2FromBand1 (const Band1Matrix& band1) noexcept
{
    double band2[25];
    band2Double (band1, band2);
    return toFloat<25> (band2, 1.0);
}

Band3Matrix band3FromBands (const Band1Matrix& band1, const Band2Matrix& band2) noexcept
{
    double previous[25], band3[49];
    for (size_t i = 0; i < 25; ++i)
        previous[i] = band2[i];
    BandRecursion (band1, previous, 3).compute (band3);
    return toFloat<49> (band3, 1.0);
}

RotationTargets makeRotationTargets (float yawTurn, float pitchTurn, float rollTurn, float width) noexcept
{
    const auto rotation = band1Rotation (AngleTerms::fromTurns (yawTurn), AngleTerms::fromTurns (pitchTurn),
                                         AngleTerms::fromTurns (rollTurn));
    const double g = width;

    // The recursion runs on g * M, so band l comes out scaled by g^l; each band then takes one
    // more factor g (g, g^3, g^4 for bands 1, 2, 3).
    Band1Matrix scaled {};
    for (size_t i = 0; i < 9; ++i)
        scaled[i] = static_cast<float> (g * rotation[i]);

    double band2[25], band3[49];
    band2Double (scaled, band2);
    BandRecursion (scaled, band2, 3).compute (band3);

    RotationTargets targets;
    targets.wGain = static_cast<float> (1.4142 - 0.4142 * g);
    targets.band1 = scaled;
    targets.band2 = toFloat<25> (band2, g);
    targets.band3 = toFloat<49> (band3, g);
    return targets;
}
} // namespace corvina
