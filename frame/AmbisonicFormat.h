#pragma once

#include <array>

namespace velmora
{
// ambiX streams: ACN channel order, SN3D, orders 1 to 3.
namespace AmbisonicFormat
{
    // Frames one processBlock call handles; every scratch buffer holds this many per channel.
    constexpr int frameLimit = 8192;
    constexpr int maxChannels = 16;
    constexpr int notChosen = -1;
    constexpr int numConfigurations = 3;

    constexpr std::array<const char*, numConfigurations> menuTexts { "ambiX O1", "ambiX O2", "ambiX O3" };

    // 0 or any damaged value -> 4, 1 -> 9, 2 -> 16.
    constexpr int channelsForConfiguration (int configurationIndex) noexcept
    {
        return configurationIndex == 1 ? 9 : configurationIndex == 2 ? 16 : 4;
    }

    // The automatic choice from the channel count the host gives the ambisonic side.
    constexpr int configurationForHostChannels (int hostChannels) noexcept
    {
        return hostChannels == 9 ? 1 : hostChannels == 16 ? 2 : 0;
    }

    // The settings menu: O3 needs 16 host channels, O2 needs 9.
    constexpr bool isConfigurationAvailable (int configurationIndex, int hostChannels) noexcept
    {
        return hostChannels >= channelsForConfiguration (configurationIndex);
    }

    // The menu item that shows a (possibly damaged) index.
    constexpr int menuPositionForConfiguration (int configurationIndex) noexcept
    {
        return configurationIndex == 1 || configurationIndex == 2 ? configurationIndex : 0;
    }
} // namespace AmbisonicFormat
} // namespace velmora
