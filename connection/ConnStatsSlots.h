#pragma once
// The connection manager's side that reads and acts on the slots' sessions,
// by slot number: cell texts, images and the order of rows, and the work of
// its commands. Kept apart from the window, which only knows slot numbers.
#include <QString>

#include <vector>

class CRequestSocket;

// Column numbers of the list.
enum ConnStatsColumn : int {
    kColSlot = 0, kColCaption, kColServer, kColLogin, kColState, kColServerName, kColServerVersion, kColDelay,
    kColRealIn, kColRealOut, kColTotalIn, kColTotalOut, kColRatioIn, kColRatioOut, kColSpeedIn, kColConnects,
    kColKey, kConnStatsColumns
};

// The cell text of a slot's row in a column; `currentSlot` gets " >".
QString ConnStatsCellText(const CRequestSocket& slot, int column, int currentSlot);
// The row image (index into bitmap 278's strip).
int ConnStatsImage(const CRequestSocket& slot);
// The order of two slots by a column: below 0 when a goes first.
int CompareConnStatsSlots(const CRequestSocket& a, const CRequestSocket& b, int column);

// The same by slot number; an empty text, image -1 and order 0 for a number
// of no slot.
QString SlotCellText(int slot, int column, int currentSlot);
int SlotImage(int slot);
int CompareSlots(int a, int b, int column);
// Whether a row is shown for the slot while empty rows are hidden.
bool SlotHasLogin(int slot);

// What the enabling rules count over the selected slots.
struct SlotCounts {
    int disconnected = 0;
    int connected = 0;
    int timer1 = 0;
    int timer2 = 0;
};
SlotCounts CountSlots(const std::vector<int>& slotNumbers);

// The commands' work, slot by slot in the order given.
void ConnectSlots(const std::vector<int>& slotNumbers);
void DisconnectSlots(const std::vector<int>& slotNumbers);
bool MakeSlotCurrent(int slot);
void ToggleSlotWindows(const std::vector<int>& slotNumbers);
void ResetSlotStatistics(const std::vector<int>& slotNumbers);
void ClearSlots(const std::vector<int>& slotNumbers);
// Timer 1 or 2; the logged-in slots whose state cells are to be repainted.
std::vector<int> SelectSlotTimer(const std::vector<int>& slotNumbers, int timer);
void StopSlotPolling(const std::vector<int>& slotNumbers);
