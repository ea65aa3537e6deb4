/*
 * Reads a folder's MetaStock directory files into a list of securities, loads and writes one
 * security's data file, and adds or changes its directory entry. Two byte images, m_master and
 * m_emaster, hold the entry to be written: CreateSecurityRecords fills them from the settings,
 * StampImages adds the file number and the rows' dates, and AddSecurity or UpdateDirectoryRecords
 * puts them into both files. WriteData works from m_rows and m_current, so it belongs after either
 * of these, which bring m_current up to date. Failures return false, mostly with a text in
 * m_strError.
 */
#include "metastock/MsDatabase.h"

#include "core/Cp1251.h"
#include "core/LeadingDecimal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

const QString kNotFound = QStringLiteral("Security not found.");

// Each header takes the room of one record, so record i (from 0) starts at (i + 1) times the
// record size.
constexpr int kMasterHeader = kMasterRecordSize;
constexpr int kEMasterHeader = kEMasterRecordSize;
constexpr int kXMasterHeader = kXMasterRecordSize;

// Where the two directory files keep the fields the key and the file
// number are found by.
struct DirectoryLayout {
    int size;
    int fileNumber;
    int symbol;
    int timeBase;
    int interval;
};
// The values follow the member order: size, file number, symbol, time base, interval. They must
// agree with the offsets at which CreateSecurityRecords and StampImages fill the two images, or
// SameKey compares the wrong bytes.
constexpr DirectoryLayout kMasterLayout{kMasterRecordSize, 0, 36, 34, 33};
constexpr DirectoryLayout kEMasterLayout{kEMasterRecordSize, 2, 11, 62, 60};

template <size_t N>
void PutWord(std::array<char, N>& image, int offset, uint16_t value)
{
    qToLittleEndian<uint16_t>(value, image.data() + offset);
}

template <size_t N>
void PutDword(std::array<char, N>& image, int offset, uint32_t value)
{
    qToLittleEndian<uint32_t>(value, image.data() + offset);
}

template <size_t N>
void PutBytes(std::array<char, N>& image, int offset, const QByteArray& bytes, int width)
{
    // The field is zeroed first, so a shorter text leaves zeros behind it; a caller that wants
    // blanks pads the text itself. Longer text is cut at `width` and cannot run into the next
    // field.
    std::memset(image.data() + offset, 0, size_t(width));
    std::memcpy(image.data() + offset, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), width)));
}

// Code page 1251 bytes of the text cut to `width` characters, without
// trailing blanks.
QByteArray TrimmedBytes(const QString& text, int width)
{
    QByteArray bytes = WideToCp1251(text.left(width));
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return bytes;
}

// A 14-byte symbol field without its trailing blanks and zeros.
QByteArrayView SymbolKey(const char* field)
{
    // Makes the padding irrelevant: "ABC" followed by eleven blanks and "ABC" followed by eleven
    // zeros both give the three-byte key. Blanks or zeros inside the symbol still count.
    qsizetype n = 14;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0'))
        --n;
    return QByteArrayView(field, n);
}

template <size_t N>
QByteArrayView FieldText(const char (&field)[N])
{
    // The length is bounded by the array, so a field filled to its last byte without a terminating
    // zero is still read correctly. The view points into the record and must not outlive it.
    return QByteArrayView(field, qsizetype(strnlen(field, N)));
}

// The earliest and latest dates of the rows, as their CYYMMDD numbers; false
// when no row holds a date. The rows are in order unless the trader kept
// one out of it: the range is what they span either way.
bool RowDateRange(const std::vector<UNIDATA>& rows, float& first, float& last)
{
    bool any = false;
    for (const UNIDATA& row : rows) {
        // A number that is no date is passed over, otherwise a zero would win as the earliest.
        // When nothing qualifies, `first` and `last` keep the caller's values.
        if (!MsDateTimeToOleDate(row.date, 0).isValid())
            continue;
        // CYYMMDD numbers sort as their dates do, so plain min and max suffice; the first dated
        // row seeds both ends.
        first = any ? std::min(first, row.date) : row.date;
        last = any ? std::max(last, row.date) : row.date;
        any = true;
    }
    return any;
}

// Symbol, time base and interval together identify a security. The same symbol may therefore be
// listed once as daily and once as weekly, and a differing name or file number does not make
// another security.
bool SameKey(const char* record, const char* image, const DirectoryLayout& at)
{
    return SymbolKey(record + at.symbol) == SymbolKey(image + at.symbol)
           && std::memcmp(record + at.timeBase, image + at.timeBase, 2) == 0 && record[at.interval] == image[at.interval];
}

// A directory file read whole: its header, and the records its count
// names that the file holds.
struct DirectoryFile {
    // Tells a missing file from an empty one: AddSecurity fills the list of a missing file from
    // the other file's records.
    bool exists = false;
    QByteArray header;
    std::vector<QByteArray> records;
};

