#pragma once
// Byte fixtures of MetaStock folders, laid out by hand from the file
// formats: directory records with the fields a test names, the headers with
// their counts, data files, and a temporary folder to put them in.
#include "metastock/MsFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <bit>
#include <cstring>
#include <initializer_list>

namespace msfix {

inline void PutWord(QByteArray& b, int at, uint16_t v) { qToLittleEndian<uint16_t>(v, b.data() + at); }
inline void PutDword(QByteArray& b, int at, uint32_t v) { qToLittleEndian<uint32_t>(v, b.data() + at); }
inline void PutFloat(QByteArray& b, int at, float v) { PutDword(b, at, std::bit_cast<uint32_t>(v)); }
inline void PutText(QByteArray& b, int at, const QByteArray& text) { std::memcpy(b.data() + at, text.constData(), size_t(text.size())); }
inline uint16_t Word(const QByteArray& b, int at) { return qFromLittleEndian<uint16_t>(b.constData() + at); }
inline uint32_t Dword(const QByteArray& b, int at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }
inline float Float(const QByteArray& b, int at) { return std::bit_cast<float>(Dword(b, at)); }

struct Security {
    int fileNumber = 1;
    QByteArray symbol = "ABCD";
    QByteArray name = "Abcd Inc";
    char interval = 'D';
    uint16_t timeBase = 0;
    int fields = 6;          // MASTER: the field count
    uint8_t mask = 0x3F;     // EMASTER, XMASTER: the field mask
    float firstDate = 1240102;   // CYYMMDD
    float lastDate = 1240110;
};

// A MASTER record: names blank-padded, dates as MBF.
inline QByteArray MasterRecord(const Security& s)
{
    QByteArray r(53, '\0');
    r[0] = char(s.fileNumber);
    r[1] = 'e';
    r[3] = char(4 * s.fields);
    r[4] = char(s.fields);
    PutText(r, 7, s.name.leftJustified(16, ' ', true));
    PutDword(r, 25, IeeeToMbf(s.firstDate));
    PutDword(r, 29, IeeeToMbf(s.lastDate));
    r[33] = s.interval;
    PutWord(r, 34, s.timeBase);
    PutText(r, 36, s.symbol.leftJustified(14, ' ', true));
    r[50] = r[51] = ' ';
    return r;
}

// An EMASTER record: names zero-terminated, dates as IEEE singles.
inline QByteArray EMasterRecord(const Security& s, const QByteArray& longName = QByteArray())
{
    QByteArray r(192, '\0');
    r[0] = r[1] = '6';
    r[2] = char(s.fileNumber);
    r[6] = char(std::popcount(unsigned(s.mask)));
    r[7] = char(s.mask);
    PutText(r, 11, s.symbol.left(14));
    PutText(r, 32, s.name.left(16));
    r[60] = s.interval;
    PutWord(r, 62, s.timeBase);
    PutFloat(r, 64, s.firstDate);
    PutFloat(r, 72, s.lastDate);
    PutText(r, 139, longName.left(45));
    return r;
}

// An XMASTER record: integer dates YYYYMMDD.
inline QByteArray XMasterRecord(const Security& s, int32_t firstDate = 20240102, int32_t lastDate = 20240110)
{
    QByteArray r(150, '\0');
    PutText(r, 1, s.symbol.left(14));
    PutText(r, 16, s.name.left(45));
    r[62] = s.interval;
    PutWord(r, 63, s.timeBase);
    PutWord(r, 65, uint16_t(s.fileNumber));
    r[70] = char(s.mask);
    PutDword(r, 108, uint32_t(firstDate));
    PutDword(r, 112, 93000);
    PutDword(r, 116, uint32_t(lastDate));
    PutDword(r, 120, 183000);
    return r;
}

// A directory file: header of the kind's size with the count, then records.
inline QByteArray DirectoryFile(int headerSize, std::initializer_list<QByteArray> records, bool xmaster = false)
{
    QByteArray bytes(headerSize, '\0');
    if (xmaster)
        PutDword(bytes, 10, uint32_t(records.size()));
    else
        PutWord(bytes, 0, uint16_t(records.size()));
    for (const QByteArray& r : records)
        bytes += r;
    return bytes;
}

// A data file of the mask: header row with rows + 1 at offset 2, then the
// rows' fields present in row order as MBF.
inline QByteArray DataFile(uint8_t mask, std::initializer_list<UNIDATA> rows)
{
    const int length = 4 * std::popcount(unsigned(mask));
    QByteArray bytes(length, '\0');
    PutWord(bytes, 2, uint16_t(rows.size() + 1));
    for (const UNIDATA& row : rows) {
        QByteArray r(length, '\0');
        MsRowToBytes(row, mask, r.data());
        bytes += r;
    }
    return bytes;
}

class Folder {
public:
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(File(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray Read(const QString& name) const
    {
        QFile f(File(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Exists(const QString& name) const { return QFile::exists(File(name)); }

private:
    QTemporaryDir m_dir;
};

} // namespace msfix
