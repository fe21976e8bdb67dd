#pragma once

#include <cmath>

namespace velmora
{
// The suite's level conversion: 10^(dB * 0.05), and silence at -100 dB and below.
inline float gainForDecibels (float decibels) noexcept
{
    return decibels > -100.0f ? static_cast<float> (std::pow (10.0, decibels * 0.05)) : 0.0f;
}
} // namespace velmora
