#include "TableDemoComponent.h"

#include <algorithm>

namespace halvane
{
namespace
{
    // Fixed column widths (also their minimum and maximum), by column name.
    int columnWidthFor (const juce::String& name)
    {
        if (name == "Id")
            return 40;
        if (name == "Name")
            return 133;
        if (name == "Type")
            return 90;
        if (name == "Decay")
            return 60;
        return 10;
    }

    // The digit run starting at `text`, without its leading zeros; `text` moves past it.
    juce::String digitRun (juce::String::CharPointerType& text)
    {
        while (*text == '0' && juce::CharacterFunctions::isDigit (text[1]))
            ++text;
        const auto start = text;
        while (juce::CharacterFunctions::isDigit (*text))
            ++text;
        return juce::String (start, text);
    }
} // namespace

TableDemoComponent::TableDemoComponent (TexturePlugAudioProcessor& owner)
    : processor (owner), tableData (juce::parseXML (TexturePlugAudioProcessor::responseTableXml())),
      table ("tableDemo", this)
{
    if (tableData != nullptr)
    {
        columnList = tableData->getChildByName ("COLUMNS");
        dataList = tableData->getChildByName ("DATA");
    }
    if (dataList != nullptr)
        for (const auto* item : dataList->getChildWithTagNameIterator ("ITEM"))
            rows.push_back (item);

    table.setColour (juce::ListBox::outlineColourId, juce::Colours::white.withAlpha (0.2f));
    table.setOutlineThickness (1);
    // The fixed columns fill the width beside the vertical scroll bar.
    table.getViewport()->setScrollBarsShown (true, false);
    if (columnList != nullptr)
    {
        constexpr int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::draggable |
                              juce::TableHeaderComponent::appearsOnColumnMenu | juce::TableHeaderComponent::sortable;
        for (const auto* column : columnList->getChildWithTagNameIterator ("COLUMN"))
        {
            const auto name = column->getStringAttribute ("name");
            if (name == "Color")
                continue;
            const auto width = columnWidthFor (name);
            table.getHeader().addColumn (name, column->getIntAttribute ("columnId"), width, width, width, flags);
        }
    }
    addAndMakeVisible (table);
    selectCurrentResponse();
}

TableDemoComponent::~TableDemoComponent() { table.setModel (nullptr); }

void TableDemoComponent::paint (juce::Graphics& g)
{
    // An opaque ground under the list and its header: the room's name on the darkened picture
    // would otherwise show through the rows.
    g.fillAll (juce::Colours::black);
}

void TableDemoComponent::resized()
{
    table.setBounds (getLocalBounds());
    scrollToSelection();
}

void TableDemoComponent::parentHierarchyChanged()
{
    // The list's viewport reads its scroll bar's width from the look-and-feel only when that
    // changes, and placing the table in an editor that already has its own is no such change.
    table.sendLookAndFeelChange();
}

void TableDemoComponent::scrollToSelection()
{
    // Before the list has its size, scrolling would move the marked row to the top for good.
    if (table.getHeight() > 0 && table.getNumSelectedRows() > 0)
        table.scrollToEnsureRowIsOnscreen (table.getSelectedRow (0));
}

int TableDemoComponent::compareNatural (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer(), q = b.getCharPointer();
    for (;;)
    {
        if (juce::CharacterFunctions::isDigit (*p) && juce::CharacterFunctions::isDigit (*q))
        {
            // Equal runs of digits read as numbers: the shorter one (without leading zeros) is
            // the smaller; of two as long, the first differing digit decides.
            const auto left = digitRun (p), right = digitRun (q);
            if (left.length() != right.length())
                return left.length() < right.length() ? -1 : 1;
            if (const auto order = left.compare (right); order != 0)
                return order;
            continue;
        }
        const auto c = juce::CharacterFunctions::toLowerCase (*p), d = juce::CharacterFunctions::toLowerCase (*q);
        if (c != d)
            return c < d ? -1 : 1;
        if (c == 0)
            return 0;
        ++p;
        ++q;
    }
}

juce::String TableDemoComponent::attributeNameOf (int columnId) const
{
    return table.getHeader().getColumnName (columnId);
}

juce::String TableDemoComponent::cellText (int row, int columnId) const
{
    if (!juce::isPositiveAndBelow (row, (int) rows.size()))
        return {};
    return rows[(size_t) row]->getStringAttribute (attributeNameOf (columnId));
}

int TableDemoComponent::responseOfRow (int row) const
{
    if (!juce::isPositiveAndBelow (row, (int) rows.size()))
        return 0;
    return rows[(size_t) row]->getStringAttribute ("Id").getIntValue();
}

juce::String TableDemoComponent::nameOfResponse (int number) const
{
    for (const auto* item : rows)
        if (item->getStringAttribute ("Id").getIntValue() == number)
            return item->getStringAttribute ("Name");
    return {};
}

void TableDemoComponent::selectCurrentResponse()
{
    const auto number = processor.getIdxRir();
    juce::SparseSet<int> selection;
    for (int row = 0; row < (int) rows.size(); ++row)
        if (responseOfRow (row) == number)
        {
            selection.addRange ({row, row + 1});
            break;
        }
    table.setSelectedRows (selection, juce::dontSendNotification);
    scrollToSelection();
}

bool TableDemoComponent::sortByColumn (const juce::String& columnName, bool forwards)
{
    auto& header = table.getHeader();
    for (int index = 0; index < header.getNumColumns (false); ++index)
    {
        const auto columnId = header.getColumnIdOfIndex (index, false);
        if (header.getColumnName (columnId) == columnName)
        {
            header.setSortColumnId (columnId, forwards);
            return true;
        }
    }
    return false;
}

int TableDemoComponent::getNumRows() { return (int) rows.size(); }

void TableDemoComponent::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll (juce::Colour (0xffadd8e6));
}

void TableDemoComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    // Dark on the pale selection, which white text could not be read on.
    g.setColour (selected ? juce::Colour (0xff0d1117) : juce::Colours::white);
    g.setFont (font);
    // Inside the cell (10 px in, 2 px clear of the separator), so a long text ends in an ellipsis
    // rather than being cut at the cell's edge.
    g.drawText (cellText (row, columnId), 10, 0, width - 12, height, juce::Justification::centredLeft, true);
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.fillRect (width - 1, 0, 1, height);
}

void TableDemoComponent::sortOrderChanged (int columnId, bool forwards)
{
    if (columnId == 0)
        return;
    const auto attribute = attributeNameOf (columnId);
    std::stable_sort (rows.begin(), rows.end(),
                      [&attribute, forwards] (const juce::XmlElement* a, const juce::XmlElement* b)
                      {
                          auto order =
                              compareNatural (a->getStringAttribute (attribute), b->getStringAttribute (attribute));
                          if (order == 0)
                              order = compareNatural (a->getStringAttribute ("Id"), b->getStringAttribute ("Id"));
                          return forwards ? order < 0 : order > 0;
                      });
    table.updateContent();
    selectCurrentResponse();
    repaint();
}

void TableDemoComponent::selectedRowsChanged (int lastRowSelected)
{
    // Only the user's choices arrive here: the current response is marked without notification.
    if (lastRowSelected < 0)
        return;
    processor.setIdxRir (responseOfRow (lastRowSelected));
    processor.loadImpulseResponse();
}
} // namespace halvane
