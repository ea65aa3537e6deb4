/*
 * Reads and writes the column widths of a dialog's list in the application's profile, so that a
 * list reopens as the user left it.
 */
#include "orders/DialogColumns.h"

#include "controls/ListCtrlEx.h"
#include "platform/Profile.h"

int StoredColumnWidth(const QString& columnsSection, int column, int builtIn)
{
    const CProfile* profile = AppProfile();
    if (!profile)
        return builtIn;
    const int stored = profile->GetProfileInt(columnsSection, QStringLiteral("Width%1").arg(column), builtIn);
    // The limits themselves are accepted: 0 and 500 are used as stored, while -1 or 501 gives
    // builtIn.
    return stored < 0 || stored > 500 ? builtIn : stored;
}

void SaveColumnWidths(const QString& columnsSection, const CListCtrlEx& list)
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    for (int c = 0; c < list.GetColumnCount(); ++c)
        profile->WriteProfileInt(columnsSection, QStringLiteral("Width%1").arg(c), list.GetColumnWidth(c));
}
