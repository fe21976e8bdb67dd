#pragma once

namespace velmora
{
// The hosts whose behaviour the plug-ins adapt to. Taken once per processor; tests inject it.
enum class HostKind
{
    other,
    cubaseOrNuendo, // chooses the order from the first block, not from prepareToPlay
    logic,
    proTools
};

HostKind detectHostKind();
} // namespace velmora