int RecordCountOf(const QByteArray& header)
{
    return header.size() >= 2 ? qFromLittleEndian<uint16_t>(header.constData()) : 0;
}

bool LoadDirectoryFile(const QString& path, int headerSize, int recordSize, DirectoryFile& out, QString& failedPath)
{
    out = DirectoryFile();
    out.exists = QFileInfo::exists(path);
    // A missing file is not an error here. It comes back as a zeroed header, which counts no
    // records, so that AddSecurity can build the file from it.
    if (!out.exists) {
        out.header = QByteArray(headerSize, '\0');
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failedPath = path;
        return false;
    }
    // A header cut short is filled up with zeros, so later writes into it stay inside the buffer.
    out.header = file.read(headerSize).leftJustified(headerSize, '\0');
    const int count = RecordCountOf(out.header);
    for (int i = 0; i < count; ++i) {
        QByteArray record = file.read(recordSize);
        // The count may promise more than the file holds; a partial last record is dropped. From
        // here on the size of `records` is the count that matters, and AddSecurity writes it back
        // to the header.
        if (record.size() < recordSize)
            break;
        out.records.push_back(std::move(record));
    }
    return true;
}

// A MASTER record with the fields of an EMASTER one, for a folder whose
// MASTER is made afresh.
QByteArray MasterFromEMaster(const QByteArray& e)
{
    std::array<char, kMasterRecordSize> m{};
    // The field count also gives the row length, at four bytes a field: 7 fields make 28 bytes in
    // m[3].
    const int count = uint8_t(e[6]);
    m[0] = e[2];
    m[1] = 'e';
    m[3] = char(4 * count);
    m[4] = char(count);
    QByteArray name = QByteArray(e.constData() + 32, 16);
    // The text ends at its first zero, and what follows may be leftovers; it is cut there before
    // blanks fill the field to its full width.
    name.truncate(qsizetype(strnlen(name.constData(), 16)));
    PutBytes(m, 7, name.leftJustified(16, ' ', true), 16);
    // The dates change their number format as well as their place: EMASTER holds IEEE floats,
    // MASTER the Microsoft binary format.
    PutDword(m, 25, IeeeToMbf(qFromLittleEndian<float>(e.constData() + 64)));
    PutDword(m, 29, IeeeToMbf(qFromLittleEndian<float>(e.constData() + 72)));
    m[33] = e[60];
    std::memcpy(m.data() + 34, e.constData() + 62, 2);
    QByteArray symbol = QByteArray(e.constData() + 11, 14);
    symbol.truncate(qsizetype(strnlen(symbol.constData(), 14)));
    PutBytes(m, 36, symbol.leftJustified(14, ' ', true), 14);
    m[50] = ' ';
    m[51] = ' ';
    return QByteArray(m.data(), kMasterRecordSize);
}

// An EMASTER record with the fields of a MASTER one, for a folder whose
// EMASTER is made afresh.
QByteArray EMasterFromMaster(const QByteArray& m)
{
    std::array<char, kEMasterRecordSize> e{};
    // The normalized record supplies what the raw bytes do not give directly: the field mask and
    // the name and symbol as zero-terminated text. The index 0 is a filler, since no index goes
    // into the file.
    const master_record r = NormalizeMasterRecord(0, m);
    e[0] = e[1] = '6';
    e[2] = m[0];
    e[6] = m[4];
    e[7] = char(r.fieldMask);
    e[9] = ' ';
    PutBytes(e, 11, QByteArray(r.symbol), 14);
    PutBytes(e, 32, QByteArray(r.name), 16);
    e[60] = m[33];
    std::memcpy(e.data() + 62, m.constData() + 34, 2);
    PutDword(e, 64, std::bit_cast<uint32_t>(MbfToIeee(qFromLittleEndian<uint32_t>(m.constData() + 25))));
    PutDword(e, 72, std::bit_cast<uint32_t>(MbfToIeee(qFromLittleEndian<uint32_t>(m.constData() + 29))));
    return QByteArray(e.data(), kEMasterRecordSize);
}

// The owner may write the file again (a read-only directory file).
void MakeWritable(const QString& path)
{
    QFile file(path);
    // A file that is not there is left alone, and a refused permission change is not reported
    // here; the caller's open that follows shows whether the file can be written.
    if (file.exists() && !(file.permissions() & QFileDevice::WriteOwner))
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
}

// Writes `bytes` at `offset`; false on any failure.
bool WriteAt(QFile& file, qint64 offset, const char* bytes, qint64 size)
{
    // A short write counts as a failure, not only an error code.
    return file.seek(offset) && file.write(bytes, size) == size;
}

} // namespace

CMsDatabase::CMsDatabase(const QString& symbol, const QString& folder, const QString& secBoard, const QString& secCode,
                         int active)
    : m_strSecBoard(secBoard), m_strSecCode(secCode), m_strFolder(folder), m_strSymbol(symbol), m_nActive(active)
{
}

