#include "Resampler.h"

#include <cmath>

namespace corvina::hrtf
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Zeroth-order modified Bessel function of the first kind, by its power series.
    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }
} // namespace

std::vector<double> resampleResponse (const std::vector<double>& response, double inRate, double outRate)
{
    if (inRate == outRate)
        return response;

    const double ratio = outRate / inRate;                   // output samples per input sample
    const double cutoff = 0.97 * std::min (1.0, ratio);      // in units of the input Nyquist frequency
    const double halfWidth = 32.0 / cutoff;                  // input samples either side
    const double beta = 10.0;
    const double normaliser = besselI0 (beta);

    const auto outLength = (size_t) std::ceil ((double) response.size() * ratio + halfWidth * ratio);
    std::vector<double> out (outLength, 0.0);
    for (size_t n = 0; n < outLength; ++n)
    {
        const double t = (double) n / ratio; // position in input samples
        const auto first = (long) std::ceil (t - halfWidth), last = (long) std::floor (t + halfWidth);
        double sum = 0.0;
        for (long k = std::max (0L, first); k <= last && k < (long) response.size(); ++k)
        {
            const double d = t - (double) k;
            const double x = cutoff * d;
            const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double r = d / halfWidth;
            const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / normaliser;
            sum += response[(size_t) k] * cutoff * sinc * window;
        }
        out[n] = sum / ratio;
    }
    return out;
}
} // namespace corvina::hrtf
