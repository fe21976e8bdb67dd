#include "KemarFamily.h"

#include "SofaDecoder.h"

#include <algorithm>
#include <cmath>

namespace corvina::hrtf
{
namespace
{
    constexpr double degrees = 3.14159265358979323846 / 180.0;

    // Legendre polynomial P_l(x) for l <= 3.
    double legendre (int l, double x)
    {
        switch (l)
        {
            case 0: return 1.0;
            case 1: return x;
            case 2: return 0.5 * (3.0 * x * x - 1.0);
            default: return 0.5 * (5.0 * x * x * x - 3.0 * x);
        }
    }

    int degreeOf (int acn) { return (int) std::floor (std::sqrt ((double) acn)); }

    // The measurement whose direction is nearest (largest cosine) to (azimuth, elevation).
    int nearestMeasurement (const SofaReader& hrirs, double azimuth, double elevation)
    {
        const double x = std::cos (elevation * degrees) * std::cos (azimuth * degrees);
        const double y = std::cos (elevation * degrees) * std::sin (azimuth * degrees);
        const double z = std::sin (elevation * degrees);
        int best = 0;
        double bestCosine = -2.0;
        for (int i = 0; i < hrirs.getNumMeasurements(); ++i)
        {
            const double a = hrirs.getAzimuth (i) * degrees, e = hrirs.getElevation (i) * degrees;
            const double cosine = std::cos (e) * std::cos (a) * x + std::cos (e) * std::sin (a) * y + std::sin (e) * z;
            if (cosine > bestCosine)
            {
                bestCosine = cosine;
                best = i;
            }
        }
        return best;
    }

    // D (32 x K) = Y (Y^T Y)^-1 for the first K harmonics, by Gauss-Jordan on the K x K system.
    std::vector<std::vector<double>> modeMatchingDecoder (int channels)
    {
        const auto& directions = SofaDecoder::directions();
        const int numDirections = (int) directions.size();
        std::vector<std::vector<double>> y ((size_t) numDirections, std::vector<double> ((size_t) channels));
        for (int j = 0; j < numDirections; ++j)
        {
            const auto h = SofaDecoder::harmonics (directions[(size_t) j].azimuth, directions[(size_t) j].elevation);
            for (int k = 0; k < channels; ++k)
                y[(size_t) j][(size_t) k] = h[(size_t) k];
        }
        // [G | I] -> [I | G^-1]
        std::vector<std::vector<double>> a ((size_t) channels, std::vector<double> ((size_t) (2 * channels), 0.0));
        for (int r = 0; r < channels; ++r)
        {
            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < numDirections; ++j)
                    a[(size_t) r][(size_t) c] += y[(size_t) j][(size_t) r] * y[(size_t) j][(size_t) c];
            a[(size_t) r][(size_t) (channels + r)] = 1.0;
        }
        for (int c = 0; c < channels; ++c)
        {
            int pivot = c;
            for (int r = c + 1; r < channels; ++r)
                if (std::abs (a[(size_t) r][(size_t) c]) > std::abs (a[(size_t) pivot][(size_t) c]))
                    pivot = r;
            std::swap (a[(size_t) c], a[(size_t) pivot]);
            const double scale = a[(size_t) c][(size_t) c];
            for (auto& value : a[(size_t) c])
                value /= scale;
            for (int r = 0; r < channels; ++r)
                if (r != c)
                {
                    const double factor = a[(size_t) r][(size_t) c];
                    for (int k = 0; k < 2 * channels; ++k)
                        a[(size_t) r][(size_t) k] -= factor * a[(size_t) c][(size_t) k];
                }
        }
        std::vector<std::vector<double>> d ((size_t) numDirections, std::vector<double> ((size_t) channels, 0.0));
        for (int j = 0; j < numDirections; ++j)
            for (int m = 0; m < channels; ++m)
                for (int k = 0; k < channels; ++k)
                    d[(size_t) j][(size_t) m] += y[(size_t) j][(size_t) k] * a[(size_t) k][(size_t) (channels + m)];
        return d;
    }
} // namespace

EarFilters virtualLoudspeakerFilters (const SofaReader& hrirs, int order, bool maxRe)
{
    const int channels = (order + 1) * (order + 1);
    const int length = hrirs.getResponseLength();
    const auto& directions = SofaDecoder::directions();
    const int numDirections = (int) directions.size();

    // The nearest measured pair of every virtual loudspeaker and its onset (peak of the louder ear).
    std::vector<int> picked ((size_t) numDirections), onset ((size_t) numDirections);
    for (int j = 0; j < numDirections; ++j)
    {
        picked[(size_t) j] = nearestMeasurement (hrirs, directions[(size_t) j].azimuth, directions[(size_t) j].elevation);
        int peakIndex[2] {};
        float peak[2] {};
        for (int ear = 0; ear < 2; ++ear)
        {
            const float* response = hrirs.getResponse (picked[(size_t) j], ear);
            for (int i = 0; i < length; ++i)
                if (std::abs (response[i]) > peak[ear])
                {
                    peak[ear] = std::abs (response[i]);
                    peakIndex[ear] = i;
                }
        }
        onset[(size_t) j] = peak[0] > peak[1] ? peakIndex[0] : peakIndex[1];
    }
    const int latest = *std::max_element (onset.begin(), onset.end());

    std::vector<double> weights ((size_t) (order + 1), 1.0);
    if (maxRe)
    {
        const double x = std::cos (137.9 * degrees / (order + 1.51));
        double plain = 0.0, weighted = 0.0;
        for (int l = 0; l <= order; ++l)
        {
            weights[(size_t) l] = legendre (l, x);
            plain += 2 * l + 1;
            weighted += (2 * l + 1) * weights[(size_t) l] * weights[(size_t) l];
        }
        for (auto& w : weights)
            w *= std::sqrt (plain / weighted);
    }

    // The delay before the aligned peaks, common to every filter, is cut down to 16 samples.
    const int lead = std::max (0, latest - 16);
    const auto decoder = modeMatchingDecoder (channels);
    const int outLength = length + latest - lead;
    // The left ear is decoded; the right ear is its mirror image (the head taken as left-right
    // symmetric), so a source in the median plane reaches both ears alike.
    EarFilters filters;
    for (int m = 0; m < 16; ++m)
    {
        auto& filter = filters[0][(size_t) m];
        filter.assign ((size_t) outLength, 0.0);
        if (m < channels)
        {
            const double weight = weights[(size_t) degreeOf (m)];
            for (int j = 0; j < numDirections; ++j)
            {
                const float* response = hrirs.getResponse (picked[(size_t) j], 0);
                const int shift = latest - onset[(size_t) j] - lead; // may be negative: leading silence dropped
                const double gain = decoder[(size_t) j][(size_t) m] * weight;
                for (int i = std::max (0, -shift); i < length; ++i)
                    filter[(size_t) (i + shift)] += gain * response[i];
            }
        }
        const int l = degreeOf (m);
        const bool odd = m - l * (l + 1) < 0; // m < 0: antisymmetric about the median plane
        filters[1][(size_t) m] = filter;
        if (odd)
            for (auto& x : filters[1][(size_t) m])
                x = -x;
    }
    return filters;
}
} // namespace corvina::hrtf
