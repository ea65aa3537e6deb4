#pragma once
// The chart item: what a user can pick, show, hide or edit inside a
// real-time chart (pages, graphs, indicators, the editors' securities).
// Every item carries its number within its container, the slot and key of
// its security, its texts, its scale group and six flags. The chart
// periods, the bar lengths a page and its graphs run on, are here too.
#include "controls/CollectionItem.h"

#include <QString>

#include <cstdint>

class CGItem : public ICollectionItem {
public:
    CGItem() = default;
    // Owners keep items in lists of their concrete type; the destructor is
    // virtual so that no list can ever free a derived item half-way.
    virtual ~CGItem() = default;

    // Copies id, slot, the four texts and the six flags (the visible flag
    // as stored, not through SetVisible).
    CGItem& CopyFrom(const CGItem& source);

    // --- Virtual operations, in their slot order ---
    // The text that stands for the item in lists, legends and titles: the
    // caption as stored.
    virtual QString GetText() const;
    // Every kind of item keeps its visible flag the same way.
    bool IsVisible() const { return m_bVisible != 0; }
    void SetVisible(uint8_t visible) { m_bVisible = visible; }

    // --- The collection editors' view of the item ---
    int GetItemId() const override { return m_nId; }
    QString GetDisplayName() const override { return GetText(); }
    bool IsEditorSelected() const override { return m_bSelected != 0; }
    void SetEditorSelected(bool on) override { m_bSelected = on ? 1 : 0; }
    bool IsPreselected() const override { return m_bFocused != 0; }
    void SetPreselected(bool on) override { m_bFocused = on ? 1 : 0; }
    bool IsCheckMarked() const override { return m_bMarked != 0; }
    void SetCheckMarked(bool on) override { m_bMarked = on ? 1 : 0; }

    int32_t m_nId = 0;           // number within the container (next free: largest + 1)
    int32_t m_nSlot = -1;        // slot of the item's security; -1 none
    QString m_strKey;            // board padded to four characters, then the code ("Ticker")
    QString m_strName;           // for graphs the security's display name
    QString m_strCaption;        // the user's caption, preferred over the name
    QString m_strGroup;          // scale group; one record per non-empty group of a page
    uint8_t m_bActive = 1;       // "Active"
    uint8_t m_bVisible = 1;      // "Visible"; through IsVisible / SetVisible
    uint8_t m_bSelected = 0;     // "Selected"
    uint8_t m_bFocused = 0;      // the page's current graph when a graph editor opens
    uint8_t m_bMarked = 0;       // second mark of the indicator chooser's check mode
    uint8_t m_bShowInNavigator = 1;   // "Show In Navigator"
};

// The chart periods: index 0 to 10, one minute to one year.
inline constexpr int kPeriodCount = 11;
// The length in seconds; any index outside 1 to 10 gives 60.
int PeriodIndexToSeconds(int index);
// The index of a length; a length not in the table gives 11.
int PeriodSecondsToIndex(int seconds);
// "1 min" ... "Year"; "" for an index outside 0 to 10.
QString PeriodIndexToName(int index);
