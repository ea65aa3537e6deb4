// The security editor through the securities window's "Security
// Properties" command of a started terminal: the rows it shows over the
// selected securities, the values written into every selected security,
// and what the command keeps of them on OK. Pictures land under the
// screenshot folder's charteditors/.
#include "tests/tableviews/support/TableFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/ModalDialog.h"

#include "charteditors/AppChartEditors.h"
#include "charteditors/SecurityCollection.h"
#include "charts/ChartEditors.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

// Runs the security editor over rows selected in the SECURITIES table and checks what the dialog
// shows and what reaches the CLSecurity rows. A test selects rows, then hands RunEditor a
// callback; a timer calls it while the modal dialog is open, and its result ends the dialog with
// OK or Cancel. Values entered through the property grid arrive first in the editor's own
// CGSecurity objects. Changes to the table's rows are checked after the command has returned.
constexpr int kSecurityProperties = 34119;

class SecurityEditor : public CTableFixture {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can count on a started
    // terminal and on the rows 0 and 1 they index.
    void SetUp() override
    {
        CTableFixture::SetUp();
        ASSERT_TRUE(StartReady());
        m_view = TableFrame(QStringLiteral("SECURITIES"))->View();
        ASSERT_TRUE(PumpUntil([&] { return m_view->Model()->rowCount() >= 3; }));
        // The terminal's start gave the windows the application's editors.
        ASSERT_EQ(GetChartEditors(), &AppChartEditors());
    }

    // Returns the object the model itself hands out, not a copy, so a test can prepare a row's
    // fields through it and read them again after the editor closed. The cast gives null for a row
    // of another type.
    CLSecurity* RowSecurity(int row) const { return dynamic_cast<CLSecurity*>(m_view->Model()->RowAt(row)); }
    // The Select flag adds to the selection, which is why it is cleared first; Rows widens the
    // index in column 0 to the whole row. An empty list leaves nothing selected.
    void SelectRows(const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = m_view->List()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(m_view->List()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs the command; `drive` works the editor while it is open and
    // returns whether to end it with OK.
    void RunEditor(const std::function<bool(CSecurityCollection&)>& drive)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(10);
        // The timer has to run before the command: the command holds this function while the
        // dialog is open, and the ticks are delivered by the dialog's own event loop. The lambda
        // may capture locals by reference because the timer dies with this call.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* editor = qobject_cast<CSecurityCollection*>(QApplication::activeModalWidget());
            if (!editor || ran)
                return;
            // Set before the callback runs, since a click inside it may process events and bring
            // another tick; the callback must run once per command.
            ran = true;
            poll.stop();
            if (drive(*editor))
                editor->accept();
            else
                editor->reject();
        });
        poll.start();
        RunViewCommand(*m_view, kSecurityProperties);
        ASSERT_TRUE(ran) << "the editor never opened";
    }
    // The change signal carries just the row's id, so the value has to be in the grid before the
    // signal is emitted; the emit then stands for the user's finished edit.
    static void Enter(CSecurityCollection& editor, const QString& caption, const std::function<void(CPropertyGrid&, int)>& set)
    {
        const int id = editor.RowItemId(caption);
        ASSERT_GE(id, 0) << caption.toStdString();
        set(*editor.Grid(), id);
        emit editor.Grid()->PropertyChanged(id);
    }
    static const CPropertyGridItem* Item(CSecurityCollection& editor, const QString& caption)
    {
        return editor.Grid()->FindItem(editor.RowItemId(caption));
    }

    CMteView* m_view = nullptr;
};

