/*
 * Chooses bitmap strips by table name and font pixel height, then loads them for the list's rows
 * and header. Both choices look the table up in kStrips; a table absent there gets row strip 0 and
 * header strip 1008.
 */
#include "tableviews/ImageStrips.h"

#include "resources/ResourceImages.h"
#include "tableviews/ListControl.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <QFontInfo>
#include <QTableView>

#include <cstdlib>

namespace {

struct StripRow {
    const char* table;
    int small;    // font height up to 10 pixels
    int medium;   // 11 to 14
    int large;    // 15 and more
};

constexpr StripRow kStrips[] = {
    {"SECURITIES", 5011, 192, 5017}, {"CROSSRATES", 5011, 192, 5017}, {"INDEXES", 5011, 192, 5017},
    {"ORDERS", 5014, 189, 189},      {"TRADES", 5014, 189, 189},      {"ALL_TRADES", 5013, 5010, 5010},
    {"STOPORDERS", 5016, 5007, 5007},
};

const StripRow* RowOf(const QString& table)
{
    for (const StripRow& r : kStrips)
        if (table == QLatin1String(r.table))
            return &r;
    return nullptr;
}

} // namespace

int RowStripFor(const QString& table, int fontPixels)
{
    const StripRow* r = RowOf(table);
    if (!r)
        return 0;
    // The sign is dropped before comparing: ORDERS gets 5014 at 10 pixels, and 189 at both 11 and
    // 15.
    const int height = std::abs(fontPixels);
    return height <= 10 ? r->small : height <= 14 ? r->medium : r->large;
}

int HeaderStripFor(const QString& table, int fontPixels)
{
    return RowOf(table) && std::abs(fontPixels) <= 10 ? 5012 : 1008;
}

void CMteView::ApplyImageStrips(const QFont& font)
{
    // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize returns
    // -1.
    const int pixels = QFontInfo(font).pixelSize();
    // An id of 0 leaves the model's row images untouched.
    if (const int rows = RowStripFor(m_strTable, pixels))
        m_pModel->SetRowImages(LoadResImageStrip(rows, 15));
    listctl::SetHeaderImages(m_pList, LoadResImageStrip(HeaderStripFor(m_strTable, pixels), 15));
}
