#include "XmlCompleteness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct XmlCase
{
    const char* what;
    std::string text;
};

constexpr int depthLimit = 64;

bool isComplete (const std::string& text)
{
    return velmora::isCompleteXmlDocument (text.c_str(), depthLimit);
}

// depth elements inside each other.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

TEST (XmlCompleteness, AcceptsWholeDocumentsWithEveryKindOfMarkup)
{
    const XmlCase cases[] {
        { "state document", "<Root><Gain>0.1</Gain><idxInputConfig>2</idxInputConfig></Root>" },
        { "empty root", "<Root/>" },
        { "empty root with space", "<Root />" },
        { "declaration and white space", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n  <a>1</a>\n</Root>\n" },
        { "document type with internal subset", "<!DOCTYPE Root [<!ELEMENT Root ANY>]><Root/>" },
        { "comments and instructions around", "<!-- c --><?pi x?><Root/><!-- after --><?pi y?> " },
        { "instructions inside before markup", "<Root><a><?pi?></a><?pi?> <!-- c --> <b/></Root>" },
        { "attributes hiding markup", "<Root a=\"x>y</Root>\" b='<z/>'><c d = \"'\"/></Root>" },
        { "comment hiding markup", "<Root><!-- </Root> <x> --></Root>" },
        { "CDATA hiding markup", "<Root><a><![CDATA[</a><b>]]></a></Root>" },
        { "entities and '>' in text", "<Root><label>a &amp; b &lt;c&gt; ></label></Root>" },
        { "end tag with space", "<Root><a>1</a ></Root\n>" },
        { "nested same names", "<a><a><a/></a></a>" },
        { "non-ASCII text", "<Root><widgetLabel>S \xc3\xa9\xe2\x82\xac</widgetLabel></Root>" },
        { "nested as deep as allowed", nested (depthLimit) },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (isComplete (c.text)) << c.what;
}

TEST (XmlCompleteness, RefusesCutSplicedAndRootlessTexts)
{
    const XmlCase cases[] {
        { "cut inside a closing tag", "<Root><Gain>0.1</Ga" },
        { "cut after a closing tag", "<Root><Gain>0.1</Gain>" },
        { "root never closed", "<Root" },
        { "cut in an attribute", "<Root a=\"1" },
        { "cut in a comment", "<Root><!-- c" },
        { "cut in CDATA", "<Root><![CDATA[x" },
        { "cut in an instruction", "<Root><?pi" },
        // JUCE's parser loops for ever on an instruction inside an element that text follows.
        { "instruction inside the root, text after it", "<Root><a>1</a><?xml version=\"1.0\"?>x</Root>" },
        { "instruction between text", "<Root><a>x<?pi?>y</a></Root>" },
        { "instruction, comment and white space, then text", "<Root><?pi?> <!-- c --> x</Root>" },
        { "cut in the declaration", "<?xml version" },
        { "cut in the document type", "<!DOCTYPE Root [<!ELEMENT Root ANY>" },
        { "end tag of another element", "<Root><Gain>0.1</Attack></Root>" },
        { "elements crossed", "<Root><a><b></a></b></Root>" },
        { "end tag without start", "</Root>" },
        { "two roots", "<Root/><Root/>" },
        { "text after the root", "<Root/>x" },
        { "text before the root", "x<Root/>" },
        { "'<' in text", "<Root>a < b</Root>" },
        { "'<' in a start tag", "<Root <a/>" },
        { "no element", "hello" },
        { "only a comment", "<!-- c -->" },
        { "only CDATA", "<![CDATA[x]]>" },
        { "nameless element", "<>x</>" },
        { "empty", "" },
        { "white space", " \n" },
        { "nested one deeper than allowed", nested (depthLimit + 1) },
        // JUCE's parser recurses per level: this deep, it overflows a thread's stack.
        { "nested a hundred thousand deep", nested (100000) },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (isComplete (c.text)) << c.what;
    EXPECT_FALSE (velmora::isCompleteXmlDocument (nullptr, depthLimit));
}

// A document cut anywhere before its last '>' is incomplete, whatever construct the cut falls in.
TEST (XmlCompleteness, EveryCutOfADocumentIsRefused)
{
    const std::string document = "<?xml version=\"1.0\"?><!-- saved --><Root a=\"1 > 0\"><Gain>0.1</Gain>"
                                 "<label>x &amp; <![CDATA[<y>]]></label><!-- </Root> --><e/><?pi z?></Root>";
    ASSERT_TRUE (isComplete (document));
    for (size_t length = 0; length < document.size(); ++length)
        EXPECT_FALSE (isComplete (document.substr (0, length))) << length;
}
} // namespace