// Without a folder name HasFolder fails, so afterwards the methods that use the disk stop with its
// error until a folder is set again. The loaded directory and rows are not touched.
void CMsDatabase::ReleaseNames()
{
    m_strSecBoard = QString();
    m_strSecCode = QString();
    m_strFolder = QString();
    m_strSymbol = QString();
}

bool CMsDatabase::HasFolder()
{
    // A name of nothing but blanks counts as no folder; otherwise file paths would be built from
    // it.
    if (!m_strFolder.trimmed().isEmpty())
        return true;
    m_strError = QStringLiteral("No folder is named for the MetaStock files.");
    return false;
}

void CMsDatabase::SetOpenError(const QString& path)
{
    m_strError = QStringLiteral("Could not open file '%1'").arg(path);
}

uint16_t CMsDatabase::ImageTimeBase() const
{
    // Taken from the MASTER image, not from m_nTimeBase, so it describes the record that is going
    // to be written.
    return qFromLittleEndian<uint16_t>(m_master.data() + 34);
}

// --- Reading ------------------------------------------------------------------------------------------

bool CMsDatabase::ReadDirectory(const QString& folder)
{
    // Kept even when the read fails; the data file paths of later calls are built from it.
    m_strFolder = folder;
    m_strError.clear();
    if (!HasFolder())
        return false;
    QFile master(MsFolderFile(folder, QStringLiteral("Master")));
    QFile emaster(MsFolderFile(folder, QStringLiteral("EMaster")));
    QFile xmaster(MsFolderFile(folder, QStringLiteral("XMaster")));
    const bool hasMaster = master.open(QIODevice::ReadOnly);
    // One of the two files may be missing, and its message then stays in m_strError although the
    // method returns true. Judge success by the return value, not by an empty text.
    if (!hasMaster)
        SetOpenError(master.fileName());
    const bool hasEMaster = emaster.open(QIODevice::ReadOnly);
    if (!hasEMaster)
        SetOpenError(emaster.fileName());
    const bool hasXMaster = xmaster.open(QIODevice::ReadOnly);
    // XMASTER alone does not make a readable folder. The list read earlier survives this return,
    // as it is cleared only below.
    if (!hasMaster && !hasEMaster)
        return false;

    m_directory.clear();
    // Reads `count` records of the file after its header (fewer when it
    // ends early), at most as many as record indexes exist.
    auto readRecords = [this](QFile& file, int headerSize, int recordSize, int64_t count,
                              master_record (*normalize)(uint16_t, QByteArrayView)) {
        const QByteArray header = file.read(headerSize);
        if (header.size() < headerSize)
            return;
        // A negative count asks for the one in the header's first two bytes; XMASTER's caller
        // passes its own.
        if (count < 0)
            count = qFromLittleEndian<uint16_t>(header.constData());
        // The files share one list, so each gets only the room that the earlier ones left.
        count = std::min<int64_t>(count, kMaxMsDirectory - int64_t(m_directory.size()));
        if (count <= 0)
            return;
        const QByteArray all = file.read(count * recordSize);
        // The condition leaves out a partial record at the end. Each record's index is its place
        // in the combined list, not in its own file.
        for (qsizetype at = 0; at + recordSize <= all.size(); at += recordSize)
            m_directory.push_back(normalize(uint16_t(m_directory.size()), QByteArrayView(all).sliced(at, recordSize)));
    };
    if (hasMaster)
        readRecords(master, kMasterHeader, kMasterRecordSize, -1, NormalizeMasterRecord);
    else
        readRecords(emaster, kEMasterHeader, kEMasterRecordSize, -1, NormalizeEMasterRecord);

    // MASTER keeps 16 characters of a name: EMASTER's long name of the same
    // file number, when it has one, is the name as it was typed.
    if (hasMaster && hasEMaster && !m_directory.empty()) {
        // readRecords appends to m_directory, so MASTER's list is moved aside and the member
        // serves as scratch space for EMASTER's. Without this, EMASTER's records would be added as
        // further securities.
        const std::vector<master_record> listed = std::move(m_directory);
        m_directory.clear();
        readRecords(emaster, kEMasterHeader, kEMasterRecordSize, -1, NormalizeEMasterRecord);
        const std::vector<master_record> extended = std::move(m_directory);
        m_directory = listed;
        // The pointers lead into `extended`, which must stay unchanged for as long as the map is
        // used.
        QHash<uint16_t, const master_record*> byNumber;
        for (const master_record& e : extended)
            if (!byNumber.contains(e.fileNumber))   // the first of a number counts
                byNumber.insert(e.fileNumber, &e);
        for (master_record& r : m_directory) {
            const master_record* e = byNumber.value(r.fileNumber);
            // A shared number is not enough: the symbol must agree too, and only a longer name
            // replaces the one from MASTER. A name cut to 16 characters thus gives way to its
            // 30-character form, while the index and the other fields stay MASTER's.
            if (e && FieldText(e->symbol) == FieldText(r.symbol) && std::strlen(e->name) > std::strlen(r.name))
                std::memcpy(r.name, e->name, sizeof r.name);
        }
    }

    if (hasXMaster) {
        const QByteArray header = xmaster.read(kXMasterHeader);
        if (header.size() == kXMasterHeader) {
            // XMASTER keeps its count as 32 bits at offset 10, unlike the other two files, so it
            // is read here and handed over.
            const int32_t count = qFromLittleEndian<int32_t>(header.constData() + 10);
            // readRecords reads the header itself; without going back it would take the first
            // record for the header.
            xmaster.seek(0);
            // A negative count is raised to 0, because below zero means "use the header's first
            // word" to readRecords.
            readRecords(xmaster, kXMasterHeader, kXMasterRecordSize, std::max(count, 0), NormalizeXMasterRecord);
        }
    }
    return true;
}

