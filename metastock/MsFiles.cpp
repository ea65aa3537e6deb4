/*
 * Translates between MetaStock's on-disk bytes and the program's own records and rows, and
 * resolves which file of a folder a name refers to. The three Normalize functions bring directory
 * records with different offsets, date encodings and field descriptions to one master_record. Its
 * field mask then decides how a data row is packed and unpacked, with the numbers passing through
 * the MBF conversions on the way. Nothing is kept between calls except constant tables and one
 * compiled pattern, and unusable input comes back as an empty value, a zero or a result code.
 */
#include "metastock/MsFiles.h"

#include "core/Cp1251.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Mask bits of the row fields, in row order.
constexpr uint8_t kFieldBits[MsFieldCount] = {0x01, 0x80, 0x20, 0x02, 0x04, 0x08, 0x10, 0x40};
constexpr const char* kFieldLetters[MsFieldCount] = {"d", "t", "o", "h", "l", "c", "v", "oi"};

// The rows of the layout codes 1 to 9.
struct Layout {
    int count;
    int fields[MsFieldCount];
};
// Indexed directly by layout code, so entry 0 is an empty row standing for "no layout". The fields
// of an entry are listed in the order of their columns in the data row.
constexpr Layout kLayouts[10] = {
    {0, {}},
    {3, {MsDate, MsClose, MsVolume}},
    {4, {MsDate, MsOpen, MsClose, MsVolume}},
    {4, {MsDate, MsTime, MsClose, MsVolume}},
    {5, {MsDate, MsHigh, MsLow, MsClose, MsVolume}},
    {6, {MsDate, MsTime, MsHigh, MsLow, MsClose, MsVolume}},
    {6, {MsDate, MsOpen, MsHigh, MsLow, MsClose, MsVolume}},
    {7, {MsDate, MsTime, MsOpen, MsHigh, MsLow, MsClose, MsVolume}},
    {7, {MsDate, MsOpen, MsHigh, MsLow, MsClose, MsVolume, MsOpenInterest}},
    {8, {MsDate, MsTime, MsOpen, MsHigh, MsLow, MsClose, MsVolume, MsOpenInterest}},
};

// Maps a field number to its member, which lets the row functions loop over fields. The order must
// match kFieldBits and kFieldLetters, since one index is used for all three tables.
constexpr float UNIDATA::*kMembers[MsFieldCount] = {&UNIDATA::date,   &UNIDATA::time, &UNIDATA::open,
                                                    &UNIDATA::high,   &UNIDATA::low,  &UNIDATA::close,
                                                    &UNIDATA::volume, &UNIDATA::openInterest};

// The cast keeps bytes above 127 positive where char is signed: file number 200 would otherwise
// read as -56. Like the other readers here it checks no bounds, so callers test the record size
// first.
uint8_t Byte(QByteArrayView raw, int offset)
{
    return uint8_t(raw[offset]);
}

uint16_t Word(QByteArrayView raw, int offset)
{
    return qFromLittleEndian<uint16_t>(raw.data() + offset);
}

// Reads byte by byte safely at odd offsets, which the records do use: MASTER's dates start at 25
// and 29.
uint32_t Dword(QByteArrayView raw, int offset)
{
    return qFromLittleEndian<uint32_t>(raw.data() + offset);
}

float IeeeAt(QByteArrayView raw, int offset)
{
    return std::bit_cast<float>(Dword(raw, offset));
}

// A single truncated toward zero, kept where dates stay far from overflow.
int32_t Truncated(float value)
{
    if (!std::isfinite(value))
        return 0;
    // The clamp keeps the cast within int32_t and leaves room for MsRecordDate to add 19000000
    // without overflowing.
    return int32_t(std::clamp(std::trunc(value), -1.0e9f, 1.0e9f));
}

// Copies at most `n` bytes from `offset`, ending before the first zero
// byte, then drops trailing blanks.
template <size_t N>
void TextField(char (&out)[N], QByteArrayView raw, int offset, int n)
{
    static_assert(N >= 1);
    // One byte of the array is held back, so the text always ends with a zero however long the
    // field is.
    n = std::min<int>(n, int(N) - 1);
    int len = 0;
    while (len < n && raw[offset + len] != '\0') {
        out[len] = raw[offset + len];
        ++len;
    }
    while (len > 0 && out[len - 1] == ' ')
        --len;
    // Clearing the whole tail, not just one byte, also wipes the trailing blanks dropped above.
    std::fill(out + len, out + N, '\0');
}

