// The application's commands that act on the current slot: show or hide the
// window of one table, the order and registration dialogs, the password
// change, the home page, and the application-wide dialogs. Each has its
// update rule; a handler repeats the essential conditions and otherwise
// does nothing, silently.
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/ShellUtilities.h"
#include "app/VormlinkApp.h"
#include "session/RequestSocket.h"
#include "session/SocketThread.h"

#include <QMdiArea>
#include <QTime>

namespace {

struct TableCommand {
    int id;
    const char* table;
    int activation;   // TableCode made wanted first; 0 for none
    int tableCode;    // the replica's TableCode
};

constexpr TableCommand kTableCommands[] = {
    {33903, "FIRMS", 15, 15},
    {33913, "TRDACC", 2, 2},
    {33904, "MARKETS", 0, 13},
    {33902, "BOARDS", 0, 14},
    {33919, "CONTRACTS", 501, 501},
    {33909, "SECURITIES", 0, 3},
    {34124, "LIQUID_SECURITIES", 117, 117},
    {34099, "CROSSRATES", 0, 46},
    {33907, "ORDERS", 4, 4},
    {33922, "STOPORDERS", 107, 107},
    {33911, "TRADES", 5, 5},
    {33900, "ALL_TRADES", 6, 6},
    {33908, "POSITIONS", 10, 10},
    {33916, "FIRM_HOLDING_TOTAL", 9, 9},
    {33934, "CLR_POSITIONS", 703, 703},
    {33935, "RISK_RATES", 704, 704},
    {34304, "IND_RISK_RATES", 707, 707},
    {33929, "RISK_INFO", 41, 41},
    {34300, "ASSETS", 42, 42},
    {33927, "DELIVERY_REPORT", 510, 510},
    {33901, "BCMESSAGES", 11, 11},
    {33917, "INDEXES", 12, 12},
    {33925, "CURRENCY", 31, 31},
    {34311, "COMPLEXPRODUCTTYPES", 47, 47},
    {33918, "NEWS", 17, 17},
    {33921, "RATING", 602, 602},
};

constexpr int kOrderbookCommand = 33906;

// Commands whose handler is empty and whose rule always greys them.
constexpr int kIdleCommands[] = {32878, 32901, 32907, 32933, 32934, 33905, 33914, 33924, 33936, 33950, 33951,
                                 33954, 33956, 33959, 33961, 33967, 33968, 33969, 33970, 34116, 34117, 34244};

// The gateway's description holds the table: the slot's open-table list
// has its entry.
bool IsAvailable(const CRequestSocket& slot, int tableCode)
{
    return slot.HasTableHandle(tableCode, QString(), nullptr, nullptr);
}

// The replica's first block has been applied.
bool IsOpened(const CTableBase* replica)
{
    return replica && replica->m_bFirstBlock == 0;
}

bool NoTrading(const CRequestSocket& slot)
{
    return slot.m_bRight7 != 0;
}

} // namespace

void CVormlinkApp::UpdateTableCommand(CmdState& state, const QString& table)
{
    CRequestSocket* slot = CurrentSession();
    int code = 0;
    for (const TableCommand& command : kTableCommands)
        if (table == QLatin1String(command.table))
            code = command.tableCode;
    state.SetCheck(slot && ShowsTableWindow(CurrentSlot(), table));
    state.Enable(slot && IsCurrentSlotUsable() && IsAvailable(*slot, code));
}

// Shows and raises, or hides, every window of the slot showing the table and
// stores the flag in each; then the topmost window binds the field chooser.
static void ShowTableWindows(CVormlinkApp& app, int slot, const QString& table, bool show)
{
    for (CChildFrameBase* frame : FindTableFrames(slot, table)) {
        frame->SetShownFlag(show);
        frame->setVisible(show);
        if (show) {
            frame->raise();
            if (CMainFrame* main = app.MainFrame())
                main->MdiArea()->setActiveSubWindow(frame);
        }
    }
    if (CMainFrame* main = app.MainFrame())
        main->RebindFieldChooser();
}