bool CMsDatabase::FindSecurity(const QString& symbol, char interval, uint32_t timeBase, int fieldCount,
                               master_record& out)
{
    // Cut and trimmed as the directory's symbols are, so a longer or blank-padded symbol can still
    // match. The comparison is exact in case.
    QByteArray wanted = WideToCp1251(symbol.left(14));
    while (wanted.endsWith(' '))
        wanted.chop(1);
    for (const master_record& r : m_directory) {
        // The field count is part of the search, so a security stored with other fields is not
        // found. The first match counts, and `out` stays as it was when there is none.
        if (FieldText(r.symbol) == wanted && r.interval == interval && r.timeBase == timeBase
            && MsFieldCountOf(r.fieldMask) == fieldCount) {
            out = r;
            m_strError.clear();
            return true;
        }
    }
    m_strError = kNotFound;
    return false;
}

bool CMsDatabase::FindCurrentSecurity(master_record& out)
{
    // The key consists of the members that CreateSecurityRecords stores, so the settings just
    // described can be looked up in the directory last read.
    return FindSecurity(m_strSymbol, m_cInterval, m_nTimeBase, m_nFieldCount, out);
}

QString CMsDatabase::GetDataFilePath(const master_record& record) const
{
    return MsDataFilePath(m_strFolder, record);
}

bool CMsDatabase::ReadDataHeader(const master_record& record, uint16_t& first, uint16_t& second)
{
    m_strError.clear();
    if (!HasFolder())
        return false;
    QFile file(GetDataFilePath(record));
    if (!file.open(QIODevice::ReadOnly)) {
        SetOpenError(file.fileName());
        return false;
    }
    char words[4];
    // A file shorter than four bytes still returns true and leaves both words as the caller set
    // them, so give them a value beforehand. In a file made by WriteData the second word is the
    // row count plus one.
    if (file.read(words, 4) == 4) {
        first = qFromLittleEndian<uint16_t>(words);
        second = qFromLittleEndian<uint16_t>(words + 2);
    }
    return true;
}

bool CMsDatabase::ReadData()
{
    m_strError.clear();
    // Without any fields a row has no length, and the file could not be divided into rows.
    if (MsRowLength(m_current.fieldMask) == 0) {
        m_strError = QStringLiteral("The security's directory record names no fields.");
        return false;
    }
    if (!HasFolder())
        return false;
    QFile file(GetDataFilePath(m_current));
    if (!file.open(QIODevice::ReadOnly)) {
        SetOpenError(file.fileName());
        return false;
    }
    // Cleared only once the file is open, so a failed read keeps the rows and the modified flag as
    // they were.
    m_rows.clear();
    ReadMsDataRows(file, m_current.fieldMask, [this](const UNIDATA& row) {
        m_rows.push_back(row);
        return true;
    });
    m_bModified = 0;
    return true;
}

// --- Writing --------------------------------------------------------------------------------------------

bool CMsDatabase::CanWriteData(const master_record& record, bool probe)
{
    // The data file's header stores the row count plus one in 16 bits, so the number of rows has
    // to be bounded before anything is written.
    if (m_rows.size() > size_t(kMaxMsRows)) {
        m_strError = QStringLiteral("A security holds at most %1 rows; it has %2.").arg(kMaxMsRows).arg(m_rows.size());
        return false;
    }
    // The layouts that CreateSecurityRecords gives out run from 3 to 9; anything below 3 is
    // refused.
    if (MsLayoutFromFields(record) < 3) {
        m_strError = QStringLiteral("Rows of the field set '%1' cannot be written.").arg(MsFieldSetText(record.fieldMask));
        return false;
    }
    // WriteData passes false because it opens the file itself right after. UpdateDirectoryRecords
    // passes true to learn beforehand whether that open can succeed.
    if (!probe)
        return true;
    // Opened, not changed: the file is made or cut only by WriteData.
    const QString path = GetDataFilePath(record);
    MakeWritable(path);
    QFile file(path);
    // A file that does not exist cannot be tried without making it, so its folder is asked
    // instead.
    const bool opens = file.exists() ? file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
                                     : QFileInfo(QFileInfo(path).absolutePath()).isWritable();
    if (!opens) {
        SetOpenError(path);
        return false;
    }
    return true;
}

