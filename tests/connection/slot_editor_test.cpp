// The slot collection editor and its property table: the rows and the
// grid of the selected working copies, edits into every selected copy, the
// apply rules setting by setting, closing sessions, and the saved state.
#include "support/ConnectionEnv.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include "connection/SlotCollectionEditor.h"
#include "connection/SlotProperties.h"
#include "session/RequestSocket.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <set>

namespace {

// Gives each test 32 slots in a fresh environment and helpers that act as the user does: select
// rows, complete an edit, press Apply. The checks then compare three places: the editor's working
// copies, the slots themselves and the profile.
class SlotEditorTest : public ::testing::Test {
protected:
    SlotEditorTest() : m_env(32)
    {
        // Caption and server carry the slot number, so a value read back tells which slot it came
        // from, and two selected slots differ in both.
        for (int i = 0; i < 32; ++i) {
            m_env.Slot(i).m_strCaption = QStringLiteral("Cap %1").arg(i);
            m_env.Slot(i).m_strServer = QStringLiteral("gate%1.local").arg(i);
        }
        // Matches the default mark of Open(), which has to be told the current slot because it
        // does not read it from here.
        m_env.m_ui.m_nCurrentSlot = 5;
    }

    // Filled as the openers fill it, the current slot marked, then shown.
    std::unique_ptr<CSlotCollectionEditor> Open(std::set<int> marked = {5})
    {
        auto editor = std::make_unique<CSlotCollectionEditor>();
        editor->ClearItems();
        // Copy and source are added in step, so item i and source i belong to the same slot. Edits
        // go into the copy; the source is the live slot that Apply writes to.
        for (int i = 0; i < m_env.m_slots.SlotCount(); ++i) {
            editor->AddItem(MakeWorkingCopy(i), marked.count(i) != 0);
            editor->AddSource(&m_env.Slot(i));
        }
        editor->show();
        // The list belongs to the editor just opened. Opening another editor points m_list at the
        // new one, and the helpers then act on that.
        m_list = editor->findChild<QTableView*>(QStringLiteral("ctl1441"));
        return editor;
    }

    // Replaces the selection with the given rows. The Select flag adds to what is selected, so the
    // list is cleared once and the rows then accumulate.
    void Select(CSlotCollectionEditor& editor, std::initializer_list<int> rows)
    {
        m_list->clearSelection();
        for (int row : rows)
            m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // A selection change only starts the timer. Calling OnTimer() directly does the delayed
        // work now, so the grid shows the new selection without a real wait.
        EXPECT_TRUE(editor.SelectionTimer()->isActive());
        editor.OnTimer();
    }

    // An edit the user completed in the grid.
    void EditInt(CSlotCollectionEditor& editor, int nameId, int value)
    {
        // The tests know settings by name id, while the grid wants its own item id; a negative
        // result means that the grid has no such item.
        const int id = editor.GridItemOf(nameId);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(editor.Grid()->SetItemInt(id, value));
        // Setting the item is followed by the change notice, which is how a finished edit reaches
        // the editor and its copies.
        editor.Grid()->SendPropertyChanged(id, 0);
    }
    void EditText(CSlotCollectionEditor& editor, int nameId, const QString& text)
    {
        const int id = editor.GridItemOf(nameId);
        ASSERT_TRUE(editor.Grid()->SetItemText(id, text));
        editor.Grid()->SendPropertyChanged(id, 0);
    }
    void EditBool(CSlotCollectionEditor& editor, int nameId, bool value)
    {
        const int id = editor.GridItemOf(nameId);
        ASSERT_TRUE(editor.Grid()->SetItemBool(id, value));
        editor.Grid()->SendPropertyChanged(id, 0);
    }
    // Presses the real button, so an edit must be pending: the button has to be enabled before the
    // click and disabled after it.
    void Apply(CSlotCollectionEditor& editor)
    {
        auto* apply = Control<QPushButton>(&editor, CSlotCollectionEditor::IDC_APPLY);
        ASSERT_TRUE(apply->isEnabled());
        ClickControl(apply);
        EXPECT_FALSE(apply->isEnabled());
    }

