#include "app/ResourcesMenu.h"

#include "controls/CommandIds.h"
#include "resources/strings/StringTable.h"

#include <QMenu>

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
    if (records.empty()) {
        QAction* empty = menu->addAction(LoadResString(kEmptyResourcesCommand));
        SetCommandId(empty, kEmptyResourcesCommand);
        empty->setEnabled(false);
        return;
    }
    const int count = int(std::min<size_t>(records.size(), kMaxResourceRecords));
    for (int i = 0; i < count; ++i) {
        const ResourceMenuRecord& record = records[size_t(i)];
        if (record.separator) {
            menu->addSeparator();
            continue;
        }
        const QString text = record.prefix.isEmpty() ? record.name : record.prefix + QLatin1Char(' ') + record.name;
        QAction* action = menu->addAction(text);
        SetCommandId(action, ResourceCommandOf(record, i));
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
    (void)slot;
    return {};
}
