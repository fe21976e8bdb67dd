#pragma once

#include "BinauralFilterBank.h"
#include "ResponseResampler.h"
#include "SofaFileCheck.h"
#include "SofaReader.h"
#include "SoundFieldRotation.h"

#include <mutex>
#include <string>
#include <vector>

namespace corvina
{
// Corvina's signal engine: the rotation stage, then the binaural filter bank, with the built-in
// filter sets and the SOFA reader and conversion that feed the bank.
//
// Threads: render() and the rotation setters as in SoundFieldRotation and BinauralFilterBank.
// readSofa() runs on the message or a host thread; the load and conversion calls run on one
// loader thread at a time (FilterSetLoader). readSofa() and the conversion are serialised by a
// lock that the audio thread never takes.
class BinauralRenderer
{
public:
    static constexpr int maxFilterLength = BinauralFilterBank::maxFilterLength;
    static_assert (SofaReader::maxKeptLength == maxFilterLength, "the reader keeps what a filter can hold");

    // storedSets: the built-in sets (BuiltInFilterSets layout), or nullptr for silent sets;
    // resampler: used by the SOFA conversion when the file's rate differs from the host's.
    BinauralRenderer (const void* storedSets, ResponseResampler& resampler);

    SoundFieldRotation& getRotation() noexcept { return rotation; }

    // audio thread: inputs [numActive][numFrames] (numFrames <= 8192); numFrames samples to each ear.
    void render (const float* const* inputs, int numActive, int numFrames, float* left, float* right) noexcept;

    //==============================================================================
    // any non-audio thread: reads a SOFA file, replacing what was read before; false on failure.
    // Waits while a conversion is running.
    bool readSofa (const std::string& path);
    // any non-audio thread: readSofa(), once `check` has read the file whole in a process of its
    // own; a file it refuses is refused with its reason and never opened here. The check runs
    // before the reader's lock is taken, so conversions go on meanwhile. An empty path (nothing
    // to open) is not checked.
    bool readCheckedSofa (const std::string& path, const SofaFileCheck& check);
    // What the last read found, as the drop target reports it.
    struct SofaInfo
    {
        std::string path;       // the file read last; empty when none
        bool loaded = false;
        unsigned int sampleRate = 0;
        long long responseLength = 0; // N as the file declares it (only 51200 samples are used)
        std::string error;      // why the read failed; empty after success
    };
    // any thread but the audio thread; never waits for a read or a conversion in progress.
    SofaInfo getSofaInfo() const;

    using Switch = BinauralFilterBank::Switch;

    // loader thread: false while the bank's pending slot is busy (retry later).
    bool tryLoadBuiltInSet (int set, Switch how = Switch::crossfade) noexcept;
    // loader thread: converts the SOFA responses for the host rate into the time-domain SH
    // filters; returns their length L. Silent filters when nothing is loaded.
    int convertSofa (int hostRate);
    // loader thread: hands the last conversion to the bank; false while the slot is busy.
    bool tryLoadConvertedSofa (Switch how = Switch::crossfade) noexcept;

    // loader thread or tests: the last conversion, [ear * 16 + acn], getConvertedLength() taps.
    const float* getConvertedFilter (int ear, int acn) const noexcept { return shFilters.data() + (size_t) (ear * 16 + acn) * maxFilterLength; }
    int getConvertedLength() const noexcept { return convertedLength; }

    BinauralFilterBank& getFilterBank() noexcept { return bank; }

private:
    void publish (SofaInfo info);
    float* raw (int ear, int direction) noexcept { return rawResponses.data() + (size_t) (ear * 32 + direction) * maxFilterLength; }
    float* aligned (int ear, int direction) noexcept { return alignedResponses.data() + (size_t) (ear * 32 + direction) * maxFilterLength; }

    const void* storedSets;
    ResponseResampler& resampler;
    SoundFieldRotation rotation;
    std::vector<float> setScratch; // one built-in set, [ear][acn][tap]; loader thread
    BinauralFilterBank bank;

    std::mutex sofaLock; // the reader and the conversion buffers; never taken by the audio thread
    SofaReader reader;
    mutable std::mutex sofaInfoLock; // held only to copy sofaInfo
    SofaInfo sofaInfo;
    std::vector<float> pick[2];          // [51200 + padding] per ear
    std::vector<float> rawResponses;     // [ear][direction 32][51200]
    std::vector<float> alignedResponses; // [ear][direction 32][51200]
    std::vector<float> shFilters;        // [ear][acn 16][51200]
    std::vector<const float*> shPointers;
    int convertedLength = 0;
};
} // namespace corvina