    // Reads the profile, not the slot. The unlikely fallback tells a missing entry from a stored
    // 0.
    int Stored(int slot, const char* base, const char* key, int fallback = -99999)
    {
        return m_env.Profile().GetProfileInt(m_env.Slot(slot).SlotSection(base), QString::fromLatin1(key), fallback);
    }

    // The editors are locals of the tests, so they are gone before this environment and the slots
    // they point to.
    CConnectionEnv m_env;
    QTableView* m_list = nullptr;
};

// The state before any edit: one row per slot, the marked row both selected and current, its
// values in the grid, and Apply disabled.
TEST_F(SlotEditorTest, OpensWithEveryCopyTheCurrentSlotSelectedAndTheItemText)
{
    auto editor = Open();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Slots Editor"));
    ASSERT_EQ(m_list->model()->rowCount(), 32);
    // An item's text is the slot number in two digits, a space and the caption.
    EXPECT_EQ(m_list->model()->index(0, 0).data().toString(), QStringLiteral("00 Cap 0"));
    EXPECT_EQ(m_list->model()->index(31, 0).data().toString(), QStringLiteral("31 Cap 31"));
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 5);
    EXPECT_EQ(m_list->selectionModel()->currentIndex().row(), 5);
    QString server;
    EXPECT_TRUE(editor->Grid()->GetItemText(editor->GridItemOf(4199), server));
    EXPECT_EQ(server, QStringLiteral("gate5.local"));
    for (int id : {1725, 1726, 1501, 1100, 1579, int(CSlotCollectionEditor::IDC_APPLY)})
        EXPECT_FALSE(Control<QPushButton>(editor.get(), id)->isEnabled()) << id;
    EXPECT_FALSE(Control<QPushButton>(editor.get(), 1734)->isVisible());
    // The move buttons are named in words, as the other editors name theirs.
    EXPECT_EQ(Control<QPushButton>(editor.get(), 1725)->text().remove(u'&'), QStringLiteral("Up"));
    EXPECT_EQ(Control<QPushButton>(editor.get(), 1726)->text().remove(u'&'), QStringLiteral("Down"));
    EXPECT_FALSE(Control<QCheckBox>(editor.get(), 1704)->isVisible());
    SaveScreenshot(editor.get(), QStringLiteral("slot_editor"));

    // The argument is a count, and the text names the range from slot 0 to count - 1: 32 gives
    // 00..31. A single slot has no range, and zero gives None.
    EXPECT_EQ(CSlotCollectionItem::DisplayText(32), QStringLiteral("00..31"));
    EXPECT_EQ(CSlotCollectionItem::DisplayText(2), QStringLiteral("00..01"));
    EXPECT_EQ(CSlotCollectionItem::DisplayText(1), QStringLiteral("00"));
    EXPECT_EQ(CSlotCollectionItem::DisplayText(0), QStringLiteral("None"));
}

