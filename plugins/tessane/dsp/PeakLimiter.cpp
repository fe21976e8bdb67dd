#include "PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace tessane
{
namespace
{
    // One-pole coefficient covering 90 % of a step in (samples + 1) frames; double pow, float result.
    float ninetyPercentCoef (double samples) { return static_cast<float> (std::pow (0.1, 1.0 / (samples + 1.0))); }

    // Section layout of a window of n entries: trunc (sqrt (n)) entries per section.
    int sectionLengthFor (int n) { return std::max (1, static_cast<int> (std::sqrt (static_cast<double> (n)))); }

    int sectionCountFor (int n, int length) { return (n + length - 1) / length; }

    constexpr float attackAimScale = 1.1111112f; // 1 / 0.9 in float: aim so that 90 % of the way lands on the target
    constexpr int extraReleaseMs = 75;
} // namespace

PeakLimiter::PeakLimiter (int maxChannelsIn, int maxSampleRateIn, float maxAttackMsIn, float releaseMsIn,
                          float thresholdIn)
    : maxChannels (std::max (0, maxChannelsIn)), maxSampleRate (maxSampleRateIn), maxAttackMs (maxAttackMsIn),
      delayLength (0), numChannels (maxChannels), sampleRate (maxSampleRateIn), attackMs (maxAttackMsIn),
      releaseMs (releaseMsIn), threshold (thresholdIn), attack (1), attackCoef (0.0f), releaseCoef (0.0f),
      sectionLength (1), sectionCount (1), writePos (0), section (0), sectionStart (0), posInSection (0),
      currentMax (0.0f), otherMax (0.0f), otherMaxSection (0), gain (1.0f), aim (1.0f), extraReleaseFactor (0.0f),
      extraReleaseCoef (0.0f), gainReductionOut (1.0f), delayWritePos (0), smoothedDelay (0.0f)
{
    attack = lookAheadFor (sampleRate, attackMs);

    // The longest look-ahead any later setting can reach is the creation-time one (rates and
    // attack times above the creation values are rejected), so attack + 1 samples per line hold
    // every delay. At the full look-ahead the interpolation's second tap wraps onto the frame just
    // written; its weight is then 0.
    delayLength = attack + 1;

    // Window arrays sized for every look-ahead up to the creation-time one; the padded window
    // sectionLength * sectionCount can exceed attack + 1 by up to sectionLength - 1 entries.
    int peaksCapacity = 0;
    int sectionCapacity = 0;
    for (int n = 2; n <= attack + 1; ++n)
    {
        const int length = sectionLengthFor (n);
        const int count = sectionCountFor (n, length);
        peaksCapacity = std::max (peaksCapacity, length * count);
        sectionCapacity = std::max (sectionCapacity, count);
    }

    peaks.assign (static_cast<size_t> (peaksCapacity), 0.0f);
    sectionMax.assign (static_cast<size_t> (sectionCapacity), 0.0f);
    sectionMaxPos.assign (static_cast<size_t> (sectionCapacity), 0);
    lines.assign (static_cast<size_t> (maxChannels) * static_cast<size_t> (delayLength), 0.0f);

    updateSections();
    attackCoef = ninetyPercentCoef (attack);
    releaseCoef = makeReleaseCoef (releaseMs);
    extraReleaseCoef = ninetyPercentCoef (static_cast<double> (sampleRate) * extraReleaseMs / 1000.0);
}

PeakLimiter::~PeakLimiter() = default;

int PeakLimiter::lookAheadFor (int rate, float attackMs)
{
    // sample count formed in single precision, then truncated; at least 1 sample
    const float samples = static_cast<float> (rate) * attackMs / 1000.0f;
    return samples >= 1.0f ? static_cast<int> (samples) : 1;
}

float PeakLimiter::makeReleaseCoef (float ms) const
{
    // sample count formed in single precision and kept fractional
    const float samples = static_cast<float> (sampleRate) * ms / 1000.0f;
    return ninetyPercentCoef (static_cast<double> (samples));
}

void PeakLimiter::updateSections()
{
    sectionLength = sectionLengthFor (attack + 1);
    sectionCount = sectionCountFor (attack + 1, sectionLength);
}

void PeakLimiter::resetWindow()
{
    writePos = 0;
    section = 0;
    sectionStart = 0;
    posInSection = 0;
    currentMax = 0.0f;
    otherMax = 0.0f;
    otherMaxSection = 0;
    std::fill (peaks.begin(), peaks.end(), 0.0f);
    std::fill (sectionMax.begin(), sectionMax.end(), 0.0f);
    std::fill (sectionMaxPos.begin(), sectionMaxPos.end(), 0);
}

int PeakLimiter::setSampleRate (int newSampleRate)
{
    if (newSampleRate > maxSampleRate)
        return statusRejected;

    sampleRate = newSampleRate;
    attack = lookAheadFor (sampleRate, attackMs);
    updateSections();
    attackCoef = ninetyPercentCoef (attack);
    releaseCoef = makeReleaseCoef (releaseMs);
    smoothedDelay = static_cast<float> (attack);

    resetWindow();
    delayWritePos = 0;
    gain = 1.0f;
    aim = 1.0f;
    std::fill (lines.begin(), lines.end(), 0.0f);
    return statusOk;
}

int PeakLimiter::setAttackTime (float ms)
{
    if (ms > maxAttackMs)
        return statusRejected;

    attack = lookAheadFor (sampleRate, ms);
    updateSections();
    attackCoef = ninetyPercentCoef (attack);
    attackMs = ms;

    // While the delay glides to its new length, the window and the delayed signal are out of step;
    // a slower release for about 300 ms keeps the gain from pumping meanwhile.
    if (releaseMs < static_cast<float> (extraReleaseMs))
    {
        extraReleaseCoef = ninetyPercentCoef (static_cast<double> (sampleRate) * extraReleaseMs / 1000.0);
        extraReleaseFactor = 1.0f;
    }

    // Detector only: gain, aim, the delay lines and smoothedDelay carry on, so the delay glides.
    resetWindow();
    return statusOk;
}

int PeakLimiter::setReleaseTime (float ms)
{
    releaseMs = ms;
    releaseCoef = makeReleaseCoef (ms);
    return statusOk;
}

int PeakLimiter::setThreshold (float linear)
{
    threshold = linear;
    return statusOk;
}

int PeakLimiter::setNumChannels (int n)
{
    if (n > maxChannels)
        return statusRejected;

    numChannels = n;
    const size_t firstCleared = static_cast<size_t> (std::max (0, n)) * static_cast<size_t> (delayLength);
    std::fill (lines.begin() + static_cast<std::ptrdiff_t> (firstCleared), lines.end(), 0.0f);
    return statusOk;
}

int PeakLimiter::getLookAheadSamples() const { return attack; }

float PeakLimiter::getGainReductionDb() const
{
    const float db = -20.0f * std::log10 (gainReductionOut.load (std::memory_order_relaxed));
    return db > 0.0f ? db : 0.0f; // also turns -0 into 0
}

void PeakLimiter::process (float* const* channels, int numFrames)
{
    if (numFrames <= 0)
    {
        gainReductionOut.store (1.0f, std::memory_order_relaxed);
        return;
    }

    const int nChannels = numChannels;
    float* const peakData = peaks.data();
    float* const maxData = sectionMax.data();
    int* const maxPosData = sectionMaxPos.data();
    float* const lineData = lines.data();
    float outputSum = 0.0f; // only a silence test

    for (int i = 0; i < numFrames; ++i)
    {
        // Frame peak, floored at the threshold. A NaN sample never compares greater, so it does
        // not enter the window (every window entry stays >= threshold); it still reaches the output.
        float peak = threshold;
        for (int c = 0; c < nChannels; ++c)
        {
            const float magnitude = std::fabs (channels[c][i]);
            if (magnitude > peak)
                peak = magnitude;
        }
        peakData[writePos] = peak;

        // Current section maximum: rescan only when the overwritten entry held it.
        if (writePos == maxPosData[section])
        {
            float best = peakData[sectionStart];
            int bestPos = sectionStart;
            for (int k = sectionStart + 1; k < sectionStart + sectionLength; ++k)
            {
                if (peakData[k] > best)
                {
                    best = peakData[k];
                    bestPos = k;
                }
            }
            currentMax = best;
            maxPosData[section] = bestPos;
        }
        else if (peak > currentMax)
        {
            currentMax = peak;
            maxPosData[section] = writePos;
        }

        const float windowMax = std::max (currentMax, otherMax);

        // Advance; a section ends when full or at the last window position (the last section
        // may be shorter than sectionLength).
        const bool lastPosition = writePos == attack;
        ++writePos;
        ++posInSection;
        if (posInSection == sectionLength || lastPosition)
        {
            posInSection = 0;
            const int finished = section;
            maxData[finished] = currentMax;

            section = (section + 1 == sectionCount) ? 0 : section + 1;
            // entries written one lap earlier, still inside the window until overwritten
            currentMax = maxData[section];
            maxData[section] = 0.0f;

            if (otherMaxSection == section)
            {
                float best = 0.0f;
                for (int k = 0; k < sectionCount; ++k)
                {
                    if (maxData[k] > best)
                    {
                        best = maxData[k];
                        otherMaxSection = k;
                    }
                }
                otherMax = best;
            }
            else if (maxData[finished] > otherMax)
            {
                otherMax = maxData[finished];
                otherMaxSection = finished;
            }

            sectionStart += sectionLength;
        }
        if (lastPosition)
        {
            writePos = 0;
            sectionStart = 0;
        }

        // Gain law. The attack aim overshoots the target so that a glide with attackCoef from the
        // present gain covers 90 % of the way, i.e. lands on the target, after attack + 1 frames:
        // just as the peak leaves the delay line. It never rises while the gain is above target.
        const float target = windowMax > threshold ? threshold / windowMax : 1.0f;

        if (gain > target)
            aim = std::min (aim, (target - 0.1f * gain) * attackAimScale);
        else
            aim = target;

        float frameReleaseCoef;
        if (static_cast<double> (extraReleaseFactor) > 1.0e-4)
        {
            extraReleaseFactor *= extraReleaseCoef;
            frameReleaseCoef = extraReleaseCoef;
        }
        else
        {
            extraReleaseFactor = 0.0f;
            frameReleaseCoef = releaseCoef;
        }

        if (gain > aim)
        {
            gain = aim + (gain - aim) * attackCoef;
            if (gain < target)
                gain = target;
        }
        else
        {
            gain = aim + (gain - aim) * frameReleaseCoef;
        }

        // Delay: the length glides toward attack (time constant 10000 frames) and is read with
        // linear interpolation, so attack changes do not click.
        delayWritePos = (delayWritePos + 1 == delayLength) ? 0 : delayWritePos + 1;
        if (std::fabs (static_cast<double> (smoothedDelay) - static_cast<double> (attack)) > 1.0e-9)
        {
            const auto glided = static_cast<float> (static_cast<double> (smoothedDelay) * 0.9999 +
                                                    static_cast<double> (attack) * 0.0001);
            // Near the end a step is smaller than the float's resolution and the glide would stall
            // up to a few samples short of the look-ahead (and of the announced latency): snap then.
            smoothedDelay = glided == smoothedDelay ? static_cast<float> (attack) : glided;
        }
        else
        {
            smoothedDelay = static_cast<float> (attack);
        }

        const int wholeDelay = static_cast<int> (std::floor (smoothedDelay));
        const float fraction = smoothedDelay - static_cast<float> (wholeDelay);
        int readPos = delayWritePos - wholeDelay;
        if (readPos < 0)
            readPos += delayLength;
        int previous = readPos - 1;
        if (previous < 0)
            previous += delayLength;

        for (int c = 0; c < nChannels; ++c)
        {
            float* const line = lineData + static_cast<size_t> (c) * static_cast<size_t> (delayLength);
            line[delayWritePos] = channels[c][i]; // written before the read: a delay of 0 is the current frame
            float y = (line[readPos] * (1.0f - fraction) + line[previous] * fraction) * gain;
            // explicit compares so a NaN passes through unchanged
            if (y > threshold)
                y = threshold;
            else if (y < -threshold)
                y = -threshold;
            channels[c][i] = y;
            outputSum += y;
        }
    }

    // A silent block reports no reduction; a NaN sum counts as not silent.
    gainReductionOut.store (outputSum != 0.0f ? gain : 1.0f, std::memory_order_relaxed);
}
} // namespace tessane
