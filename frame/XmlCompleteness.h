#pragma once

namespace velmora
{
// Whether a zero-terminated UTF-8 text holds one complete XML element: an optional prolog
// (declaration, processing instructions, comments, one document type), one root element whose
// start and end tags pair up by name all the way down, and nothing after it but white space,
// comments and processing instructions. Inside the root, a processing instruction that text
// follows is refused (JUCE's parser loops for ever on it). Comments, CDATA sections, processing
// instructions and quoted attribute values must be closed; a '<' may not stand in text. Elements may nest at most
// maxDepth deep (the root is depth 1).
//
// JUCE's XML parser is lenient: it ends unclosed elements at the end of the text and does not
// compare end tags with start tags, so a cut or spliced text still parses. This check is what
// tells such a text from a whole one; it leaves names, entities and characters to the parser.
// The parser also recurses once per level, so a deep enough text would exhaust the stack of the
// thread that reads it: the depth bound keeps such a text from reaching it.
bool isCompleteXmlDocument (const char* text, int maxDepth);
} // namespace velmora
