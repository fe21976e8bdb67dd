#pragma once

#include <vector>

namespace corvina::hrtf
{
// Band-limited resampling of an impulse response in double precision: Kaiser-windowed sinc
// interpolation (64 zero crossings of the narrower band, beta 10), the cutoff at 0.97 of the
// lower Nyquist frequency. The result is scaled by inRate / outRate so that the filter keeps its
// frequency response at the new rate. Zero phase: an onset keeps its time in seconds.
std::vector<double> resampleResponse (const std::vector<double>& response, double inRate, double outRate);
} // namespace corvina::hrtf