bool CMsDatabase::WriteData()
{
    m_strError.clear();
    if (!HasFolder())
        return false;
    if (!CanWriteData(m_current, false))
        return false;
    const uint8_t mask = m_current.fieldMask;
    const int length = MsRowLength(mask);
    // One row length more than the rows need: the header takes the place of a row and is zero but
    // for its count. With 250 rows of 28 bytes the file has 251 * 28 = 7028 bytes and the count
    // word holds 251.
    QByteArray bytes(qsizetype(length) * qsizetype(m_rows.size() + 1), '\0');
    qToLittleEndian<uint16_t>(uint16_t(m_rows.size() + 1), bytes.data() + 2);
    char* at = bytes.data() + length;
    for (const UNIDATA& row : m_rows) {
        MsRowToBytes(row, mask, at);
        at += length;
    }

    const QString path = GetDataFilePath(m_current);
    MakeWritable(path);
    QFile file(path);
    // ReadWrite makes a missing file but does not empty an existing one, so the old contents last
    // until the write below.
    if (!file.open(QIODevice::ReadWrite)) {
        SetOpenError(path);
        return false;
    }
    // Cut after the last row: an earlier, longer file leaves nothing behind.
    if (!WriteAt(file, 0, bytes.constData(), bytes.size()) || !file.resize(bytes.size()) || !file.flush()) {
        m_strError = QStringLiteral("Could not write file '%1'").arg(path);
        return false;
    }
    file.close();
    float first = 0, last = 0;
    // Brings only m_current in line with the rows; the directory files get their dates from
    // StampImages. Without a dated row the former dates stay.
    if (RowDateRange(m_rows, first, last)) {
        m_current.firstDate = MsRecordDate(first);
        m_current.lastDate = MsRecordDate(last);
    }
    m_bModified = 0;
    return true;
}

bool CMsDatabase::CreateSecurityRecords(const QString& name, const QString& symbol, int periodicity,
                                        const QString& intervalText, const QDateTime& firstDate,
                                        const QDateTime& startTime, const QDateTime& endTime, bool openingPrices,
                                        bool openInterest)
{
    static constexpr char kLetters[] = {'I', 'D', 'W', 'M', 'Q', 'Y'};
    // A periodicity outside 0..5 is treated as intraday.
    const char letter = periodicity >= 0 && periodicity < 6 ? kLetters[periodicity] : 'I';
    // The interval text matters only for intraday data. Other periods store 0, so their keys do
    // not depend on what the text holds.
    const uint16_t timeBase = letter == 'I' ? uint16_t(LeadingUnsigned(intervalText, 65535)) : 0;

    // Reset before the check, so a refused combination leaves a field count and layout of 0, while
    // the images and the key keep their earlier contents.
    m_nFieldCount = 0;
    m_nLayout = 0;
    // Open interest needs opening prices as well. Intraday data with time base 0 is exempt,
    // because its four fields are fixed and both options are ignored.
    if (openInterest && !openingPrices && !(letter == 'I' && timeBase == 0))
        return false;
    if (letter == 'I' && timeBase == 0) {
        m_nFieldCount = 4;
        m_nLayout = 3;
    } else if (letter == 'I') {
        // An intraday row has one field more than a daily one with the same options: opening
        // prices without open interest give 7 fields in layout 7 here, and 6 fields in layout 6
        // below.
        m_nFieldCount = openInterest ? 8 : openingPrices ? 7 : 6;
        m_nLayout = openInterest ? 9 : openingPrices ? 7 : 5;
    } else {
        m_nFieldCount = openInterest ? 7 : openingPrices ? 6 : 5;
        m_nLayout = openInterest ? 8 : openingPrices ? 6 : 4;
    }
    m_strSymbol = symbol;
    m_cInterval = letter;
    m_nTimeBase = timeBase;

    const MsMbfDateTime mbfFirst = OleDateToMbfDateTime(firstDate);
    const MsDateTime first = OleDateToMsDateTime(firstDate);

    // The file number belongs to the data file, not to the settings, so it is carried over the
    // clearing; StampImages later sets it from m_current.
    const char fileNumber = m_master[0];
    m_master.fill(0);
    m_master[0] = fileNumber;
    m_master[1] = 'e';
    m_master[3] = char(4 * m_nFieldCount);
    m_master[4] = char(m_nFieldCount);
    PutBytes(m_master, 7, PadMsSymbol(name, 16), 16);
    PutDword(m_master, 25, mbfFirst.date);
    // Both ends of the date range start as the proposed first date and stay so until StampImages
    // finds dated rows.
    PutDword(m_master, 29, mbfFirst.date);
    m_master[33] = letter;
    PutWord(m_master, 34, timeBase);
    PutBytes(m_master, 36, PadMsSymbol(symbol, 14), 14);
    m_master[50] = ' ';
    m_master[51] = ' ';

    const char eFileNumber = m_emaster[2];
    m_emaster.fill(0);
    m_emaster[0] = m_emaster[1] = '6';
    m_emaster[2] = eFileNumber;
    m_emaster[6] = char(m_nFieldCount);
    m_emaster[7] = char(MsLayoutMask(m_nLayout));
    m_emaster[9] = ' ';
    // EMASTER's texts are followed by zeros, so they go in trimmed.
    PutBytes(m_emaster, 11, TrimmedBytes(symbol, 14), 14);
    PutBytes(m_emaster, 32, TrimmedBytes(name, 16), 16);
    m_emaster[60] = letter;
    PutWord(m_emaster, 62, timeBase);
    PutDword(m_emaster, 64, std::bit_cast<uint32_t>(first.date));
    PutDword(m_emaster, 72, std::bit_cast<uint32_t>(first.date));
    PutDword(m_emaster, 80, std::bit_cast<uint32_t>(OleDateToMsDateTime(startTime).time));
    PutDword(m_emaster, 84, std::bit_cast<uint32_t>(OleDateToMsDateTime(endTime).time));
    const QByteArray longName = TrimmedBytes(name, 45);
    // The name field at 32 takes 16 characters, and a longer name is stored a second time at 139.
    // A 30-character name has its first 16 there and all 30 here; a short one leaves this field
    // zero.
    if (longName.size() > 16)
        PutBytes(m_emaster, 139, longName, 45);
    return true;
}

