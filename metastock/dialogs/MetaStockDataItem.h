#pragma once
// The "MetaStock Instrument" row of the chart editors' property grid: its
// value is a MetaStock security (folder and directory record), edited
// through the security picker. It draws in bold while it differs from the
// value accepted last.
#include "controls/PropertyGrid.h"
#include "metastock/MsDataSource.h"

class CMetaStockDataItem : public ICustomItem {
public:
    CMetaStockDataItem() = default;
    virtual ~CMetaStockDataItem() = default;

    PropertyEditMode GetEditMode() override { return PropertyEditMode::Dialog; }
    void Draw(QPainter& dc, const QRect& rect, bool focused) override;
    void OnAcceptChanges() override;
    // Empties the value and tells the grid's owner (UM_PROPERTY_CHANGED).
    void OnSetUndefined() override;
    // The picker in single-selection mode; true when a folder was chosen.
    bool OnEditDialog() override;

    // Takes the source as the value and repaints the grid.
    void SetSource(const CMsDataSource& source);
    const CMsDataSource& Source() const { return m_current; }
    // The symbol and the interval letter of a set source; "" otherwise.
    QString GetSymbolText() const;
    QString GetIntervalText() const;
    // What the cell shows: "SBER (D) from <folder>", "SBER (I5) from
    // <folder>", "Undefined"; "" while the item is not defined.
    QString DisplayText() const;
    // The value differs from the one accepted last (drawn in bold).
    bool IsChanged() const;

    bool m_bDefined = true;

private:
    CMsDataSource m_current;
    CMsDataSource m_saved;
    bool m_bSavedDefined = true;
};
