// A chart window ended while its own context menu still runs, as a trader
// does it from the main window of the demo terminal, every step a real
// click or key: a chart made through "New Chart...", a right-button press
// on it, "Chart Properties..." clicked in the open menu (or reached by its
// keys), "Add...", the chart's own row clicked in "Chart Windows" and
// closed or deleted there, the dialog cancelled and the editor answered.
// The chosen command runs inside the menu's own handler, as a click runs
// it, so a window deleted under its menu is found by the address
// sanitizer the suite runs under. The window is hidden and listed nowhere
// at once and goes once the menu has returned; the editor says its chart
// was closed where its list was, and its answer changes nothing that is
// gone; the terminal goes on and ends by File > Exit. Pictures land under
// the screenshot folder's charteditors/.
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
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>

namespace {

using realinput::By;

const QString kCaption = QStringLiteral("Brenvik minutes");
const QString kOther = QStringLiteral("Brenvik hours");

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = demo::CDemoTerminal::Shot(widget, QStringLiteral("charteditors/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

// A click on a control of a dialog, found by its id.
void ClickCtl(QWidget& dialog, int id)
{
    QString why;
    auto* control = DialogCtl<QWidget>(dialog, id);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(realinput::Click(control, QPoint(), Qt::LeftButton, Qt::NoModifier, &why)) << why.toStdString();
}

void ClickButton(QAbstractButton* button)
{
    QString why;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(realinput::Click(button, QPoint(), Qt::LeftButton, Qt::NoModifier, &why)) << why.toStdString();
}

// How the chart window ends under its menu.
enum class Ending { CloseWindows, Delete };

struct Path {
    const char* name;
    Ending ending;
    bool editorOk;   // the editor answered with OK, else Cancel
    By by;           // how "Chart Properties..." is chosen in the open menu
    bool other;      // another chart window is open beside it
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

    // "New Chart..." with a caption typed and Create clicked: a chart
    // window on a page of its own.
    CChartFrame* NewChart(const QString& caption)
    {
        WhenModalDialog<COpenChartDlg>([caption](COpenChartDlg& d) {
            auto* edit = DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION);
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(realinput::Click(edit));
            QTest::keyClicks(edit, caption);
            ClickCtl(d, COpenChartDlg::IDC_CREATE);
        });
        EXPECT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
        CChartFrame* frame = ChartWindow(caption);
        if (frame) {
            frame->showNormal();
            frame->resize(900, 560);
            Frame().MdiArea()->setActiveSubWindow(frame);
        }
        return frame;
    }

    // A right-button press in the middle of the chart and the item of the
    // command chosen in the menu that opens; the menu's name.
    static QString RightClickAndChoose(CChart& chart, int command, By by = By::Mouse)
    {
        const realinput::MenuResult result = realinput::RightClickAndChoose(&chart, chart.rect().center(), {command}, by);
        EXPECT_TRUE(result.chosen) << result.why.toStdString();
        return result.menu;
    }

    // The chart's row of "Chart Windows" clicked; its row, or -1.
    static int ClickChart(COpenChartDlg& d, const QString& name)
    {
        for (size_t i = 0; i < d.Entries().size(); ++i)
            if (d.Entries()[i].name == name) {
                QString why;
                EXPECT_TRUE(realinput::ClickRow(d.List(), int(i), 0, Qt::NoModifier, &why)) << why.toStdString();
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

    // Whether "Chart Windows" lists the chart, and as open.
    std::pair<bool, bool> ListedInChartWindows(const QString& name, const QString& shot)
    {
        bool listed = false, opened = false;
        WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
            for (const COpenChartDlg::Entry& e : d.Entries())
                if (e.name == name) {
                    listed = true;
                    opened = e.opened;
                }
            Shot(&d, shot);
            ClickCtl(d, 2);   // Cancel
        });
        EXPECT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
        return {listed, opened};
    }

    demo::CDemoTerminal m_demo;
};

class ChartWindowsUnderMenu : public ChartWindowsDemo, public ::testing::WithParamInterface<Path> {};

TEST_P(ChartWindowsUnderMenu, TheWindowGoesAfterItsMenuAndTheEditorSaysSo)
{
    const Path path = GetParam();
    const QString tag = QString::fromLatin1(path.name);
    if (path.other) {
        ASSERT_NE(NewChart(kOther), nullptr);
    }
    CChartFrame* frame = NewChart(kCaption);
    ASSERT_NE(frame, nullptr);
    QPointer<CChartFrame> window = frame;
    QPointer<CChartView2> view = frame->View();
    ASSERT_TRUE(view);
    CChart& chart = view->Chart();
    Shot(&Frame(), QStringLiteral("under_menu_before_") + tag);

    QStringList editorBefore, editorAfter;
    bool hiddenAndUnlisted = false, noteShown = false, gridEmpty = false, nothingToRemove = false;
    QString note;
    // The editor: "Add..." opens "Chart Windows", where the chart's own
    // window ends; then the editor is answered.
    WhenModalDialog<CChartCollectionEditor>([&](CChartCollectionEditor& editor) {
        editorBefore = ListTexts(editor.Controls().list);
        Shot(&editor, QStringLiteral("under_menu_editor_before_") + tag);
        WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
            const int row = ClickChart(d, kCaption);
            ASSERT_GE(row, 0);
            EXPECT_TRUE(d.Entries()[size_t(row)].opened);
            ASSERT_EQ(d.List()->selectionModel()->selectedRows().size(), 1);
            if (path.ending == Ending::CloseWindows) {
                ClickCtl(d, COpenChartDlg::IDC_CLOSE_WINDOWS);
            } else {
                WhenModalDialog<QMessageBox>([](QMessageBox& box) { ClickButton(box.button(QMessageBox::Yes)); });
                ClickCtl(d, COpenChartDlg::IDC_DELETE);
            }
            // The menu is still on the stack: the window waits for it,
            // hidden and out of every list.
            hiddenAndUnlisted = view && window && !window->isVisible() && ChartWindow(kCaption) == nullptr;
            Shot(&d, QStringLiteral("under_menu_chart_windows_") + tag);
            ClickCtl(d, 2);   // Cancel
        });
        ClickButton(editor.Controls().addNew);
        editorAfter = ListTexts(editor.Controls().list);
        noteShown = editor.ClosedNote()->isVisible();
        note = editor.ClosedNote()->text();
        gridEmpty = editor.RowItemId(QStringLiteral("Name")) < 0;
        nothingToRemove = !editor.Controls().remove->isEnabled() && !editor.Controls().reset->isEnabled();
        Shot(&editor, QStringLiteral("under_menu_editor_after_") + tag);
        ClickButton(path.editorOk ? editor.Controls().ok : editor.Controls().cancel);
    });
    EXPECT_EQ(RightClickAndChoose(chart, kCmdChartProperties, path.by), QStringLiteral("menuPane"));

