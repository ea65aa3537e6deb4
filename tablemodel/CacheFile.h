#pragma once
// The local cache files of TRADES, ALL_TRADES and NEWS: a 28-byte header and
// fixed-size records, little-endian. These are the byte layouts; the file
// handling is CTableBase's (AddBlockToFile, LoadCacheFile, ...).
#include <QByteArray>
#include <QString>

#include <cstdint>

class CItem;
class CLBaseTrade;
class CLTrade;
class CLNews;

namespace cachefile {

inline constexpr int32_t kMagic = -26;
inline constexpr int kHeaderSize = 28;
inline constexpr int kTradeRecordSize = 249;
inline constexpr int kAllTradeRecordSize = 135;
inline constexpr int kNewsRecordSize = 9484;

struct Header {
    int32_t magic = kMagic;
    int32_t sessionId = 0;
    int32_t tableCode = 0;
    int32_t recordCount = 0;
    int32_t recordSize = 0;
    int64_t lastNumber = 0;
};

void WriteHeader(const Header& h, char* out);
Header ReadHeader(const char* in);

// Record size of a table code (5, 6, 17); 0 for other tables.
int RecordSizeOf(int tableCode);

// Records. `decimals` is the price decimals of the trade's security (0
// without one). Decoding fills every field of the layout and the row state.
void EncodeTrade(const CLTrade& row, int32_t decimals, char* out);
void DecodeTrade(const char* in, CLTrade& row);
void EncodeAllTrade(const CLBaseTrade& row, int32_t decimals, char* out);
void DecodeAllTrade(const char* in, CLBaseTrade& row);
void EncodeNews(const CLNews& row, char* out);
void DecodeNews(const char* in, CLNews& row);

// The number a record carries (TRADENO, or NEWSNO sign-extended) and, for
// TRADES, its side: 0 "B", 1 "S", -1 other.
int64_t RecordNumber(int tableCode, const char* record);
int32_t RecordSide(int tableCode, const char* record);

// A text field: code page 1251 bytes cut to `width`, zero-padded.
void PutText(char* out, int width, const QString& text);
QString GetText(const char* in, int width);
// A wide text field: UTF-16 code units cut to `width` bytes (never splitting
// a surrogate pair), zero-padded.
void PutWideText(char* out, int width, const QString& text);
QString GetWideText(const char* in, int width);

} // namespace cachefile
