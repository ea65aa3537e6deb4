#pragma once
// The filter switches of table windows: each command flips one switch of the
// table's filter record, re-filters the list and shows the new count in the
// title. The "Filter" popups list the switches each table offers, one popup
// per table, in a fixed order; the context menus borrow them by the name
// "Filter" + the popup's table.
#include <QString>

#include <vector>

class CMteView;
class CTableBase;
class QMenu;
class QWidget;

// Command ids of the filter switches.
namespace filtercmd {
enum : int {
    NoFilter = 34023,
    NewRowSearch = 34024,
    Checked = 34021,
    FilterHot = 34310,
    NonZero = 34036,
    Bid = 34073,
    Offer = 34074,
    Futures = 34110,
    Options = 34111,
    Standard = 34112,
    MainSpot = 34115,
    USD = 34245,  // USD .. SLV are 34245 .. 34257
    SLV = 34257,
    Today = 34270,
    Tomorrow = 34271,
    Bonds = 34301,
    Currency = 34302,
    Shares = 34303,
    TableConnections = 59636,
    DeadConnections = 59637,
    SuspendedConnections = 59638,
};
}

// One item of a popup: a command with its text, or a separator (id 0).
struct FilterMenuItem {
    int id = 0;
    const char* text = nullptr;
};

struct FilterMenu {
    const char* table;
    std::vector<FilterMenuItem> items;
};

// The fourteen popups, in their order; each ends with a separator and "No Filter".
const std::vector<FilterMenu>& FilterMenus();
// A popup of the switches with their current states, owned by `parent`.
QMenu* CreateFilterPopup(CMteView& view, const FilterMenu& popup, QWidget* parent);

// The switch field of a filter command in the replica, or null for an id
// that is no switch.
int* FilterSwitch(CTableBase& table, int id);
// Runs a switch command as its button or menu item does.
void RunFilterCommand(CMteView& view, int id);
// The command's state: enabled and checked.
void FilterCommandState(CMteView& view, int id, bool& enabled, bool& checked);
// Why the switch is greyed in the view now, in the trader's words; "" while
// it is enabled.
QString FilterGreyedReason(CMteView& view, int id);
// Every command id of the switches.
std::vector<int> FilterCommandIds();
