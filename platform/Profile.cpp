/*
 * Keeps typed values in an INI file through one QSettings object. Reads, writes, deletions and
 * lookups pass section and entry to KeyOf, which joins them into one slash-separated key with each
 * name escaped, so the same pair reaches the same value from each method. Writes land in
 * QSettings' memory first and reach the file when it syncs, at the latest when the object is
 * destroyed. The process-wide pointer at the end is separate from this storage.
 */
#include "platform/Profile.h"

#include <QSettings>
#include <QStandardPaths>
#include <atomic>

namespace {
std::atomic<CProfile*> g_appProfile{nullptr};

// QSettings treats '/' and '\' as group separators inside a key; names built
// from data must survive as one entry, so those (and the escape itself) are
// percent-escaped.
QString EscapeName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        // Escaping the percent sign too keeps the mapping reversible: a literal "%2F" becomes
        // "%252F" and cannot be confused with an escaped slash.
        switch (c.unicode()) {
        case '%': out += QStringLiteral("%25"); break;
        case '/': out += QStringLiteral("%2F"); break;
        case '\\': out += QStringLiteral("%5C"); break;
        default: out += c;
        }
    }
    return out;
}
QString UnescapeName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    // A single pass that steps over each code it decodes, so output is not decoded twice: "%252F"
    // gives "%2F", not "/". A shorter remainder at the end matches no code and is copied.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QStringView code = QStringView(name).mid(i, 3);
        if (code == QLatin1String("%25") || code == QLatin1String("%2F") || code == QLatin1String("%5C")) {
            out += code == QLatin1String("%25") ? QLatin1Char('%') : code == QLatin1String("%2F") ? QLatin1Char('/') : QLatin1Char('\\');
            i += 2;
        } else {
            out += name.at(i);
        }
    }
    return out;
}
} // namespace

CProfile::CProfile(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

CProfile::~CProfile() = default;

QString CProfile::KeyOf(const QString& section, const QString& entry)
{
    QString key;
    // Leading, trailing and doubled backslashes vanish here; section "PersonalLists\SECURITIES"
    // with entry "A/B" yields "PersonalLists/SECURITIES/A%2FB".
    const auto parts = section.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        key += EscapeName(p);
        key += QLatin1Char('/');
    }
    if (parts.isEmpty())
        key = QStringLiteral("General/");
    return key + EscapeName(entry);
}

int CProfile::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    const QVariant v = m_settings->value(KeyOf(section, entry));
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    // Parsed as 64 bits and cut to 32 below, so a word stored as 4294967295 reads back as -1.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return defaultValue;
    return static_cast<int>(static_cast<uint32_t>(n)); // stored words read back as 32 bits
}

QString CProfile::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    const QVariant v = m_settings->value(KeyOf(section, entry));
    return v.isValid() ? v.toString() : defaultValue;
}

bool CProfile::GetProfileBinary(const QString& section, const QString& entry, QByteArray& data) const
{
    const QVariant v = m_settings->value(KeyOf(section, entry));
    if (!v.isValid())
        return false;
    data = v.toByteArray();
    return true;
}

bool CProfile::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    m_settings->setValue(KeyOf(section, entry), value);
    // Reports errors QSettings has noted so far, not that the value is on disk; Flush forces the
    // write.
    return m_settings->status() == QSettings::NoError;
}

bool CProfile::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    m_settings->setValue(KeyOf(section, entry), value);
    return m_settings->status() == QSettings::NoError;
}

bool CProfile::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    m_settings->setValue(KeyOf(section, entry), data);
    return m_settings->status() == QSettings::NoError;
}

void CProfile::DeleteProfileEntry(const QString& section, const QString& entry)
{
    QString key = KeyOf(section, entry);
    // For an empty entry the key ends in a slash; without it the key names the group, and remove
    // takes everything below. KeyOf's "General/" fallback keeps the key from becoming empty, which
    // QSettings would take as all settings.
    if (entry.isEmpty())
        key.chop(1); // the section's group itself
    m_settings->remove(key);
}

bool CProfile::HasEntry(const QString& section, const QString& entry) const
{
    return m_settings->contains(KeyOf(section, entry));
}

bool CProfile::HasSection(const QString& section) const
{
    QString group = KeyOf(section, QString());
    group.chop(1);
    // The group prefixes every later key, so endGroup must run before another method uses
    // m_settings.
    m_settings->beginGroup(group);
    const bool any = !m_settings->childKeys().isEmpty() || !m_settings->childGroups().isEmpty();
    m_settings->endGroup();
    return any;
}

QStringList CProfile::SubSections(const QString& section) const
{
    QString group = KeyOf(section, QString());
    group.chop(1);
    m_settings->beginGroup(group);
    QStringList names = m_settings->childGroups();
    m_settings->endGroup();
    for (QString& name : names)
        name = UnescapeName(name);
    return names;
}

void CProfile::Flush() { m_settings->sync(); }

QString CProfile::FilePath() const { return m_settings->fileName(); }

QString CProfile::DefaultFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir + QStringLiteral("/Brenvik Software/vormlink 2.0.ini");
}

// The pointer is not owned: whoever sets it keeps the profile alive while readers may use it.
CProfile* AppProfile() { return g_appProfile.load(); }
void SetAppProfile(CProfile* profile) { g_appProfile.store(profile); }
