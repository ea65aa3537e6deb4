// The question before a linked workbook closes, asked by the workbook's
// event sink: No keeps the workbook open and the export running, Yes lets
// it close and stops the export of that slot only.
#include "platform/spreadsheet/WorkbookSink.h"
#include "support/DialogFixture.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tableviews/export/dialogs/WbBeforeCloseDlg.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

using namespace ExportDialogIds;
using dialogtest::DialogWindow;

// Drives the close question through the sink's event entry point, as a closing workbook would,
// with one slot number linking the two. The answer travels back in the event's by-reference
// argument, while a stopped export is reported through the callback given to the question.
class CloseWorkbookDialog : public DialogWindow {};

TEST_F(CloseWorkbookDialog, TheAnswerDecidesTheCloseAndTheExport)
{
    std::vector<int> stopped;
    CWorkbookCloseQuestion question(nullptr, [&](int s) { stopped.push_back(s); });
    CWorkbookSink sink;
    sink.SetSlot(3);
    sink.SetHost(&question);
    // No has to come first: the list of stopped slots is shared by both passes, so it must still
    // be empty after No and hold just 3 after Yes.
    for (const bool yes : {false, true}) {
        QString title, text;
        WhenModal<CWbBeforeCloseDlg>([&, yes](CWbBeforeCloseDlg& d) {
            title = d.windowTitle();
            text = Ctl<QLabel>(d, kCloseWorkbookText)->text();
            auto* allSlots = Ctl<QCheckBox>(d, kApplyToAllSlots);
            // The box is flipped in both passes, yet Yes still stops slot 3 alone.
            CheckByClick(allSlots, !allSlots->isChecked());
            if (!yes)
                SaveScreenshot(&d, QStringLiteral("export_close_workbook"));
            ClickControl(Ctl<QPushButton>(d, yes ? kOk : kCancel));
        });
        Variant cancel = Variant::Bool(false);
        // The event carries a pointer to the local variant, so the answer is read from it after
        // Invoke returns.
        DispatchParams params{{&cancel}};
        EXPECT_EQ(sink.Invoke(CWorkbookSink::kBeforeClose, params), S_OK);
        EXPECT_EQ(title, QStringLiteral("Demo: Close Workbook"));
        EXPECT_TRUE(text.startsWith(QStringLiteral("Updating of your export data will be stopped")));
        ASSERT_NE(cancel.If<bool>(), nullptr);
        EXPECT_EQ(*cancel.If<bool>(), !yes) << "No keeps the workbook open";
        EXPECT_EQ(stopped, yes ? std::vector<int>{3} : std::vector<int>{});
    }
    EXPECT_EQ(shell.currentSlot, 3);
    EXPECT_TRUE(registered.empty());
}

} // namespace
