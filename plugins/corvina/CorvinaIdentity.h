#pragma once

#include "PluginIdentity.h"

namespace corvina
{
inline constexpr velmora::ChannelConfiguration channelConfigurations[] { { 4, 2 }, { 4, 4 }, { 9, 2 },
                                                                         { 9, 9 }, { 16, 2 }, { 16, 16 } };

inline constexpr velmora::PluginIdentity identity { "Corvina", "Binauralization of B-format tracks", "Crvn",
                                                    "com.Velmora.Corvina", "CorvinaAUEntry", "CorvinaAUFactory",
                                                    channelConfigurations, 6 };
} // namespace corvina
