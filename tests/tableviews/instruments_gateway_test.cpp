// The instruments-in-use window over a slot logged in at the local gateway:
// the transactions Execute sends and what they carry, a failed removal that
// is retried while a done addition is not sent again, and the reload of the
// dependent tables the window offers when it closes, after which the table
// windows' security selectors list the instruments in use.
#include "support/SessionSender.h"
#include "support/TableFixture.h"

#include "app/AppMessageBox.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowUtils.h"
#include "orders/InstrumentsDlg.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"
#include "core/iface/MicexCodes.h"
#include "tablemodel/TableBase.h"
#include "tables/Item.h"
#include "tables/rows/Security.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"
#include "tableviews/ChildFrame.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <mutex>

namespace {

using Instruments = CTableFixture;

int RowOfCode(CInstrumentsDlg& dlg, int list, const QString& code, const QString& board)
{
    const CListCtrlEx* view = list == 0 ? dlg.AllList() : dlg.InUseList();
    for (int r = 0; r < view->GetItemCount(); ++r)
        if (dlg.RowOf(list, r)->SECCODE.trimmed() == code && dlg.RowOf(list, r)->SECBOARD == board)
            return r;
    return -1;
}

void Select(CListCtrlEx* list, int row)
{
    list->clearSelection();
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The securities read again while the window is up free the rows its
// lists were filled with: the lists fill anew from the rows read again
// (before, the next update of the lists read the freed rows), and a row
// chosen there is marked.
TEST_F(Instruments, SecuritiesReadAgainUnderTheWindowAreListedAnewBeforeAnyIsMarked)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CSessionSender sender(s);
    auto dlg = std::make_unique<CInstrumentsDlg>(s, sender, &Frame());
    dlg->show();
    PumpEvents();
    CListCtrlEx* inUse = dlg->InUseList();
    ASSERT_GT(inUse->GetItemCount(), 0);

    const uint64_t freed = s.m_SECURITIES.RowsReleased();
    s.ReloadTable(TableCode::SECURITIES, QString(), 0x7FFFFFFF);
    ASSERT_TRUE(PumpUntil([&] { return s.m_SECURITIES.RowsReleased() != freed && s.m_SECURITIES.GetCount() > 0; }));

    auto clickRow = [&](int row) {
        const QRect cell = inUse->visualRect(inUse->model()->index(row, 0));
        return realinput::Click(inUse->viewport(), cell.center());
    };
    // The list shows the rows read again, and a row chosen there is marked.
    ASSERT_TRUE(PumpUntil([&] { return inUse->GetItemCount() > 0 && dlg->RowOf(1, 0) != nullptr; }))
        << "the lists were not filled anew";
    QPushButton* remove = dlg->findChild<QPushButton*>(QStringLiteral("ctl1577"));
    ASSERT_TRUE(clickRow(0));
    ASSERT_TRUE(realinput::Click(remove));
    EXPECT_EQ(dlg->CountPendingChanges(), 1);
    dlg->reject();
}

TEST_F(Instruments, ExecuteSendsTheMarksAndClosingReloadsTheTables)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    ASSERT_FALSE(s.m_strBrokerRef.isEmpty()) << "the edit permission comes with the login's BrokerRef";
    // One security the exchange does not have in use, so that it can be added.
    CLSecurity* spare = nullptr;
    CLSecurity* held = nullptr;
    for (CItem* item : s.m_SECURITIES) {
        auto* row = dynamic_cast<CLSecurity*>(item);
        if (!row || row->TRADINGSTATUS == QLatin1String(" "))
            continue;
        if (row->SECCODE.trimmed() == QLatin1String("BRVK") && row->SECBOARD == QLatin1String("TQBR"))
            held = row;
        else if (!spare)
            spare = row;
    }
    ASSERT_TRUE(held && spare);
    spare->m_nState |= kStateHidden;

    // The tables the reload reopens are open.
    ASSERT_NE(OpenTable(QStringLiteral("STOPORDERS")), nullptr);
    ASSERT_NE(OpenTable(QStringLiteral("ALL_TRADES")), nullptr);
    CTableBase* holdings = s.GetTableById(9, QString());
    ASSERT_NE(holdings, nullptr);
    s.ActivateHandle(9, QString(), -1, 1);
    ASSERT_TRUE(PumpUntil([&] { return s.IsTableOpened(int32_t(holdings->m_nListId)); }));
    const QString holdingsName = holdings->m_strTableName;

    CSessionSender sender(s);
    m_gate.ClearJournal();
    auto dlg = std::make_unique<CInstrumentsDlg>(s, sender, &Frame());
    dlg->show();
    PumpEvents();
    QPushButton* execute = dlg->findChild<QPushButton*>(QStringLiteral("ctl1"));
    EXPECT_FALSE(execute->isEnabled()) << "nothing marked";

