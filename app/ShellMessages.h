#pragma once
// Messages of the main window that the worker catalogue does not carry:
// those of the shell itself, of the table windows and of other windows, as
// slot messages (SlotMessages.h) with their fixed numbers.
#include "metastock/MsDatabase.h"
#include "session/SlotMessages.h"

enum ShellMessageId : int {
    WM_TABLE_REFRESHVIEW = 1132,
    WM_SLOT_CLOSETABLEWINDOWS = 1285,
    WM_SLOT_SHOWORDERBOOK = 1286,
    WM_SLOT_NEWMESSAGES = 1287,
    // A MetaStock security was saved; the payload is a copy of its database.
    WM_METASTOCK_SECURITYADDED = 1624,
    WM_CURSLOT_ORDERBOOK = 5122,
    WM_CURSLOT_PLOT = 5123,
    WM_SLOT_FTPPROGRESS = 5139,
    WM_SLOT_AUTOEXPORT = 5141,
    WM_OPEN_METASTOCK_CHART = 5143,
    WM_RESTORE_CHARTS = 5145,
};

// The payload of WM_METASTOCK_SECURITYADDED, handed to every window's view:
// the saved security's folder, key, records and rows.
using CMsDatabasePayload = CObjectPayload<CMsDatabase>;

// Posted to the main window: "Disconnect and Exit" (command 32869) and
// WM_CLOSE, as the two rounds of closing.
inline constexpr int kCmdDisconnectAndExit = 32869;
