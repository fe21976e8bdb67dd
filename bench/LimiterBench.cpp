// Cost of Tessane's PeakLimiter per second of 16-channel 48 kHz audio, in 512-frame blocks, beside
// a plain limiter with the same gain law whose window maximum is a full O(attack) scan per frame.

#include "Bench.h"
#include "PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kChannels = 16;
constexpr int kSampleRate = 48000;
constexpr int kBlock = 512;
constexpr int kSeconds = 10;
constexpr float kThreshold = 0.5f;
constexpr float kReleaseMs = 20.0f;

volatile float sink = 0.0f; // keeps the work observable

// Baseline: same gain law and clip, fixed delay of attack samples, window maximum found by
// scanning all attack + 1 stored frame peaks every frame.
class NaiveWindowLimiter
{
public:
    NaiveWindowLimiter (int numChannels, int sampleRate, float attackMs, float releaseMs, float thresholdIn)
        : channels (numChannels), threshold (thresholdIn)
    {
        attack = std::max (1, (int) ((float) sampleRate * attackMs / 1000.0f));
        attackCoef = (float) std::pow (0.1, 1.0 / (attack + 1));
        releaseCoef = (float) std::pow (0.1, 1.0 / ((double) ((float) sampleRate * releaseMs / 1000.0f) + 1.0));
        peaks.assign ((size_t) attack + 1, 0.0f);
        lines.assign ((size_t) channels * (size_t) (attack + 1), 0.0f); // [channel][attack + 1]
    }

    // channels [numChannels][numFrames], in place
    void process (float* const* io, int numFrames)
    {
        const int length = attack + 1;
        for (int i = 0; i < numFrames; ++i)
        {
            float peak = threshold;
            for (int c = 0; c < channels; ++c)
                peak = std::max (peak, std::fabs (io[c][i]));
            peaks[(size_t) pos] = peak;

            float windowMax = 0.0f;
            for (float p : peaks)
                windowMax = std::max (windowMax, p);

            const float target = windowMax > threshold ? threshold / windowMax : 1.0f;
            aim = gain > target ? std::min (aim, (target - 0.1f * gain) * 1.1111112f) : target;
            if (gain > aim)
                gain = std::max (target, aim + (gain - aim) * attackCoef);
            else
                gain = aim + (gain - aim) * releaseCoef;

            // the slot about to be overwritten holds the sample of attack frames ago
            const int readPos = pos + 1 == length ? 0 : pos + 1;
            for (int c = 0; c < channels; ++c)
            {
                float* line = lines.data() + (size_t) c * (size_t) length;
                line[pos] = io[c][i];
                io[c][i] = std::min (threshold, std::max (-threshold, line[readPos] * gain));
            }
            pos = readPos;
        }
    }

private:
    int channels;
    float threshold;
    int attack = 1;
    float attackCoef = 0.0f, releaseCoef = 0.0f, gain = 1.0f, aim = 1.0f;
    std::vector<float> peaks; // [attack + 1] frame peaks
    std::vector<float> lines;
    int pos = 0;
};

// kSeconds of loud noise, [channel][frame]
const std::vector<std::vector<float>>& testSignal()
{
    static const std::vector<std::vector<float>> signal = []
    {
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> dist (-1.5f, 1.5f);
        std::vector<std::vector<float>> s (kChannels, std::vector<float> ((size_t) (kSeconds * kSampleRate)));
        for (auto& line : s)
            for (auto& x : line)
                x = dist (rng);
        return s;
    }();
    return signal;
}

// Feeds the whole signal through `limiter` in kBlock-frame blocks (each copied into a work block,
// as a host buffer would be).
template <typename Limiter>
void runSignal (Limiter& limiter)
{
    const auto& signal = testSignal();
    std::vector<std::vector<float>> work (kChannels, std::vector<float> (kBlock));
    std::vector<float*> pointers (kChannels);
    for (int c = 0; c < kChannels; ++c)
        pointers[(size_t) c] = work[(size_t) c].data();

    const int total = (int) signal[0].size();
    float checksum = 0.0f;
    for (int start = 0; start < total; start += kBlock)
    {
        const int n = std::min (kBlock, total - start);
        for (int c = 0; c < kChannels; ++c)
            std::copy_n (signal[(size_t) c].begin() + start, n, work[(size_t) c].begin());
        limiter.process (pointers.data(), n);
        checksum += work[0][0];
    }
    sink = sink + checksum;
}
} // namespace

VELMORA_BENCH (limiterCost)
{
    const double audioSeconds = kSeconds;
    for (float attackMs : {1.0f, 40.0f})
    {
        const std::string setting = "16 ch 48 kHz attack " + std::to_string ((int) attackMs) + " ms";

        const auto runNaive = [attackMs]
        {
            NaiveWindowLimiter limiter (kChannels, kSampleRate, attackMs, kReleaseMs, kThreshold);
            runSignal (limiter);
        };
        const auto runSectioned = [attackMs]
        {
            // created as the processor does (largest sizes), then set to the measured case
            tessane::PeakLimiter limiter (kChannels, 192000, 40.0f, kReleaseMs, kThreshold);
            limiter.setAttackTime (attackMs);
            limiter.setSampleRate (kSampleRate);
            runSignal (limiter);
        };
        const double naive = velmora::bench::medianSeconds (runNaive);
        const double sectioned = velmora::bench::medianSeconds (runSectioned);

        velmora::bench::report ("naive O(attack) window limiter, " + setting, naive, audioSeconds, naive);
        velmora::bench::report ("PeakLimiter, " + setting, sectioned, audioSeconds, naive);
    }
}
