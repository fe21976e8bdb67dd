#pragma once

namespace halvane
{
// Preparation of a loaded response for the two engines; loader thread only, in place on
// caller-owned arrays of at least `length` samples per channel (4 channels).
namespace ResponseShaping
{
    constexpr int numChannels = 4;
    constexpr float decayFloor = 1.0e-5f;   // gains below this (-100 dB) become 0 when loading
    constexpr int perChannelSeconds = 6;

    // shaped[c][i] = raw[c][i] * 10^(i * (-(100 - decayInPercent)) / (10 * length)): a straight
    // line in dB from 0 dB down to 2 * (decayInPercent - 100) dB at the end. With the floor, gains
    // below 1e-5 are replaced by 0. decayInPercent is clamped into 0 ... 100.
    void shapeDecay (const float* const* raw, float* const* shaped, int length, int decayInPercent, bool withFloor) noexcept;

    // The per-channel engine's variant, in place: channel 0 copied over channels 1 ... 3; beyond
    // six seconds (E = 6 * hostRate samples) channels 1 ... 3 fade linearly from 1 to 1/E over the
    // first E samples and the length becomes E. Returns the variant's length.
    int makePerChannelVariant (float* const* shaped, int length, int hostRate) noexcept;
} // namespace ResponseShaping
} // namespace halvane
