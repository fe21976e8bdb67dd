#include "StateBlob.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using velmora::StateBlob::Entry;

juce::MemoryBlock blobWith (juce::uint32 magic, juce::int32 length, const std::string& text, bool terminator = true)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (static_cast<int> (magic));
    out.writeInt (length);
    out.write (text.data(), text.size());
    if (terminator)
        out.writeByte (0);
    out.flush();
    return blob;
}

TEST (StateBlob, WritesMagicLengthOneLineOfXmlAndAZeroByte)
{
    const auto blob = velmora::StateBlob::write ({ { "Gain", "0" }, { "Attack", "0.025" }, { "Name", "a<b & \"c\"" } });
    const std::string xml = "<Root><Gain>0</Gain><Attack>0.025</Attack><Name>a&lt;b &amp; &quot;c&quot;</Name></Root>";

    ASSERT_EQ (blob.getSize(), 8 + xml.size() + 1);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24), static_cast<int> (xml.size()));
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes + 8), xml.size()), xml);
    EXPECT_EQ (bytes[8 + xml.size()], 0);
}

TEST (StateBlob, ReadsChildrenInDocumentOrderWithTheirWholeText)
{
    const std::string xml = "<State><b>1</b><a>x<!-- note -->y</a><b>2</b><c/></State>";
    const auto blob = blobWith (velmora::StateBlob::magic, static_cast<int> (xml.size()), xml);
    const auto entries = velmora::StateBlob::read (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_TRUE (entries.has_value());
    ASSERT_EQ (entries->size(), 4u);
    EXPECT_EQ ((*entries)[0].key, "b");
    EXPECT_EQ ((*entries)[1].text, "xy");
    EXPECT_EQ ((*entries)[2].text, "2");
    EXPECT_EQ ((*entries)[3].text, "");
}

TEST (StateBlob, ReadsNoMoreTextThanTheBlobHolds)
{
    const std::string xml = "<Root><Gain>0.5</Gain></Root>";
    const auto blob = blobWith (velmora::StateBlob::magic, 1 << 20, xml, false);
    const auto entries = velmora::StateBlob::read (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_TRUE (entries.has_value());
    EXPECT_EQ ((*entries)[0].text, "0.5");
}

TEST (StateBlob, RefusesDamagedBlobs)
{
    const std::string xml = "<Root><Gain>0.5</Gain></Root>";
    const auto good = blobWith (velmora::StateBlob::magic, static_cast<int> (xml.size()), xml);
    const struct
    {
        const char* what;
        juce::MemoryBlock blob;
    } cases[] {
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "four bytes", juce::MemoryBlock (good.getData(), 4) },
        { "other magic", blobWith (0x21324357, static_cast<int> (xml.size()), xml) },
        { "zero length", blobWith (velmora::StateBlob::magic, 0, xml) },
        { "negative length", blobWith (velmora::StateBlob::magic, -5, xml) },
        { "not XML", blobWith (velmora::StateBlob::magic, 9, "not xml {") },
        { "no element", blobWith (velmora::StateBlob::magic, 5, "hello") },
        { "length cuts the XML", blobWith (velmora::StateBlob::magic, 10, xml) },
        { "cut inside a closing tag", blobWith (velmora::StateBlob::magic, 19, "<Root><Gain>0.1</Ga") },
        { "end tags crossed", blobWith (velmora::StateBlob::magic, 29, "<Root><Gain>0.1</Root></Gain>") },
        { "bytes that are no UTF-8", blobWith (velmora::StateBlob::magic, 30, "<Root><Gain>\xff\xfe\x75\x91</Gain></Root>") },
        { "a lone continuation byte", blobWith (velmora::StateBlob::magic, 27, "<Root><Gain>\x91</Gain></Root>") },
        { "a sequence cut short", blobWith (velmora::StateBlob::magic, 27, "<Root><Gain>\xc3</Gain></Root>") },
        { "an entity after such bytes", blobWith (velmora::StateBlob::magic, 30, "<Root><a>\xff\xff\x75\x91\x8b:&gt;</a></Root>") },
        // Found by fuzzing: JUCE's parser never returned from this text.
        { "an instruction in the root that text follows",
          blobWith (velmora::StateBlob::magic, 81, "<Root><idxDefaultFilterType>1</idxDefaultFilterType><?xml version=\"1.0\"?>x</Root>") },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (velmora::StateBlob::read (c.blob.getData(), static_cast<int> (c.blob.getSize())).has_value()) << c.what;

    EXPECT_FALSE (velmora::StateBlob::read (nullptr, 100).has_value());
    EXPECT_TRUE (velmora::StateBlob::read (good.getData(), static_cast<int> (good.getSize())).has_value());
}

// However the length or the blob is cut short, nothing of a written state is read.
TEST (StateBlob, RefusesEveryCutOfAWrittenState)
{
    const auto blob = velmora::StateBlob::write ({ { "Gain", "0.1" }, { "label", "a < b" }, { "idxInputConfig", "2" } });
    const auto textLength = static_cast<int> (blob.getSize()) - 9;
    const auto* text = static_cast<const char*> (blob.getData()) + 8;
    for (int length = 1; length < textLength; ++length)
    {
        const auto storedShort = blobWith (velmora::StateBlob::magic, length, std::string (text, (size_t) textLength));
        EXPECT_FALSE (velmora::StateBlob::read (storedShort.getData(), static_cast<int> (storedShort.getSize())).has_value())
            << "stored length " << length;
        EXPECT_FALSE (velmora::StateBlob::read (blob.getData(), 8 + length).has_value()) << "blob cut to " << 8 + length;
    }
    EXPECT_TRUE (velmora::StateBlob::read (blob.getData(), 8 + textLength).has_value());
}

// A carriage return, escaped in an outside blob, would be written back plainly and read as a line
// feed; it is read as one from the start, so saving a restored state twice gives the same bytes
// (found by fuzzing). The escapes and plain line ends all read alike.
TEST (StateBlob, ReadsEveryLineEndAsALineFeedSoThatSavesRepeat)
{
    const std::string text = "<Root><label>a&#13;b&#13;&#10;c\rd\r\ne&#10;f</label></Root>";
    const auto outside = blobWith (velmora::StateBlob::magic, static_cast<int> (text.size()), text);
    const auto first = velmora::StateBlob::read (outside.getData(), static_cast<int> (outside.getSize()));
    ASSERT_TRUE (first.has_value());
    ASSERT_EQ (first->size(), 1u);
    EXPECT_EQ ((*first)[0].text, juce::String ("a\nb\nc\nd\ne\nf"));

    const auto saved = velmora::StateBlob::write (*first);
    const auto second = velmora::StateBlob::read (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (velmora::StateBlob::write (*second), saved);
}

TEST (StateBlob, RoundTripsWhatItWrites)
{
    const std::vector<Entry> entries { { "A", "1" }, { "label", juce::String::fromUTF8 ("S 1 <\xc3\xa9>") }, { "empty", "" } };
    const auto blob = velmora::StateBlob::write (entries);
    const auto read = velmora::StateBlob::read (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_TRUE (read.has_value());
    ASSERT_EQ (read->size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ ((*read)[i].key, entries[i].key);
        EXPECT_EQ ((*read)[i].text, entries[i].text);
    }
}
} // namespace
