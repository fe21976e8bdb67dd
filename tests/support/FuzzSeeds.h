#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace velmora::test
{
// Seeds for the fuzz targets, taken from the inputs the tests build for the readers
// (tests/fuzz/make-corpus.sh). While the environment variable VELMORA_FUZZ_SEEDS names a folder,
// each input is written into <folder>/<target>/, named by a hash of its bytes; otherwise nothing
// happens. Inputs over 64 kB are left out: the header and structure decide what a reader does,
// and a large seed slows every run made from it. Header only, so the engine tests (no JUCE) can
// keep seeds too.
inline void keepFuzzSeed (const char* target, const void* data, std::size_t size)
{
    constexpr std::size_t maxSeedBytes = 64 * 1024;
    const char* folder = std::getenv ("VELMORA_FUZZ_SEEDS");
    if (folder == nullptr || *folder == '\0' || size > maxSeedBytes)
        return;

    // FNV-1a, 64 bits: the same bytes give the same name, so repeated inputs are kept once.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const unsigned char*> (data)[i]) * 1099511628211ull;
    char name[17];
    std::snprintf (name, sizeof (name), "%016llx", static_cast<unsigned long long> (hash));

    const auto targetFolder = std::string (folder) + "/" + target;
    ::mkdir (folder, 0755);
    ::mkdir (targetFolder.c_str(), 0755);
    std::ofstream (targetFolder + "/" + name, std::ios::binary).write (static_cast<const char*> (data), static_cast<std::streamsize> (size));
}

inline void keepFuzzSeedFile (const char* target, const std::string& path)
{
    if (std::getenv ("VELMORA_FUZZ_SEEDS") == nullptr)
        return;
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    keepFuzzSeed (target, bytes.data(), bytes.size());
}
} // namespace velmora::test
