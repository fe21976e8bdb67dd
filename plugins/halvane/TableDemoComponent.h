#pragma once

#include "HalvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace halvane
{
// The response table: one row per response of the table XML ("DEMO_TABLE_DATA": Id, Name, Type,
// Decay), sortable by every column in natural order. Choosing a row loads that response; the
// editor marks the current response's row without loading anything. Message thread only.
class TableDemoComponent : public juce::Component, private juce::TableListBoxModel
{
public:
    explicit TableDemoComponent (TexturePlugAudioProcessor&);
    ~TableDemoComponent() override;

    // Makes the row of the processor's idxRir the only selected one, without loading; no row is
    // selected when none has that Id.
    void selectCurrentResponse();

    // The "Name" of the row whose "Id" is `number`; empty when there is none.
    juce::String nameOfResponse (int number) const;

    // Sorts by the column of that name, as a click on its header would; false when there is none.
    bool sortByColumn (const juce::String& columnName, bool forwards);

    // The attribute of row `row` (in the shown order) named after column `columnId`.
    juce::String cellText (int row, int columnId) const;
    // The response number (the row's "Id" read as an integer) of row `row` in the shown order.
    int responseOfRow (int row) const;

    // Natural order: runs of digits compare by their value, everything else character by
    // character, letters without regard to case. Negative, zero or positive.
    static int compareNatural (const juce::String& a, const juce::String& b);

    juce::TableListBox& getTable() noexcept { return table; }
    const juce::Font& getCellFont() const noexcept { return font; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    // TableListBoxModel; rows are in the shown (sorted) order.
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void selectedRowsChanged (int lastRowSelected) override;

    juce::String attributeNameOf (int columnId) const;
    void scrollToSelection();

    TexturePlugAudioProcessor& processor;
    std::unique_ptr<juce::XmlElement> tableData; // the whole "DEMO_TABLE_DATA" document
    juce::XmlElement* columnList = nullptr;      // "COLUMNS", inside tableData
    juce::XmlElement* dataList = nullptr;        // "DATA", inside tableData
    std::vector<const juce::XmlElement*> rows;   // the "ITEM" elements in the shown order
    juce::TableListBox table;
    juce::Font font{14.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableDemoComponent)
};
} // namespace halvane
