// A chart window ended while its own context menu still runs, as a trader
// does it from the main window of the demo terminal: a chart made through
// "New Chart...", a right click on it, "Chart Properties...", "Add...",
// the chart selected in "Chart Windows" and closed or deleted there, the
// dialog cancelled and the editor answered. The editor lists only the
// windows still open, the menu's view is gone when the menu returns, and
// the terminal goes on and ends normally (the suite runs under the address
// sanitizer, which reports any use of the ended window). Pictures land
// under the screenshot folder's charteditors/.
#include "tests/support/DemoTerminal.h"

#include "charteditors/ChartCollectionEditor.h"
#include "charteditors/OpenChartDlg.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "app/VormlinkApp.h"
#include "charts/ChartView2.h"
#include "platform/Profile.h"
#include "controls/CollectionEditor.h"
#include "controls/ListCtrlEx.h"
#include "tests/support/ModalDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kCaption = QStringLiteral("Brenvik minutes");
const QString kOther = QStringLiteral("Brenvik hours");

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = demo::CDemoTerminal::Shot(widget, QStringLiteral("charteditors/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

// How the chart window ends under its menu.
enum class Ending { CloseWindows, Delete };

struct Path {
    const char* name;
    Ending ending;
    bool editorOk;   // the editor answered with OK, else Cancel
};

class ChartWindowsDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    }

    CMainFrame& Frame() { return m_demo.Frame(); }
    CChartFrame* ChartWindow(const QString& name)
    {
        return dynamic_cast<CChartFrame*>(Frame().FindChartFrame(name));
    }

    // "New Chart..." with a caption: a chart window on a page of its own.
    CChartFrame* NewChart(const QString& caption)
    {
        WhenModalDialog<COpenChartDlg>([caption](COpenChartDlg& d) {
            QTest::keyClicks(DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION), caption);
            DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE)->click();
        });
        EXPECT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
        CChartFrame* frame = ChartWindow(caption);
        if (frame) {
            frame->showNormal();
            frame->resize(900, 560);
        }
        return frame;
    }

    // A right click in the middle of the chart, and the menu's item of that
    // command chosen; the menu's name. The item's command runs inside the
    // menu, as a click on it does.
    static QString RightClickAndChoose(CChart& chart, int command)
    {
        QString shown;
        QTimer::singleShot(0, [&shown, command] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = menu->objectName();
            for (QAction* a : menu->actions())
                if (a->objectName() == QStringLiteral("ctl%1").arg(command)) {
                    EXPECT_TRUE(a->isEnabled());
                    // As a click on the item: the menu closes, and the
                    // command runs before exec returns.
                    menu->close();
                    a->trigger();
                    return;
                }
            ADD_FAILURE() << "no item " << command;
            menu->close();
        });
        const QPoint at = chart.rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, chart.mapToGlobal(at));
        QCoreApplication::sendEvent(&chart, &click);
        return shown;
    }

    // The chart's row of "Chart Windows" selected alone; its row, or -1.
    static int SelectChart(COpenChartDlg& d, const QString& name)
    {
        for (size_t i = 0; i < d.Entries().size(); ++i)
            if (d.Entries()[i].name == name) {
                d.List()->selectionModel()->select(d.List()->model()->index(int(i), 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return int(i);
            }
        return -1;
    }

    static QStringList ListTexts(CListCtrlEx* list)
    {
        QStringList texts;
        for (int row = 0; row < list->GetItemCount(); ++row)
            texts << list->GetItemText(row, 0);
        return texts;
    }

    demo::CDemoTerminal m_demo;
};

class ChartWindowsUnderMenu : public ChartWindowsDemo, public ::testing::WithParamInterface<Path> {};

TEST_P(ChartWindowsUnderMenu, TheWindowEndsAndTheEditorListsWhatIsLeft)
{
    const Path path = GetParam();
    const QString tag = QString::fromLatin1(path.name);
    ASSERT_NE(NewChart(kOther), nullptr);
    CChartFrame* frame = NewChart(kCaption);
    ASSERT_NE(frame, nullptr);
    QPointer<CChartView2> view = frame->View();
    ASSERT_TRUE(view);
    CChart& chart = view->Chart();
    chart.grab();

    QStringList editorBefore, editorAfter;
    bool windowGoneInDialog = false;
    // The editor: "Add..." opens "Chart Windows", where the chart's own
    // window ends; then the editor is answered.
    WhenModalDialog<CChartCollectionEditor>([&](CChartCollectionEditor& editor) {
        editorBefore = ListTexts(editor.Controls().list);
        Shot(&editor, QStringLiteral("under_menu_editor_before_") + tag);
        WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
            const int row = SelectChart(d, kCaption);
            ASSERT_GE(row, 0);
            EXPECT_TRUE(d.Entries()[size_t(row)].opened);
            if (path.ending == Ending::CloseWindows) {
                DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CLOSE_WINDOWS)->click();
            } else {
                WhenModalDialog<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
                DialogCtl<QPushButton>(d, COpenChartDlg::IDC_DELETE)->click();
            }
            windowGoneInDialog = !view;
            Shot(&d, QStringLiteral("under_menu_chart_windows_") + tag);
            DialogCtl<QPushButton>(d, 2)->click();   // Cancel
        });
        editor.Controls().addNew->click();
        editorAfter = ListTexts(editor.Controls().list);
        Shot(&editor, QStringLiteral("under_menu_editor_after_") + tag);
        (path.editorOk ? editor.Controls().ok : editor.Controls().cancel)->click();
    });
    EXPECT_EQ(RightClickAndChoose(chart, kCmdChartProperties), QStringLiteral("menuPane"));

    EXPECT_TRUE(windowGoneInDialog) << "the window ends while its menu runs";
    EXPECT_FALSE(view) << "its view is gone";
    EXPECT_EQ(ChartWindow(kCaption), nullptr);
    EXPECT_TRUE(editorBefore.contains(kCaption));
    EXPECT_TRUE(editorBefore.contains(kOther));
    EXPECT_EQ(editorAfter, QStringList{kOther}) << "the editor lists the windows still open";
    ASSERT_NE(ChartWindow(kOther), nullptr) << "the other chart's window stays";

    // "Chart Windows" from the main menu: the chart saved but closed, or
    // gone for good.
    bool listed = false, opened = true;
    WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
        for (const COpenChartDlg::Entry& e : d.Entries())
            if (e.name == kCaption) {
                listed = true;
                opened = e.opened;
            }
        Shot(&d, QStringLiteral("under_menu_chart_windows_later_") + tag);
        DialogCtl<QPushButton>(d, 2)->click();
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
    EXPECT_EQ(listed, path.ending == Ending::CloseWindows);
    EXPECT_FALSE(opened && listed);

    // The other chart's menu still works, and the terminal ends normally.
    CChart& other = ChartWindow(kOther)->View()->Chart();
    WhenModalDialog<CChartCollectionEditor>([](CChartCollectionEditor& editor) {
        EXPECT_EQ(ListTexts(editor.Controls().list), QStringList{kOther});
        editor.Controls().cancel->click();
    });
    EXPECT_EQ(RightClickAndChoose(other, kCmdChartProperties), QStringLiteral("menuPane"));
    Shot(&Frame(), QStringLiteral("under_menu_main_") + tag);
    EXPECT_TRUE(m_demo.Exit());
}

