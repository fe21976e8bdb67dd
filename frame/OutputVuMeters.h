#pragma once

#include "MeterBank.h"

namespace velmora
{
// Pivora's output meter bank (vertical, 35 x 320).
class OutputVuMeters : public MeterBank
{
public:
    explicit OutputVuMeters (Setup setup) : MeterBank (std::move (setup)) {}
};
} // namespace velmora
