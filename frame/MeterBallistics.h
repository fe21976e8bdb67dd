#pragma once

namespace velmora
{
// Display level of one meter slot: instant rise, fall of slot * 0.9 + level * 0.1 per block.
inline float meterFall (float slot, float level) noexcept
{
    return level > slot ? level : static_cast<float> (slot * 0.9 + level * 0.1);
}
} // namespace velmora
