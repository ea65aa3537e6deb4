#pragma once
// The files of a MetaStock folder: the directory files "MASTER" (53-byte
// records), "EMASTER" (192-byte records) and "XMASTER" (150-byte records,
// read only), and one data file per security, "F<n>.DAT" (or ".MWD" for
// XMASTER securities): a header row, then rows of 4-byte Microsoft Binary
// Format singles chosen by a field mask. Files are found whatever the case
// of their names; a new one is named in capitals, as MetaStock names them.
//
// Every directory record, whatever file it came from, is turned into one
// `master_record`; every data row into one `UNIDATA`. Integers in the files
// are little-endian, texts code page 1251.
//
// The field mask has one meaning for every interval: 0x01 date, 0x02 high,
// 0x04 low, 0x08 close, 0x10 volume, 0x20 open, 0x40 open interest,
// 0x80 time. The fields present follow each other in a row always in the
// order date, time, open, high, low, close, volume, open interest.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

inline constexpr int kMasterRecordSize = 53;
inline constexpr int kEMasterRecordSize = 192;
inline constexpr int kXMasterRecordSize = 150;
// The row count of a data file is a 16-bit word holding rows + 1.
inline constexpr int kMaxMsRows = 65534;
// Directory record indexes are 16-bit: a folder lists at most this many.
inline constexpr int kMaxMsDirectory = 65536;

// A directory record as the rest of the terminal sees it. Copied and
// compared as a whole.
struct master_record {
    uint16_t index = 0;        // position in the folder's directory
    char kind = 0;             // 'M' MASTER, 'E' EMASTER, 'X' XMASTER
    uint16_t fileNumber = 0;   // number of the data file
    uint8_t fieldMask = 0;
    char interval = 0;         // 'I', 'D', 'W', 'M', 'Q', 'Y'
    uint16_t timeBase = 0;     // intraday minutes
    char symbol[15] = {};      // code page 1251, trailing blanks removed
    char name[46] = {};        // code page 1251, trailing blanks removed
    int32_t firstDate = 0;     // YYYYMMDD
    int32_t firstTime = 0;     // HHMMSS
    int32_t lastDate = 0;
    int32_t lastTime = 0;

    bool operator==(const master_record& other) const = default;

    QString SymbolText() const;
    QString NameText() const;
    // Stores the text's code page 1251 bytes, cut to the field's width.
    void SetSymbol(const QString& text);
    void SetName(const QString& text);
};

// The fields of a data row, by their row field index.
enum MsField : int {
    MsDate = 0,
    MsTime = 1,
    MsOpen = 2,
    MsHigh = 3,
    MsLow = 4,
    MsClose = 5,
    MsVolume = 6,
    MsOpenInterest = 7,
    MsFieldCount = 8,
};

// One data row in memory: date CYYMMDD and time HHMMSS as numbers, then the
// prices, the volume and the open interest.
struct UNIDATA {
    float date = 0;
    float time = 0;
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;
    float openInterest = 0;

    float Field(int field) const;
    void SetField(int field, float value);
    bool operator==(const UNIDATA& other) const = default;
};

// The mask bit of a row field.
uint8_t MsFieldBit(int field);
// Fields present in a row of the mask: 4 bytes each.
int MsFieldCountOf(uint8_t mask);
inline int MsRowLength(uint8_t mask) { return 4 * MsFieldCountOf(mask); }

// --- Numbers and dates --------------------------------------------------------------------

// Microsoft Binary Format singles as 32-bit words. Zero stays zero; values
// neither format can hold become zero (an MBF exponent below 3, IEEE zeros,
// subnormals and NaN) or the largest value of their sign (IEEE values above
// the MBF range).
float MbfToIeee(uint32_t mbf);
uint32_t IeeeToMbf(float value);