TEST_F(SecurityEditor, ShowsFifteenRowsInFourSectionsAndOnlyTheListsButtons)
{
    SelectRows({0});
    RunEditor([&](CSecurityCollection& editor) {
        const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/charteditors");
        QDir().mkpath(dir);
        editor.grab().save(dir + QStringLiteral("/security_editor.png"));
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Security Collection Editor"));
        CPropertyGrid* grid = editor.Grid();
        EXPECT_EQ(grid->GetSectionCount(), 4);
        // Four sections with 4, 2, 6 and 3 captions make the 15 rows counted below. The indented
        // captions carry their leading spaces as part of the text.
        const struct {
            QString section;
            QStringList captions;
        } sections[] = {
            {QStringLiteral("Basic"),
             {QStringLiteral("Sec Board"), QStringLiteral("Sec Code"), QStringLiteral("Short Name"),
              QStringLiteral("Sec Name")}},
            {QStringLiteral("Filters"), {QStringLiteral("Checked"), QStringLiteral("Marked")}},
            {QStringLiteral("Orders"),
             {QStringLiteral("Initial Buy Price Mode"), QStringLiteral("    Fixed Buy Price"),
              QStringLiteral("Initial Sell Price Mode"), QStringLiteral("    Fixed Sell Price"),
              QStringLiteral("Initial Amount Mode"), QStringLiteral("    Fixed Amount")}},
            {QStringLiteral("Export to Excel"),
             {QStringLiteral("Export to Excel"), QStringLiteral("Security Symbol"), QStringLiteral("Row In Sheet")}},
        };
        int rows = 0;
        for (const auto& s : sections) {
            for (const QString& caption : s.captions) {
                const CPropertyGridItem* item = Item(editor, caption);
                if (!item) {
                    ADD_FAILURE() << "no row " << caption.toStdString();
                    continue;
                }
                EXPECT_EQ(item->m_strSection, s.section) << caption.toStdString();
                ++rows;
            }
        }
        EXPECT_EQ(rows, 15);
        const CLSecurity* s = RowSecurity(0);
        EXPECT_EQ(Item(editor, QStringLiteral("Sec Code"))->m_strValue, s->SECCODE);
        EXPECT_FALSE(Item(editor, QStringLiteral("Sec Code"))->m_bEditable);
        const CPropertyGridItem* sheetRow = Item(editor, QStringLiteral("Row In Sheet"));
        EXPECT_EQ(sheetRow->m_nValue, -1) << "never exported";
        EXPECT_FALSE(sheetRow->m_bEditable);
        EXPECT_EQ(Item(editor, QStringLiteral("Initial Amount Mode"))->m_options,
                  (QStringList{QStringLiteral("Default"), QStringLiteral("Empty"), QStringLiteral("Automatic"),
                               QStringLiteral("Fixed")}));

        // Controls are found by object name, ctl followed by the id: id 1 is ctl1.
        auto button = [&](int id) { return editor.findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)); };
        EXPECT_FALSE(button(CCollectionEditor::IDC_ADD_NEW)->isEnabled());
        // isHidden() tells whether the widget itself was hidden, apart from the state of its
        // parents. The casts to int give the braced list one element type.
        for (int id : {int(CCollectionEditor::IDC_TRACK_SELECTION), int(CCollectionEditor::IDC_RESET),
                       int(CCollectionEditor::IDC_UP), int(CCollectionEditor::IDC_DN),
                       int(CCollectionEditor::IDC_AUTO_APPLY), int(CCollectionEditor::IDC_ADD_AND_CLOSE)})
            EXPECT_TRUE(button(id)->isHidden()) << id;
        for (int id : {int(CCollectionEditor::IDC_REMOVE), 1, 2, int(CCollectionEditor::IDC_APPLY)})
            EXPECT_FALSE(button(id)->isHidden()) << id;
        // The editor answers for the terminal's options window while it runs.
        EXPECT_EQ(App().m_pOptionsWindow.data(), &editor);
        return false;
    });
    EXPECT_EQ(App().m_pOptionsWindow.data(), nullptr);
}

