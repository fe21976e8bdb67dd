#pragma once

#include <string>

namespace velmora
{
// Locale-independent decimal text of the kind the host and the state blob show:
// shortest form with at most six significant digits ("0.025", "1", "0.333333").
std::string formatShortest (float value);

// The leading numeric part of a text, as the state reader and the text-to-value rules read it;
// text without one gives 0.
float parseLeadingFloat (const std::string& text);
int parseLeadingInt (const std::string& text);
} // namespace velmora
