#pragma once

#include <juce_core/juce_core.h>

namespace halvane
{
// The framework's WAV and AIFF readers believe the length each chunk of a file claims: a metadata
// chunk ("cue ", "smpl", "bext", "inst", "INST") claiming gigabytes makes them allocate that much
// and, for cue points, file map entries by the million; a "LIST" chunk running past the end of the
// file makes the WAV reader loop for ever. The AIFF reader also believes the count of entries an
// AIFF "COMT" (comments) or "MARK" (markers) chunk gives, up to 65535, and files three or four
// metadata strings for each, reading past the chunk and the file's end: a 57-byte file costs
// hundreds of thousands of strings. An honest file's chunks fit inside it and hold the entries
// they count (8 bytes each at least); the last chunk may be cut short (an interrupted recording),
// which the readers handle for every other chunk. So the chunks are walked first, as the readers
// walk them, and a file where one of those chunks claims more bytes than follow it, or counts more
// entries than it holds, is refused.
//
// Returns why the file read by `input` (from its start) is refused, empty when its chunks are sound
// or it is neither WAV nor AIFF (the readers then decide). Reads the chunk headers (and the
// entry counts) only and leaves the position anywhere; message thread.
juce::String findDamagedChunk (juce::InputStream& input);
} // namespace halvane
