// The instruments-in-use window's own state over a slot logged in at the
// local gateway: the settings it keeps per slot, the progress of Execute in
// the status bar, and what new securities data does to its lists.
#include "support/TableFixture.h"

#include "app/AppMessageBox.h"
#include "app/MainFrame.h"
#include "controls/ListCtrlEx.h"
#include "controls/StatusBarPanes.h"
#include "core/iface/MicexCodes.h"
#include "orders/InstrumentsDlg.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tablemodel/TableBase.h"
#include "tables/Item.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The gateway's market stands still. The test renames a securities row and
// later empties the table, each followed by its own notice of new data; a
// polling pass of a moving market would bring the row's own name back, or
// rows back into the emptied table, before or after that notice as the
// worker and the user interface thread happen to run.
class InstrumentsSettings : public CTableFixture {
protected:
    void SetUp() override
    {
        gateway::Scenario still = gateway::Scenario::Demo();
        still.speed = 0;
        still.stepsPerRefresh = 0;
        m_gate.ChangeScenario(std::move(still));
        CTableFixture::SetUp();
    }
};

// Answers every transaction as refused, noting the status bar's progress
// bar as each one goes out.
class CProgressWatch : public ITransactionSender {
public:
    explicit CProgressWatch(CPaneStatusBar* bar) : m_bar(bar) {}
    int64_t ExecuteTransaction(const QString& name, const QString&, QString& replyText, QString&) override
    {
        const CProgressBar* progress = m_bar ? m_bar->findChild<CProgressBar*>() : nullptr;
        seen.push_back(progress && progress->isVisible() ? QStringLiteral("%1/%2 %3")
                                                               .arg(progress->value())
                                                               .arg(progress->maximum())
                                                               .arg(m_bar->GetPaneText(0))
                                                         : QStringLiteral("none"));
        names << name;
        replyText = QStringLiteral("Refused");
        return -1;
    }
    void AddOwnOrder(const CLOrder&, const QString&) override {}

    std::vector<QString> seen;
    QStringList names;

private:
    CPaneStatusBar* m_bar;
};

TEST_F(InstrumentsSettings, SettingsProgressAndNewDataFollowTheSlot)
{
    const QString section = QStringLiteral("Dialogs\\Instruments\\00");
    Prepare([&](CProfile& p) {
        p.WriteProfileString(section, QStringLiteral("CurrentSecBoard"), QStringLiteral("TQBR"));
        p.WriteProfileInt(section + QStringLiteral("\\Columns1"), QStringLiteral("Width0"), 80);
        p.WriteProfileInt(section + QStringLiteral("\\Columns1"), QStringLiteral("Width2"), 501);
        p.WriteProfileInt(section + QStringLiteral("\\Columns1"), QStringLiteral("Width4"), -1);
        p.WriteProfileInt(section + QStringLiteral("\\Columns2"), QStringLiteral("Width2"), 500);
        p.WriteProfileInt(section + QStringLiteral("\\Columns2"), QStringLiteral("CurrentColumn"), 1);
        p.WriteProfileInt(section + QStringLiteral("\\Columns2"), QStringLiteral("SortDir"), -1);
    });
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    CProgressWatch sender(Frame().PaneBar());
    auto dlg = std::make_unique<CInstrumentsDlg>(s, sender, &Frame());
    dlg->show();
    PumpEvents();

    // The stored widths, a width out of range giving the built-in one.
    EXPECT_EQ(dlg->AllList()->GetColumnWidth(0), 80);
    EXPECT_EQ(dlg->AllList()->GetColumnWidth(2), 120);
    EXPECT_EQ(dlg->AllList()->GetColumnWidth(4), 200);
    EXPECT_EQ(dlg->InUseList()->GetColumnWidth(2), 500);
    // The stored board filters both lists, and the in-use list keeps its sort.
    EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("ctl1228"))->currentText(), QStringLiteral("TQBR"));
    EXPECT_FALSE(dlg->findChild<QLineEdit*>(QStringLiteral("ctl1583"))->text().isEmpty());
    const CListCtrlEx* inUse = dlg->InUseList();
    ASSERT_GE(inUse->GetItemCount(), 3);
    for (int r = 0; r < inUse->GetItemCount(); ++r) {
        EXPECT_EQ(dlg->RowOf(1, r)->SECBOARD, QStringLiteral("TQBR"));
        if (r > 0) {
            EXPECT_GE(QString::compare(inUse->GetItemText(r - 1, 1), inUse->GetItemText(r, 1), Qt::CaseInsensitive), 0);
        }
    }

    // New SECURITIES data shows in the cells; the rows stay in their lists.
    CLSecurity* first = dlg->RowOf(1, 0);
    const QString name = first->SHORTNAME;
    first->SHORTNAME = QStringLiteral("Renamed");
    first->m_nState |= kStateHidden;
    s.NotifyDataLoaded(1, TableCode::SECURITIES);
    EXPECT_TRUE(PumpUntil([&] { return inUse->GetItemText(0, 2) == QStringLiteral("Renamed"); }));
    EXPECT_EQ(dlg->RowOf(1, 0), first);
    first->SHORTNAME = name;
    first->m_nState &= uint8_t(~kStateHidden);

    // Execute shows its progress in the status bar, one step per marked row.
    dlg->InUseList()->selectRow(1);
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ctl1577")), Qt::LeftButton);
    dlg->InUseList()->selectRow(1);
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ctl1577")), Qt::LeftButton);
    ASSERT_EQ(dlg->CountPendingChanges(), 2);
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ctl1")), Qt::LeftButton);
    const QString message = LoadResString(2329);
    EXPECT_EQ(sender.seen, (std::vector<QString>{QStringLiteral("0/2 ") + message, QStringLiteral("1/2 ") + message}));
    EXPECT_EQ(sender.names, (QStringList{QStringLiteral("INSTRUMENT_DELETE"), QStringLiteral("INSTRUMENT_DELETE")}));
    EXPECT_EQ(Frame().PaneBar()->findChild<CProgressBar*>(), nullptr) << "the bar goes when the run ends";

    // Rows loaded anew from the cache file replace the listed ones: both
    // lists are filled again and never read the rows that went.
    s.m_SECURITIES.RemoveAllRows();
    s.NotifyDataLoaded(3, TableCode::SECURITIES);
    EXPECT_TRUE(PumpUntil([&] { return dlg->AllList()->GetItemCount() + inUse->GetItemCount() == 0; }));

    // Closing stores the settings; No to the reload offer reloads nothing.
    const AppBoxHandler previous = SetAppBoxHandler([](QWidget*, const AppBox&) { return int(kAnswerNo); });
    dlg->reject();
    dlg.reset();
    SetAppBoxHandler(previous);
    const CProfile* p = AppProfile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetProfileString(section, QStringLiteral("CurrentSecBoard"), QString()), QStringLiteral("TQBR"));
    EXPECT_EQ(p->GetProfileInt(section, QStringLiteral("ActiveSecuritesOnly"), -1), 1);
    EXPECT_EQ(p->GetProfileInt(section + QStringLiteral("\\Columns1"), QStringLiteral("Width2"), -1), 120);
    EXPECT_EQ(p->GetProfileInt(section + QStringLiteral("\\Columns2"), QStringLiteral("SortDir"), 0), -1);
    EXPECT_TRUE(p->HasEntry(section, QStringLiteral("WP")));
}

} // namespace
