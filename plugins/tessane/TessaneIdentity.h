#pragma once

#include "PluginIdentity.h"

namespace tessane
{
inline constexpr velmora::ChannelConfiguration channelConfigurations[] { { 4, 4 }, { 9, 9 }, { 16, 16 } };

inline constexpr velmora::PluginIdentity identity { "Tessane", "Tessane", "Tssn", "com.Velmora.Tessane",
                                                    "TessaneAUEntry", "TessaneAUFactory", channelConfigurations,
                                                    3 };
} // namespace tessane
