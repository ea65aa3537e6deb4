// The register of MetaStock securities attached to exchange symbols: 16
// profile sections "MetaExport\Symbols\NNN", each naming a MetaStock folder
// and symbol, its time frame, period and field count, the exchange board and
// code whose trades go into it, and whether the entry is in use.
#include "app/VormlinkApp.h"
#include "core/ScaledDecimal.h"
#include "platform/Profile.h"

// The entry number is zero-padded, so entry 7 gives "MetaExport\Symbols\007"; attaching and
// detaching both build the name here and so reach the same section.
QString CVormlinkApp::MetaExportSection(int entry)
{
    return QStringLiteral("MetaExport\\Symbols\\") + FormatUInt03(uint32_t(entry));
}

// Takes the database over only on success, by moving the pointer into m_metaExportDatabases; on
// every false return it stays with the caller. False means no database or profile, a directory or
// security lookup that failed, a pair already registered, or no free entry.
bool CVormlinkApp::AttachMetaExportSymbol(std::unique_ptr<CMsDatabase>& database)
{
    CProfile* profile = m_profile.get();
    if (!database || !profile)
        return false;
    master_record found;
    if (!database->ReadDirectory(database->m_strFolder) || !database->FindCurrentSecurity(found))
        return false;
    // All entries are checked for the pair before one is claimed. With entry 0 free and entry 3
    // holding the same symbol and folder, a single combined pass would fill entry 0 and register
    // the pair twice.
    for (int entry = 0; entry < kMetaExportEntries; ++entry) {
        const QString section = MetaExportSection(entry);
        if (profile->GetProfileString(section, QStringLiteral("Symbol")).compare(database->m_strSymbol,
                                                                                  Qt::CaseInsensitive) == 0
            && profile->GetProfileString(section, QStringLiteral("MasterDir")).compare(database->m_strFolder,
                                                                                       Qt::CaseInsensitive) == 0)
            return false;
    }
    for (int entry = 0; entry < kMetaExportEntries; ++entry) {
        const QString section = MetaExportSection(entry);
        // A section without an Attached value reads as 0 and counts as free.
        if (profile->GetProfileInt(section, QStringLiteral("Attached"), 0) != 0)
            continue;
        profile->WriteProfileString(section, QStringLiteral("MasterDir"), database->m_strFolder);
        profile->WriteProfileString(section, QStringLiteral("Symbol"), database->m_strSymbol);
        profile->WriteProfileInt(section, QStringLiteral("TimeFrame"), int(database->m_cInterval));
        profile->WriteProfileInt(section, QStringLiteral("Period"), int(database->m_nTimeBase));
        profile->WriteProfileInt(section, QStringLiteral("Fields"), database->m_nFieldCount);
        profile->WriteProfileString(section, QStringLiteral("SecBoard"), database->m_strSecBoard);
        profile->WriteProfileString(section, QStringLiteral("SecCode"), database->m_strSecCode);
        profile->WriteProfileInt(section, QStringLiteral("Active"), database->m_nActive);
        profile->WriteProfileInt(section, QStringLiteral("Attached"), 1);
        // The move empties the caller's pointer, so it has to follow the writes, which read the
        // fields through it.
        m_metaExportDatabases.push_back(std::move(database));
        return true;
    }
    return false;
}

// Blanking Symbol and MasterDir matters as much as clearing Attached: the duplicate check in
// AttachMetaExportSymbol compares the names without looking at Attached, so leftover names would
// block attaching the pair again. An entry out of range is ignored.
void CVormlinkApp::DetachMetaExportSymbol(int entry)
{
    CProfile* profile = m_profile.get();
    if (!profile || entry < 0 || entry >= kMetaExportEntries)
        return;
    const QString section = MetaExportSection(entry);
    profile->WriteProfileString(section, QStringLiteral("MasterDir"), QString());
    profile->WriteProfileString(section, QStringLiteral("Symbol"), QString());
    profile->WriteProfileInt(section, QStringLiteral("TimeFrame"), 0);
    profile->WriteProfileInt(section, QStringLiteral("Period"), 0);
    profile->WriteProfileInt(section, QStringLiteral("Fields"), 0);
    profile->WriteProfileString(section, QStringLiteral("SecBoard"), QString());
    profile->WriteProfileString(section, QStringLiteral("SecCode"), QString());
    profile->WriteProfileInt(section, QStringLiteral("Active"), 0);
    profile->WriteProfileInt(section, QStringLiteral("Attached"), 0);
}

void CVormlinkApp::ReleaseMetaExportDatabases()
{
    while (!m_metaExportDatabases.empty()) {
        // The database leaves the list before ReleaseNames runs and is destroyed at the end of its
        // pass, last attached first.
        std::unique_ptr<CMsDatabase> database = std::move(m_metaExportDatabases.back());
        m_metaExportDatabases.pop_back();
        database->ReleaseNames();
    }
}
