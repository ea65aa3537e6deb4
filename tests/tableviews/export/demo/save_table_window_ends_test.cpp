// A table window whose slot starts a new session while its Save Table
// dialog is open: the dialog is cancelled, and the window goes only once the
// dialog's run has returned, never with the dialog (which lives on that
// run's stack) still inside it.
#include "tests/support/DemoTerminal.h"
#include "tests/support/RealInput.h"

#include "session/RequestSocket.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/export/dialogs/ExportFileDialog.h"
#include "tests/support/ModalDialog.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>

namespace {

using demo::CDemoTerminal;

TEST(SaveTableWindowEnds, ANewSessionUnderTheDialogCancelsItAndTheWindowGoesAfter)
{
    CDemoTerminal demo;
    QString error;
    ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    demo.Frame().show();
    ASSERT_TRUE(demo.Choose({QStringLiteral("Tables"), QStringLiteral("Markets")}));
    CChildFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        for (QMdiSubWindow* w : demo.Windows())
            if (auto* f = qobject_cast<CChildFrame*>(w); f && f->TableName() == QLatin1String("MARKETS") && f->View())
                frame = f;
        return frame && frame->View()->isVisible();
    }));
    const QPointer<CChildFrame> window(frame);
    auto* table = frame->View()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    const int session = demo.Slot().m_nSessionID;

    bool shown = false, cancelled = false, stayedWhileOpen = false;
    WhenModalDialog<CExportFileDialog>([&](CExportFileDialog& dialog) {
        shown = true;
        CDemoTerminal::Shot(&dialog, QStringLiteral("tableviews/save_table_before_new_session"));
        const QPointer<CExportFileDialog> open(&dialog);
        demo.Gateway().ChangeSessionId();
        cancelled = CDemoTerminal::PumpUntil([&] { return !open || !open->isVisible(); }, 30000);
        // The dialog's run is still on the stack: the window waits for it,
        // however long the events go on.
        CDemoTerminal::PumpUntil([] { return false; }, 1500);
        stayedWhileOpen = !window.isNull();
        if (open && open->isVisible())
            open->reject();
    });
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(table->viewport(), QPoint(40, 12), {realinput::Item("Save Table...")});
    EXPECT_TRUE(chosen.chosen) << chosen.why.toStdString() << " " << chosen.texts.join(u',').toStdString();
    EXPECT_TRUE(shown) << "Save Table opens its dialog";
    EXPECT_TRUE(cancelled) << "the new session cancels the dialog";
    EXPECT_TRUE(stayedWhileOpen) << "the window stays while the dialog's run has not returned";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return window.isNull(); })) << "then it goes";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return demo.Slot().m_nSessionID != session; }));
}

} // namespace
