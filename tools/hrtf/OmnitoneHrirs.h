#pragma once

#include <string>
#include <vector>

namespace corvina::hrtf
{
// The SADIE KU 100 spherical-harmonic HRIRs as the omnitone package ships them: a JavaScript
// module holding base64 WAV files (16-bit, 48 kHz, stereo), file k holding ACN 2k and 2k + 1 of
// the left-ear filters. The right-ear filter of ACN channel (l, m) is the left one, negated for
// m < 0 (the head is taken as left-right symmetric).
struct ShHrirs
{
    int sampleRate = 0;
    std::vector<std::vector<double>> left; // [acn][tap]
};

// Reads one module (omnitone-{foa,soa,toa}-hrir-base64.js); `channels` ACN channels are kept.
// Empty left on any error, with the reason in `error`.
ShHrirs readOmnitoneModule (const std::string& path, int channels, std::string& error);
} // namespace corvina::hrtf
