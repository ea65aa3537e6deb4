/*
 * Assembles the context menu of a table window by the name of its table. Header items come first,
 * then one branch of a long chain adds the table's own items, and the items common to every window
 * close the menu. Each item is created through a small builder that asks the command layer for its
 * state at that moment, so the menu is a snapshot and is not updated afterwards. Filter and report
 * submenus come from factories registered by name, which have to be in place before the menu is
 * built.
 */
#include "tableviews/ViewContextMenu.h"

#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "session/RequestSocket.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tablemodel/TableBase.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderCommands.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

#include <set>

namespace {

// A function-local static is constructed on first use, so a popup can be registered from another
// file's static initialiser, whose order relative to this file is not fixed.
QHash<QString, ViewPopupFactory>& Popups()
{
    static QHash<QString, ViewPopupFactory> popups;
    return popups;
}

bool Is(const QString& table, const char* name)
{
    return table == QLatin1String(name);
}

// Keeps references to the view and the menu, so it must not outlive either; it lives only for one
// build.
class MenuBuilder {
public:
    MenuBuilder(CMteView& view, QMenu& menu) : m_view(view), m_menu(menu) {}

    // Stores the command id as the action's data, which ties the item to its command, and returns
    // the item whatever its state. The result is therefore never null, and a caller can make it
    // the default or compare it later.
    QAction* Add(int id, const QString& text)
    {
        QAction* a = m_menu.addAction(text);
        a->setData(id);
        bool enabled = false, checked = false;
        ViewCommandState(m_view, id, enabled, checked);
        a->setEnabled(enabled);
        // A greyed item says why, where the trader looks: its tooltip and
        // the status bar while the pointer rests on it.
        if (const QString reason = enabled ? QString() : ViewCommandGreyedReason(m_view, id); !reason.isEmpty()) {
            a->setToolTip(reason);
            a->setStatusTip(reason);
            // QMenu shows no action tooltips unless this is switched on; one greyed item with a
            // reason turns it on for the whole menu.
            m_menu.setToolTipsVisible(true);
        }
        // Only a command that is on now becomes checkable. A toggle that is off looks like a plain
        // item, and choosing it still runs the same id.
        if (checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        return a;
    }
    // A lent popup, or nothing.
    bool Popup(const QString& name, const QString& text)
    {
        // Returns true only when a submenu was really added, so the caller can tie a separator to
        // it. An unknown name, an empty factory and a factory returning null all leave the menu
        // untouched.
        const auto it = Popups().constFind(name);
        if (it == Popups().constEnd() || !*it)
            return false;
        // The menu is passed as parent because addMenu does not take ownership of a submenu; a
        // factory that uses this parent has its popup deleted together with the menu.
        QMenu* sub = (*it)(m_view, &m_menu);
        if (!sub)
            return false;
        sub->setTitle(text);
        m_menu.addMenu(sub);
        return true;
    }
    void Separator() { m_menu.addSeparator(); }

private:
    CMteView& m_view;
    QMenu& m_menu;
};

// The security behind the selection, or null unless exactly one row is selected. A row that is
// itself a security is returned directly; in FIRM_HOLDING_TOTAL the holding is resolved through
// the slot, so there a null slot also gives null.
const CLSecurity* SelectedSecurity(CMteView& view, CRequestSocket* s)
{
    // Both tests stand before the front() call below, which must not be made on an empty list.
    if (!view.List()->selectionModel() || view.GetSelectedCount() != 1)
        return nullptr;
    const int row = view.List()->selectionModel()->selectedRows().front().row();
    CItem* item = view.Model()->RowAt(row);
    if (!item)
        return nullptr;
    if (auto* security = dynamic_cast<const CLSecurity*>(item))
        return security;
    return s && Is(view.TableName(), "FIRM_HOLDING_TOTAL") ? SecurityOfHolding(*s, *item) : nullptr;
}

// Null without a single selected row, and also when that row is not a quotation, because
// dynamic_cast yields null for another type as well as for a null row.
const CLQuotation* SelectedQuote(CMteView& view)
{
    if (!view.List()->selectionModel() || view.GetSelectedCount() != 1)
        return nullptr;
    return dynamic_cast<const CLQuotation*>(view.Model()->RowAt(view.List()->selectionModel()->selectedRows().front().row()));
}

} // namespace

void RegisterViewPopup(const QString& name, ViewPopupFactory factory)
{
    // Registering a name again replaces the earlier factory; menus that are already built keep
    // their popup.
    Popups().insert(name, std::move(factory));
}

// Works on an empty or a partly filled menu, since it only appends. The order of the Add calls is
// the order on screen, and the branches are exclusive: the first table name that matches decides
// the middle part.
void BuildViewContextMenu(CMteView& view, QMenu& menu, int headerColumn)
{
    MenuBuilder m(view, menu);
    const QString table = view.TableName();
    CRequestSocket* s = view.Slot();
    // Without a slot both this and the next flag are false, so the branches guarded by them may
    // use the slot without another null check.
    const bool trading = s && s->m_bRight7 == 0;
    // Looks at the part of m_strBrokerRef before the first slash. With "AB/7" that part is "AB",
    // so m_bRight2 has to be set; with "/7" or an empty string the part is empty and the test
    // passes without it.
    const bool addressAllowed = s && (s->m_strBrokerRef.section(QLatin1Char('/'), 0, 0).isEmpty() || s->m_bRight2 != 0);
    const QString caption = headerColumn >= 0 && view.Replica() ? view.Replica()->GetColumnCaption(headerColumn) : QString();
    // An order book gets no sort items, but the hide item below still applies to its columns.
    if (headerColumn >= 0 && !Is(table, "ORDERBOOK")) {
        m.Add(viewcmd::SortAscending, QStringLiteral("Sort by \"%1\" Ascending").arg(caption));
        m.Add(viewcmd::SortDescending, QStringLiteral("Sort by \"%1\" Descending").arg(caption));
        m.Add(viewcmd::SetUnsorted, QStringLiteral("Set Unsorted"));
        m.Separator();
    }
    if (headerColumn >= 0) {
        m.Add(viewcmd::Hide, QStringLiteral("Hide \"%1\" Column").arg(caption));
        m.Separator();
    }

    constexpr int kFindNewRow = 34024;
    constexpr int kPlaceOnChart = 34083, kAddToChart = 34084, kRemoveFromChart = 34085, kConvertData = 34041;
    // The branches only note their default item and whether security properties apply; both are
    // acted on after the chain, so the common items keep the same place for every table.
    QAction* defaultItem = nullptr;
    bool securityProperties = false;
    if (Is(table, "ORDERS")) {
        if (trading) {
            m.Add(36007, QStringLiteral("Add Buy Order"));
            m.Add(36006, QStringLiteral("Add Sell Order"));
            defaultItem = m.Add(36001, QStringLiteral("Change Order    "));
            m.Add(36002, QStringLiteral("Remove One Order"));
            m.Add(36021, QStringLiteral("Remove Orders..."));
            m.Separator();
        }
        m.Popup(QStringLiteral("FilterORDERS"), QStringLiteral("Filter"));
        m.Add(kFindNewRow, QStringLiteral("Find New Row"));
        m.Separator();
    } else if (Is(table, "FIRMS")) {
        if (trading) {
            m.Add(36017, QStringLiteral("Add Address Buy Order"));
            m.Add(36018, QStringLiteral("Add Address Sell Order"));
            m.Separator();
        }
    } else if (Is(table, "NEGDEALS")) {
        if (trading && addressAllowed) {
            m.Add(36017, QStringLiteral("Add Address Buy Order"));
            m.Add(36018, QStringLiteral("Add Address Sell Order"));
            // The CCP items depend on the connected exchange interface: they appear only when it
            // describes this transaction. The separators belong to the group, so without it the
            // address items stay together.
            if (s->m_exchangeIface.FindTransaction(QStringLiteral("CCP_REPO_NEGDEAL"))) {
                m.Separator();
                m.Add(36025, QStringLiteral("Add CCP Address Buy Order"));
                m.Add(36026, QStringLiteral("Add CCP Address Sell Order"));
                m.Separator();
            }
            m.Add(36019, QStringLiteral("Accept Address Order"));
            defaultItem = m.Add(36004, QStringLiteral("Change Address Order"));
            m.Add(36005, QStringLiteral("Remove Address Order"));
            m.Separator();
        }
        m.Popup(QStringLiteral("FilterNEGDEALS"), QStringLiteral("Filter"));
        m.Add(kFindNewRow, QStringLiteral("Find New Row"));
        m.Separator();
    } else if (Is(table, "STOPORDERS")) {
        if (trading) {
            m.Add(36015, QStringLiteral("Add Buy Stop Order"));
            m.Add(36014, QStringLiteral("Add Sell Stop Order"));
            defaultItem = m.Add(36012, QStringLiteral("Change Stop Order      "));
            m.Add(36013, QStringLiteral("Remove Stop Order"));
            m.Separator();
            // Here it is the broker interface that has to know the transaction, not the exchange
            // interface as for the CCP items.
            if (s->m_brokerIface.FindTransaction(QStringLiteral("STOPORDER_ACTIVATE"))) {
                m.Add(36016, QStringLiteral("Activate Stop Order"));
                m.Separator();
            }
        }
        m.Popup(QStringLiteral("FilterSTOPORDERS"), QStringLiteral("Filter"));
        m.Add(kFindNewRow, QStringLiteral("Find New Row"));
        m.Separator();
    } else if (Is(table, "TRADES")) {
        m.Popup(QStringLiteral("FilterTRADES"), QStringLiteral("Filter"));
        m.Add(kFindNewRow, QStringLiteral("Find New Row"));
        m.Separator();
        // The separator is added only after a popup that exists; otherwise two separators would
        // follow each other.
        if (m.Popup(QStringLiteral("Report"), QStringLiteral("Report")))
            m.Separator();
    } else if (Is(table, "ALL_TRADES")) {
        m.Popup(QStringLiteral("FilterALL_TRADES"), QStringLiteral("Filter"));
        m.Add(kFindNewRow, QStringLiteral("Find New Row"));
        // The MetaExport bars of the filtered security's trades.
        m.Separator();
        m.Add(kConvertData, QStringLiteral("Convert Data"));
        m.Separator();
    } else if (Is(table, "NEWS")) {
        m.Add(kFindNewRow, QStringLiteral("Find New Row"));
        m.Add(viewcmd::PlainText, QStringLiteral("Plain Text"));
        m.Separator();
    } else if (Is(table, "SECURITIES")) {
        const CLSecurity* security = SelectedSecurity(view, s);
        // A security with bit 0x100 set in FLAGS gets no order book item, and then the menu has no
        // default. The same test is made for holdings below.
        if (security && !(security->FLAGS & 0x100)) {
            defaultItem = m.Add(viewcmd::Select, QStringLiteral("Open Orderbook    "));
            m.Separator();
        }
        if (trading) {
            m.Add(36007, QStringLiteral("Add Buy Order"));
            m.Add(36006, QStringLiteral("Add Sell Order"));
            m.Separator();
        }
        m.Add(34025, QStringLiteral("Open Chart"));
        // The chart pane below the table.
        m.Add(kAddToChart, QStringLiteral("Add To Chart"));
        m.Add(kPlaceOnChart, QStringLiteral("Place On Chart"));
        m.Add(kRemoveFromChart, QStringLiteral("Remove from Chart"));
        m.Separator();
        m.Popup(QStringLiteral("FilterSECURITIES"), QStringLiteral("Filter"));
        m.Add(32876, QStringLiteral("Export Settings..."));
        // These two items exist only on market 5 and are left out elsewhere rather than greyed.
        if (s && s->m_nMarketId == 5) {
            m.Add(viewcmd::AlternateView, QStringLiteral("Alternate View"));
            m.Add(32790, QStringLiteral("Volatility..."));
        }
        m.Separator();
        securityProperties = true;
    } else if (Is(table, "CROSSRATES") || Is(table, "ASSETS")) {
        // The popup name is put together from the table's own name: CROSSRATES asks for
        // "FilterCROSSRATES" and ASSETS for "FilterASSETS".
        m.Popup(QStringLiteral("Filter") + table, QStringLiteral("Filter"));
        m.Separator();
        securityProperties = true;
    } else if (Is(table, "POSITIONS") || Is(table, "RISK_INFO")) {
        if (trading) {
            m.Add(32932, QStringLiteral("Change Limits..."));
            m.Separator();
        }
    } else if (Is(table, "FIRM_HOLDING_TOTAL")) {
        const CLSecurity* security = SelectedSecurity(view, s);
        if (security && !(security->FLAGS & 0x100))
            defaultItem = m.Add(viewcmd::Select, QStringLiteral("Open Orderbook    "));
        if (trading) {
            m.Add(36007, QStringLiteral("Add Buy Order"));
            m.Add(36006, QStringLiteral("Add Sell Order"));
        }
        m.Add(34025, QStringLiteral("Open Chart"));
        m.Separator();
        // Holdings, CLR_POSITIONS and TRANSFERS share this one popup name, so a change to its
        // factory reaches all three tables.
        m.Popup(QStringLiteral("FilterHOLDING"), QStringLiteral("Filter"));
        if (view.Replica() && view.Replica()->Extended)
            m.Add(viewcmd::ExtendedData, QStringLiteral("Extended Data"));
        m.Separator();
    } else if (Is(table, "CLR_POSITIONS") || Is(table, "TRANSFERS")) {
        m.Popup(QStringLiteral("FilterHOLDING"), QStringLiteral("Filter"));
        m.Separator();
    } else if (Is(table, "INDEXES")) {
        m.Popup(QStringLiteral("FilterINDEXES"), QStringLiteral("Filter"));
        m.Separator();
    } else if (Is(table, "ORDERBOOK")) {
        if (trading) {
            QAction* buy = m.Add(36007, QStringLiteral("Add Buy Order"));
            QAction* sell = m.Add(36006, QStringLiteral("Add Sell Order"));
            m.Separator();
            // The item that meets the quote is the default.
            if (const CLQuotation* quote = SelectedQuote(view)) {
                // A selected quote with BUYSELL "B" makes Add Sell Order the default, and one with
                // "S" makes it Add Buy Order. Without a single selected quote the menu has no
                // default.
                if (quote->BUYSELL == QLatin1String("B"))
                    defaultItem = sell;
                else if (quote->BUYSELL == QLatin1String("S"))
                    defaultItem = buy;
            }
        }
        m.Add(viewcmd::TechDetail, QStringLiteral("Two columns"));
        m.Add(viewcmd::ReverseOrder, QStringLiteral("Reverse Order"));
        m.Add(viewcmd::ExtendedData, QStringLiteral("Extended Data"));
        m.Add(viewcmd::AggregatedData, QStringLiteral("Aggregated Data"));
        m.Separator();
        m.Add(viewcmd::BestBuyInCenter, QStringLiteral("Best Buy in Center"));
        m.Add(viewcmd::BestSellInCenter, QStringLiteral("Best Sell in Center"));
        m.Separator();
        securityProperties = true;
    } else if (Is(table, "BCMESSAGES")) {
        if (trading) {
            m.Add(36008, QStringLiteral("Send Message"));
            m.Add(viewcmd::ReplyToAuthor, QStringLiteral("Reply to Author"));
            m.Add(36020, QStringLiteral("Forward Message"));
            m.Add(36010, QStringLiteral("Delete Message"));
            m.Separator();
        }
        m.Add(kFindNewRow, QStringLiteral("Find New Row"));
        m.Separator();
    }
    // Stays null when no branch chose an item, for example in ORDERS without the trading right.
    // The default may be a greyed item, since its state is not considered here.
    if (defaultItem)
        menu.setDefaultAction(defaultItem);

    // The work items of every window.
    m.Add(viewcmd::SaveTable, QStringLiteral("Save Table..."));
    m.Add(viewcmd::RestoreColumns, QStringLiteral("Restore Columns"));
    m.Add(viewcmd::ResizeToFit, QStringLiteral("Resize To Fit"));
    m.Separator();
    m.Add(viewcmd::Toolbar, QStringLiteral("Toolbar"));
    m.Add(viewcmd::ColumnHeader, QStringLiteral("Column Header"));
    m.Add(viewcmd::Gridlines, QStringLiteral("Gridlines"));
    m.Separator();
    m.Add(viewcmd::TableProperties, QStringLiteral("Table Properties..."));
    if (securityProperties) {
        m.Separator();
        m.Add(34119, QStringLiteral("Security Properties..."));
    }
}
