#include "ValueText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velmora
{
std::string formatShortest (float value)
{
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 6);
    return std::string (text, result.ptr);
}

namespace
{
    // Skips leading white space and returns the start of the number part.
    const char* skipSpace (const char* p)
    {
        while (*p != 0 && std::isspace (static_cast<unsigned char> (*p)))
            ++p;
        return p;
    }
} // namespace

float parseLeadingFloat (const std::string& text)
{
    const char* p = skipSpace (text.c_str());
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    // Only digits start a number here: "nan" and "inf" are text without a numeric part.
    if (! (std::isdigit (static_cast<unsigned char> (*p)) || *p == '.'))
        return 0.0f;

    double value = 0.0;
    const auto result = std::from_chars (p, text.c_str() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    else if (result.ec != std::errc())
        return 0.0f;

    return static_cast<float> (negative ? -value : value);
}

int parseLeadingInt (const std::string& text)
{
    const char* p = skipSpace (text.c_str());
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    long long value = 0;
    const auto result = std::from_chars (p, text.c_str() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<int>::max();
    else if (result.ec != std::errc())
        return 0;

    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int> (value);
}
} // namespace velmora