// Follows an edit from the grid to the copies, then to the slots and the profile, and checks which
// settings end a session. Slot 3 is ready from the start but is not selected for the port edit, so
// it is still open for the login part.
TEST_F(SlotEditorTest, APortForTwoSlotsClosesBothALoginClosesNone)
{
    // The two ports differ on purpose: the grid then has no common value to show, and GetItemInt
    // returns false.
    m_env.Slot(1).m_nRemotePort = 7800;
    m_env.Slot(2).m_nRemotePort = 7801;
    for (int slot : {1, 2, 3})
        m_env.Slot(slot).SetState(SS_READY);
    auto editor = Open();
    Select(*editor, {1, 2});
    int port = 0;
    EXPECT_FALSE(editor->Grid()->GetItemInt(editor->GridItemOf(4200), port)) << "they differ: undefined";
    EditInt(*editor, 4200, 7900);
    EXPECT_EQ(editor->ItemAt(1).m_nRemotePort, 7900);
    EXPECT_EQ(editor->ItemAt(2).m_nRemotePort, 7900);
    EXPECT_EQ(m_env.Slot(1).m_nRemotePort, 7800) << "only the copies until Apply";
    EXPECT_TRUE(editor->IsModified());
    Apply(*editor);
    for (int slot : {1, 2}) {
        EXPECT_EQ(m_env.Slot(slot).m_nRemotePort, 7900);
        EXPECT_EQ(Stored(slot, "Initialization\\", "RemotePort"), 7900);
        EXPECT_EQ(m_env.Slot(slot).GetState(), SS_DISCONNECTED) << slot;
    }

    Select(*editor, {3});
    EditText(*editor, 4201, QStringLiteral("newlogin"));
    EditText(*editor, 5007, QStringLiteral("Renamed"));
    Apply(*editor);
    EXPECT_EQ(m_env.Profile().GetProfileString(m_env.Slot(3).SlotSection("Initialization\\"), QStringLiteral("Login")),
              QStringLiteral("newlogin"));
    EXPECT_EQ(m_env.Slot(3).GetState(), SS_READY);
    EXPECT_EQ(m_list->model()->index(3, 0).data().toString(), QStringLiteral("03 Renamed"));
    // The list holds slot 3 alone, so the port change applied to slots 1 and 2 renewed no titles.
    EXPECT_EQ(m_env.m_host.m_titled, std::vector<int>{3}) << "a caption renews the slot's window titles";
    EXPECT_FALSE(m_env.Profile().HasEntry(m_env.Slot(4).SlotSection("Initialization\\"), QStringLiteral("Login")))
        << "unchanged settings are not written";
}

// Settings whose stored value is not simply the typed one: some are limited to a range, and one
// choice in the grid sets several fields.
TEST_F(SlotEditorTest, ApplyRulesOfSingleSettings)
{
    // These three agree with the "Withdraw Rest" line of the table below (kind 4, limit 2, type
    // 2), so the first case is a real change.
    m_env.Slot(6).m_nInitialOrderType = 2;
    m_env.Slot(6).m_nInitialMktLimit = 2;
    m_env.Slot(6).m_nInitialOrderKind = 4;
    auto editor = Open({6});

    EditInt(*editor, 4183, 10);   // Refresh Period
    Apply(*editor);
    // The typed 10 is raised to 30, and the working copy takes the corrected value as well, so the
    // editor and the slot agree after Apply.
    EXPECT_EQ(m_env.Slot(6).m_nPeriod1, 30);
    EXPECT_EQ(editor->ItemAt(6).m_nPeriod1, 30);
    EXPECT_EQ(Stored(6, "Timer\\", "Period1"), 30);
    EXPECT_EQ(Stored(6, "Timer\\", "Period2"), 10000) << "both are written";

    struct StartCase {
        int typed;
        int stored;
    };
    // The start section is kept within 0 to 31: 200 becomes 31, -5 becomes 0, and 12 passes
    // unchanged.
    for (const StartCase c : {StartCase{200, 31}, StartCase{-5, 0}, StartCase{12, 12}}) {
        EditInt(*editor, 4309, c.typed);
        Apply(*editor);
        EXPECT_EQ(m_env.Slot(6).m_nStartSection, c.stored);
        EXPECT_EQ(Stored(6, "Initialization\\", "Start"), c.stored);
    }

    struct KindCase {
        const char* entry;
        int kind;
        int mktLimit;
        int orderType;
    };
    // One kind picked in the grid decides two stored filters: kind 3 gives limit 2 and type 1. The
    // cases run on one slot in this order, so each starts from what the last one left; the type 2
    // expected for "From Previous" is also what "Withdraw Rest" left behind.
    const KindCase kinds[] = {{"Fill Or Kill", 3, 2, 1}, {"Market", 1, 1, 1}, {"Withdraw Rest", 4, 2, 2},
                              {"From Previous", 0, 0, 2}};
    for (const KindCase& c : kinds) {
        SCOPED_TRACE(c.entry);
        EditInt(*editor, 4269, c.kind);
        Apply(*editor);
        EXPECT_EQ(Stored(6, "Filters\\", "InitialMktLimit"), c.mktLimit);
        EXPECT_EQ(Stored(6, "Filters\\", "InitialOrderType"), c.orderType);
        EXPECT_EQ(m_env.Slot(6).m_nInitialOrderKind, c.kind);
    }

    // "Chart data start time" repaints the charts at once, before any Apply.
    const int id = editor->GridItemOf(4517);
    PropertyDate none;
    // A null status means that no date is set, whatever the value member holds.
    none.status = OleDateNull;
    ASSERT_TRUE(editor->Grid()->SetItemDate(id, none));
    editor->Grid()->SendPropertyChanged(id, 0);
    // Exactly one refresh: the Apply calls earlier in this test caused none.
    EXPECT_EQ(m_env.m_host.m_nChartRefreshes, 1);
    EXPECT_EQ(editor->ItemAt(6).m_nChartDataStartTime, 0) << "no date stores 0";
    PropertyDate date;
    date.value = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    ASSERT_TRUE(editor->Grid()->SetItemDate(id, date));
    editor->Grid()->SendPropertyChanged(id, 0);
    // Both sides are built from the same local date and time, so the comparison does not depend on
    // the machine's time zone.
    EXPECT_EQ(editor->ItemAt(6).m_nChartDataStartTime, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)).toSecsSinceEpoch());
}

