// Cost of Pivora's PannerEngine per second of 48 kHz audio: an 8.0 layout (8 sources) into
// order 3 (16 channels) in 512-frame blocks, settled and with the direction automated every
// block, beside a plain encoder that evaluates the harmonics for every sample.

#include "Bench.h"
#include "PannerEngine.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kSources = 8;
constexpr int kOutputs = 16;
constexpr int kSampleRate = 48000;
constexpr int kBlock = 512;
constexpr int kSeconds = 5;
constexpr int kLayout = 15; // "8.0 - L R C Cs Ls Rs Sl Sr"

volatile float sink = 0.0f; // keeps the work observable

// [source][frame] noise, kSeconds long
const std::vector<std::vector<float>>& testSignal()
{
    static const std::vector<std::vector<float>> signal = [] {
        std::mt19937 rng (2);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<std::vector<float>> s (kSources, std::vector<float> ((size_t) (kSeconds * kSampleRate)));
        for (auto& line : s)
            for (auto& x : line)
                x = dist (rng);
        return s;
    }();
    return signal;
}

// Baseline: the 16 SN3D harmonics of every source recomputed from its angles at every sample.
class PerSampleEncoder
{
public:
    explicit PerSampleEncoder (const float* layoutDegrees)
    {
        for (int s = 0; s < kSources; ++s)
            azimuths[s] = -layoutDegrees[s] * 3.1415927f / 180.0f;
    }

    // inputs [kSources][n], outputs [kOutputs][n]
    void process (const float* const* inputs, float* const* outputs, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            float acc[kOutputs] {};
            for (int s = 0; s < kSources; ++s)
            {
                const float phi = azimuths[s], theta = 0.1f;
                const float ca = std::cos (phi), sa = std::sin (phi), c2 = std::cos (2 * phi), s2 = std::sin (2 * phi);
                const float c3 = std::cos (3 * phi), s3 = std::sin (3 * phi);
                const float ce = std::cos (theta), se = std::sin (theta), s2e = std::sin (2 * theta);
                const float x = 0.5f * inputs[s][i];
                const float h[kOutputs] { 1, sa * ce, se, ca * ce, 0.8660254f * s2 * ce * ce, 0.8660254f * sa * s2e,
                                          1.5f * se * se - 0.5f, 0.8660254f * ca * s2e, 0.8660254f * c2 * ce * ce,
                                          0.7905694f * s3 * ce * ce * ce, 1.9364917f * s2 * se * ce * ce,
                                          0.61237246f * sa * ce * (5 * se * se - 1), 0.5f * se * (5 * se * se - 3),
                                          0.61237246f * ca * ce * (5 * se * se - 1), 1.9364917f * c2 * se * ce * ce,
                                          0.7905694f * c3 * ce * ce * ce };
                for (int c = 0; c < kOutputs; ++c)
                    acc[c] += h[c] * x;
            }
            for (int c = 0; c < kOutputs; ++c)
                outputs[c][i] = acc[c];
        }
    }

private:
    float azimuths[kSources] {};
};

// Feeds the whole signal through `encode (inputs, outputs, n, blockIndex)` in kBlock-frame blocks.
template <typename Encode>
void runSignal (Encode&& encode)
{
    const auto& signal = testSignal();
    std::vector<const float*> inputs (kSources);
    std::vector<std::vector<float>> out (kOutputs, std::vector<float> (kBlock));
    std::vector<float*> outputs (kOutputs);
    for (int c = 0; c < kOutputs; ++c)
        outputs[(size_t) c] = out[(size_t) c].data();

    const int total = (int) signal[0].size();
    float checksum = 0.0f;
    for (int start = 0, block = 0; start < total; start += kBlock, ++block)
    {
        const int n = std::min (kBlock, total - start);
        for (int s = 0; s < kSources; ++s)
            inputs[(size_t) s] = signal[(size_t) s].data() + start;
        encode (inputs.data(), outputs.data(), n, block);
        checksum += out[1][0];
    }
    sink = sink + checksum;
}

pivora::PannerSettings settings (float azimuth)
{
    pivora::PannerSettings s;
    s.layoutId = kLayout;
    s.azimuth = azimuth;
    s.elevation = 0.53f;
    s.width = 1.0f;
    return s;
}
} // namespace

VELMORA_BENCH (pannerCost)
{
    const double audioSeconds = kSeconds;
    const std::string setting = "8.0 into order 3, 48 kHz";

    const auto runPerSample = [] {
        const float degrees[kSources] { -45, 45, 0, 180, -135, 135, -90, 90 };
        PerSampleEncoder encoder (degrees);
        runSignal ([&] (const float* const* in, float* const* out, int n, int) { encoder.process (in, out, n); });
    };
    const auto runSettled = [] {
        pivora::PannerEngine engine;
        engine.applySettings (settings (0.6f));
        engine.setEncodedSources (kSources);
        runSignal ([&] (const float* const* in, float* const* out, int n, int) {
            engine.process (in, kSources, out, kOutputs, n, kSources);
        });
    };
    const auto runAutomated = [] {
        pivora::PannerEngine engine;
        engine.setEncodedSources (kSources);
        runSignal ([&] (const float* const* in, float* const* out, int n, int block) {
            engine.applySettings (settings (0.5f + 0.001f * static_cast<float> (block % 200)));
            engine.process (in, kSources, out, kOutputs, n, kSources);
        });
    };

    const double perSample = velmora::bench::medianSeconds (runPerSample);
    const double settled = velmora::bench::medianSeconds (runSettled);
    const double automated = velmora::bench::medianSeconds (runAutomated);
    velmora::bench::report ("per-sample harmonics encoder, " + setting, perSample, audioSeconds, perSample);
    velmora::bench::report ("PannerEngine settled, " + setting, settled, audioSeconds, perSample);
    velmora::bench::report ("PannerEngine, direction moved every block, " + setting, automated, audioSeconds, perSample);
}
