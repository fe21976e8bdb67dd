// Writes Corvina's built-in HRIR sets (see BuiltInFilterSets.h for the layout) from public
// measured data. Deterministic: the same inputs give the same bytes.
//
//   corvina-hrir-sets --omnitone <omnitone/test/resources> --kemar <MIT_KEMAR_normal_pinna.sofa>
//                     --out <CorvinaHrirSets.bin>
//
// Families (the rows of the selection table give 44.1, 48, 88.2, 96 and 192 kHz):
// - type 2, "Neumann KU 100": the SADIE KU 100 spherical-harmonic HRIRs of the set's order
//   (omnitone, ambiX, 48 kHz, 256 taps); right ear = left ear, negated for m < 0.
// - type 1, "Youtube 360": MIT KEMAR through a virtual-loudspeaker decoder of the set's order
//   with max-rE weights (KemarFamily.h).
// - type 3, "Facebook 360": MIT KEMAR, order 2 (9 channels), plain mode-matching decoder.
// - type 0 (all orders): MIT KEMAR, order 3, plain mode-matching decoder.
// Every family is resampled from its own rate to the row's rate by band-limited interpolation
// (Resampler.h) and fitted into 512 taps (a longer response ends in a 64-tap half-cosine fade).

#include "BuiltInFilterSets.h"
#include "KemarFamily.h"
#include "OmnitoneHrirs.h"
#include "Resampler.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace corvina;
using namespace corvina::hrtf;

constexpr int taps = BuiltInFilterSets::numTaps;
constexpr int fadeTaps = 64; // a response longer than 512 taps ends in a half-cosine fade


// A response fitted into 512 taps.
std::vector<double> fitted (std::vector<double> response)
{
    if ((int) response.size() > taps)
    {
        for (int i = 0; i < fadeTaps; ++i)
            response[(size_t) (taps - fadeTaps + i)] *= 0.5 * (1.0 + std::cos (3.14159265358979323846 * (i + 1) / (fadeTaps + 1)));
    }
    response.resize ((size_t) taps, 0.0);
    return response;
}

int degreeOf (int acn) { return (int) std::floor (std::sqrt ((double) acn)); }

// The KU 100 filters of one order at one rate.
EarFilters ku100 (const ShHrirs& hrirs, int rate)
{
    EarFilters filters;
    for (int acn = 0; acn < 16; ++acn)
    {
        if (acn >= (int) hrirs.left.size())
        {
            filters[0][(size_t) acn].assign ((size_t) taps, 0.0);
            filters[1][(size_t) acn].assign ((size_t) taps, 0.0);
            continue;
        }
        const auto l = degreeOf (acn), m = acn - l * (l + 1);
        const auto left = fitted (resampleResponse (hrirs.left[(size_t) acn], hrirs.sampleRate, rate));
        auto right = left;
        if (m < 0)
            for (auto& x : right)
                x = -x;
        filters[0][(size_t) acn] = left;
        filters[1][(size_t) acn] = right;
    }
    return filters;
}

// Filters at `fromRate` resampled to `rate` and fitted into 512 taps.
EarFilters atRate (const EarFilters& filters, double fromRate, int rate)
{
    EarFilters result;
    for (int ear = 0; ear < 2; ++ear)
        for (int acn = 0; acn < 16; ++acn)
            result[(size_t) ear][(size_t) acn] = fitted (resampleResponse (filters[(size_t) ear][(size_t) acn], fromRate, rate));
    return result;
}

void appendSet (std::vector<std::uint8_t>& out, const EarFilters& filters)
{
    for (const auto& ear : filters)
        for (const auto& filter : ear)
            for (int i = 0; i < taps; ++i)
            {
                const auto value = (float) filter[(size_t) i];
                std::uint32_t bits;
                std::memcpy (&bits, &value, 4);
                for (int b = 0; b < 4; ++b)
                    out.push_back ((std::uint8_t) (bits >> (8 * b)));
            }
}
} // namespace

int main (int argc, char** argv)
{
    std::string omnitone, kemar, outPath;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--omnitone")
            omnitone = argv[i + 1];
        else if (option == "--kemar")
            kemar = argv[i + 1];
        else if (option == "--out")
            outPath = argv[i + 1];
    }
    if (omnitone.empty() || kemar.empty() || outPath.empty())
    {
        std::fprintf (stderr, "usage: %s --omnitone <omnitone/test/resources> --kemar <sofa file> --out <file>\n", argv[0]);
        return 2;
    }

    SofaReader kemarHrirs;
    if (! kemarHrirs.read (kemar))
    {
        std::fprintf (stderr, "cannot read %s\n", kemar.c_str());
        return 1;
    }
    // [order - 1] with max-rE weights, and plain
    std::vector<EarFilters> kemarMaxRe, kemarPlain;
    for (int order = 1; order <= 3; ++order)
    {
        kemarMaxRe.push_back (virtualLoudspeakerFilters (kemarHrirs, order, true));
        kemarPlain.push_back (virtualLoudspeakerFilters (kemarHrirs, order, false));
    }
    const double kemarRate = kemarHrirs.getSampleRate();

    std::string error;
    const char* modules[] { "foa", "soa", "toa" };
    std::vector<ShHrirs> ku100Orders;
    for (int order = 1; order <= 3; ++order)
    {
        ku100Orders.push_back (readOmnitoneModule (omnitone + "/omnitone-" + modules[order - 1] + "-hrir-base64.js",
                                                   (order + 1) * (order + 1), error));
        if (ku100Orders.back().left.empty())
        {
            std::fprintf (stderr, "%s\n", error.c_str());
            return 1;
        }
    }

    // Which type, order and rate each set number holds, from the selection table itself.
    struct SetContent
    {
        int type = -1, order = 0, rate = 0;
    };
    std::array<SetContent, BuiltInFilterSets::numSets> contents {};
    for (int row = 0; row < 5; ++row)
        for (int type = 0; type < BuiltInFilterSets::numTypes; ++type)
            for (int order = 1; order <= 3; ++order)
            {
                const auto set = BuiltInFilterSets::setIndex (BuiltInFilterSets::rowRates[row], type, order - 1);
                auto& content = contents[(size_t) set];
                if (content.type < 0 || (content.type == type && content.rate == BuiltInFilterSets::rowRates[row]))
                {
                    const auto setOrder = type == 0 ? 3 : type == 3 ? 2 : order;
                    content = { type, setOrder, BuiltInFilterSets::rowRates[row] };
                }
            }

    std::vector<std::uint8_t> bytes;
    for (int set = 0; set < BuiltInFilterSets::numStoredSets; ++set)
    {
        const auto& content = contents[(size_t) (set == BuiltInFilterSets::initialSet ? 0 : set)];
        const auto o = (size_t) content.order - 1;
        switch (content.type)
        {
            case 1:  appendSet (bytes, atRate (kemarMaxRe[o], kemarRate, content.rate)); break;
            case 2:  appendSet (bytes, ku100 (ku100Orders[o], content.rate)); break;
            default: appendSet (bytes, atRate (kemarPlain[o], kemarRate, content.rate)); break; // types 0 and 3
        }
        std::printf ("set %2d: type %d, order %d, %d Hz\n", set, content.type, content.order, content.rate);
    }

    std::ofstream out (outPath, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    if (! out || bytes.size() != BuiltInFilterSets::totalBytes)
    {
        std::fprintf (stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