// Switches the cache off and on again and watches the file on disk. The table is set up by hand,
// with no server behind it.
TEST_F(SlotEditorTest, AllTradesBufferingEmptiesOrRewritesTheCacheFile)
{
    CRequestSocket& slot = m_env.Slot(4);
    slot.m_bConnected = 1;
    CTableBase& allTrades = slot.m_ALL_TRADES;
    allTrades.SetSession(&slot);
    allTrades.m_strTableName = QStringLiteral("ALL_TRADES");
    allTrades.m_nTableCode = 6;
    // Slot and table both start with caching on, so clearing the box is a change for Apply to
    // carry out.
    slot.m_bCacheAllTrades = 1;
    allTrades.m_bLocalCache = 1;
    const QString path = allTrades.CacheFileName() + QStringLiteral(".dat");
    {
        // The inner block closes the file, which puts its bytes on disk before the editor touches
        // it. The content is filler; only the size is checked.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'r'));
    }
    auto editor = Open({4});
    EditBool(*editor, 4238, false);
    Apply(*editor);
    EXPECT_EQ(QFile(path).size(), 0);
    EXPECT_EQ(allTrades.m_bLocalCache, 0);
    EXPECT_EQ(Stored(4, "Initialization\\", "CacheAllTrades"), 0);
    EXPECT_EQ(slot.GetState(), SS_DISCONNECTED);

    EditBool(*editor, 4238, true);
    Apply(*editor);
    EXPECT_GT(QFile(path).size(), 0) << "written anew from the rows in memory";
    EXPECT_EQ(allTrades.m_bLocalCache, 1);
}

// The empty set replaces the default mark. Slot 5 is still the current one, yet nothing is
// selected, because the marks decide and not the current slot.
TEST_F(SlotEditorTest, NoSelectionLeavesEveryItemUndefinedAndEditsNothing)
{
    auto editor = Open({});
    EXPECT_TRUE(m_list->selectionModel()->selectedRows().isEmpty());
    QString text;
    EXPECT_FALSE(editor->Grid()->GetItemText(editor->GridItemOf(4199), text));
    int number = 0;
    EXPECT_FALSE(editor->Grid()->GetItemInt(editor->GridItemOf(5024), number));
    // The grid itself accepts the text, but the change notice finds no selected copy to write to,
    // so all copies keep their servers.
    EditText(*editor, 4199, QStringLiteral("everywhere"));
    for (int i = 0; i < editor->ItemCount(); ++i)
        EXPECT_NE(editor->ItemAt(i).m_strServer, QStringLiteral("everywhere"));
}

// With the box ticked an edit goes straight through to the slot and nothing stays pending.
// Rejecting the dialog afterwards therefore has nothing to undo.
TEST_F(SlotEditorTest, AutoApplyAppliesEveryEditAtOnce)
{
    auto editor = Open({7});
    CheckByClick(Control<QCheckBox>(editor.get(), CSlotCollectionEditor::IDC_AUTO_APPLY));
    EditText(*editor, 4209, QStringLiteral("FLT"));
    EXPECT_EQ(m_env.Slot(7).m_strFilter1, QStringLiteral("FLT"));
    EXPECT_FALSE(editor->IsModified());
    editor->reject();
    EXPECT_EQ(m_env.Slot(7).m_strFilter1, QStringLiteral("FLT")) << "Cancel keeps what was applied";
}