template <size_t N>
void StoreText(char (&out)[N], const QString& text)
{
    // The cut comes before the trimming because it can leave a blank at the new end. The result
    // then has the same form as TextField gives: no trailing blanks, zero filled.
    QByteArray bytes = WideToCp1251(text).left(int(N) - 1);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    std::fill(out, out + N, '\0');
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
}

template <size_t N>
QString TextOf(const char (&field)[N])
{
    // strnlen stops at the array's end, so a field filled to its last byte without a zero is still
    // read within bounds.
    return Cp1251ToString(field, qsizetype(strnlen(field, N)));
}

} // namespace

// --- master_record and UNIDATA -----------------------------------------------------------------

QString master_record::SymbolText() const
{
    return TextOf(symbol);
}

QString master_record::NameText() const
{
    return TextOf(name);
}

void master_record::SetSymbol(const QString& text)
{
    StoreText(symbol, text);
}

void master_record::SetName(const QString& text)
{
    StoreText(name, text);
}

float UNIDATA::Field(int field) const
{
    return field >= 0 && field < MsFieldCount ? this->*kMembers[field] : 0.0f;
}

// A field number outside the table is ignored here and reads as 0 in Field, so the -1 that
// MsLayoutField returns for a missing column can be passed to either.
void UNIDATA::SetField(int field, float value)
{
    if (field >= 0 && field < MsFieldCount)
        this->*kMembers[field] = value;
}

uint8_t MsFieldBit(int field)
{
    return field >= 0 && field < MsFieldCount ? kFieldBits[field] : 0;
}

int MsFieldCountOf(uint8_t mask)
{
    return std::popcount(unsigned(mask));
}

// --- Numbers and dates ----------------------------------------------------------------------------

float MbfToIeee(uint32_t mbf)
{
    // MBF keeps the exponent in the top byte and the sign in bit 23, below it; IEEE has the sign
    // on top. The mantissa bits are the same, and the exponents differ by 2. For 1.0, 0x81000000
    // has exponent 129, which becomes 127 and gives 0x3F800000.
    const uint32_t exponent = mbf >> 24;
    // An exponent byte of 0 is zero whatever the mantissa; 1 and 2 fall
    // below the normal singles.
    if (exponent <= 2)
        return 0.0f;
    const uint32_t sign = (mbf >> 23) & 1u;
    return std::bit_cast<float>((sign << 31) | ((exponent - 2) << 23) | (mbf & 0x7FFFFFu));
}

uint32_t IeeeToMbf(float value)
{
    const uint32_t w = std::bit_cast<uint32_t>(value);
    const uint32_t exponent = (w >> 23) & 0xFFu;
    const uint32_t sign = w >> 31;
    // Zero, subnormals and NaN are all stored as MBF zero. Negative zero loses its sign here.
    if (exponent == 0 || std::isnan(value))
        return 0;
    // Adding 2 to 254 would no longer fit the exponent byte, so such values become the largest MBF
    // number of the same sign.
    if (exponent >= 254)   // beyond the MBF range, infinities included
        return 0xFF000000u | (sign << 23) | 0x7FFFFFu;
    return ((exponent + 2) << 24) | (sign << 23) | (w & 0x7FFFFFu);
}

QDateTime MsDateTimeToOleDate(float date, float time)
{
    // The bound of 2.0e9 is below the int32_t limit, which keeps the casts that follow defined.
    if (!std::isfinite(date) || !std::isfinite(time) || std::fabs(date) > 2.0e9f || std::fabs(time) > 2.0e9f)
        return QDateTime();
    const int32_t d = int32_t(date), t = int32_t(time);
    // The date is (year - 1900) * 10000 + month * 100 + day: 1240315 splits into 124, 3 and 15,
    // giving 15 March 2024.
    const QDate day(d / 10000 + 1900, (d / 100) % 100, d % 100);
    const int hour = (t / 10000) % 100, minute = (t / 100) % 100;
    // Digits above the six of hhmmss are counted as hundreds of seconds and then cut to 59. A time
    // of 1093000 thus gives 9:30:59 instead of being rejected.
    const int second = std::min(t % 100 + 100 * (t / 1000000), 59);
    if (!day.isValid() || !QTime::isValid(hour, minute, second))
        return QDateTime();
    return QDateTime(day, QTime(hour, minute, second), Qt::UTC);
}

