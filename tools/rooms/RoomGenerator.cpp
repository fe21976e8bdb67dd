// Halvane's room library: simulated first-order ambiX (ACN W Y Z X, SN3D) room responses.
//
//   halvane-rooms <output folder>
//
// writes IR1.wav ... IR30.wav (4 channels, 32-bit float, 48 kHz), one room per row of the response
// table, and DefaultResponse.f32 (the engine's built-in response: 4 x 120000 raw little-endian
// floats, one channel after the other). Each room is a shoebox of the row's type: image-source
// early reflections up to the mixing time plus a diffuse tail of decaying noise in three bands
// (highs decay faster than lows). The tail's decay is calibrated until the response's decay time,
// measured back by Schroeder integration (T30 fit from -5 to -35 dB, extrapolated to 60 dB),
// matches the row's "Decay". Fully deterministic: fixed seeds, no clock, no platform randomness.

#include "ResponseTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr double speedOfSound = 343.0; // m/s
constexpr int numChannels = 4;         // W Y Z X

using Response = std::vector<std::vector<float>>; // [channel][sample]

struct RoomShape
{
    double length, width, height;       // m
    double sourceDistance;              // m, straight ahead of the listener
    double earlyEnd;                    // s, end of the image-source part
    double reflectionScale;             // < 1 for open spaces (outdoor)
};

// Deterministic noise: xorshift64*, uniform in [-1, 1).
class Noise
{
public:
    explicit Noise (std::uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 1) {}
    double next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const auto bits = (state * 0x2545F4914F6CDD1Dull) >> 11; // 53 bits
        return static_cast<double> (bits) / 4503599627370496.0 - 1.0;
    }

private:
    std::uint64_t state;
};

RoomShape shapeFor (const std::string& type, int id)
{
    // A small, deterministic variation per room so that rooms of one type differ.
    const double v = 1.0 + 0.08 * ((id * 37) % 7 - 3) / 3.0;
    if (type == "Church")       return { 32.0 * v, 16.0 * v, 14.0, 8.0, 0.12, 1.0 };
    if (type == "Large Hall")   return { 26.0 * v, 14.0 * v, 7.0, 6.0, 0.09, 1.0 };
    if (type == "Hall")         return { 14.0 * v, 3.0 * v, 3.0, 4.0, 0.05, 1.0 };
    if (type == "Car")          return { 2.2 * v, 1.5, 1.2, 0.6, 0.006, 1.0 };
    if (type == "Outdoor")      return { 30.0 * v, 24.0 * v, 12.0, 5.0, 0.06, 0.35 };
    if (type == "Studio")       return { 9.0 * v, 7.0 * v, 3.5, 3.0, 0.035, 1.0 };
    if (type == "Concert Hall") return { 40.0 * v, 24.0 * v, 17.0, 10.0, 0.1, 1.0 };
    return { 4.2 * v, 3.4 * v, 2.6, 1.8, 0.025, 1.0 }; // Room
}

// Decay time in seconds of channel 0 by Schroeder backward integration and a least-squares line
// through the energy decay curve between -5 and -35 dB.
double measureDecay (const std::vector<float>& w)
{
    std::vector<double> curve (w.size() + 1, 0.0);
    for (size_t i = w.size(); i-- > 0;)
        curve[i] = curve[i + 1] + static_cast<double> (w[i]) * w[i];
    if (curve[0] <= 0.0)
        return 0.0;

    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < w.size(); ++i)
    {
        const auto level = 10.0 * std::log10 (std::max (curve[i] / curve[0], 1e-30));
        if (level > -5.0)
            continue;
        if (level < -35.0)
            break;
        const auto t = static_cast<double> (i) / sampleRate;
        n += 1; sx += t; sy += level; sxx += t * t; sxy += t * level;
    }
    const auto slope = (n * sxy - sx * sy) / (n * sxx - sx * sx); // dB per second
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

// Adds a unit plane wave from direction (x, y, z) (any length) with `gain` at fractional delay.
void addArrival (Response& response, double delaySeconds, double gain, double x, double y, double z)
{
    const auto r = std::sqrt (x * x + y * y + z * z);
    const double encoding[numChannels] { 1.0, y / r, z / r, x / r };
    const auto position = delaySeconds * sampleRate;
    const auto index = static_cast<size_t> (position);
    const auto fraction = position - static_cast<double> (index);
    if (index + 1 >= response[0].size())
        return;
    for (int c = 0; c < numChannels; ++c)
    {
        response[(size_t) c][index] += static_cast<float> (gain * encoding[c] * (1.0 - fraction));
        response[(size_t) c][index + 1] += static_cast<float> (gain * encoding[c] * fraction);
    }
}

