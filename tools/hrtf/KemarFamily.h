#pragma once

#include "SofaReader.h"

#include <array>
#include <vector>

namespace corvina::hrtf
{
using EarFilters = std::array<std::array<std::vector<double>, 16>, 2>; // [ear][acn][tap]

// Ambisonic-domain filters from a measured HRIR set (the MIT KEMAR file) by a virtual-loudspeaker
// decoder: the 32 directions of Corvina's SOFA conversion, each given the measured pair nearest
// to it on the sphere, onsets aligned (both ears of a direction together, keeping its interaural
// delay), then combined by the mode-matching decoder Y (Y^T Y)^-1 of the order. With maxRe the
// orders are weighted by the max-rE weights P_l(cos(137.9 deg / (order + 1.51))) and rescaled to
// keep the diffuse-field energy. Channels above the order stay zero. At the file's own rate.
EarFilters virtualLoudspeakerFilters (const SofaReader& hrirs, int order, bool maxRe);
} // namespace corvina::hrtf
