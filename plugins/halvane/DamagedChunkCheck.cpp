#include "DamagedChunkCheck.h"

#include <algorithm>
#include <cstring>

namespace halvane
{
namespace
{
    bool isChunk (const char (&id)[4], const char* name) { return std::memcmp (id, name, 4) == 0; }

    // AIFF chunks that start with a count of entries the reader reads, whatever the chunk holds.
    bool isCountedList (const char (&id)[4]) { return isChunk (id, "COMT") || isChunk (id, "MARK"); }

    // The chunks whose claimed length the readers act on before looking at the file's size.
    bool isTrustedByReader (const char (&id)[4], bool wav)
    {
        if (wav)
            return isChunk (id, "cue ") || isChunk (id, "smpl") || isChunk (id, "bext") || isChunk (id, "inst")
                || isChunk (id, "INST") || isChunk (id, "LIST");
        return isChunk (id, "INST") || isCountedList (id);
    }

    // Every comment (time stamp, marker, text length, text) and every marker (identifier, position,
    // text as a counted string padded to an even length) takes 8 bytes at least, after the count.
    constexpr juce::int64 smallestListEntry = 8;
} // namespace

juce::String findDamagedChunk (juce::InputStream& input)
{
    char container[4] {}, form[4] {};
    if (input.read (container, 4) != 4)
        return {};
    const auto riff = std::memcmp (container, "RIFF", 4) == 0 || std::memcmp (container, "RF64", 4) == 0;
    const auto aiff = std::memcmp (container, "FORM", 4) == 0;
    if (! riff && ! aiff)
        return {};
    const auto claimed = static_cast<juce::uint32> (riff ? input.readInt() : input.readIntBigEndian());
    if (input.read (form, 4) != 4)
        return {};
    if (riff ? std::memcmp (form, "WAVE", 4) != 0 : (std::memcmp (form, "AIFF", 4) != 0 && std::memcmp (form, "AIFC", 4) != 0))
        return {};

    // The readers stop at the end the container claims or at the end of the file, whichever
    // comes first.
    const auto fileSize = input.getTotalLength();
    const auto end = std::min (fileSize, static_cast<juce::int64> (claimed) + 8);
    for (auto position = static_cast<juce::int64> (12); position + 8 <= end;)
    {
        input.setPosition (position);
        char id[4] {};
        input.read (id, 4);
        const auto length = static_cast<juce::uint32> (riff ? input.readInt() : input.readIntBigEndian());
        const auto available = fileSize - (position + 8);
        if (static_cast<juce::int64> (length) > available)
        {
            if (! isTrustedByReader (id, riff))
                return {}; // audio or other data cut short: the readers cope, and nothing follows
            return "damaged file: its \"" + juce::String (id, 4) + "\" chunk claims " + juce::String (length)
                 + " bytes, more than the " + juce::String (available) + " after it";
        }
        if (! riff && isCountedList (id))
        {
            const auto entries = static_cast<juce::uint16> (input.readShortBigEndian());
            if (2 + entries * smallestListEntry > static_cast<juce::int64> (length))
                return "damaged file: its \"" + juce::String (id, 4) + "\" chunk counts " + juce::String (entries)
                     + " entries, more than its " + juce::String (length) + " bytes hold";
        }
        // Chunks start at even offsets: a WAV chunk of odd length is followed by a pad byte, an
        // AIFF reader rounds the next chunk's offset up.
        position += 8 + static_cast<juce::int64> (length);
        position += position & 1;
    }
    return {};
}
} // namespace halvane