void CMsDatabase::StampImages()
{
    // Both files have one byte for the number, which is why AddSecurity gives out none above 255.
    m_master[0] = char(uint8_t(m_current.fileNumber));
    m_emaster[2] = char(uint8_t(m_current.fileNumber));
    // The directory names the dates the file holds. The first date of the
    // settings only proposes the first row's date: written here, it put a
    // first date after the rows' last one into the directory.
    float first = 0, last = 0;
    // The file numbers are already set at this point; without dated rows the images keep the dates
    // they had.
    if (!RowDateRange(m_rows, first, last))
        return;
    PutDword(m_master, 25, IeeeToMbf(first));
    PutDword(m_master, 29, IeeeToMbf(last));
    PutDword(m_emaster, 64, std::bit_cast<uint32_t>(first));
    PutDword(m_emaster, 72, std::bit_cast<uint32_t>(last));
}

bool CMsDatabase::UpdateDirectoryRecords()
{
    m_strError.clear();
    if (!HasFolder())
        return false;
    const QString masterPath = MsFolderFile(m_strFolder, QStringLiteral("Master"));
    const QString emasterPath = MsFolderFile(m_strFolder, QStringLiteral("EMaster"));
    MakeWritable(masterPath);
    MakeWritable(emasterPath);
    QFile master(masterPath), emaster(emasterPath);
    // Both files must exist and open before either is changed. Unlike AddSecurity, this method
    // does not make a missing one.
    if (!master.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        SetOpenError(masterPath);
        return false;
    }
    if (!emaster.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        SetOpenError(emasterPath);
        return false;
    }
    // Changes the number and the dates but none of the key fields, so the search below still looks
    // for the same security.
    StampImages();

    // The position of the image's record in the file, or -1.
    auto find = [](QFile& file, int headerSize, const DirectoryLayout& at, const char* image, QByteArray& header) {
        // The header is handed back as well, since the change counter in it is raised and written
        // later. Reading it also leaves the file at the first record.
        header = file.read(headerSize);
        if (header.size() < headerSize)
            return qint64(-1);
        const int count = RecordCountOf(header);
        for (int i = 0; i < count; ++i) {
            const qint64 offset = file.pos();
            const QByteArray record = file.read(at.size);
            if (record.size() < at.size)
                return qint64(-1);
            if (SameKey(record.constData(), image, at))
                return offset;
        }
        return qint64(-1);
    };
    QByteArray masterHeader, emasterHeader;
    const qint64 masterAt = find(master, kMasterHeader, kMasterLayout, m_master.data(), masterHeader);
    const qint64 emasterAt = find(emaster, kEMasterHeader, kEMasterLayout, m_emaster.data(), emasterHeader);
    // The entry has to be in both files before either is written. Since the image's key is what is
    // searched for, a changed symbol, interval or time base ends here too.
    if (masterAt < 0 || emasterAt < 0) {
        m_strError = kNotFound;
        return false;
    }
    // The records may name other fields than the data file is written in:
    // the rows follow in the new layout (WriteData after this), so a data
    // file that could not take them refuses the change before the directory
    // names it.
    master_record updated = NormalizeMasterRecord(m_current.index, QByteArrayView(m_master.data(), kMasterRecordSize));
    updated.kind = m_current.kind;
    // The name comes from the EMASTER image, which can hold more than MASTER's 16 characters.
    std::memcpy(updated.name,
                NormalizeEMasterRecord(0, QByteArrayView(m_emaster.data(), kEMasterRecordSize)).name,
                sizeof updated.name);
    if (!CanWriteData(updated, true))
        return false;

    // The change counter wraps as the 32-bit value it is.
    const uint32_t counter = qFromLittleEndian<uint32_t>(masterHeader.constData() + 49) + 300000u;
    // Both files get the same value, reckoned from MASTER's header; EMASTER keeps it in two
    // places. From 4294967295 the counter goes on to 299999.
    qToLittleEndian<uint32_t>(counter, masterHeader.data() + 49);
    qToLittleEndian<uint32_t>(counter, emasterHeader.data() + 188);
    qToLittleEndian<uint32_t>(counter, emasterHeader.data() + 49);
    // The chain stops at the first step that fails. The records go before the headers, so the
    // raised counter is written only after both records were.
    const bool written = WriteAt(master, masterAt, m_master.data(), kMasterRecordSize)
                         && WriteAt(emaster, emasterAt, m_emaster.data(), kEMasterRecordSize)
                         && WriteAt(master, 0, masterHeader.constData(), kMasterHeader)
                         && WriteAt(emaster, 0, emasterHeader.constData(), kEMasterHeader) && master.flush()
                         && emaster.flush();
    if (!written) {
        m_strError = QStringLiteral("Could not write file '%1'").arg(master.error() != QFileDevice::NoError ? masterPath
                                                                                                              : emasterPath);
        return false;
    }
    // Taken over only after both files are written, so WriteData then uses the new field set. The
    // list in m_directory is not changed; ReadDirectory has to be called for that.
    m_current = updated;
    return true;
}