// The direct sound and every image source arriving before shape.earlyEnd. Each reflection falls
// with 1 / distance and with the room's exponential decay envelope (60 dB in `decay` seconds):
// since image sources grow in number with the square of their distance, the early part then decays
// at the room's rate, and the tail continues it.
void addEarlyReflections (Response& response, const RoomShape& shape, double earlyEnd, double decay)
{
    const double room[3] { shape.length, shape.width, shape.height };
    const double listener[3] { 0.4 * shape.length, 0.55 * shape.width, std::min (1.6, 0.6 * shape.height) };
    const double source[3] { listener[0] + shape.sourceDistance, listener[1] + 0.1 * shape.width, listener[2] };
    const auto reach = speedOfSound * earlyEnd;
    const auto direct = shape.sourceDistance;

    int bounds[3];
    for (int a = 0; a < 3; ++a)
        bounds[a] = static_cast<int> (std::ceil (reach / (2.0 * room[a]))) + 1;

    for (int nx = -bounds[0]; nx <= bounds[0]; ++nx)
        for (int ny = -bounds[1]; ny <= bounds[1]; ++ny)
            for (int nz = -bounds[2]; nz <= bounds[2]; ++nz)
                for (int parity = 0; parity < 8; ++parity)
                {
                    const int n[3] { nx, ny, nz };
                    double image[3];
                    int bounces = 0;
                    for (int a = 0; a < 3; ++a)
                    {
                        const bool mirrored = (parity >> a) & 1;
                        image[a] = 2.0 * n[a] * room[a] + (mirrored ? -source[a] : source[a]);
                        bounces += std::abs (2 * n[a] - (mirrored ? 1 : 0));
                    }
                    const double d[3] { image[0] - listener[0], image[1] - listener[1], image[2] - listener[2] };
                    const auto distance = std::sqrt (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    if (distance > reach)
                        continue;
                    const auto delay = distance / speedOfSound;
                    auto gain = direct / distance * std::exp (-6.907755 * (delay - direct / speedOfSound) / decay);
                    if (bounces > 0)
                        gain *= shape.reflectionScale;
                    addArrival (response, delay, gain, d[0], d[1], d[2]);
                }
}

// Diffuse tail: three bands of noise (split at 500 Hz and 4 kHz) decaying at their own times,
// faded in from the direct sound to the end of the early part. Directional channels carry a
// third of W's power each, as a diffuse field does in SN3D.
void addTail (Response& response, double decay, double start, double earlyEnd, double level, int seed)
{
    const double bandDecay[3] { 1.15 * decay, decay, 0.55 * decay };
    const double bandLevel[3] { 1.0, 0.8, 0.5 };
    const auto lowCoefficient = 1.0 - std::exp (-2.0 * M_PI * 500.0 / sampleRate);
    const auto highCoefficient = 1.0 - std::exp (-2.0 * M_PI * 4000.0 / sampleRate);
    const auto length = response[0].size();

    for (int c = 0; c < numChannels; ++c)
    {
        Noise noise (static_cast<std::uint64_t> (seed * 16 + c));
        const auto channelGain = c == 0 ? 1.0 : 1.0 / std::sqrt (3.0);
        double low = 0.0, belowHigh = 0.0;
        for (size_t i = 0; i < length; ++i)
        {
            const auto t = static_cast<double> (i) / sampleRate;
            const auto white = noise.next();
            low += lowCoefficient * (white - low);
            belowHigh += highCoefficient * (white - belowHigh);
            const double bands[3] { low, belowHigh - low, white - belowHigh };
            if (t < start)
                continue;
            const auto fadeIn = t >= earlyEnd ? 1.0 : 0.5 - 0.5 * std::cos (M_PI * (t - start) / (earlyEnd - start));
            double sample = 0.0;
            for (int b = 0; b < 3; ++b)
                sample += bands[b] * bandLevel[b] * std::exp (-6.907755 * (t - earlyEnd) / bandDecay[b]);
            response[(size_t) c][i] += static_cast<float> (level * channelGain * fadeIn * sample);
        }
    }
}

double energy (const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < std::min (to, samples.size()); ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return sum;
}

// One room of `decay` seconds and `length` samples. Early part and tail are built for an
// effective decay time, which is adjusted until the measured decay matches.
Response makeRoomFor (const RoomShape& shape, double decay, size_t length, int seed)
{
    const auto start = shape.sourceDistance / speedOfSound;
    const auto earlyEnd = std::max (std::min (shape.earlyEnd, start + 0.2 * decay), start + 0.004);

    Response room (numChannels, std::vector<float> (length, 0.0f));
    addEarlyReflections (room, shape, earlyEnd, decay);

    // Tail level: the early part's energy density just before its end.
    const auto window = static_cast<size_t> (0.3 * (earlyEnd - start) * sampleRate) + 1;
    const auto endIndex = static_cast<size_t> (earlyEnd * sampleRate);
    const auto density = std::max (energy (room[0], endIndex - window, endIndex) / static_cast<double> (window), 1e-4);
    addTail (room, decay, start, earlyEnd, std::sqrt (density / 0.5), seed);
    return room;
}

Response makeRoom (const RoomShape& shape, double decay, size_t length, int seed)
{
    Response room;
    auto effective = decay;
    for (int iteration = 0; iteration < 12; ++iteration)
    {
        room = makeRoomFor (shape, effective, length, seed);
        const auto measured = measureDecay (room[0]);
        if (measured <= 0.0 || std::abs (measured / decay - 1.0) < 0.01)
            break;
        effective = std::clamp (effective * decay / measured, 0.5 * decay, 2.0 * decay);
    }

    // Unit energy in W, so that every room sounds about as loud as its input.
    const auto scale = 1.0 / std::sqrt (energy (room[0], 0, length));
    for (auto& channel : room)
        for (auto& sample : channel)
            sample = static_cast<float> (sample * scale);
    return room;
}

void put32 (std::FILE* file, std::uint32_t value)
{
    const unsigned char bytes[4] { (unsigned char) value, (unsigned char) (value >> 8), (unsigned char) (value >> 16),
                                   (unsigned char) (value >> 24) };
    std::fwrite (bytes, 1, 4, file);
}

void put16 (std::FILE* file, std::uint16_t value)
{
    const unsigned char bytes[2] { (unsigned char) value, (unsigned char) (value >> 8) };
    std::fwrite (bytes, 1, 2, file);
}

void putFloat (std::FILE* file, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, 4);
    put32 (file, bits);
}

