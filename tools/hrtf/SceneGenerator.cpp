// Writes a generated third-order ambiX scene (16 channels, ACN, SN3D, 32-bit float WAV) for the
// demo: a click train circling the listener once in the horizontal plane, a 440 Hz tone fixed
// at 90 degrees left, and soft noise from behind and above. Deterministic.
//
//   corvina-scene <out.wav> [seconds] [rate]

#include "SofaDecoder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
void put32 (std::ofstream& out, std::uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        out.put ((char) ((v >> (8 * b)) & 0xff));
}

void put16 (std::ofstream& out, std::uint16_t v)
{
    out.put ((char) (v & 0xff));
    out.put ((char) (v >> 8));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <out.wav> [seconds] [rate]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::stod (argv[2]) : 8.0;
    const int rate = argc > 3 ? std::stoi (argv[3]) : 48000;
    const int channels = 16;
    const auto frames = (std::uint32_t) (seconds * rate);
    constexpr double pi = 3.14159265358979323846;

    std::vector<float> samples ((size_t) frames * channels, 0.0f);
    std::mt19937 random (1);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const auto tone = corvina::SofaDecoder::harmonics (90.0, 0.0);
    const auto above = corvina::SofaDecoder::harmonics (180.0, 45.0);
    for (std::uint32_t n = 0; n < frames; ++n)
    {
        const double t = (double) n / rate;
        const double phase = std::fmod (t * 8.0, 1.0); // eight clicks a second
        const double click = phase < 0.004 ? 0.5 * std::sin (2.0 * pi * 2000.0 * t) * (1.0 - phase / 0.004) : 0.0;
        const auto circling = corvina::SofaDecoder::harmonics (360.0 * t / seconds, 0.0);
        const double sine = 0.1 * std::sin (2.0 * pi * 440.0 * t);
        const double hiss = 0.03 * noise (random);
        for (int c = 0; c < channels; ++c)
            samples[(size_t) n * channels + (size_t) c] = (float) (click * circling[(size_t) c] + sine * tone[(size_t) c] + hiss * above[(size_t) c]);
    }

    std::ofstream out (argv[1], std::ios::binary);
    const std::uint32_t dataBytes = frames * channels * 4;
    out.write ("RIFF", 4);
    put32 (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put32 (out, 16);
    put16 (out, 3); // IEEE float
    put16 (out, (std::uint16_t) channels);
    put32 (out, (std::uint32_t) rate);
    put32 (out, (std::uint32_t) rate * channels * 4);
    put16 (out, (std::uint16_t) (channels * 4));
    put16 (out, 32);
    out.write ("data", 4);
    put32 (out, dataBytes);
    out.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) dataBytes);
    if (! out)
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
