#pragma once

#include "BinauralRenderer.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace corvina
{
// What the filter bank should hold: a built-in set by rate, type and order, or the SOFA set.
struct FilterRequest
{
    int sampleRate = 44100;   // whole hertz
    int type = 2;             // "idxDefaultFilterType"; below 0 keeps the built-in set chosen last
    int configuration = 0;    // "idxInputConfig"
    bool useCustom = false;   // the SOFA set (a file is loaded and chosen)

    bool operator== (const FilterRequest& other) const noexcept
    {
        return sampleRate == other.sampleRate && type == other.type && configuration == other.configuration
               && useCustom == other.useCustom;
    }
};

// Builds requested filter sets on a thread of its own and hands them to the renderer's filter
// bank, so that neither the FFTs of a built-in set nor a SOFA conversion ever run on the thread
// that asks: request() is wait-free and safe on the audio thread. The newest request wins;
// requests made while a set is being built are served once it is done.
class FilterSetLoader
{
public:
    explicit FilterSetLoader (BinauralRenderer& renderer);
    ~FilterSetLoader();

    // any thread
    void request (const FilterRequest& wanted) noexcept;
    FilterRequest getLastRequest() const noexcept { return unpack (packed.load (std::memory_order_acquire)); }

    // any thread but the audio thread: waits until every request made so far has been handed
    // to the bank (or the timeout passed); true when it has.
    bool waitUntilPublished (int timeoutMilliseconds) const;

    // worker thread, or any thread once waitUntilPublished returned true
    int getLastBuiltInSet() const noexcept { return lastBuiltInSet.load (std::memory_order_acquire); }

private:
    static std::uint64_t pack (const FilterRequest& wanted) noexcept;
    static FilterRequest unpack (std::uint64_t bits) noexcept;
    void run();
    bool build (const FilterRequest& wanted);

    BinauralRenderer& renderer;
    std::atomic<std::uint64_t> packed;
    std::atomic<std::uint32_t> requested { 0 }, published { 0 };
    std::atomic<int> lastBuiltInSet { 0 };
    std::atomic<bool> stopping { false };
    std::thread worker; // last: starts once everything above exists
};
} // namespace corvina
