#include "StateBlob.h"

#include "XmlCompleteness.h"

namespace velmora::StateBlob
{
juce::MemoryBlock write (const std::vector<Entry>& entries)
{
    juce::XmlElement root ("Root");
    for (const auto& entry : entries)
        root.createNewChildElement (entry.key)->addTextElement (entry.text);

    const auto xml = root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto utf8 = xml.toRawUTF8();
    const auto length = static_cast<juce::uint32> (xml.getNumBytesAsUTF8());

    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (static_cast<int> (magic));
    out.writeInt (static_cast<int> (length));
    out.write (utf8, length);
    out.writeByte (0);
    out.flush();
    return blob;
}

std::optional<std::vector<Entry>> read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return std::nullopt;

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (storedLength <= 0)
        return std::nullopt;

    // Every state written holds UTF-8. Other bytes are damage, and the framework's strings and
    // XML parser step past the end of a text holding them (found by fuzzing, in
    // XmlDocument::readEntity), so they are refused before either sees them.
    const auto* bytes = static_cast<const char*> (data) + 8;
    const auto byteCount = juce::jmin (sizeInBytes - 8, storedLength);
    if (! juce::CharPointer_UTF8::isValidString (bytes, byteCount))
        return std::nullopt;
    const auto text = juce::String::fromUTF8 (bytes, byteCount);
    // JUCE's parser accepts a cut text, ending the open elements itself: a blob cut inside a
    // closing tag would restore part of a state. A state document is two levels deep (the root
    // and its values); far deeper nesting is damage, and would overflow the parser's recursion.
    constexpr int maxDepth = 64;
    if (! isCompleteXmlDocument (text.toRawUTF8(), maxDepth))
        return std::nullopt;
    const auto root = juce::parseXML (text);
    if (root == nullptr)
        return std::nullopt;

    // Line breaks as the parser reads those written plainly: the framework's writer leaves a
    // carriage return unescaped, which reads back as a line feed, so a text holding one (from an
    // escape in an outside blob) would change between two saves of the same state.
    std::vector<Entry> entries;
    for (auto* child : root->getChildIterator())
        if (! child->isTextElement())
            entries.push_back ({ child->getTagName(), child->getAllSubText().replace ("\r\n", "\n").replace ("\r", "\n") });
    return entries;
}
} // namespace velmora::StateBlob
