// A bounded, reproducible run of a fuzz target for the test suite where libFuzzer is not linked:
// mutates seed blobs (bit flips, truncations, splices, length fields, XML fragments) and feeds
// each to the target. Usage: <binary> [runs] [seed]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
std::string blob (const std::string& xml)
{
    std::string bytes = "VC2!";
    const auto length = static_cast<std::uint32_t> (xml.size());
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char> ((length >> (8 * i)) & 0xff);
    return bytes + xml + '\0';
}

const std::vector<std::string> seeds {
    blob ("<Root><Gain>0</Gain><Attack>0.025</Attack><Release>0.02</Release><Threshold>0.5</Threshold>"
          "<idxInputConfig>2</idxInputConfig></Root>"),
    blob ("<State><gain>1</gain><attack>1</attack><threshold>1</threshold><idxinputconfig>7</idxinputconfig></State>"),
    blob ("<Root><Attack>0</Attack><Release>0</Release><Threshold>0</Threshold><idxInputConfig>-1</idxInputConfig></Root>"),
};

const std::vector<std::string> fragments { "<", ">", "</", "<Gain>", "</Gain>", "<Attack>", "1e38", "-1e38",
                                           "nan", "inf", "&amp;", "<![CDATA[", "]]>", "<!--", "-->", "\xff\xfe",
                                           std::string (1, '\0'), "9999999999", "<idxInputConfig>" };

std::string mutate (std::string bytes, std::mt19937& random)
{
    const int steps = 1 + static_cast<int> (random() % 4);
    for (int step = 0; step < steps; ++step)
    {
        const auto position = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 6)
        {
            case 0: if (! bytes.empty()) bytes[position] ^= static_cast<char> (1 << (random() % 8)); break;
            case 1: bytes.resize (position); break;
            case 2: bytes.insert (position, fragments[random() % fragments.size()]); break;
            case 3: if (! bytes.empty()) bytes.erase (position, 1 + random() % 8); break;
            case 4: if (bytes.size() >= 8) bytes[4 + random() % 4] = static_cast<char> (random()); break;
            default: bytes.insert (position, seeds[random() % seeds.size()].substr (random() % 20, random() % 40)); break;
        }
    }
    return bytes;
}
} // namespace

int main (int argc, char** argv)
{
    const long runs = argc > 1 ? std::strtol (argv[1], nullptr, 10) : 20000;
    std::mt19937 random (argc > 2 ? static_cast<std::uint32_t> (std::strtoul (argv[2], nullptr, 10)) : 1u);

    for (const auto& seed : seeds)
        LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (seed.data()), seed.size());

    for (long run = 0; run < runs; ++run)
    {
        const auto input = mutate (seeds[random() % seeds.size()], random);
        LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (input.data()), input.size());
    }
    std::printf ("%ld mutated states handled\n", runs);
    return 0;
}