MsDateTime OleDateToMsDateTime(const QDateTime& value)
{
    // These starting values remain when the date-time is invalid. They combine to a negative date
    // and time, whose month of -1 makes MsDateTimeToOleDate return an invalid value again.
    int yearPart = -1901, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    if (value.isValid()) {
        const QDate d = value.date();
        const QTime t = value.time();
        yearPart = d.year() - 1900;
        month = d.month();
        day = d.day();
        hour = t.hour();
        minute = t.minute();
        second = t.second();
    }
    return {float((yearPart * 100 + month) * 100 + day), float((hour * 100 + minute) * 100 + second)};
}

MsMbfDateTime OleDateToMbfDateTime(const QDateTime& value)
{
    const MsDateTime ms = OleDateToMsDateTime(value);
    return {IeeeToMbf(ms.date), IeeeToMbf(ms.time)};
}

QDateTime MsIntDateToOleDate(int32_t value)
{
    // Takes the full-year form that MsRecordDate produces, such as 20240315. An empty date of
    // 19000000 has month 0 and so gives an invalid QDateTime.
    const QDate day(value / 10000, (value / 100) % 100, value % 100);
    return day.isValid() ? QDateTime(day, QTime(0, 0), Qt::UTC) : QDateTime();
}

int32_t MsRecordDate(float date)
{
    // Turns the directory's short form into yyyymmdd: 1240315 becomes 20240315. A date that is not
    // finite counts as 0 and gives 19000000.
    return Truncated(date) + 19000000;
}

