// The personal and hot lists of a slot, read from the profile into the rows a
// read has just created.
#include "tablemodel/TableBase.h"

#include "platform/Profile.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

namespace {

// Pads the slot to two digits: 3 gives a section ending in "03", 12 one ending in "12".
QString SlotSection(const char* base, int slot)
{
    return QString::fromLatin1(base) + QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
}

} // namespace

// Acts only on rows still flagged as new, so a later update does not overwrite the settings a row
// already holds.
void CTableBase::ReadProfileLists(CItem* row)
{
    if (!row || !row->m_bNew)
        return;
    // May be null; the defaults then apply: personal yes, hot no, no symbol and row -1.
    const CProfile* profile = AppProfile();
    const int slot = SlotNumber();

    if (auto* sec = RowCast<CLSecurity>(row)) {
        const QString personal = SlotSection("PersonalLists\\SECURITIES\\", slot);
        // Board and code joined without a separator form the entry name, and the suffixes below
        // are added to it.
        const QString name = sec->SECBOARD + sec->SECCODE;
        const auto readInt = [&](const QString& section, const QString& entry, int def) {
            return profile ? profile->GetProfileInt(section, entry, def) : def;
        };
        sec->m_bPersonal = readInt(personal, name, 1) != 0 ? 1 : 0;
        sec->PersonalSymbol =
            profile ? profile->GetProfileString(personal, name + QStringLiteral("_Symbol"), QString()) : QString();
        sec->PersonalRow = readInt(personal, name + QStringLiteral("_Row"), -1);
        // The default depends on the symbol, so that has to be read first: a security with a
        // symbol is exported unless the profile says otherwise.
        sec->PersonalExport = readInt(personal, name + QStringLiteral("_Export"), sec->PersonalSymbol.isEmpty() ? 0 : 1);
        sec->m_bHot = readInt(SlotSection("HotLists\\SECURITIES\\", slot), name, 0) != 0 ? 1 : 0;
        if (m_pSession) {
            m_pSession->LoadUserVolatility(sec);
            m_pSession->LoadFixedAmount(sec);
        }
        return;
    }
    if (auto* index = RowCast<CLIndex>(row)) {
        const int v = profile ? profile->GetProfileInt(SlotSection("PersonalLists\\INDEXES\\", slot), index->INDEXCODE, 1)
                              : 1;
        index->m_bPersonal = v != 0 ? 1 : 0;
    }
}