bool CMsDatabase::AddSecurity()
{
    m_strError.clear();
    if (!HasFolder())
        return false;
    // A folder named for a new security that is not there yet is made, as
    // its files are: the trader said where the security goes.
    if (!QFileInfo(m_strFolder).isDir() && (QFileInfo::exists(m_strFolder) || !QDir().mkpath(m_strFolder))) {
        m_strError = QStringLiteral("Could not create the folder '%1'").arg(m_strFolder);
        return false;
    }
    const QString masterPath = MsFolderFile(m_strFolder, QStringLiteral("Master"));
    const QString emasterPath = MsFolderFile(m_strFolder, QStringLiteral("EMaster"));
    DirectoryFile master, emaster;
    QString failed;
    // Both files are read in full and checked before either is written, so a refusal below leaves
    // them as they were.
    if (!LoadDirectoryFile(masterPath, kMasterHeader, kMasterRecordSize, master, failed)
        || !LoadDirectoryFile(emasterPath, kEMasterHeader, kEMasterRecordSize, emaster, failed)) {
        SetOpenError(failed);
        return false;
    }
    // A directory file made afresh lists what the other one lists, so that
    // the folder reads as before.
    if (!master.exists)
        for (const QByteArray& e : emaster.records)
            master.records.push_back(MasterFromEMaster(e));
    // With neither file present both lists stay empty, and the new security gets number 1.
    if (!emaster.exists)
        for (const QByteArray& m : master.records)
            emaster.records.push_back(EMasterFromMaster(m));

    // The largest number is sought in both files, as they may list different securities; a number
    // free in one could belong to a data file named by the other.
    int largest = 0;
    for (const QByteArray& m : master.records) {
        if (SameKey(m.constData(), m_master.data(), kMasterLayout)) {
            m_strError = QStringLiteral("The folder '%1' already holds the security '%2'.").arg(m_strFolder, m_strSymbol);
            return false;
        }
        largest = std::max<int>(largest, uint8_t(m[kMasterLayout.fileNumber]));
    }
    for (const QByteArray& e : emaster.records) {
        if (SameKey(e.constData(), m_emaster.data(), kEMasterLayout)) {
            m_strError = QStringLiteral("The folder '%1' already holds the security '%2'.").arg(m_strFolder, m_strSymbol);
            return false;
        }
        largest = std::max<int>(largest, uint8_t(e[kEMasterLayout.fileNumber]));
    }
    // The next number is one above the largest, and gaps are not filled: 1, 2 and 9 lead to 10.
    // After 255 the single byte has no room, and the record counts must still fit 16 bits with one
    // more added.
    if (largest >= 255 || master.records.size() >= 0xFFFF || emaster.records.size() >= 0xFFFF) {
        m_strError = QStringLiteral("The folder '%1' has no free data file number.").arg(m_strFolder);
        return false;
    }

    // Kept so that a failed save can put m_current back, since the new number must be in it before
    // StampImages copies it into the images.
    const master_record before = m_current;
    m_current.fileNumber = uint16_t(largest + 1);
    StampImages();
    master.records.push_back(QByteArray(m_master.data(), kMasterRecordSize));
    emaster.records.push_back(QByteArray(m_emaster.data(), kEMasterRecordSize));
    // Counted from the records held, so a header that promised more than its file contained is
    // corrected.
    qToLittleEndian<uint16_t>(uint16_t(master.records.size()), master.header.data());
    qToLittleEndian<uint16_t>(uint16_t(emaster.records.size()), emaster.header.data());

    // Each file rewritten up to its last record; what followed it stays.
    auto save = [this](const QString& path, const QByteArray& header, const std::vector<QByteArray>& records) {
        QByteArray bytes = header;
        for (const QByteArray& r : records)
            bytes += r;
        MakeWritable(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)) {
            SetOpenError(path);
            return false;
        }
        if (!WriteAt(file, 0, bytes.constData(), bytes.size()) || !file.flush()) {
            m_strError = QStringLiteral("Could not write file '%1'").arg(path);
            return false;
        }
        return true;
    };
    // EMaster is written only if Master was saved.
    if (!save(masterPath, master.header, master.records) || !save(emasterPath, emaster.header, emaster.records)) {
        m_current = before;
        return false;
    }
    // Rebuilt from the stored bytes, with its place in MASTER as the index. WriteData can now find
    // the data file by the new number; m_directory does not list the security until it is read
    // again.
    m_current = NormalizeMasterRecord(uint16_t(master.records.size() - 1), master.records.back());
    const master_record named = NormalizeEMasterRecord(0, emaster.records.back());
    std::memcpy(m_current.name, named.name, sizeof m_current.name);
    return true;
}

