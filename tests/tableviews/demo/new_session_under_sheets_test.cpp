// Dialogs a trader opens from the menus or a table's context menu while
// the gateway starts a new session: the session frees the rows they were
// filled from and ends the windows they were opened from. The dialog is
// cancelled, reads nothing of the old session after, and its window goes
// only once the dialog's run has returned.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include "app/ChildFrames.h"
#include "app/Options.h"
#include "orders/OrderWindow.h"
#include "session/RequestSocket.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace {

using demo::CDemoTerminal;

class NewSessionUnderSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    CChildFrame* TableWindow(const QString& table)
    {
        for (QMdiSubWindow* w : m_demo.Windows())
            if (auto* frame = qobject_cast<CChildFrame*>(w); frame && frame->TableName() == table && frame->View()
                                                               && !frame->IsEnding())
                return frame;
        return nullptr;
    }

    bool Renewed(int sessionsBefore)
    {
        return m_demo.Gateway().ConnectionCount() > sessionsBefore && m_demo.Slot().m_bLoggedIn.load();
    }

    CDemoTerminal m_demo;
};

// Export Settings... of the securities window opens the options sheet on
// its export page, the sheet a child of the window: the window ending under
// it must not take the sheet (which lives on the command's stack) with it.
TEST_F(NewSessionUnderSheets, ExportSettingsSheetIsCancelledAndItsWindowGoesAfter)
{
    CChildFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = TableWindow(QStringLiteral("SECURITIES"))) != nullptr; }));
    CMteView* view = frame->View();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return view->Model()->rowCount() > 0; }));
    const QPointer<CChildFrame> oldWindow(frame);
    const int sessionsBefore = m_demo.Gateway().ConnectionCount();

    bool shown = false, closed = false, waited = false;
    WhenModalDialog<COptions>([&](COptions& sheet) {
        shown = true;
        const QPointer<COptions> open(&sheet);
        m_demo.Gateway().ChangeSessionId();
        closed = CDemoTerminal::PumpUntil([&] { return Renewed(sessionsBefore) && (!open || !open->isVisible()); });
        // The sheet's run is still on the stack: the window waits for it.
        CDemoTerminal::PumpFor(500);
        waited = oldWindow && !oldWindow->isVisible() && !ChildFrames().contains(oldWindow.data());
        if (open && open->isVisible())
            open->reject();
    });
    QTableView* list = view->List();
    ASSERT_TRUE(realinput::ClickRow(list, 0));
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Export Settings...")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString() << " " << chosen.texts.join(u',').toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(closed) << "the new session cancelled the sheet and logged in again";
    EXPECT_TRUE(waited) << "the old window waited hidden and unlisted for the sheet";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return oldWindow.isNull(); })) << "then it went";
}

// Whatever lets the session free the rows an order dialog was filled from
// without closing it, the dialog reads none of them after: the trader's
// next click ends it instead.
TEST_F(NewSessionUnderSheets, AnOrderDialogWhoseRowsWereFreedEndsAtTheNextClick)
{
    CRequestSocket& slot = m_demo.Slot();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return slot.m_bLoggedIn.load()
               && slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false) != nullptr;
    }));
    slot.m_strCurrentBoardID = QStringLiteral("TQBR");
    slot.m_strCurrentSecCode = QStringLiteral("BRVK");

    bool shown = false, clicked = false, ended = false;
    WhenModalDialog<QDialog>([&](QDialog& dialog) {
        shown = true;
        const QPointer<QDialog> open(&dialog);
        if (!dynamic_cast<COrderDlg1*>(&dialog)) {
            dialog.reject();
            return;
        }
        auto* sell = dialog.findChild<QPushButton*>(QStringLiteral("ctl1112"));
        slot.ClearAllReplicas();
        clicked = realinput::Click(sell);
        ended = !open || !open->isVisible();
        if (open && open->isVisible())
            open->reject();
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Orders"), QStringLiteral("Add Order...")}));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(ended) << "the click ended the dialog instead of reading the freed rows";
}

} // namespace
