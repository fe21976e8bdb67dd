#pragma once

#include <juce_core/juce_core.h>

namespace halvane
{
// The framework's WAV and AIFF readers believe the length each chunk of a file claims: a metadata
// chunk ("cue ", "smpl", "bext", "inst", "INST") claiming gigabytes makes them allocate that much
// and, for cue points, file map entries by the million; a "LIST" chunk running past the end of the
// file makes the WAV reader loop for ever. An honest file's chunks fit inside it; the last one may be
// cut short (an interrupted recording), which the readers handle for every other chunk. So the
// chunks are walked first, as the readers walk them, and a file where one of those chunks claims
// more bytes than follow it is refused.
//
// Returns why the file read by `input` (from its start) is refused, empty when its chunks fit or
// it is neither WAV nor AIFF (the readers then decide). Reads the chunk headers only and leaves
// the position anywhere; message thread.
juce::String findChunkBeyondFileEnd (juce::InputStream& input);
} // namespace halvane
