#include "BinauralRenderer.h"

#include "BuiltInFilterSets.h"
#include "SofaDecoder.h"

#include <algorithm>
#include <cmath>

namespace corvina
{
namespace
{
    constexpr int numDirections = SofaDecoder::numDirections;
    constexpr int pickPadding = 16; // the resampler may look a few samples past the response

    std::vector<float> initialSetOf (const void* storedSets)
    {
        std::vector<float> set ((size_t) BuiltInFilterSets::floatsPerSet, 0.0f);
        if (storedSets != nullptr)
            BuiltInFilterSets::readSet (storedSets, BuiltInFilterSets::initialSet, set.data());
        return set;
    }

    // Multiplies the last ten samples by 0.9, 0.8, ..., 0.1, 0.
    void fadeLastTen (float* samples, int size) noexcept
    {
        for (int k = 0; k < 10; ++k)
            samples[size - 10 + k] *= (float) (9 - k) / 10.0f;
    }

    // Index of the first largest |sample| and that magnitude.
    std::pair<int, float> peakOf (const float* samples, int count) noexcept
    {
        int index = 0;
        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
            if (std::abs (samples[i]) > peak)
            {
                peak = std::abs (samples[i]);
                index = i;
            }
        return { index, peak };
    }
} // namespace

BinauralRenderer::BinauralRenderer (const void* sets, ResponseResampler& responseResampler)
    : storedSets (sets),
      resampler (responseResampler),
      setScratch (initialSetOf (sets)),
      bank (setScratch.data()),
      rawResponses ((size_t) 2 * numDirections * maxFilterLength, 0.0f),
      alignedResponses ((size_t) 2 * numDirections * maxFilterLength, 0.0f),
      shFilters ((size_t) 2 * 16 * maxFilterLength, 0.0f)
{
    for (auto& buffer : pick)
        buffer.assign ((size_t) (maxFilterLength + pickPadding), 0.0f);
    for (int i = 0; i < 32; ++i)
        shPointers.push_back (shFilters.data() + (size_t) i * maxFilterLength);
    SofaDecoder::matrix(); // computed here, off the audio thread
}

void BinauralRenderer::render (const float* const* inputs, int numActive, int numFrames, float* left, float* right) noexcept
{
    // The rotation writes each stretch up to the next partition boundary straight into the
    // bank's input blocks.
    numActive = std::clamp (numActive, 0, BinauralFilterBank::maxChannels);
    numFrames = std::clamp (numFrames, 0, BinauralFilterBank::maxFrames);
    bank.beginBlock (numActive);
    const float* stretch[BinauralFilterBank::maxChannels];
    for (int offset = 0; offset < numFrames;)
    {
        const auto count = std::min (numFrames - offset, bank.getFramesToBoundary());
        for (int channel = 0; channel < numActive; ++channel)
            stretch[channel] = inputs[channel] + offset;
        rotation.rotate (stretch, numActive, count, bank.getInputs());
        bank.collect (count, numActive);
        offset += count;
    }
    bank.endBlock (numFrames, left, right);
}

//==============================================================================
bool BinauralRenderer::readSofa (const std::string& path)
{
    const std::lock_guard<std::mutex> guard (sofaLock);
    const auto success = reader.read (path);
    publish ({ path, success, reader.getSampleRate(), reader.getLengthInFile(), reader.getError() });
    return success;
}

bool BinauralRenderer::readCheckedSofa (const std::string& path, const SofaFileCheck& check)
{
    if (path.empty())
        return readSofa (path);
    auto verdict = check.run (path);
    if (verdict.readable)
        return readSofa (path);
    const std::lock_guard<std::mutex> guard (sofaLock);
    reader.clear();
    publish ({ path, false, 0, 0, std::move (verdict.reason) });
    return false;
}

void BinauralRenderer::publish (SofaInfo info)
{
    const std::lock_guard<std::mutex> infoGuard (sofaInfoLock);
    sofaInfo = std::move (info);
}

BinauralRenderer::SofaInfo BinauralRenderer::getSofaInfo() const
{
    const std::lock_guard<std::mutex> guard (sofaInfoLock);
    return sofaInfo;
}

bool BinauralRenderer::tryLoadBuiltInSet (int set, Switch how) noexcept
{
    if (storedSets == nullptr || set < 0 || set >= BuiltInFilterSets::numStoredSets)
        return true; // nothing to load
    BuiltInFilterSets::readSet (storedSets, set, setScratch.data());
    return bank.tryLoadSinglePartitionSet (setScratch.data(), how);
}

int BinauralRenderer::convertSofa (int hostRate)
{
    // Every step touches only the taps it uses (count, then length): a conversion of short
    // responses costs little, however long the buffers are.
    const std::lock_guard<std::mutex> guard (sofaLock);
    if (! reader.isLoaded())
    {
        convertedLength = 0;
        return 0;
    }

    // 1. Nearest responses of the 32 directions, resampled to the host rate when needed.
    const auto fileRate = reader.getSampleRate();
    int count = std::min (reader.getResponseLength(), maxFilterLength);
    const bool resample = (unsigned int) hostRate != fileRate;
    float ratio = 1.0f;
    if (resample)
    {
        ratio = (float) fileRate / (float) hostRate;
        if (! (ratio > 0.0f))
            ratio = 1.0f;
        count = (int) std::min ((double) maxFilterLength, std::trunc ((double) count / ratio));
    }

    const auto& directions = SofaDecoder::directions();
    for (int j = 0; j < numDirections; ++j)
    {
        auto azimuth = (int) directions[(size_t) j].azimuth; // truncated towards zero
        if (azimuth < 0)
            azimuth += 360;
        reader.nearestPair (azimuth, (int) directions[(size_t) j].elevation, 1.0f, maxFilterLength, pick[0].data(), pick[1].data());
        for (int ear = 0; ear < 2; ++ear)
        {
            if (! resample)
            {
                std::copy_n (pick[ear].data(), count, raw (ear, j));
                continue;
            }
            resampler.reset();
            resampler.process (ratio, pick[ear].data(), raw (ear, j), count);
        }
    }

    // 2. Onset alignment: every direction moved so that its main peak (of the louder ear) lies
    // where the latest one does; both ears move together, keeping the interaural delay.
    int peaks[numDirections];
    int latest = 0;
    for (int j = 0; j < numDirections; ++j)
    {
        const auto left = peakOf (raw (0, j), count), right = peakOf (raw (1, j), count);
        peaks[j] = left.second > right.second ? left.first : right.first;
        latest = std::max (latest, peaks[j]);
    }
    const auto largestShift = latest - *std::min_element (peaks, peaks + numDirections);
    // The filters' length: every aligned response ends within it.
    const auto length = std::min (count + largestShift, maxFilterLength);
    for (int j = 0; j < numDirections; ++j)
    {
        const auto shift = latest - peaks[j];
        const auto copied = std::min (count, maxFilterLength - shift);
        for (int ear = 0; ear < 2; ++ear)
        {
            std::fill_n (aligned (ear, j), length, 0.0f);
            std::copy_n (raw (ear, j), copied, aligned (ear, j) + shift);
            if (shift + count > maxFilterLength)
                fadeLastTen (aligned (ear, j), maxFilterLength);
        }
    }

    // 3. The SH filters: the decoding matrix applied to the aligned responses.
    const auto& decoder = SofaDecoder::matrix();
    for (int ear = 0; ear < 2; ++ear)
        for (int m = 0; m < 16; ++m)
        {
            float* filter = shFilters.data() + (size_t) (ear * 16 + m) * maxFilterLength;
            std::fill_n (filter, length, 0.0f);
            for (int j = 0; j < numDirections; ++j)
            {
                const auto weight = decoder[(size_t) j][(size_t) m];
                const float* response = aligned (ear, j);
                for (int i = 0; i < length; ++i)
                    filter[i] += weight * response[i];
            }
        }
    convertedLength = length;
    return length;
}

bool BinauralRenderer::tryLoadConvertedSofa (Switch how) noexcept
{
    return bank.tryLoadTimeDomainSet (shPointers.data(), convertedLength, how);
}
} // namespace corvina
