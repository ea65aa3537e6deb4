#pragma once
// The security editor: the user's own settings of one or more securities
// (personal and hot lists, how an order starts its price and amount, the
// spreadsheet export) edited together on copies the opener reads back.
#include "charteditors/PageRows.h"
#include "charts/ChartItem.h"
#include "controls/CollectionEditor.h"

#include <QString>

#include <memory>
#include <vector>

class CLSecurity;

// One security's settings as the editor edits them.
class CGSecurity : public CGItem {
public:
    // The settings of a securities row; the row becomes the source.
    static std::unique_ptr<CGSecurity> FromRow(CLSecurity& row);
    // Writes the settings back into a row.
    void ToRow(CLSecurity& row) const;

    QString GetText() const override { return m_strShortName; }
    CGSecurity& CopyFrom(const CGSecurity& source);

    QString m_strBoard;
    QString m_strCode;
    QString m_strSecName;
    QString m_strShortName;
    int m_nPriceMode = 0;
    QString m_strFixedPrice;
    int m_nBuyMode = 0;
    QString m_strFixedBuyPrice;
    int m_nSellMode = 0;
    QString m_strFixedSellPrice;
    int m_nAmountMode = 0;
    int m_nFixedAmount = 1;
    uint8_t m_bChecked = 0;
    uint8_t m_bMarked = 0;
    uint8_t m_bExport = 0;
    QString m_strSymbol;
    int m_nRowInSheet = -1;
    CLSecurity* m_pSource = nullptr;   // not owned
};

class CSecurityCollection : public CCollectionEditor {
    Q_OBJECT
public:
    explicit CSecurityCollection(QWidget* parent = nullptr);
    ~CSecurityCollection() override;

    // The copies the editor made of the added items, in their order.
    std::vector<CGSecurity*> Securities() const;
    // The grid item of a row by its caption; -1 when there is none.
    int RowItemId(const QString& caption) const;

protected:
    void Init() override;
    void BuildProperties() override;
    void SetItemProperty(int itemId, qint64 value) override;
    ICollectionItem* CreateItem(const void* source) override;
    // The copies are the opener's to read back; the editor frees them when
    // it goes, never on closing.
    void ApplyItems() override {}
    void DeleteItems() override {}

private:
    struct Row {
        QString caption;
        int itemId = -1;
        GridRowKind kind = GridRowKind::Text;
        int field = 0;
    };
    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<CGSecurity>> m_copies;
};

// Edits the securities in a modal security editor over copies of them and,
// on OK, writes the edited settings into the given rows. The editor is the
// application's options window while it runs. True on OK.
bool EditSecuritiesInEditor(QWidget* owner, int slot, std::vector<CLSecurity*>& rows);
