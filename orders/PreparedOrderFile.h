#pragma once
// Prepared-order files: code page 1251 text, CR LF lines, TAB-separated
// fields without quoting, a header line of column names. A written file
// holds all 22 columns in table order; a read file may hold any of them in
// any order, and only lines ended by CR LF are read.
#include "orders/PreparedOrder.h"
#include "orders/TransactionSeams.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CLSecurity;

// The slot's security of a board and code (neither removed nor hidden), or null.
using SecurityLookup = std::function<const CLSecurity*(const QString& board, const QString& code)>;

struct PreparedLoadResult {
    // The orders read, in file order; an error keeps those read before it.
    std::vector<std::unique_ptr<CPreparedOrder>> orders;
    bool stopped = false;  // the user stopped the load
    bool failed = false;   // a date, time or price the line cannot hold ended it
    QString error;         // what ended it
    QString statusText;    // "Orders loaded: %d."
};

// Reads the orders of a file's bytes. A line whose security the slot does not
// know is skipped; STATUS, RESULT and SHORTNAME are not read (an item is
// ready, "O", with the security's display name); ENTRYTYPE is "P" and
// BALANCE the quantity. The pacer, when given, is asked once per line whether
// the user stopped the load.
PreparedLoadResult ParsePreparedOrders(const QByteArray& bytes, const SecurityLookup& findSecurity,
                                       IProgressSink* progress = nullptr, IBatchPacer* pacer = nullptr);

// The same from a file; false (nothing read, nothing said) when it cannot be
// opened.
bool LoadPreparedOrdersFile(const QString& path, const SecurityLookup& findSecurity, PreparedLoadResult& result,
                            IProgressSink* progress = nullptr, IBatchPacer* pacer = nullptr);

// The bytes of a file of these items: the header line, then one line each.
// TAB, CR and LF inside a text are written as blanks.
QByteArray FormatPreparedOrders(const std::vector<const CPreparedOrder*>& items);

// Writes the file whole (the old one is replaced only once the new one is
// complete); false with the reason when it cannot be written.
bool SavePreparedOrdersFile(const QString& path, const std::vector<const CPreparedOrder*>& items,
                            QString* error = nullptr);

// A file dialog's choice split as the settings keep it: the folder before the
// last "/" ("" without one) and the name without folder and extension.
void SplitChosenPath(const QString& path, QString& folder, QString& name);
