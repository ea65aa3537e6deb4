#pragma once
// The application profile: integer, text and binary values by section and
// entry, with the semantics callers were written for: a missing or unreadable
// value gives the caller's default; sections with backslashes
// ("PersonalLists\SECURITIES") are nested groups; entry names may hold any
// character (they are often built from data, like a security key).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

class CProfile {
public:
    // An INI file at the given path (created on the first write).
    explicit CProfile(const QString& filePath);
    ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    // False when the value is missing.
    bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& data) const;

    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);

    // Removes one entry, or the whole section when entry is empty.
    void DeleteProfileEntry(const QString& section, const QString& entry = QString());
    bool HasEntry(const QString& section, const QString& entry) const;
    // The section holds an entry or a subsection.
    bool HasSection(const QString& section) const;
    // The names of the section's subsections, as the callers wrote them.
    QStringList SubSections(const QString& section) const;

    void Flush();
    QString FilePath() const;

    // Default file of the user's profile: the user's config folder, organisation
    // "Brenvik Software", file named after the program key.
    static QString DefaultFilePath();

private:
    static QString KeyOf(const QString& section, const QString& entry);
    std::unique_ptr<QSettings> m_settings;
};

// The process-wide profile; null until the application (or a test) sets one.
// Readers that find none change nothing and fall back to their defaults.
CProfile* AppProfile();
void SetAppProfile(CProfile* profile);
