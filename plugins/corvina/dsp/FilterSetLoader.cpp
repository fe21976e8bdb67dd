#include "FilterSetLoader.h"

#include "BuiltInFilterSets.h"

#include <algorithm>
#include <chrono>

namespace corvina
{
namespace
{
    void pause (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }
} // namespace

FilterSetLoader::FilterSetLoader (BinauralRenderer& r)
    : renderer (r), packed (pack (FilterRequest {})), worker ([this] { run(); })
{
}

FilterSetLoader::~FilterSetLoader()
{
    stopping.store (true, std::memory_order_release);
    worker.join();
}

std::uint64_t FilterSetLoader::pack (const FilterRequest& wanted) noexcept
{
    const auto rate = (std::uint64_t) (std::uint32_t) std::max (0, wanted.sampleRate);
    const auto type = (std::uint64_t) (std::uint8_t) (std::clamp (wanted.type, -128, 127) + 128);
    const auto configuration = (std::uint64_t) (std::uint8_t) (std::clamp (wanted.configuration, -128, 127) + 128);
    return rate | (type << 32) | (configuration << 40) | ((std::uint64_t) wanted.useCustom << 48);
}

FilterRequest FilterSetLoader::unpack (std::uint64_t bits) noexcept
{
    return { (int) (std::uint32_t) bits, (int) ((bits >> 32) & 0xff) - 128, (int) ((bits >> 40) & 0xff) - 128,
             ((bits >> 48) & 1) != 0 };
}

void FilterSetLoader::request (const FilterRequest& wanted) noexcept
{
    packed.store (pack (wanted), std::memory_order_release);
    requested.fetch_add (1, std::memory_order_acq_rel);
}

bool FilterSetLoader::waitUntilPublished (int timeoutMilliseconds) const
{
    const auto target = requested.load (std::memory_order_acquire);
    for (int waited = 0;; ++waited)
    {
        if ((std::int32_t) (published.load (std::memory_order_acquire) - target) >= 0)
            return true;
        if (waited >= timeoutMilliseconds)
            return false;
        pause (1);
    }
}

void FilterSetLoader::run()
{
    while (! stopping.load (std::memory_order_acquire))
    {
        const auto version = requested.load (std::memory_order_acquire);
        if (version == published.load (std::memory_order_relaxed))
        {
            pause (2);
            continue;
        }
        if (build (unpack (packed.load (std::memory_order_acquire))))
            published.store (version, std::memory_order_release);
    }
}

bool FilterSetLoader::build (const FilterRequest& wanted)
{
    if (wanted.useCustom)
        renderer.convertSofa (wanted.sampleRate);
    else
    {
        auto set = BuiltInFilterSets::setIndex (wanted.sampleRate, wanted.type, wanted.configuration);
        if (set < 0)
            set = lastBuiltInSet.load (std::memory_order_relaxed);
        lastBuiltInSet.store (set, std::memory_order_release);
    }

    // Refused only for the moment the audio thread spends switching sets.
    for (;;)
    {
        const bool loaded = wanted.useCustom ? renderer.tryLoadConvertedSofa()
                                             : renderer.tryLoadBuiltInSet (lastBuiltInSet.load (std::memory_order_relaxed));
        if (loaded)
            return true;
        if (stopping.load (std::memory_order_acquire))
            return false;
        pause (1);
    }
}
} // namespace corvina
