#pragma once
// What the bound replicas need of the rest of the program, as small seams the
// session and the application fill in (tests use fakes):
// - the slot array: per slot its interface descriptions, session numbers and
//   local-cache settings;
// - the user's side of a transaction result: its texts and message box.
#include "core/ResultText.h"

#include <QString>

#include <cstdint>

class CMicexIface;

// What a replica reads of one slot's session.
struct SlotInfo {
    int32_t slotNumber = 0;            // for log lines
    int32_t loginSessionId = 0;        // "SessionID" line of the login reply
    int32_t wireSessionNo = 0;         // the session number the wire client keeps
    bool cacheTrades = false;          // local cache of TRADES
    bool cacheAllTrades = false;       // local cache of ALL_TRADES
    bool cacheNews = false;            // local cache of NEWS
    const CMicexIface* exchangeIface = nullptr;
    const CMicexIface* brokerIface = nullptr;
    bool logErrors = true;             // the logging of errors is on
};

// The application's slot array.
class ISlotDirectory {
public:
    virtual ~ISlotDirectory() = default;
    virtual int SlotCount() const = 0;
    // The slot at 0..SlotCount()-1.
    virtual SlotInfo GetSlot(int index) const = 0;
};

enum class ResultIcon { Error, Information };

// The user's side of transaction results. The application shows the message
// box (owned by its main window) and may translate the texts.
class IResultUi {
public:
    virtual ~IResultUi() = default;
    // The program's own text of a negative result code (string 2238).
    virtual QString FormatMteError(int code) const { return ::FormatMteError(code); }
    // A caption by string id: 2249 "Error", 2250 "Extended Error", 2251
    // "Rejection", 2252 "Information".
    virtual QString Caption(int stringId) const;
    // A modal message box with an OK button.
    virtual void ShowMessageBox(const QString& caption, ResultIcon icon, const QString& text) = 0;
};

// Process-wide seams; null until the application sets them. Not owned.
void SetSlotDirectory(ISlotDirectory* directory);
ISlotDirectory* GetSlotDirectory();
void SetResultUi(IResultUi* ui);
IResultUi* GetResultUi();
