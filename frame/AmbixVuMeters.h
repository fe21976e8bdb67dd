#pragma once

#include "MeterBank.h"

namespace velmora
{
// The meter bank of Tessane (vertical, 35 x 161 per bank, input slots 0 ... 15 or output slots
// 16 ... 31) and Halvane (horizontal, 570 long).
class AmbixVuMeters : public MeterBank
{
public:
    explicit AmbixVuMeters (Setup setup) : MeterBank (std::move (setup)) {}
};
} // namespace velmora
