#pragma once
// The web-resources menu a gateway announces: one entry per link, with
// separators between groups, as the main frame shows it for the current slot.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

struct RES_MENU_ITEM {
    QString prefix;          // the item's "time" attribute
    QString name;            // menu text
    QString link;            // address, trimmed
    uint8_t important = 0;   // "important" is "true" (any case)
    uint8_t paid = 0;        // "paid" is "true" (any case)
    uint8_t separator = 0;   // a separator between two groups
};

// "ResourcesRefreshPeriod": minutes between two loads of a slot's menu; below
// 1 the menu is never loaded. The application sets it from its settings.
extern std::atomic<int> g_nResourcesRefreshPeriod;

// Reads the menu document (UTF-8 XML) into items (appended). 0 when it was
// read, else the number of the structural error: 1 no top-level "menu", 2 it
// is no element, 3 it has no child element, 4 that child is no element. A
// malformed document (no XML, cut short, not UTF-8, or holding a zero byte)
// has no "menu" either. Separators stand only between two groups that both
// give items, so the list is empty or begins and ends with an item.
int ParseWebResources(const QByteArray& document, std::vector<RES_MENU_ITEM>& items);
