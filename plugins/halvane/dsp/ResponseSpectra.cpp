#include "ResponseSpectra.h"

#include "PartitionFft.h"

#include <algorithm>
#include <cstring>

namespace halvane
{
std::vector<ResponseSpectra::Level> ResponseSpectra::planFor (int length)
{
    std::vector<Level> plan;
    auto remaining = std::max (1, length);
    int start = 0;
    std::size_t offset = 0;
    for (int k = 0; k < maxLevels && remaining > 0; ++k)
    {
        const auto size = levelSizes[(size_t) k];
        const auto needed = (remaining + size - 1) / size;
        const auto count = needed <= lastLevelLimits[(size_t) k] ? needed : levelCountLimits[(size_t) k];
        plan.push_back ({ size, count, start, offset });
        start += count * size;
        offset += (std::size_t) count * 2 * (std::size_t) size;
        remaining -= count * size;
    }
    return plan;
}

ResponseSpectra::ResponseSpectra (const float* const* channels, int numChannelsToUse, int lengthToUse)
    : length (std::max (0, lengthToUse)), numChannels (numChannelsToUse), levels (planFor (length))
{
    const auto& last = levels.back();
    channelStride = last.offset + (std::size_t) last.count * 2 * (std::size_t) last.size;
    data.assign (channelStride * (std::size_t) numChannels, 0.0f);

    std::vector<float> block;
    PageBlockVector<PartitionFft::Complex> work, scratch;
    for (int level = 0; level < (int) levels.size(); ++level)
    {
        const auto& l = levels[(size_t) level];
        const auto& fft = PartitionFft::forSize (l.size);
        block.assign ((size_t) l.size, 0.0f);
        work.assign ((size_t) l.size, PartitionFft::Complex {});
        scratch.assign ((size_t) fft.getScratchSize(), PartitionFft::Complex {});
        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < l.count; ++j)
            {
                const auto first = l.start + j * l.size;
                const auto count = std::clamp (length - first, 0, l.size);
                std::fill (block.begin(), block.end(), 0.0f);
                if (count > 0)
                    std::memcpy (block.data(), channels[c] + first, (size_t) count * sizeof (float));
                auto* re = data.data() + offsetOf (c, level, j);
                fft.forward (block.data(), nullptr, work.data(), scratch.data(), re, re + l.size);
            }
    }
}

bool ResponseSpectra::hasPlanOf (const ResponseSpectra& other) const noexcept
{
    if (levels.size() != other.levels.size())
        return false;
    for (size_t k = 0; k < levels.size(); ++k)
        if (levels[k].count != other.levels[k].count)
            return false;
    return true;
}
} // namespace halvane