bool writeWav (const std::string& path, const Response& response)
{
    auto* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const auto frames = static_cast<std::uint32_t> (response[0].size());
    const auto dataBytes = frames * numChannels * 4u;
    std::fwrite ("RIFF", 1, 4, file);
    put32 (file, 36u + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, file);
    put32 (file, 16);
    put16 (file, 3); // IEEE float
    put16 (file, numChannels);
    put32 (file, sampleRate);
    put32 (file, sampleRate * numChannels * 4u);
    put16 (file, numChannels * 4);
    put16 (file, 32);
    std::fwrite ("data", 1, 4, file);
    put32 (file, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < numChannels; ++c)
            putFloat (file, response[(size_t) c][i]);
    return std::fclose (file) == 0;
}

bool writeRaw (const std::string& path, const Response& response)
{
    auto* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    for (const auto& channel : response)
        for (auto sample : channel)
            putFloat (file, sample);
    return std::fclose (file) == 0;
}

size_t lengthFor (double decay)
{
    // Long enough for the tail to fall about 80 dB; at most 29 s (the loader takes < 30 s).
    return static_cast<size_t> (std::min (29.0, std::max (0.25, 1.35 * decay + 0.05)) * sampleRate);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: halvane-rooms <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];

    for (int row = 0; row < halvane::numLibraryResponses; ++row)
    {
        const auto& entry = halvane::responseRows[row];
        const auto id = std::atoi (entry.id);
        const auto decay = std::atof (entry.decay);
        const auto room = makeRoom (shapeFor (entry.type, id), decay, lengthFor (decay), id);
        const auto path = folder + "/IR" + std::to_string (id) + ".wav";
        if (! writeWav (path, room))
        {
            std::fprintf (stderr, "halvane-rooms: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf ("IR%-2d %-12s decay %.2f s, measured %.3f s, %zu samples\n", id, entry.type, decay,
                     measureDecay (room[0]), room[0].size());
    }

    // The engine's built-in response: a mid-sized hall of 1.5 s, 2.5 s long.
    const auto defaultRoom = makeRoom (shapeFor ("Studio", 0), 1.5, 120000, 0);
    if (! writeRaw (folder + "/DefaultResponse.f32", defaultRoom))
    {
        std::fprintf (stderr, "halvane-rooms: cannot write the default response\n");
        return 1;
    }
    return 0;
}
