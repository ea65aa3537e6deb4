#pragma once
// The "&Resources" menu of the main window: the current slot's web
// resources, rebuilt each time the menu opens. Item i of the list (counting
// separators) has the command 40000 + 100 x (important + 2 x paid) + i, so a
// group's handler finds the record from the command alone.
#include <QString>

#include <vector>

class CRequestSocket;
class QMenu;

struct ResourceMenuRecord {
    QString prefix;
    QString name;
    QString link;
    bool important = false;
    bool paid = false;
    bool separator = false;
};

inline constexpr int kFirstResourceCommand = 40000;
inline constexpr int kLastResourceCommand = 40399;
// Only the first hundred records can have commands of their own: an index
// of 100 would read as index 0 of the next group.
inline constexpr int kMaxResourceRecords = 100;
inline constexpr int kEmptyResourcesCommand = 33044;

// The command of the record at that index.
int ResourceCommandOf(const ResourceMenuRecord& record, int index);
// True when the menu is the resources menu (it holds 33044 or a command of
// the resource range).
bool IsResourcesMenu(const QMenu* menu);
// Empties the menu and fills it from the list: "(No Resources)" greyed when the
// list is empty, else one item per record of the first hundred.
void FillResourcesMenu(QMenu* menu, const std::vector<ResourceMenuRecord>& records);
// The record a command opens: its index when the command belongs to the
// record's own group and the index lies in the list, else -1.
int ResourceRecordOfCommand(int commandId, const std::vector<ResourceMenuRecord>& records);

// The slot's web resources as the menu shows them.
std::vector<ResourceMenuRecord> ResourceRecordsOf(const CRequestSocket& slot);
