#pragma once
// Profiles made from fuzz input, for the targets whose readers take their
// values from the profile, and the seeds' way back: every value of a profile
// the program wrote, as input records.
//
// A record is a kind byte (bit 0: bytes rather than text), then the section,
// the entry (both UTF-8) and the value, each a chunk.
#include "support/FuzzInput.h"
#include "support/Scratch.h"

#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <memory>
#include <vector>

namespace fuzz {

// A profile file of its own, removed with the object.
class ScratchProfile {
public:
    explicit ScratchProfile(const char* name) : m_path(ScratchFolder().filePath(QString::fromLatin1(name)))
    {
        QFile::remove(m_path);
        m_profile = std::make_unique<CProfile>(m_path);
    }
    ~ScratchProfile()
    {
        m_profile.reset();
        QFile::remove(m_path);
    }
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    CProfile& operator*() { return *m_profile; }
    CProfile* operator->() { return m_profile.get(); }
    CProfile* get() { return m_profile.get(); }
    // The file as written so far.
    QByteArray Bytes()
    {
        m_profile->Flush();
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_path;
    std::unique_ptr<CProfile> m_profile;
};

struct ProfileEntry {
    QString section;
    QString entry;
};

// Writes the records until the input ends; the entries written, in order.
inline std::vector<ProfileEntry> WriteProfileRecords(Input& in, CProfile& profile)
{
    std::vector<ProfileEntry> entries;
    while (!in.Empty()) {
        const bool binary = in.Byte() & 1;
        ProfileEntry e{QString::fromUtf8(in.Chunk()), QString::fromUtf8(in.Chunk())};
        const QByteArray value = in.Chunk();
        if (binary)
            profile.WriteProfileBinary(e.section, e.entry, value);
        else
            profile.WriteProfileString(e.section, e.entry, QString::fromUtf8(value));
        entries.push_back(std::move(e));
    }
    return entries;
}

// Every value of a profile file as records (for the seeds).
inline void AppendProfileRecords(const QString& path, InputBuilder& out)
{
    QSettings settings(path, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        QStringList parts = key.split(QLatin1Char('/'));
        const QString entry = parts.takeLast();
        if (parts == QStringList{QStringLiteral("General")})
            parts.clear();
        const QVariant value = settings.value(key);
        const bool binary = value.typeId() == QMetaType::QByteArray;
        out.Byte(binary ? 1 : 0)
            .Chunk(parts.join(QLatin1Char('\\')).toUtf8())
            .Chunk(entry.toUtf8())
            .Chunk(binary ? value.toByteArray() : value.toString().toUtf8());
    }
}

} // namespace fuzz