// The shown flag a toggle decides by is made what the trader sees first: a
// window closed by its close box, by a client or by its session leaves the
// flag set, and one a client or the slot's restoring opened leaves it clear.
static void TakeShownFlag(CRequestSocket& slot, int slotIndex, const QString& table)
{
    if (auto it = slot.m_tableShown.find(table); it != slot.m_tableShown.end())
        it.value() = ShowsTableWindow(slotIndex, table) ? 1 : 0;
}

void CVormlinkApp::ToggleTable(const QString& table, int activationCode)
{
    CRequestSocket* slot = CurrentSession();
    if (!slot)
        return;
    TakeShownFlag(*slot, CurrentSlot(), table);
    // The slot toggles its own windows; ALL_TRADES by its replica, a table
    // the shown flags do not list (ASSETS) through the same steps.
    if (table == QLatin1String("ALL_TRADES"))
        slot->ToggleReplicaWindow(slot->m_ALL_TRADES);
    else if (slot->GetTableCounter(table))
        slot->ToggleTableWindow(table);
    else
        slot->ToggleWindows(table, activationCode, QString());
}

void CVormlinkApp::ToggleOrderbook()
{
    CRequestSocket* slot = CurrentSession();
    if (!slot)
        return;
    int& shown = slot->m_tableShown[QStringLiteral("ORDERBOOK")];
    shown = ShowsTableWindow(CurrentSlot(), QStringLiteral("ORDERBOOK")) ? 0 : 1;
    ShowTableWindows(*this, CurrentSlot(), QStringLiteral("ORDERBOOK"), shown != 0);
}

void CVormlinkApp::AddTableCommands()
{
    for (const TableCommand& command : kTableCommands) {
        const QString table = QString::fromLatin1(command.table);
        const int activation = command.activation;
        m_commands.Add(command.id, [this, table, activation] { ToggleTable(table, activation); },
                       [this, table](CmdState& s) { UpdateTableCommand(s, table); });
    }
    m_commands.Add(kOrderbookCommand, [this] { ToggleOrderbook(); }, [this](CmdState& s) {
        CRequestSocket* slot = CurrentSession();
        int opened = 0;
        if (slot)
            for (const auto& book : slot->m_orderbooks)
                opened += IsOpened(book.get()) ? 1 : 0;
        s.Enable(IsCurrentSlotUsable() && opened > 0);
        s.SetCheck(slot && ShowsTableWindow(CurrentSlot(), QStringLiteral("ORDERBOOK")) && opened > 0);
    });
}