    EXPECT_TRUE(hiddenAndUnlisted) << "the window is hidden and listed nowhere while its menu runs";
    EXPECT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return !view && !window; }, 10000))
        << "the window goes once its menu has returned";
    EXPECT_EQ(ChartWindow(kCaption), nullptr);
    EXPECT_TRUE(editorBefore.contains(kCaption));
    if (path.other) {
        EXPECT_TRUE(editorBefore.contains(kOther));
        EXPECT_EQ(editorAfter, QStringList{kOther}) << "the editor lists the windows still open";
        EXPECT_FALSE(noteShown);
        ASSERT_NE(ChartWindow(kOther), nullptr) << "the other chart's window stays";
    } else {
        EXPECT_TRUE(editorAfter.isEmpty());
        EXPECT_TRUE(noteShown) << "where its list was, the editor says its chart was closed";
        EXPECT_TRUE(note.contains(kCaption)) << note.toStdString();
        EXPECT_TRUE(gridEmpty) << "no property names without values";
        EXPECT_TRUE(nothingToRemove) << "Remove and Reset are greyed with no chart left to act on";
    }

    // The editor's answer brought nothing back: "Chart Windows" shows the
    // chart saved but closed, or gone for good, and no window of it opens.
    demo::CDemoTerminal::PumpFor(50);
    EXPECT_EQ(ChartWindow(kCaption), nullptr);
    const auto [listed, opened] = ListedInChartWindows(kCaption, QStringLiteral("under_menu_chart_windows_later_") + tag);
    EXPECT_EQ(listed, path.ending == Ending::CloseWindows);
    EXPECT_FALSE(opened);
    EXPECT_EQ(AppProfile()->HasEntry(CVormlinkApp::GetChartKey(kCaption), QStringLiteral("Caption")),
              path.ending == Ending::CloseWindows);

    if (path.other) {
        // The other chart's menu still works, its window brought to the front.
        Frame().MdiArea()->setActiveSubWindow(ChartWindow(kOther));
        CChart& other = ChartWindow(kOther)->View()->Chart();
        QStringList listedThen;
        WhenModalDialog<CChartCollectionEditor>([&](CChartCollectionEditor& editor) {
            listedThen = ListTexts(editor.Controls().list);
            ClickButton(editor.Controls().cancel);
        });
        EXPECT_EQ(RightClickAndChoose(other, kCmdChartProperties), QStringLiteral("menuPane"));
        EXPECT_EQ(listedThen, QStringList{kOther});
    }
    Shot(&Frame(), QStringLiteral("under_menu_main_") + tag);
    // File > Exit, clicked, ends the terminal.
    EXPECT_TRUE(m_demo.Exit());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ChartWindowsUnderMenu,
    ::testing::Values(Path{"close_ok", Ending::CloseWindows, true, By::Mouse, false},
                      Path{"close_cancel", Ending::CloseWindows, false, By::Keys, false},
                      Path{"delete_ok", Ending::Delete, true, By::Keys, false},
                      Path{"delete_cancel", Ending::Delete, false, By::Mouse, false},
                      Path{"close_ok_beside_other", Ending::CloseWindows, true, By::Mouse, true}),
    [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

// The window ended by the program (a new session ends the slot's windows)
// while its menu is up and no command of the menu runs: the menu closes,
// and the window goes once the view's handler has returned.
TEST_F(ChartWindowsDemo, EndedWhileTheMenuIsUp)
{
    CChartFrame* frame = NewChart(kCaption);
    ASSERT_NE(frame, nullptr);
    QPointer<CChartView2> view = frame->View();
    CChart& chart = view->Chart();
    QPointer<QMenu> menu;
    const bool opened = realinput::PressRight(&chart, chart.rect().center(), [&](QMenu& open) {
        menu = &open;
        Shot(&open, QStringLiteral("under_menu_popup"));
        ChartWindow(kCaption)->EndWindow();
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return !view; }, 10000));
    EXPECT_FALSE(menu) << "the menu ended with its view";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(ChartWindow(kCaption), nullptr);
    EXPECT_TRUE(m_demo.Exit());
}

