#pragma once

#include <string>
#include <vector>

namespace corvina
{
// Reads a SOFA file of the convention "SimpleFreeFieldHRIR" through the netCDF library: the
// whole file is opened, read into memory and closed in one call, so later conversions need no
// file access.
//
// Threads: any thread but the audio thread; the owner serialises read() against every reader
// of the data (the renderer's conversion).
class SofaReader
{
public:
    // Refusals beyond the format's own: larger files are not plausible HRIR sets and would make
    // a damaged file allocate without bound.
    static constexpr long long maxMeasurements = 100000;
    static constexpr long long maxResponseLength = 1 << 20;  // samples
    static constexpr long long maxTotalSamples = 1LL << 25;   // M x 2 x N floats (128 MB)
    static constexpr int maxAttributeLength = 500;

    // false (and the reader left empty) on any failure.
    bool read (const std::string& path);
    void clear();

    bool isLoaded() const noexcept { return loaded; }
    int getNumMeasurements() const noexcept { return measurements; }
    int getResponseLength() const noexcept { return length; }
    unsigned int getSampleRate() const noexcept { return sampleRate; }

    // Measurement i: azimuth (degrees, 0 ... 360), elevation (degrees), distance (metres).
    float getAzimuth (int i) const noexcept { return azimuths[(size_t) i]; }
    float getElevation (int i) const noexcept { return elevations[(size_t) i]; }
    float getDistance (int i) const noexcept { return distances[(size_t) i]; }
    // Onset delay in samples of receiver r (0 left, 1 right), 0 ... N.
    int getDelay (int i, int receiver) const noexcept { return delays[(size_t) (2 * i + receiver)]; }
    // The response of receiver r, N samples, normalised so that no sample exceeds 1.
    const float* getResponse (int i, int receiver) const noexcept
    {
        return responses.data() + ((size_t) i * 2 + (size_t) receiver) * (size_t) length;
    }

    // The measurement nearest to (azimuth, elevation, distance) by the sum of absolute
    // differences, without wrap-around; on equal sums the later one. Left and right responses
    // are copied into `size`-sample buffers at their delays (cut at the end with a ten-sample
    // fade when they do not fit). Silence when nothing is loaded.
    void nearestPair (int azimuth, int elevation, float distance, int size, float* left, float* right) const noexcept;

private:
    bool loaded = false;
    int measurements = 0, length = 0;
    unsigned int sampleRate = 0;
    std::vector<float> azimuths, elevations, distances;
    std::vector<int> delays;      // [measurement][receiver]
    std::vector<float> responses; // [measurement][receiver][sample]
};
} // namespace corvina