void CVormlinkApp::AddOtherCommands()
{
    // Commands carried out by a window folder: greyed until one registers.
    auto hooked = [this](int id) {
        return [this, id] {
            if (const CommandHook hook = FindCommandHook(id))
                hook(m_pMainFrame.get(), CurrentSlot());
        };
    };
    auto orderRule = [this](int id) {
        return [this, id](CmdState& s) {
            const CRequestSocket* slot = CurrentSession();
            s.Enable(FindCommandHook(id) && slot && slot->GetState() == SS_READY && !NoTrading(*slot)
                     && !slot->m_strMarketID.isEmpty() && !slot->m_strCurrentBoardID.isEmpty());
        };
    };
    m_commands.Add(36000, hooked(36000), orderRule(36000));
    m_commands.Add(36003, hooked(36003), orderRule(36003));
    m_commands.Add(32909, hooked(32909), [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.Enable(FindCommandHook(32909) && slot && !slot->m_bClosed.load() && !NoTrading(*slot));
    });
    m_commands.Add(32916, hooked(32916), [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.Enable(FindCommandHook(32916) && slot && !slot->m_bClosed.load() && !NoTrading(*slot) && slot->m_bRight22);
    });
    m_commands.Add(32877, hooked(32877), [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.Enable(FindCommandHook(32877) && slot && slot->GetState() == SS_READY && !IsScreenLocked());
    });
    auto passwordAllowed = [this] {
        const CRequestSocket* slot = CurrentSession();
        return slot && slot->GetState() == SS_READY && (slot->m_bSecureConnection || slot->m_bFreePassword);
    };
    m_commands.Add(32873, [this, passwordAllowed] {
        if (!passwordAllowed())
            return;
        if (CSocketThread* worker = CurrentSession()->Worker()) {
            worker->Event(CSocketThread::kChangePassword).Set();
            // The session's thread opens the dialog once it is between two
            // requests, a moment later while it loads tables: the status bar
            // says at once that the command was taken.
            SetStatusPaneText(0, QStringLiteral("Changing the password: the session opens its dialog"));
        }
    }, [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.Enable(true);
        if (!slot || slot->GetState() != SS_READY)
            s.GreyIf(true, QStringLiteral("The session is not connected"));
        else
            s.GreyIf(!slot->m_bSecureConnection && !slot->m_bFreePassword,
                     QStringLiteral("The gateway lets this login change its password only over a secure connection"));
    });
    m_commands.Add(33960, [this] {
        if (const CRequestSocket* slot = CurrentSession(); slot && !slot->m_strHomePage.isEmpty())
            ShellOpen(slot->m_strHomePage);
    }, [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.Enable(slot && !slot->m_strHomePage.isEmpty());
    });
    m_commands.Add(34120, hooked(34120), [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.Enable(FindCommandHook(34120) && slot && slot->GetState() == SS_READY);
    });
    m_commands.Add(37300, hooked(37300), [this](CmdState& s) {
        bool anyReady = false;
        for (int i = 0; i < SlotCount(); ++i)
            anyReady = anyReady || GetSlot(i)->GetState() == SS_READY;
        s.Enable(FindCommandHook(37300) && anyReady);
    });
    for (int id : {39002, 39003}) {
        m_commands.Add(id, [this, id] {
            if (IsLocked())
                return;
            if (const CommandHook hook = FindCommandHook(id))
                hook(m_pMainFrame.get(), CurrentSlot());
        }, [this, id](CmdState& s) { s.Enable(FindCommandHook(id) && !IsLocked()); });
    }
    // The structure windows repainted at once; the status bar says how many,
    // as a repaint of what did not change shows the trader nothing else.
    auto structureWindows = [] {
        int count = 0;
        for (CChildFrameBase* frame : ChildFrames())
            count += frame->WindowKind() == QLatin1String(kKindMain);
        return count;
    };
    m_commands.Add(34001, [this] {
        int count = 0;
        for (CChildFrameBase* frame : ChildFrames())
            if (frame->WindowKind() == QLatin1String(kKindMain)) {
                frame->RepaintView();
                ++count;
            }
        const QString at = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        SetStatusPaneText(0, count == 1 ? QStringLiteral("1 structure window refreshed at %1").arg(at)
                                        : QStringLiteral("%1 structure windows refreshed at %2").arg(count).arg(at));
    }, [structureWindows](CmdState& s) { s.GreyIf(structureWindows() == 0, QStringLiteral("No structure window is open")); });
    // The live export of the current slot's quotes to its workbook, on and off.
    m_commands.Add(32875, [this] {
        if (CRequestSocket* slot = CurrentSession()) {
            slot->m_nMetastock = slot->m_nMetastock != 0 ? 0 : 1;
            slot->ExportQuotesToExcel();
        }
    }, [this](CmdState& s) {
        const CRequestSocket* slot = CurrentSession();
        s.Enable(true);
        s.SetCheck(slot && slot->m_nMetastock != 0);
    });
    for (int id : kIdleCommands)
        m_commands.Add(id, [] {}, [](CmdState& s) { s.Enable(false); });
}