// The window closed (as a new session or the automation interface closes
// a slot's windows) while its menu is up: the menu closes, the window is
// hidden at once and goes once the menu has returned.
TEST_F(ChartWindowsDemo, ClosedWhileTheMenuIsUp)
{
    CChartFrame* frame = NewChart(kCaption);
    ASSERT_NE(frame, nullptr);
    QPointer<CChartFrame> window = frame;
    QPointer<CChartView2> view = frame->View();
    CChart& chart = view->Chart();
    bool waited = false;
    const bool opened = realinput::PressRight(&chart, chart.rect().center(), [&](QMenu&) {
        window->close();
        waited = view && !window->isVisible() && ChartWindow(kCaption) == nullptr;
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(waited) << "hidden and unlisted while the menu's loop runs";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed with its window";
    EXPECT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return !window; }, 10000));
    EXPECT_TRUE(m_demo.Exit());
}

// A chart window ended while its own print preview runs: either the
// trader's Escape has just hidden the preview and its exec has not yet
// returned, and "Chart Windows" closes the chart (what a long walk found:
// the preview, a child of the view on its command's stack, was deleted
// with the view), or the preview is still up when the window is closed
// from outside (a new session, the automation interface). The window
// leaves the lists at once and goes once the preview's loop has returned;
// its chart stays saved and can be opened again.
class PreviewUnderChartWindows : public ChartWindowsDemo, public ::testing::WithParamInterface<bool> {};

TEST_P(PreviewUnderChartWindows, TheWindowGoesOnceThePreviewHasReturned)
{
    const bool previewCancelled = GetParam();
    CChartFrame* frame = NewChart(kCaption);
    ASSERT_NE(frame, nullptr);
    QPointer<CChartFrame> window = frame;
    QPointer<CChartView2> view = frame->View();
    CChart& chart = view->Chart();

    bool listedOpen = true, previewShown = false, viewStayed = false, hidden = false, unlisted = false;
    QPointer<QPrintPreviewDialog> preview;
    WhenModalDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog& p) {
        preview = &p;
        previewShown = p.isVisible();
        Shot(&p, QStringLiteral("preview_under_chart_windows_preview"));
        if (previewCancelled) {
            // Hidden; its exec returns on the next turn of the loop.
            realinput::Key(&p, Qt::Key_Escape);
            WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
                ASSERT_GE(ClickChart(d, kCaption), 0);
                ClickCtl(d, COpenChartDlg::IDC_CLOSE_WINDOWS);
                for (const COpenChartDlg::Entry& e : d.Entries())
                    if (e.name == kCaption)
                        listedOpen = e.opened;
                Shot(&d, QStringLiteral("preview_under_chart_windows_cancelled"));
                ClickCtl(d, 2);   // Cancel
            });
            EXPECT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
        } else {
            window->close();
            listedOpen = false;
        }
        viewStayed = view;
        hidden = !(window && window->isVisible());
        unlisted = ChartWindow(kCaption) == nullptr;
        if (!previewCancelled && preview)
            realinput::Key(preview, Qt::Key_Escape);
    });
    EXPECT_EQ(RightClickAndChoose(chart, kCmdPrintPreview), QStringLiteral("menuPane"));
    EXPECT_TRUE(previewShown);
    EXPECT_TRUE(viewStayed) << "the view stays while its preview's loop runs";
    EXPECT_TRUE(hidden) << "the window is hidden at once";
    EXPECT_TRUE(unlisted) << "and listed nowhere";
    EXPECT_FALSE(listedOpen) << "Chart Windows shows the chart closed at once";
    EXPECT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return !window; }, 10000));
    EXPECT_FALSE(view);
    EXPECT_FALSE(preview) << "the preview went with its command, not with the window";

    // Saved, and opened again from "Chart Windows" by a click on its row and OK.
    EXPECT_TRUE(AppProfile()->HasEntry(CVormlinkApp::GetChartKey(kCaption), QStringLiteral("Caption")));
    WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
        EXPECT_GE(ClickChart(d, kCaption), 0);
        ClickCtl(d, 1);   // OK opens the selected chart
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