// --- Rows ----------------------------------------------------------------------------------------------

bool CMsDatabase::CheckChronology(int index, const UNIDATA& row) const
{
    // Tests the row as if it stood at `index`, strictly between its neighbours, so an equal time
    // fails. The row now at `index` is not looked at, which suits an edit in place; with `index`
    // equal to the row count only the last row is compared.
    const QDateTime t = MsDateTimeToOleDate(row.date, row.time);
    auto at = [this](int i) { return MsDateTimeToOleDate(m_rows[size_t(i)].date, m_rows[size_t(i)].time); };
    const int n = GetRowCount();
    // Invalid date-times are neither earlier nor later than anything.
    if (index - 1 >= 0 && index - 1 < n) {
        const QDateTime before = at(index - 1);
        if (!t.isValid() || !before.isValid() || !(t > before))
            return false;
    }
    if (index + 1 >= 0 && index + 1 < n) {
        const QDateTime after = at(index + 1);
        if (!t.isValid() || !after.isValid() || !(t < after))
            return false;
    }
    return true;
}

QDateTime CMsDatabase::NextPeriodTime(const QDateTime& t) const
{
    if (!t.isValid())
        return QDateTime();
    const QDate d = t.date();
    auto midnight = [](const QDate& day) { return QDateTime(day, QTime(0, 0), Qt::UTC); };
    // The period comes from the image, so the settings last put into it decide the step, not the
    // loaded record.
    switch (ImageInterval()) {
    case 'D':
        return midnight(d.addDays(1));
    case 'W':
        // Leads to the next Sunday: Qt counts Monday as 1, so Monday adds 6 days and Saturday 1,
        // while Sunday (7 % 7 = 0) adds a full 7.
        return midnight(d.addDays(7 - d.dayOfWeek() % 7));
    case 'M':
        // Goes to the first of the month before adding, so the day number plays no part: 31
        // January gives 1 February.
        return midnight(QDate(d.year(), d.month(), 1).addMonths(1));
    case 'Q':
        // The integer division finds the quarter's first month: May gives (5 - 1) / 3 * 3 + 1 = 4,
        // and three months after 1 April is 1 July.
        return midnight(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1).addMonths(3));
    case 'Y':
        return midnight(QDate(d.year() + 1, 1, 1));
    case 'I': {
        const int b = ImageTimeBase();
        const QDateTime at(d, t.time(), Qt::UTC);
        // Time base 0 has no period length to round to, and a zero would also break the division
        // below.
        if (b == 0)
            return at.addSecs(1);
        // Rounds down to a multiple of the time base counted from midnight, then adds one: 10:07
        // with base 5 is minute 607, becomes 605 and leads to 10:10. Minute 1435 leads to 1440,
        // midnight of the next day.
        const int minutes = (t.time().hour() * 60 + t.time().minute()) / b * b;
        return midnight(d).addSecs(int64_t(minutes + b) * 60);
    }
    default:
        return MsZeroDateTime();
    }
}

int GetMsRecordLayout(const CMsDatabase& database)
{
    // Derived from the fields of m_current, not from m_nLayout, which describes the settings last
    // given to CreateSecurityRecords.
    return MsLayoutFromFields(database.m_current);
}