INSTANTIATE_TEST_SUITE_P(Paths, ChartWindowsUnderMenu,
                         ::testing::Values(Path{"close_ok", Ending::CloseWindows, true},
                                           Path{"close_cancel", Ending::CloseWindows, false},
                                           Path{"delete_ok", Ending::Delete, true}),
                         [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

// The window deleted from elsewhere while its menu is up and no command of
// the menu runs (the automation interface and a new session end windows
// so): the menu goes with the view, and the view's handler touches neither
// after it returns.
TEST_F(ChartWindowsDemo, DeletedWhileTheMenuIsUp)
{
    CChartFrame* frame = NewChart(kCaption);
    ASSERT_NE(frame, nullptr);
    QPointer<CChartView2> view = frame->View();
    CChart& chart = view->Chart();
    chart.grab();
    QPointer<QMenu> menu;
    QTimer::singleShot(0, [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        Shot(menu, QStringLiteral("under_menu_popup"));
        delete ChartWindow(kCaption);
    });
    const QPoint at = chart.rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, chart.mapToGlobal(at));
    QCoreApplication::sendEvent(&chart, &click);
    EXPECT_FALSE(view);
    EXPECT_FALSE(menu) << "the menu ended with its view";
    EXPECT_EQ(ChartWindow(kCaption), nullptr);
    EXPECT_TRUE(m_demo.Exit());
}

// A chart window ended from "Chart Windows" while its own print preview
// runs: either the trader's Cancel has just hidden the preview and its exec
// has not yet returned (what a long walk found: the preview, a child of the
// view on its command's stack, was deleted with the view), or the preview
// is still up (a new session ending windows under it). The window leaves
// the lists at once and goes once the preview's loop has returned; its
// chart stays saved and can be opened again.
class PreviewUnderChartWindows : public ChartWindowsDemo, public ::testing::WithParamInterface<bool> {};

TEST_P(PreviewUnderChartWindows, TheWindowGoesOnceThePreviewHasReturned)
{
    const bool previewCancelled = GetParam();
    CChartFrame* frame = NewChart(kCaption);
    ASSERT_NE(frame, nullptr);
    QPointer<CChartFrame> window = frame;
    QPointer<CChartView2> view = frame->View();
    CChart& chart = view->Chart();
    chart.grab();

    bool listedOpen = true, previewShown = false;
    QPointer<QPrintPreviewDialog> preview;
    WhenModalDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog& p) {
        preview = &p;
        previewShown = p.isVisible();
        if (previewCancelled)
            p.reject();   // hidden; its exec returns on the next turn of the loop
        WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
            ASSERT_GE(SelectChart(d, kCaption), 0);
            DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CLOSE_WINDOWS)->click();
            for (const COpenChartDlg::Entry& e : d.Entries())
                if (e.name == kCaption)
                    listedOpen = e.opened;
            Shot(&d, QStringLiteral("preview_under_chart_windows_") + (previewCancelled ? "cancelled" : "shown"));
            DialogCtl<QPushButton>(d, 2)->click();   // Cancel
        });
        // The toolbar's "New Chart..." acts on the main window while the
        // preview's loop is still on the stack.
        EXPECT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
        EXPECT_TRUE(view) << "the view stays while its preview's loop runs";
        EXPECT_FALSE(window && window->isVisible()) << "the window is hidden at once";
        EXPECT_EQ(ChartWindow(kCaption), nullptr) << "and listed nowhere";
    });
    EXPECT_EQ(RightClickAndChoose(chart, kCmdPrintPreview), QStringLiteral("menuPane"));
    EXPECT_TRUE(previewShown);
    EXPECT_FALSE(listedOpen) << "Chart Windows shows the chart closed at once";
    QTRY_VERIFY(!window);
    EXPECT_FALSE(view);
    EXPECT_FALSE(preview) << "the preview went with its command, not with the window";

    // Saved, and opened again from "Chart Windows".
    EXPECT_TRUE(AppProfile()->HasEntry(CVormlinkApp::GetChartKey(kCaption), QStringLiteral("Caption")));
    WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
        EXPECT_GE(SelectChart(d, kCaption), 0);
        DialogCtl<QPushButton>(d, 1)->click();   // OK opens the selected chart
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
    CChartFrame* again = ChartWindow(kCaption);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(m_demo.Exit());
}

INSTANTIATE_TEST_SUITE_P(Preview, PreviewUnderChartWindows, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Cancelled" : "StillShown");
                         });

} // namespace