// A date single CYYMMDD and a time single HHMMSS as a date-time (UTC, so
// that no clock change moves it); invalid when the parts form none. Seconds
// above 59 count as 59.
QDateTime MsDateTimeToOleDate(float date, float time);
// The date and time numbers of a date-time; an invalid one gives the parts
// -1 (the year part -1901).
struct MsDateTime {
    float date = 0;
    float time = 0;
};
MsDateTime OleDateToMsDateTime(const QDateTime& value);
struct MsMbfDateTime {
    uint32_t date = 0;
    uint32_t time = 0;
};
MsMbfDateTime OleDateToMbfDateTime(const QDateTime& value);
// A date number CYYMMDD as the integer YYYYMMDD of a record: the century is
// C's (0 the 1900s, 1 the 2000s), for every date of every directory record
// alike, so that one number never reads as two years.
int32_t MsRecordDate(float date);
// An integer YYYYMMDD at midnight; invalid when it is no date.
QDateTime MsIntDateToOleDate(int32_t value);
// A date-time at 30 December 1899, midnight: what has no date.
QDateTime MsZeroDateTime();

// --- Directory records ------------------------------------------------------------------------

// The record bytes of the three directory files, each at least its record
// size long (a shorter view gives an empty record of the kind).
master_record NormalizeMasterRecord(uint16_t index, QByteArrayView raw);
master_record NormalizeEMasterRecord(uint16_t index, QByteArrayView raw);
master_record NormalizeXMasterRecord(uint16_t index, QByteArrayView raw);
// The field mask a MASTER record's field count stands for.
uint8_t MsMaskOfFieldCount(int count, char interval);

// Row layout codes 0 to 9 by the number of fields (6 and 7 fields: 'I'
// chooses the row with the time).
int MsLayoutFromFields(const master_record& record);
int MsLayoutFromCount(int count, char interval);
// The mask of a layout's row, 0 for code 0; the fields of its row in order.
uint8_t MsLayoutMask(int layout);
int MsLayoutFieldCount(int layout);
int MsLayoutField(int layout, int column);

// The letters of the fields present, in row order, joined by ",":
// d t o h l c v oi.
QString MsFieldSetText(uint8_t mask);
// The first `width` characters of the symbol as code page 1251 bytes,
// blank-padded to `width`.
QByteArray PadMsSymbol(const QString& symbol, int width = 14);

// --- Data rows ----------------------------------------------------------------------------------

// A row of the mask from its bytes (MsRowLength(mask) of them); fields
// without a bit are 0.
UNIDATA MsRowFromBytes(const char* bytes, uint8_t mask);
// Writes the row's fields of the mask as MBF singles.
void MsRowToBytes(const UNIDATA& row, uint8_t mask, char* bytes);

enum class MsReadResult {
    Complete,   // every row the header counts was read
    Short,      // the file ended early: the rows before it were delivered
    Stopped,    // the consumer stopped
    BadHeader,  // no header row, a row count of 0, or a mask without fields
};
// Reads a data file from its start, buffered: the header row, then as many
// rows as its count (at most kMaxMsRows), each handed to `row`, which
// returns false to stop. `rowsCounted` gets the header's count.
MsReadResult ReadMsDataRows(QIODevice& file, uint8_t mask, const std::function<bool(const UNIDATA&)>& row,
                            int* rowsCounted = nullptr);

// --- Files of a folder ----------------------------------------------------------------------

// folder + "/" + name, where a file of that name in any case of its letters
// is taken when the name as spelled is missing. When neither exists the name
// is spelled as the folder's MetaStock files are (in small letters beside
// "master" and "f1.dat"), in capitals ("MASTER", "F1.DAT") in a folder
// without any: a file made new is found by whatever made the others, and
// one already there keeps its own name.
QString MsFolderFile(const QString& folder, const QString& name);
// The data file of a record: "F" + number + ".MWD" for 'X' records, else ".DAT".
QString MsDataFileName(const master_record& record);
QString MsDataFilePath(const QString& folder, const master_record& record);