TEST_F(SecurityEditor, AValueGoesIntoEverySelectedSecurityAndOkKeepsIt)
{
    CLSecurity* first = RowSecurity(0);
    CLSecurity* second = RowSecurity(1);
    // Different values in the field behind the buy price mode make that row undefined; one entry
    // of 3 must then replace both 1 and 2.
    first->AuxValue21 = 1;
    second->AuxValue21 = 2;
    first->m_bPersonal = 0;
    second->m_bPersonal = 0;
    SelectRows({0, 1});
    RunEditor([&](CSecurityCollection& editor) {
        EXPECT_EQ(editor.MemberList()->GetItemCount(), 2);
        EXPECT_EQ(editor.MemberList()->selectionModel()->selectedRows().size(), 2) << "all as opened";
        EXPECT_TRUE(Item(editor, QStringLiteral("Initial Buy Price Mode"))->m_bUndefined);
        EXPECT_FALSE(Item(editor, QStringLiteral("Initial Sell Price Mode"))->m_bUndefined);
        Enter(editor, QStringLiteral("Initial Buy Price Mode"), [](CPropertyGrid& g, int id) { g.SetItemInt(id, 3); });
        Enter(editor, QStringLiteral("Checked"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, true); });
        // A fixed price is kept as typed, whatever the mode.
        Enter(editor, QStringLiteral("    Fixed Sell Price"),
              [](CPropertyGrid& g, int id) { g.SetItemText(id, QStringLiteral("12.5x")); });
        for (CGSecurity* s : editor.Securities()) {
            EXPECT_EQ(s->m_nBuyMode, 3);
            EXPECT_EQ(s->m_bChecked, 1);
            EXPECT_EQ(s->m_strFixedSellPrice, QStringLiteral("12.5x"));
        }
        return true;
    });
    for (const CLSecurity* s : {first, second}) {
        // The rows use other names than the editor: m_nBuyMode ends up in AuxValue21,
        // m_strFixedSellPrice in AuxText3 and m_bChecked in m_bPersonal.
        EXPECT_EQ(s->AuxValue21, 3);
        EXPECT_EQ(s->AuxText3, QStringLiteral("12.5x"));
        EXPECT_EQ(s->m_bPersonal, 1);
        // The default of -1 tells a missing profile entry from a stored 0; the entry is looked up
        // under the security's own key.
        EXPECT_EQ(AppProfile()->GetProfileInt(CLSecurity::ProfileSection() + QStringLiteral("\\00"), s->ProfileKey(), -1),
                  1)
            << s->SECCODE.toStdString();
    }
}

TEST_F(SecurityEditor, CancelAndRemovedMembersChangeNothing)
{
    CLSecurity* first = RowSecurity(0);
    CLSecurity* second = RowSecurity(1);
    first->m_bHot = 0;
    second->m_bHot = 0;
    SelectRows({0, 1});
    RunEditor([&](CSecurityCollection& editor) {
        Enter(editor, QStringLiteral("Marked"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, true); });
        return false;
    });
    EXPECT_EQ(first->m_bHot, 0);
    EXPECT_EQ(second->m_bHot, 0);

    // The selection made above is still in place, so this run opens with the same two securities.
    RunEditor([&](CSecurityCollection& editor) {
        Enter(editor, QStringLiteral("Marked"), [](CPropertyGrid& g, int id) { g.SetItemBool(id, true); });
        // The first leaves the list: its security keeps what it had.
        QString why;
        // Both members are selected on opening; a plain click narrows that to the first, so the
        // remove button takes out just this one.
        EXPECT_TRUE(realinput::ClickRow(editor.MemberList(), 0, 0, Qt::NoModifier, &why)) << why.toStdString();
        ClickControl(editor.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(CCollectionEditor::IDC_REMOVE)));
        EXPECT_EQ(editor.MemberList()->GetItemCount(), 1);
        return true;
    });
    // Marked was entered for both before the removal, so a change pending for a removed member is
    // dropped and only the remaining one is written.
    EXPECT_EQ(first->m_bHot, 0);
    EXPECT_EQ(second->m_bHot, 1);
}

} // namespace