QDateTime MsZeroDateTime()
{
    // Day zero of the OLE date scale.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

// --- Directory records -----------------------------------------------------------------------------

uint8_t MsMaskOfFieldCount(int count, char interval)
{
    // The limits also keep the shifts below from going negative.
    if (count < 1 || count > 8)
        return 0;
    if (interval != 'I')
        return uint8_t(0xFFu >> (8 - count));
    // Four intraday fields are the tick row the writer makes: date, time,
    // close and volume.
    if (count == 4)
        return MsLayoutMask(3);
    // The time bit is always set and takes one of the count, so the low bits hold count - 1
    // fields. For 6 this is 0x80 with 0x1F, or 0x9F: date, time, high, low, close and volume.
    return uint8_t(0x80u | (0xFFu >> (9 - count)));
}

master_record NormalizeMasterRecord(uint16_t index, QByteArrayView raw)
{
    master_record r;
    r.index = index;
    r.kind = 'M';
    // A record cut short keeps only its index and kind; the other fields stay at their defaults.
    if (raw.size() < kMasterRecordSize)
        return r;
    r.fileNumber = Byte(raw, 0);
    r.interval = char(Byte(raw, 33));
    // MASTER stores only a number of fields, so the mask is derived from it, and the interval has
    // to be read first. The other two kinds store the mask itself.
    r.fieldMask = MsMaskOfFieldCount(Byte(raw, 4), r.interval);
    r.timeBase = Word(raw, 34);
    TextField(r.symbol, raw, 36, 14);
    TextField(r.name, raw, 7, 16);
    r.firstDate = MsRecordDate(MbfToIeee(Dword(raw, 25)));
    r.lastDate = MsRecordDate(MbfToIeee(Dword(raw, 29)));
    return r;
}

master_record NormalizeEMasterRecord(uint16_t index, QByteArrayView raw)
{
    master_record r;
    r.index = index;
    r.kind = 'E';
    if (raw.size() < kEMasterRecordSize)
        return r;
    r.fileNumber = Byte(raw, 2);
    r.fieldMask = Byte(raw, 7);
    r.interval = char(Byte(raw, 60));
    r.timeBase = Word(raw, 62);
    TextField(r.symbol, raw, 11, 14);
    // The long name, when the record has one, else the 16-byte name.
    TextField(r.name, raw, 139, 45);
    // Tested after TextField has trimmed, so a long name made only of blanks also falls back to
    // the short one.
    if (r.name[0] == '\0')
        TextField(r.name, raw, 32, 16);
    r.firstDate = MsRecordDate(IeeeAt(raw, 64));
    r.lastDate = MsRecordDate(IeeeAt(raw, 72));
    return r;
}

master_record NormalizeXMasterRecord(uint16_t index, QByteArrayView raw)
{
    master_record r;
    r.index = index;
    r.kind = 'X';
    if (raw.size() < kXMasterRecordSize)
        return r;
    // The file number is 16 bits wide here, against one byte in MASTER and EMASTER, so it can
    // exceed 255.
    r.fileNumber = Word(raw, 65);
    r.fieldMask = Byte(raw, 70);
    r.interval = char(Byte(raw, 62));
    r.timeBase = Word(raw, 63);
    TextField(r.symbol, raw, 1, 14);
    TextField(r.name, raw, 16, 45);
    // Dates are already whole yyyymmdd integers and need no MsRecordDate. Only this kind of record
    // fills in the times.
    r.firstDate = int32_t(Dword(raw, 108));
    r.firstTime = int32_t(Dword(raw, 112));
    r.lastDate = int32_t(Dword(raw, 116));
    r.lastTime = int32_t(Dword(raw, 120));
    return r;
}

int MsLayoutFromCount(int count, char interval)
{
    // With 6 or 7 fields the interval decides whether time is among them: 6 is layout 5 with time
    // for 'I', otherwise layout 6 with open.
    switch (count) {
    case 3: return 1;
    case 4: return 3;
    case 5: return 4;
    case 6: return interval == 'I' ? 5 : 6;
    case 7: return interval == 'I' ? 7 : 8;
    case 8: return 9;
    default: return 0;
    }
}

int MsLayoutFromFields(const master_record& record)
{
    return MsLayoutFromCount(MsFieldCountOf(record.fieldMask), record.interval);
}

uint8_t MsLayoutMask(int layout)
{
    uint8_t mask = 0;
    // An unknown layout has a field count of 0, so the loop never indexes the table out of range
    // and the mask is 0.
    for (int i = 0; i < MsLayoutFieldCount(layout); ++i)
        mask |= MsFieldBit(kLayouts[layout].fields[i]);
    return mask;
}

int MsLayoutFieldCount(int layout)
{
    return layout >= 0 && layout <= 9 ? kLayouts[layout].count : 0;
}

int MsLayoutField(int layout, int column)
{
    return column >= 0 && column < MsLayoutFieldCount(layout) ? kLayouts[layout].fields[column] : -1;
}

QString MsFieldSetText(uint8_t mask)
{
    QStringList letters;
    for (int field = 0; field < MsFieldCount; ++field)
        if (mask & kFieldBits[field])
            letters << QString::fromLatin1(kFieldLetters[field]);
    return letters.join(u',');
}

QByteArray PadMsSymbol(const QString& symbol, int width)
{
    // Cuts or pads to exactly `width` bytes, the fixed form for comparing or storing a symbol.
    return WideToCp1251(symbol.left(width)).leftJustified(width, ' ', true);
}

// --- Data rows -------------------------------------------------------------------------------------------

UNIDATA MsRowFromBytes(const char* bytes, uint8_t mask)
{
    // Fields missing from the mask take no bytes and keep UNIDATA's defaults. With 0x1F, date is
    // at byte 0, high at 4, low at 8, close at 12 and volume at 16.
    UNIDATA row;
    for (int field = 0; field < MsFieldCount; ++field) {
        if (!(mask & kFieldBits[field]))
            continue;
        row.*kMembers[field] = MbfToIeee(qFromLittleEndian<uint32_t>(bytes));
        bytes += 4;
    }
    return row;
}

void MsRowToBytes(const UNIDATA& row, uint8_t mask, char* bytes)
{
    // Must walk the fields in the same order as MsRowFromBytes, since the bytes carry no field
    // names. The caller provides 4 bytes for each field in the mask.
    for (int field = 0; field < MsFieldCount; ++field) {
        if (!(mask & kFieldBits[field]))
            continue;
        qToLittleEndian<uint32_t>(IeeeToMbf(row.*kMembers[field]), bytes);
        bytes += 4;
    }
}

MsReadResult ReadMsDataRows(QIODevice& file, uint8_t mask, const std::function<bool(const UNIDATA&)>& row,
                            int* rowsCounted)
{
    const int length = MsRowLength(mask);
    if (rowsCounted)
        *rowsCounted = 0;
    // An empty mask has no row to read, and its zero length would also divide by zero in the block
    // size below.
    if (length == 0)
        return MsReadResult::BadHeader;
    // The header takes the space of one full row, whatever its length; the row count is its second
    // 16-bit word.
    QByteArray header(length, '\0');
    if (file.read(header.data(), length) != length)
        return MsReadResult::BadHeader;
    const int count = qFromLittleEndian<uint16_t>(header.constData() + 2);
    // Reported as stored, header included, before the zero check and the cap, so it can be larger
    // than the number of rows delivered.
    if (rowsCounted)
        *rowsCounted = count;
    if (count == 0)
        return MsReadResult::BadHeader;
    // The stored count includes the header row: 251 means 250 rows of data, and 1 is a valid file
    // with none.
    int left = std::min(count - 1, kMaxMsRows);
    // Whole rows in blocks of about 64 KB.
    const int rowsPerBlock = std::max(1, 65536 / length);
    QByteArray block;
    while (left > 0) {
        const int want = std::min(left, rowsPerBlock);
        block.resize(qsizetype(want) * length);
        const qint64 got = file.read(block.data(), block.size());
        // A partial row at the end is dropped by the division. The whole rows before it still
        // reach the callback before Short is returned.
        const int rows = got > 0 ? int(got / length) : 0;
        for (int i = 0; i < rows; ++i)
            if (!row(MsRowFromBytes(block.constData() + qsizetype(i) * length, mask)))
                return MsReadResult::Stopped;
        if (rows < want)
            return MsReadResult::Short;
        left -= rows;
    }
    return MsReadResult::Complete;
}

// --- Files of a folder ------------------------------------------------------------------------------------

namespace {

// The letters of a data file's name: "F", its number, "DAT" or "MWD".
const QRegularExpression& DataFileName()
{
    static const QRegularExpression re(QStringLiteral("^(f)(\\d+)\\.(dat|mwd)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool IsDirectoryFileName(const QString& name)
{
    for (const char* directory : {"MASTER", "EMASTER", "XMASTER"})
        if (name.compare(QLatin1String(directory), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool AllLower(const QString& text)
{
    return text == text.toLower();
}

// The name of a new file of the folder in the case its MetaStock files are
// written in: another program that made them in small letters looks for
// "f27.dat" beside "f1.dat", where a name in capitals is a file it never
// sees. A data file's letter and its extension follow a data file there, a
// directory file a directory file; either follows the other kind when the
// folder has none of its own, and a folder of neither gets capitals.
QString SpelledAsTheFolder(const QStringList& entries, const QString& name)
{
    // The first data file and the first directory file found set the style; later ones are not
    // looked at.
    bool dataSeen = false, directorySeen = false;
    bool lowerLetter = false, lowerExtension = false, lowerDirectory = false;
    for (const QString& entry : entries) {
        if (!dataSeen) {
            const QRegularExpressionMatch m = DataFileName().match(entry);
            if (m.hasMatch()) {
                dataSeen = true;
                lowerLetter = AllLower(m.captured(1));
                lowerExtension = AllLower(m.captured(3));
                continue;
            }
        }
        if (!directorySeen && IsDirectoryFileName(entry)) {
            directorySeen = true;
            lowerDirectory = AllLower(entry);
        }
    }
    if (!dataSeen)
        lowerLetter = lowerExtension = lowerDirectory;
    // Both parts must be small for a directory file to follow: beside "f1.DAT" a new data file
    // becomes "f2.DAT", but a new directory file "MASTER".
    if (!directorySeen)
        lowerDirectory = dataSeen && lowerLetter && lowerExtension;
    const QRegularExpressionMatch m = DataFileName().match(name);
    if (!m.hasMatch())
        return lowerDirectory ? name.toLower() : name.toUpper();
    const QString letter = m.captured(1), extension = m.captured(3);
    return (lowerLetter ? letter.toLower() : letter.toUpper()) + m.captured(2) + u'.'
           + (lowerExtension ? extension.toLower() : extension.toUpper());
}

} // namespace

QString MsFolderFile(const QString& folder, const QString& name)
{
    QString base = folder;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    // No folder named is no file: never one at the root of the file system.
    if (base.trimmed().isEmpty())
        return QString();
    const QString spelled = base == QLatin1String("/") ? base + name : base + u'/' + name;
    // The exact spelling wins and saves listing the folder. Only when it is absent are names
    // compared without regard to case.
    if (QFileInfo::exists(spelled))
        return spelled;
    const QDir dir(base);
    // Hidden and system files are listed too, so that an existing one is found rather than a
    // second file being named beside it.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    // A new file is spelled as the folder's files are, or as MetaStock
    // spells its own ("MASTER", "F1.DAT") in a folder that has none.
    const QString newName = SpelledAsTheFolder(entries, name);
    return base == QLatin1String("/") ? base + newName : base + u'/' + newName;
}

QString MsDataFileName(const master_record& record)
{
    // The capitals are only a default: MsFolderFile swaps in the spelling of the file found, or
    // the folder's own style for a new one.
    return u'F' + QString::number(record.fileNumber)
           + (record.kind == 'X' ? QStringLiteral(".MWD") : QStringLiteral(".DAT"));
}

QString MsDataFilePath(const QString& folder, const master_record& record)
{
    return MsFolderFile(folder, MsDataFileName(record));
}
