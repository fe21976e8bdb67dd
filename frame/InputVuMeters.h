#pragma once

#include "MeterBank.h"

namespace velmora
{
// The input meter bank of Corvina (vertical, 35 x 210) and Pivora (8 bars in two columns).
class InputVuMeters : public MeterBank
{
public:
    explicit InputVuMeters (Setup setup) : MeterBank (std::move (setup)) {}
};
} // namespace velmora