// Items go in as 0 to 3 and sources as 3 to 0. After Apply, source i must be the slot of item i,
// since the two lists are matched by position.
TEST_F(SlotEditorTest, ApplyPutsTheSourcesInItemOrder)
{
    auto editor = std::make_unique<CSlotCollectionEditor>();
    for (int i = 0; i < 4; ++i)
        editor->AddItem(MakeWorkingCopy(i), false);
    for (int i = 3; i >= 0; --i)
        editor->AddSource(&m_env.Slot(i));
    // Called directly, because without an edit the button would be disabled.
    editor->Apply();
    ASSERT_EQ(editor->Sources().size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(editor->Sources()[size_t(i)], &m_env.Slot(i));
}

// The first editor is changed, rejected and destroyed; a second one on the same profile must come
// up the same way. Cancelling drops pending edits but still saves the layout.
TEST_F(SlotEditorTest, TheStateOfTheDialogIsKept)
{
    {
        auto editor = Open();
        editor->Grid()->ExpandSection(editor->SectionId(3), false);   // Trades
        Select(*editor, {8, 9});
        EXPECT_TRUE(editor->Grid()->IsSectionCollapsed(editor->SectionId(3))) << "a new selection keeps it";
        EXPECT_FALSE(editor->Grid()->IsSectionCollapsed(editor->SectionId(0)));
        CheckByClick(Control<QCheckBox>(editor.get(), CSlotCollectionEditor::IDC_AUTO_APPLY));
        editor->Grid()->SetGutterWidth(170);
        editor->resize(700, 480);
        editor->reject();
    }
    const QString section = QStringLiteral("Dialogs\\SlotCollectionEditor");
    // The key counts sections from 1 and leaves the number off the first: section 3 is
    // ExpandSpecific4, section 0 plain ExpandSpecific. A stored 0 means collapsed and 1 expanded,
    // while -1 would mean that nothing was saved.
    EXPECT_EQ(m_env.Profile().GetProfileInt(section, QStringLiteral("ExpandSpecific4"), -1), 0);
    EXPECT_EQ(m_env.Profile().GetProfileInt(section, QStringLiteral("ExpandSpecific"), -1), 1);
    auto again = Open();
    EXPECT_EQ(again->size(), QSize(700, 480));
    EXPECT_TRUE(again->Grid()->IsSectionCollapsed(again->SectionId(3)));
    EXPECT_EQ(again->Grid()->GetGutterWidth(), 170);
    EXPECT_TRUE(Control<QCheckBox>(again.get(), CSlotCollectionEditor::IDC_AUTO_APPLY)->isChecked());
    EXPECT_EQ(again->m_bTrackSelection, 0);
}

// Guards the two static tables and needs no slots. Adding a setting or a step means changing the
// counts here as well.
TEST(SlotPropertyTableTest, TheApplyTableAndTheGrid)
{
    const std::vector<SlotApplyStep>& steps = SlotApplySteps();
    ASSERT_EQ(steps.size(), 49u);
    std::set<int> closing;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The order numbers run from 1 without gaps and match the position, so steps[0] has order
        // 1.
        EXPECT_EQ(steps[i].order, int(i) + 1);
        if (steps[i].closes)
            closing.insert(steps[i].order);
    }
    // These are order numbers, so they shift with the table: a step inserted at position 5 would
    // turn the 9 into 10 and all later ones with it.
    EXPECT_EQ(closing, (std::set<int>{2, 3, 4, 9, 10, 23, 24, 25, 26, 27, 28, 29, 30}));
    // Every grid item but the read-only ID has a way back into the copies.
    int readOnly = 0;
    for (const SlotProperty& property : SlotProperties())
        readOnly += property.kind == SlotPropertyKind::ReadOnlyInt ? 1 : 0;
    EXPECT_EQ(readOnly, 1);
    EXPECT_EQ(SlotProperties().size(), 47u);
}

} // namespace
