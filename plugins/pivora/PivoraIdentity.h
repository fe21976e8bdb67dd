#pragma once

#include "PluginIdentity.h"

#include <iterator>

namespace pivora
{
// (inputs, outputs): the ambisonic stream is the output.
inline constexpr velmora::ChannelConfiguration channelConfigurations[] {
    { 1, 4 }, { 2, 4 }, { 4, 4 }, { 6, 4 }, { 8, 4 },
    { 1, 9 }, { 2, 9 }, { 4, 9 }, { 6, 9 }, { 8, 9 },
    { 1, 16 }, { 2, 16 }, { 4, 16 }, { 6, 16 }, { 8, 16 },
};

inline constexpr velmora::PluginIdentity identity { "Pivora", "Pivora", "Pvra", "com.Velmora.Pivora",
                                                    "PivoraAUEntry", "PivoraAUFactory", channelConfigurations,
                                                    static_cast<int> (std::size (channelConfigurations)) };
} // namespace pivora
