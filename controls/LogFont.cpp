#include "controls/LogFont.h"

#include <QtEndian>

namespace {

const uchar* Bytes(const QByteArray& record)
{
    return reinterpret_cast<const uchar*>(record.constData());
}

} // namespace

int LogFontHeight(const QByteArray& record)
{
    return record.size() == kLogFontSize ? qFromLittleEndian<qint32>(Bytes(record)) : 0;
}

QString LogFontFaceName(const QByteArray& record)
{
    QString face;
    if (record.size() != kLogFontSize)
        return face;
    // At most 32 UTF-16 units, ending at the first NUL.
    for (int i = 0; i < 32; ++i) {
        const char16_t unit = qFromLittleEndian<char16_t>(Bytes(record) + 28 + 2 * i);
        if (unit == 0)
            break;
        face.append(QChar(unit));
    }
    return face;
}

bool FontFromLogFont(const QByteArray& record, QFont& font)
{
    const QString face = LogFontFaceName(record);
    if (face.isEmpty())
        return false;
    const uchar* bytes = Bytes(record);
    const int height = LogFontHeight(record);
    const int weight = qFromLittleEndian<qint32>(bytes + 16);
    // A face Qt makes no family of (blanks, control characters, bare
    // separators) would be written back as a record without a face, which
    // reads as no font at all: it is no font here either.
    QFont named(face);
    if (named.family().isEmpty())
        return false;
    font = named;
    if (height != 0 && height > -200 && height < 200)
        font.setPixelSize(height < 0 ? -height : height);
    if (weight > 0 && weight <= 1000)
        font.setWeight(QFont::Weight(weight));
    font.setItalic(bytes[20] != 0);
    font.setUnderline(bytes[21] != 0);
    return true;
}

QByteArray LogFontFromFont(const QFont& font)
{
    QByteArray record(kLogFontSize, '\0');
    auto* bytes = reinterpret_cast<uchar*>(record.data());
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
    qToLittleEndian<qint32>(-pixels, bytes);
    qToLittleEndian<qint32>(int(font.weight()), bytes + 16);
    bytes[20] = font.italic() ? 1 : 0;
    bytes[21] = font.underline() ? 1 : 0;
    const QString face = font.family().left(31);
    for (int i = 0; i < face.size(); ++i)
        qToLittleEndian<char16_t>(face.at(i).unicode(), bytes + 28 + 2 * i);
    return record;
}
