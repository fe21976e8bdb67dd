#include "XmlCompleteness.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace velmora
{
namespace
{
    bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // A cursor over the text; every step fails at the terminating zero, which is how a cut text
    // is refused.
    class XmlScanner
    {
    public:
        XmlScanner (const char* text, int maxDepth) : p (text), depthLimit (maxDepth) {}

        bool isComplete()
        {
            if (! skipMisc (true))
                return false;
            // The root's start tag: markup that opens no element does not count.
            if (*p != '<' || p[1] == '!' || p[1] == '?' || p[1] == '/')
                return false;
            if (! element())
                return false;
            return skipMisc (false) && *p == 0;
        }

    private:
        bool startsWith (const char* literal) const { return std::strncmp (p, literal, std::strlen (literal)) == 0; }

        void skipSpace()
        {
            while (isSpace (*p))
                ++p;
        }

        // Moves past the first occurrence of the terminator; false when the text ends first.
        bool skipPast (const char* terminator)
        {
            const auto* found = std::strstr (p, terminator);
            if (found == nullptr)
                return false;
            p = found + std::strlen (terminator);
            return true;
        }

        enum class Skipped
        {
            nothing,
            section,
            cut
        };

        // A comment, a processing instruction or, inside the root, a CDATA section at the cursor.
        Skipped skipSection (bool cdataAllowed)
        {
            struct Section
            {
                const char* start;
                const char* end;
                bool isCdata;
            };
            static constexpr Section sections[] {
                { "<!--", "-->", false },
                { "<?", "?>", false },
                { "<![CDATA[", "]]>", true },
            };
            for (const auto& section : sections)
            {
                if (! startsWith (section.start) || (section.isCdata && ! cdataAllowed))
                    continue;
                p += std::strlen (section.start);
                return skipPast (section.end) ? Skipped::section : Skipped::cut;
            }
            return Skipped::nothing;
        }

        // White space, comments and processing instructions, and in the prolog one document type
        // (whose internal subset nests '<' ... '>').
        bool skipMisc (bool prolog)
        {
            for (bool documentTypeSeen = false;;)
            {
                skipSpace();
                const auto skipped = skipSection (false);
                if (skipped == Skipped::cut)
                    return false;
                if (skipped == Skipped::section)
                    continue;
                if (! prolog || documentTypeSeen || ! startsWith ("<!DOCTYPE"))
                    return true;
                documentTypeSeen = true;
                if (! documentType())
                    return false;
            }
        }

        bool documentType()
        {
            int depth = 0;
            for (; *p != 0; ++p)
            {
                if (*p == '"' || *p == '\'')
                {
                    if (! quoted())
                        return false;
                    --p;
                }
                else if (*p == '<')
                    ++depth;
                else if (*p == '>' && --depth == 0)
                {
                    ++p;
                    return true;
                }
            }
            return false;
        }

        // A quoted value starting at the quote; moves past the closing quote.
        bool quoted()
        {
            const auto quote = *p++;
            const auto* end = std::strchr (p, quote);
            if (end == nullptr)
                return false;
            p = end + 1;
            return true;
        }

        std::string_view name()
        {
            const auto* start = p;
            while (*p != 0 && ! isSpace (*p) && *p != '>' && *p != '/' && *p != '<' && *p != '=')
                ++p;
            return { start, static_cast<size_t> (p - start) };
        }

        // The root element and everything inside it, walked with a stack of open names.
        bool element()
        {
            std::vector<std::string_view> open;
            do
            {
                if (! startsWith ("<"))
                {
                    // Text up to the next markup; the text ending first leaves elements open.
                    while (*p != 0 && *p != '<')
                        ++p;
                    if (*p == 0)
                        return false;
                    continue;
                }
                // JUCE's parser never gets past a processing instruction inside an element that
                // text follows (after white space, comments and instructions): it skips them,
                // finds text, steps back before the instruction to read the text from there,
                // stops at its '<' and starts over.
                if (startsWith ("<?"))
                {
                    if (! skipMisc (false) || *p != '<')
                        return false;
                    continue;
                }
                const auto skipped = skipSection (true);
                if (skipped == Skipped::cut)
                    return false;
                if (skipped == Skipped::section)
                    continue;
                if (startsWith ("</"))
                {
                    p += 2;
                    const auto closed = name();
                    skipSpace();
                    if (open.empty() || closed != open.back() || *p != '>')
                        return false;
                    ++p;
                    open.pop_back();
                }
                else
                {
                    ++p;
                    const auto opened = name();
                    if (opened.empty() || opened[0] == '!')
                        return false;
                    bool empty = false;
                    if (! startTagRest (empty))
                        return false;
                    if (! empty)
                    {
                        if (static_cast<int> (open.size()) >= depthLimit)
                            return false;
                        open.push_back (opened);
                    }
                }
            } while (! open.empty());
            return true;
        }

        // Attributes up to '>' (or '/>' for an empty element).
        bool startTagRest (bool& empty)
        {
            for (;;)
            {
                switch (*p)
                {
                    case 0:
                    case '<':
                        return false;
                    case '"':
                    case '\'':
                        if (! quoted())
                            return false;
                        break;
                    case '/':
                        if (p[1] != '>')
                            return false;
                        p += 2;
                        empty = true;
                        return true;
                    case '>':
                        ++p;
                        return true;
                    default:
                        ++p;
                        break;
                }
            }
        }

        const char* p;
        const int depthLimit;
    };
} // namespace

bool isCompleteXmlDocument (const char* text, int maxDepth)
{
    return text != nullptr && XmlScanner (text, maxDepth).isComplete();
}
} // namespace velmora
