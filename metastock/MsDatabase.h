#pragma once
// The working object for one MetaStock folder and one security in it: reads
// the folder's directory into normalised records, finds a security by its
// key (symbol, interval letter, time base, field count), reads and writes
// the security's data file, builds its MASTER and EMASTER records from the
// new-security settings, enters a new security into the directory and
// rewrites an existing one's records in place.
//
// Operations report through their result and the error text; none shows
// anything (the dialogs show the error text). User-interface thread only.
#include "metastock/MsFiles.h"

#include <QString>

#include <array>
#include <vector>

class CMsDatabase {
public:
    CMsDatabase() = default;
    CMsDatabase(const QString& symbol, const QString& folder, const QString& secBoard, const QString& secCode,
                int active);

    // Frees the four names (board, code, folder, symbol).
    void ReleaseNames();

    // Stores the folder and lists its securities: MASTER's records, else
    // EMASTER's, then XMASTER's numbered on. False (the old list kept) when
    // neither MASTER nor EMASTER opens; a file cut short gives its whole
    // records.
    bool ReadDirectory(const QString& folder);
    // The first record of the key: the symbol's first 14 characters,
    // trailing blanks ignored; false with "Security not found.".
    bool FindSecurity(const QString& symbol, char interval, uint32_t timeBase, int fieldCount, master_record& out);
    bool FindCurrentSecurity(master_record& out);

    QString GetDataFilePath(const master_record& record) const;
    // The two 16-bit words at the start of the record's data file.
    bool ReadDataHeader(const master_record& record, uint16_t& first, uint16_t& second);
    // The rows of the current record's data file (an existing security
    // opened for editing); false with the error text when it cannot be read.
    bool ReadData();
    // Writes the current record's data file from the rows and cuts the file
    // after the last one; clears the modified flag.
    bool WriteData();

    // Sets field count, layout code and both record images from the
    // new-security settings; false (images untouched) for open interest
    // without opening prices.
    bool CreateSecurityRecords(const QString& name, const QString& symbol, int periodicity, const QString& intervalText,
                               const QDateTime& firstDate, const QDateTime& startTime, const QDateTime& endTime,
                               bool openingPrices, bool openInterest);
    // Writes both images over the security's records in MASTER and EMASTER
    // and raises the change counters. The current record takes the images'
    // fields, so that WriteData writes the rows in the layout the directory
    // now names; when the rows could not be written (too many, a data file
    // that does not open) nothing is written and the error text says why.
    bool UpdateDirectoryRecords();
    // Enters the security of the images into the folder: the next free file
    // number, both images appended (a missing folder and missing directory
    // files created), the counts raised; the new record becomes the current
    // one.
    bool AddSecurity();

    // The candidate row at `index` is strictly between its neighbours.
    bool CheckChronology(int index, const UNIDATA& row) const;
    // The date-time of the row after `t` for the MASTER image's interval.
    QDateTime NextPeriodTime(const QDateTime& t) const;
    int GetRowCount() const { return int(m_rows.size()); }

    // The key of the images: what CreateSecurityRecords built.
    char ImageInterval() const { return m_master[33]; }
    uint16_t ImageTimeBase() const;

    QString m_strSecBoard;
    QString m_strSecCode;
    QString m_strFolder;
    QString m_strSymbol;
    char m_cInterval = 0;
    uint32_t m_nTimeBase = 0;
    int m_nActive = 0;
    int m_bModified = 0;
    QString m_strError;
    int m_nFieldCount = 0;
    int m_nLayout = 0;
    std::vector<UNIDATA> m_rows;
    std::array<char, kMasterRecordSize> m_master{};
    std::array<char, kEMasterRecordSize> m_emaster{};
    master_record m_current;
    std::vector<master_record> m_directory;

private:
    void SetOpenError(const QString& path);
    // The rows can be written in the record's layout (and, with `probe`,
    // its data file opened for writing); false with the error text
    // otherwise. Writes nothing.
    bool CanWriteData(const master_record& record, bool probe);
    bool HasFolder();
    // The file number of the current record, and the earliest and latest of
    // the rows' dates as the first and last dates of both images (with no
    // row, the dates CreateSecurityRecords put there stay).
    void StampImages();
};

// The layout code of the database's current record.
int GetMsRecordLayout(const CMsDatabase& database);
