#include "app/ResourcesMenu.h"

#include "controls/CommandIds.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"

#include <QMenu>

#include <algorithm>

int ResourceCommandOf(const ResourceMenuRecord& record, int index)
{
    return kFirstResourceCommand + 100 * (int(record.important) + 2 * int(record.paid)) + index;
}

bool IsResourcesMenu(const QMenu* menu)
{
    if (!menu)
        return false;
    for (const QAction* action : menu->actions()) {
        const int id = CommandId(action);
        if (id == kEmptyResourcesCommand || (id >= kFirstResourceCommand && id <= kLastResourceCommand))
            return true;
    }
    return false;
}

void FillResourcesMenu(QMenu* menu, const std::vector<ResourceMenuRecord>& records)
{
    if (!menu)
        return;
    const QList<QAction*> old = menu->actions();
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        menu->removeAction(*it);
        if ((*it)->parent() == menu)
            delete *it;
    }
    // A list without an item to choose shows the placeholder, so that the
    // menu still holds a command of its own and is found again next time.
    const int count = int(std::min<size_t>(records.size(), kMaxResourceRecords));
    const auto isItem = [](const ResourceMenuRecord& record) { return !record.separator; };
    const auto first = std::find_if(records.begin(), records.begin() + count, isItem);
    if (first == records.begin() + count) {
        QAction* empty = menu->addAction(LoadResString(kEmptyResourcesCommand));
        SetCommandId(empty, kEmptyResourcesCommand);
        empty->setEnabled(false);
        return;
    }
    // A separator line goes in only between two items: none above the first,
    // none below the last, never two in a row.
    bool itemShown = false;
    bool separatorDue = false;
    for (int i = int(first - records.begin()); i < count; ++i) {
        const ResourceMenuRecord& record = records[size_t(i)];
        if (record.separator) {
            separatorDue = itemShown;
            continue;
        }
        if (separatorDue)
            menu->addSeparator();
        const QString text = record.prefix.isEmpty() ? record.name : record.prefix + QLatin1Char(' ') + record.name;
        QAction* action = menu->addAction(text);
        SetCommandId(action, ResourceCommandOf(record, i));
        itemShown = true;
        separatorDue = false;
    }
}

int ResourceRecordOfCommand(int commandId, const std::vector<ResourceMenuRecord>& records)
{
    if (commandId < kFirstResourceCommand || commandId > kLastResourceCommand)
        return -1;
    const int group = (commandId - kFirstResourceCommand) / 100;
    const int index = (commandId - kFirstResourceCommand) % 100;
    if (index >= int(records.size()))
        return -1;
    const ResourceMenuRecord& record = records[size_t(index)];
    // The command must be the record's own: another group's record at the
    // same index is never opened in its place.
    if (record.separator || int(record.important) + 2 * int(record.paid) != group)
        return -1;
    return index;
}

std::vector<ResourceMenuRecord> ResourceRecordsOf(const CRequestSocket& slot)
{
    std::vector<ResourceMenuRecord> records;
    records.reserve(slot.WebResources().size());
    for (const RES_MENU_ITEM& item : slot.WebResources())
        records.push_back({item.prefix, item.name, item.link, item.important != 0, item.paid != 0, item.separator != 0});
    return records;
}
