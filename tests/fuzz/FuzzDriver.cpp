// A bounded, reproducible run of a fuzz target where libFuzzer is not linked (the ordinary test
// build): every seed of the given corpus folders once, then `runs` inputs made from them by random
// mutations (bit flips, interesting bytes and 32-bit values, cuts, erasures, splices between seeds,
// dictionary tokens). No coverage guidance and no memory checks: those come from the libFuzzer
// build (tools/fuzz.sh).
//
// Usage: <binary> <runs> <random seed> [-dict=<libFuzzer dictionary>] <corpus folder or file>...
// An input that aborts or crashes the target is written to failing-input in the working folder.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The input being run, for the signal handler (which may only make plain system calls).
const Bytes* current = nullptr;

extern "C" void keepFailingInput (int signal)
{
    if (current != nullptr)
    {
        const auto file = ::open ("failing-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0)
        {
            [[maybe_unused]] const auto written = ::write (file, current->data(), current->size());
            ::close (file);
        }
    }
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

Bytes readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// The files of a folder in name order, or the path itself when it names a file.
std::vector<std::string> filesAt (const std::string& path)
{
    struct stat info {};
    if (::stat (path.c_str(), &info) != 0)
        return {};
    if (! S_ISDIR (info.st_mode))
        return { path };
    std::vector<std::string> files;
    if (auto* folder = ::opendir (path.c_str()))
    {
        while (auto* entry = ::readdir (folder))
            if (entry->d_name[0] != '.')
                files.push_back (path + "/" + entry->d_name);
        ::closedir (folder);
    }
    std::sort (files.begin(), files.end());
    return files;
}

// The quoted tokens of a libFuzzer dictionary (name="value", with \\, \" and \xNN escapes).
std::vector<Bytes> readDictionary (const std::string& path)
{
    std::vector<Bytes> tokens;
    std::ifstream in (path);
    for (std::string line; std::getline (in, line);)
    {
        const auto first = line.find ('"'), last = line.rfind ('"');
        if (line.empty() || line[0] == '#' || first == std::string::npos || last <= first)
            continue;
        Bytes token;
        for (auto i = first + 1; i < last; ++i)
        {
            if (line[i] == '\\' && i + 1 < last && line[i + 1] == 'x' && i + 3 < last)
            {
                token.push_back (static_cast<std::uint8_t> (std::strtoul (line.substr (i + 2, 2).c_str(), nullptr, 16)));
                i += 3;
            }
            else if (line[i] == '\\' && i + 1 < last)
            {
                token.push_back (static_cast<std::uint8_t> (line[++i]));
            }
            else
            {
                token.push_back (static_cast<std::uint8_t> (line[i]));
            }
        }
        tokens.push_back (token);
    }
    return tokens;
}

Bytes mutate (Bytes bytes, const std::vector<Bytes>& seeds, const std::vector<Bytes>& tokens, std::mt19937& random)
{
    static const std::uint32_t interesting[] { 0u, 1u, 0x7fu, 0x80u, 0xffu, 0x7fffu, 0xffffu, 0x7fffffffu, 0x80000000u, 0xffffffffu };
    const auto steps = 1 + static_cast<int> (random() % 4);
    for (int step = 0; step < steps; ++step)
    {
        const auto size = bytes.size();
        const auto at = size == 0 ? 0 : random() % size;
        switch (random() % 8)
        {
            case 0: if (size > 0) bytes[at] ^= static_cast<std::uint8_t> (1u << (random() % 8)); break;
            case 1: if (size > 0) bytes[at] = static_cast<std::uint8_t> (interesting[random() % 5]); break;
            case 2:
                if (size >= 4)
                {
                    const auto value = interesting[random() % std::size (interesting)];
                    std::memcpy (bytes.data() + random() % (size - 3), &value, 4);
                }
                break;
            case 3: bytes.resize (at); break;
            case 4: if (size > 0) bytes.erase (bytes.begin() + static_cast<long> (at), bytes.begin() + static_cast<long> (std::min (size, at + 1 + random() % 16))); break;
            case 5:
            {
                const auto& other = seeds[random() % seeds.size()];
                if (other.empty())
                    break;
                const auto from = random() % other.size();
                const auto count = std::min<std::size_t> (other.size() - from, 1 + random() % 64);
                bytes.insert (bytes.begin() + static_cast<long> (at), other.begin() + static_cast<long> (from), other.begin() + static_cast<long> (from + count));
                break;
            }
            case 6:
                if (! tokens.empty())
                {
                    const auto& token = tokens[random() % tokens.size()];
                    bytes.insert (bytes.begin() + static_cast<long> (at), token.begin(), token.end());
                }
                break;
            default:
                if (! tokens.empty() && size > 0)
                {
                    const auto& token = tokens[random() % tokens.size()];
                    for (std::size_t i = 0; i < token.size() && at + i < size; ++i)
                        bytes[at + i] = token[i];
                }
                break;
        }
    }
    return bytes;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s <runs> <random seed> [-dict=<file>] <corpus folder or file>...\n", argv[0]);
        return 2;
    }
    const long runs = std::strtol (argv[1], nullptr, 10);
    std::mt19937 random (static_cast<std::uint32_t> (std::strtoul (argv[2], nullptr, 10)));

    std::vector<Bytes> seeds, tokens;
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument (argv[i]);
        if (argument.rfind ("-dict=", 0) == 0)
            tokens = readDictionary (argument.substr (6));
        else
            for (const auto& file : filesAt (argument))
                seeds.push_back (readFile (file));
    }
    if (seeds.empty())
    {
        std::fprintf (stderr, "no seeds found\n");
        return 2;
    }

    for (auto signal : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        std::signal (signal, keepFailingInput);
    for (const auto& seed : seeds)
    {
        current = &seed;
        LLVMFuzzerTestOneInput (seed.data(), seed.size());
    }
    for (long run = 0; run < runs; ++run)
    {
        const auto input = mutate (seeds[random() % seeds.size()], seeds, tokens, random);
        current = &input;
        LLVMFuzzerTestOneInput (input.data(), input.size());
    }
    current = nullptr;
    std::printf ("%zu seeds and %ld mutated inputs handled\n", seeds.size(), runs);
    return 0;
}
