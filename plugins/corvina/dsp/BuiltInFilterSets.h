#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvina
{
// The built-in ambisonic-domain HRIR sets carried by the plug-in: 39 sets and set 0 once more,
// one after the other, each 2 ears x 16 ACN channels x 512 taps of little-endian 32-bit floats,
// laid out [ear][acn][tap] (left ear first). A set made for a lower order holds zero filters for
// the channels it does not use.
namespace BuiltInFilterSets
{
    constexpr int numEars = 2;
    constexpr int numChannels = 16;
    constexpr int numTaps = 512;
    constexpr int floatsPerSet = numEars * numChannels * numTaps;
    constexpr std::size_t bytesPerSet = (std::size_t) floatsPerSet * 4; // 65536
    constexpr int numSets = 39;
    constexpr int initialSet = numSets; // a copy of set 0, in use until the first selection
    constexpr int numStoredSets = numSets + 1;
    constexpr std::size_t totalBytes = bytesPerSet * numStoredSets;

    // Filter types ("idxDefaultFilterType"): 0 the all-order set, 1 "Youtube 360",
    // 2 "Neumann KU 100", 3 "Facebook 360".
    constexpr int numTypes = 4;

    // Rows of the selection table by sample rate (whole hertz): 44.1, 48, 88.2, 96, 192 kHz.
    constexpr int rowRates[] { 44100, 48000, 88200, 96000, 192000 };
    constexpr int rowForRate (int sampleRate) noexcept
    {
        return sampleRate <= 45999 ? 0 : sampleRate <= 67999 ? 1 : sampleRate <= 91999 ? 2 : sampleRate <= 143999 ? 3 : 4;
    }

    // The set for a rate, a type and a configuration index (0 order 1, 1 order 2, 2 order 3; any
    // other index counts as order 1); -1 for a type outside 0 ... 3.
    constexpr int setIndex (int sampleRate, int type, int configurationIndex) noexcept
    {
        constexpr int type0[] { 0, 8, 16, 23, 31 };
        constexpr int type3[] { 1, 9, 9, 24, 32 };
        constexpr int type1Order3[] { 2, 10, 17, 25, 33 }; // orders 2 and 1 follow
        constexpr int type2Order3[] { 5, 13, 20, 28, 36 };
        const int row = rowForRate (sampleRate);
        const int fromOrder3 = configurationIndex == 2 ? 0 : configurationIndex == 1 ? 1 : 2;
        switch (type)
        {
            case 0: return type0[row];
            case 1: return type1Order3[row] + fromOrder3;
            case 2: return type2Order3[row] + fromOrder3;
            case 3: return type3[row];
            default: return -1;
        }
    }

    // The set's floats from the stored bytes (little-endian on every platform).
    inline void readSet (const void* storedSets, int set, float* out) noexcept
    {
        const auto* bytes = static_cast<const std::uint8_t*> (storedSets) + bytesPerSet * (std::size_t) set;
        for (int i = 0; i < floatsPerSet; ++i)
        {
            const auto* b = bytes + 4 * i;
            const std::uint32_t bits = (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16)
                                       | ((std::uint32_t) b[3] << 24);
            static_assert (sizeof (float) == 4, "32-bit floats");
            std::memcpy (out + i, &bits, 4);
        }
    }
} // namespace BuiltInFilterSets
} // namespace corvina
