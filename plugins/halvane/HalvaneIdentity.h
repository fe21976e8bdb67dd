/*
 * Halvane's identity for the shared plugin frame: its names and codes, and three channel
 * configurations of 16, 9 and 4 channels, the counts of third-, second- and first-order
 * ambisonics.
 */
#pragma once

#include "PluginIdentity.h"

namespace halvane
{
inline constexpr velmora::ChannelConfiguration channelConfigurations[] { { 16, 16 }, { 9, 9 }, { 4, 4 } };

inline constexpr velmora::PluginIdentity identity { "Halvane", "Halvane", "Hlvn", "com.Velmora.Halvane",
                                                    "HalvaneAUEntry", "HalvaneAUFactory", channelConfigurations,
                                                    3 };
} // namespace halvane
