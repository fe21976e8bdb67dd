#include "OmnitoneHrirs.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace corvina::hrtf
{
namespace
{
    std::vector<std::uint8_t> decodeBase64 (const std::string& text)
    {
        std::vector<std::uint8_t> bytes;
        std::uint32_t accumulator = 0;
        int bits = 0;
        for (const char c : text)
        {
            int value = -1;
            if (c >= 'A' && c <= 'Z') value = c - 'A';
            else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
            else if (c >= '0' && c <= '9') value = c - '0' + 52;
            else if (c == '+') value = 62;
            else if (c == '/') value = 63;
            if (value < 0)
                continue; // padding
            accumulator = (accumulator << 6) | (std::uint32_t) value;
            bits += 6;
            if (bits >= 8)
            {
                bits -= 8;
                bytes.push_back ((std::uint8_t) ((accumulator >> bits) & 0xff));
            }
        }
        return bytes;
    }

    std::uint32_t read32 (const std::vector<std::uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((std::uint32_t) b[at + 3] << 24); }
    std::uint16_t read16 (const std::vector<std::uint8_t>& b, size_t at) { return (std::uint16_t) (b[at] | (b[at + 1] << 8)); }

    // A 16-bit PCM WAV as [channel][frame] in -1 ... 1.
    bool parseWav (const std::vector<std::uint8_t>& wav, int& rate, std::vector<std::vector<double>>& channels)
    {
        if (wav.size() < 12 || std::string (wav.begin(), wav.begin() + 4) != "RIFF" || std::string (wav.begin() + 8, wav.begin() + 12) != "WAVE")
            return false;
        int numChannels = 0, bitsPerSample = 0;
        for (size_t at = 12; at + 8 <= wav.size();)
        {
            const std::string id (wav.begin() + (long) at, wav.begin() + (long) at + 4);
            const auto size = read32 (wav, at + 4);
            const auto body = at + 8;
            if (body + size > wav.size())
                return false;
            if (id == "fmt " && size >= 16)
            {
                if (read16 (wav, body) != 1)
                    return false;
                numChannels = read16 (wav, body + 2);
                rate = (int) read32 (wav, body + 4);
                bitsPerSample = read16 (wav, body + 14);
            }
            else if (id == "data")
            {
                if (numChannels <= 0 || bitsPerSample != 16)
                    return false;
                const auto frames = size / (2u * (unsigned) numChannels);
                channels.assign ((size_t) numChannels, std::vector<double> (frames));
                for (size_t f = 0; f < frames; ++f)
                    for (size_t c = 0; c < (size_t) numChannels; ++c)
                        channels[c][f] = (std::int16_t) read16 (wav, body + 2 * (f * (size_t) numChannels + c)) / 32768.0;
                return true;
            }
            at = body + size + (size & 1);
        }
        return false;
    }
} // namespace

ShHrirs readOmnitoneModule (const std::string& path, int channels, std::string& error)
{
    std::ifstream file (path);
    if (! file)
    {
        error = "cannot open " + path;
        return {};
    }
    std::stringstream text;
    text << file.rdbuf();
    const auto source = text.str();

    ShHrirs result;
    for (size_t at = source.find ('"'); at != std::string::npos && (int) result.left.size() < channels;)
    {
        const auto end = source.find ('"', at + 1);
        if (end == std::string::npos)
            break;
        int rate = 0;
        std::vector<std::vector<double>> pair;
        if (! parseWav (decodeBase64 (source.substr (at + 1, end - at - 1)), rate, pair) || pair.size() != 2)
        {
            error = "unreadable WAV in " + path;
            return {};
        }
        if (result.sampleRate != 0 && rate != result.sampleRate)
        {
            error = "mixed sample rates in " + path;
            return {};
        }
        result.sampleRate = rate;
        for (auto& channel : pair)
            if ((int) result.left.size() < channels)
                result.left.push_back (std::move (channel));
        at = source.find ('"', end + 1);
    }
    if ((int) result.left.size() != channels)
    {
        error = path + " holds fewer than " + std::to_string (channels) + " channels";
        return {};
    }
    return result;
}
} // namespace corvina::hrtf