    // The demo account holds BRVK, so the exchange refuses to remove it.
    const int inUse = RowOfCode(*dlg, 1, QStringLiteral("BRVK"), QStringLiteral("TQBR"));
    ASSERT_GE(inUse, 0);
    Select(dlg->InUseList(), inUse);
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ctl1577")), Qt::LeftButton);
    const int available = RowOfCode(*dlg, 0, spare->SECCODE.trimmed(), spare->SECBOARD);
    ASSERT_GE(available, 0);
    Select(dlg->AllList(), available);
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ctl1501")), Qt::LeftButton);
    EXPECT_EQ(dlg->CountPendingChanges(), 2);
    ASSERT_TRUE(execute->isEnabled());
    QTest::mouseClick(execute, Qt::LeftButton);

    QList<gateway::JournalEntry> journal = m_gate.Journal();
    ASSERT_EQ(journal.size(), 2);
    for (const auto& e : journal) {
        EXPECT_EQ(e.iface, QStringLiteral("exchange"));
        const CLSecurity* row = e.name == QLatin1String("INSTRUMENT_ADD") ? spare : held;
        EXPECT_EQ(e.Field(QStringLiteral("SECBOARD")), row->SECBOARD.trimmed()) << e.name.toStdString();
        EXPECT_EQ(e.Field(QStringLiteral("SECCODE")), row->SECCODE.trimmed());
        EXPECT_EQ(e.Field(QStringLiteral("DEPOID")), row->DEPOCODE.trimmed());
    }
    EXPECT_EQ(held->InstrumentState & (kInstrumentDone | kInstrumentFailed), kInstrumentFailed);
    EXPECT_FALSE(held->InstrumentResult.isEmpty());
    EXPECT_EQ(spare->InstrumentState & (kInstrumentDone | kInstrumentFailed), kInstrumentDone);
    EXPECT_EQ(dlg->findChild<QPushButton*>(QStringLiteral("ctl2"))->text(), QStringLiteral("OK"));
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("instruments_executed")).isEmpty());

    // Execute again: the failed removal is retried, the done addition is not resent.
    ASSERT_TRUE(execute->isEnabled());
    QTest::mouseClick(execute, Qt::LeftButton);
    journal = m_gate.Journal();
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal[2].name, QStringLiteral("INSTRUMENT_DELETE"));

    // Closing offers the reload; Yes reopens the dependent tables.
    std::mutex lock;
    QStringList opened;
    m_gate.SetRequestSink([&](const gateway::Request& request) {
        if (request.code == Wire::kOpenTable || request.code == Wire::kOpenTable2 || request.code == Wire::kOpenTable3) {
            std::lock_guard guard(lock);
            opened << request.name;
        }
    });
    // The securities window's selector still lists the spare, which was in
    // use when the window filled it.
    CChildFrame* securities = TableFrame(QStringLiteral("SECURITIES"));
    ASSERT_TRUE(securities && securities->SecurityFilter());
    QComboBox* codes = securities->SecurityFilter();
    auto lists = [&](const CLSecurity* row) {
        for (int i = 0; i < codes->count(); ++i)
            if (ComboItemRow<CLSecurity>(codes, i) == row)
                return true;
        return false;
    };
    ASSERT_TRUE(lists(spare)) << "the window's filters must let the spare through";
    QStringList asked;
    const AppBoxHandler previous = SetAppBoxHandler([&](QWidget*, const AppBox& box) {
        asked << box.caption + u'|' + box.text;
        return int(kAnswerYes);
    });
    dlg->reject();
    dlg.reset();
    SetAppBoxHandler(previous);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Demo: Instruments|The list of instruments in use has been changed. Reload "
                                       "affected tables?"));
    const QStringList wanted{holdingsName, QStringLiteral("ORDERS"), QStringLiteral("STOPORDERS"),
                             QStringLiteral("TRADES"), QStringLiteral("ALL_TRADES")};
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard guard(lock);
        for (const QString& name : wanted)
            if (!opened.contains(name))
                return false;
        return true;
    })) << opened.join(u',').toStdString();
    // The selector was filled anew from the securities in use now.
    EXPECT_FALSE(lists(spare));
    EXPECT_TRUE(lists(held));
    // The marks went with the window.
    EXPECT_EQ(held->InstrumentState & 0x3C, 0);
    EXPECT_TRUE(held->InstrumentResult.isEmpty());
    spare->m_nState &= uint8_t(~kStateHidden);
}

} // namespace
