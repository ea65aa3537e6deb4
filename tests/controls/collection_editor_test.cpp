/*
 * Exercises the collection editor dialog through a small subclass whose members have one editable
 * number. Opening copies the members into clones; grid edits change the clones, and applying
 * copies them back over the collection. Changes of selection reach the grid only through a timer,
 * which the tests fire by calling OnTimer themselves instead of waiting. The fixture installs a
 * profile in a temporary folder before the editor exists, so layout and options can be written and
 * read back. Later tests cover nested openings, the picker mode, and the slot and lock hooks.
 */
#include "controls/CollectionEditor.h"
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"

#include "support/WidgetTest.h"
#include "tests/support/GridInput.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>

namespace {

// A chart item as the editor sees it: an id, a name, the three flags, and
// one value to edit.
struct Member final : ICollectionItem {
    Member(int id, QString name, int value = 0) : id(id), name(std::move(name)), value(value) {}
    int GetItemId() const override { return id; }
    QString GetDisplayName() const override { return name; }
    bool IsEditorSelected() const override { return selected; }
    void SetEditorSelected(bool on) override { selected = on; }
    bool IsPreselected() const override { return preselected; }
    void SetPreselected(bool on) override { preselected = on; }
    bool IsCheckMarked() const override { return checked; }
    void SetCheckMarked(bool on) override { checked = on; }

    int id;
    QString name;
    int value;
    // These are copied along with the value when a member is cloned or applied, so the flags set
    // in the editor also reach the collection.
    bool selected = false, preselected = false, checked = false;
};

// An editor over a plain collection of members, counting what the base
// asks of it.
class MemberEditor : public CCollectionEditor {
public:
    // Keeps a reference to the caller's vector, which has to outlive the editor. A test may still
    // change the vector before opening.
    explicit MemberEditor(std::vector<std::unique_ptr<Member>>& collection) : m_collection(collection) {}
    // The clones are freed here because a virtual call from the base destructor would no longer
    // reach this class's DeleteItems.
    ~MemberEditor() override { DeleteItems(); }

    // Counts of the calls the base makes into the overrides below; tests compare them before and
    // after an action.
    int builds = 0, applies = 0, resets = 0, afterResets = 0;
    std::vector<int> deletedIds;
    // Grid id of the "Value" row from the last build that had a selected member, -1 before that.
    // It is not cleared when a build finds nothing selected, so use it only after selecting a row.
    int valueItem = -1;

    // Opens without a modal loop, so a test can go on working with the visible dialog. The clones
    // must be in place before InitDialog, which lists them. A failed ASSERT here leaves only this
    // method, not the calling test.
    void Open()
    {
        FreeItems();
        for (const auto& member : m_collection)
            AddItem(member.get());
        InitDialog();
        show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
    }
    // Relies on list rows and m_items having the same order. A row out of range throws from at().
    Member* Clone(int row) const { return static_cast<Member*>(m_items.at(size_t(row))); }
    // The pointer stored with a list row, as opposed to Clone, which reads m_items. Comparing the
    // two shows whether the list refers to the present clones. The void pointer has to be turned
    // back into ICollectionItem first, the type the comparison uses.
    ICollectionItem* Listed(int row) const
    {
        return static_cast<ICollectionItem*>(MemberList()->GetItemData(row).value<void*>());
    }
    // What an opener does before DoModal: the clones made afresh.
    void Fill()
    {
        FreeItems();
        for (const auto& member : m_collection)
            AddItem(member.get());
    }
    // Replaces the whole selection. The clearing and each added row may signal a change of their
    // own, so one call can restart the selection timer several times. An empty list leaves nothing
    // selected.
    void SelectRows(std::initializer_list<int> rows)
    {
        QItemSelectionModel* selection = MemberList()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(MemberList()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Finds a button by the "ctl" plus id name its control carries; null when there is none.
    QPushButton* Button(int id) const { return findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id)); }

protected:
    void Init() override
    {
        // The name also forms the profile section, "Dialogs\MemberCollectionEditor", which the
        // layout tests read.
        m_strName = QStringLiteral("MemberCollectionEditor");
        m_strTitle = QStringLiteral("Member Collection Editor");
    }
    // Adds both sections even with nothing selected, and fills them from the first selected row
    // only. The section ids are noted anew on each build, so tests have to read them from
    // m_sectionIds afterwards.
    void BuildProperties() override
    {
        ++builds;
        const int common = Grid()->AddSection(QStringLiteral("Common"));
        const int details = Grid()->AddSection(QStringLiteral("Details"));
        m_sectionIds[0] = common;
        m_sectionIds[1] = details;
        for (int row = 0; row < MemberList()->GetItemCount(); ++row)
            if (MemberList()->selectionModel()->isRowSelected(row, QModelIndex())) {
                valueItem = Grid()->AddIntItem(common, QStringLiteral("Value"), Clone(row)->value);
                Grid()->AddStringItem(details, QStringLiteral("Name"), Clone(row)->name);
                break;
            }
    }
    // Builds the complete new vector before replacing the old one. Order and removals follow
    // m_items. The clones stay with the editor, and pointers to the former members of the
    // collection are invalid afterwards.
    void ApplyItems() override
    {
        ++applies;
        std::vector<std::unique_ptr<Member>> merged;
        for (ICollectionItem* item : m_items) {
            auto* clone = static_cast<Member*>(item);
            merged.push_back(std::make_unique<Member>(*clone));
        }
        m_collection = std::move(merged);
    }
    // Writes the number into every selected clone, although the grid shows only the first one's.
    // An item that holds no integer, such as "Name", is left alone.
    void SetItemProperty(int itemId, qint64) override
    {
        int value = 0;
        if (!Grid()->GetItemInt(itemId, value))
            return;
        for (int row = 0; row < MemberList()->GetItemCount(); ++row)
            if (MemberList()->selectionModel()->isRowSelected(row, QModelIndex()))
                Clone(row)->value = value;
    }
    // The source must really be a Member, which is what Open and Fill pass to AddItem; the cast
    // cannot check it.
    ICollectionItem* CreateItem(const void* source) override
    {
        return new Member(*static_cast<const Member*>(source));
    }
    bool DeleteItem(ICollectionItem* item) override
    {
        // The id has to be taken before the delete, after which the item may not be read.
        deletedIds.push_back(item->GetItemId());
        delete static_cast<Member*>(item);
        return true;
    }
    void ResetItem(ICollectionItem* item) override
    {
        ++resets;
        // Reset means zero here, not the value the member had when the editor opened.
        static_cast<Member*>(item)->value = 0;
    }
    void AfterReset() override { ++afterResets; }
    // The new member takes the next free id and is marked preselected.
    bool AddNewItem() override
    {
        m_items.push_back(new Member(NextItemId(), QStringLiteral("New")));
        m_items.back()->SetPreselected(true);
        return true;
    }
    // Frees without recording ids, so deletedIds holds only what went through DeleteItem. Clearing
    // the list makes a second call harmless, which matters because the destructor calls this as
    // well.
    void DeleteItems() override
    {
        for (ICollectionItem* item : m_items)
            delete static_cast<Member*>(item);
        m_items.clear();
    }

private:
    std::vector<std::unique_ptr<Member>>& m_collection;
};

// Gives each test five members and an editor that is not yet open, so that modes and the slot can
// be set first.
class CollectionEditorTest : public WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        profile = std::make_unique<CProfile>(dir.filePath(QStringLiteral("profile.ini")));
        SetAppProfile(profile.get());
        // Row r holds id r + 1 and value (r + 1) * 10: row 0 is "Graph 1" with 10, row 4 is "Graph
        // 5" with 50. The numbers expected in the tests come from this.
        for (int i = 1; i <= 5; ++i)
            collection.push_back(std::make_unique<Member>(i, QStringLiteral("Graph %1").arg(i), i * 10));
        editor = std::make_unique<MemberEditor>(collection);
    }
    void TearDown() override
    {
        // The editor goes first, while the profile is still installed; the global pointer is then
        // cleared before the profile itself is destroyed.
        editor.reset();
        SetAppProfile(nullptr);
    }
    QString Section() const { return QStringLiteral("Dialogs\\MemberCollectionEditor"); }

    // Members are destroyed in reverse order, so the folder outlives the profile whose file lies
    // in it, and the collection outlives the editor that refers to it.
    QTemporaryDir dir;
    std::unique_ptr<CProfile> profile;
    std::vector<std::unique_ptr<Member>> collection;
    std::unique_ptr<MemberEditor> editor;
};

TEST_F(CollectionEditorTest, AnEmptyCollectionOpensWithNothingToMove)
{
    // Works because the editor has only a reference and makes its clones in Open. With no members
    // the next id starts at 1.
    collection.clear();
    editor->Open();
    EXPECT_EQ(editor->MemberList()->GetItemCount(), 0);
    EXPECT_EQ(editor->Grid()->GetItemCount(0), 0);
    for (int id : {CCollectionEditor::IDC_UP, CCollectionEditor::IDC_DN, CCollectionEditor::IDC_REMOVE,
                   CCollectionEditor::IDC_APPLY})
        EXPECT_FALSE(editor->Button(id)->isEnabled()) << id;
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Member Collection Editor"));
    EXPECT_EQ(editor->MemberList()->GetColumnText(0), QStringLiteral("Name"));
    EXPECT_EQ(editor->NextItemId(), 1);
}

TEST_F(CollectionEditorTest, SelectionChangesRebuildTheGridOnceAfterTheLast)
{
    editor->Open();
    editor->findChild<QCheckBox*>(QStringLiteral("ctl1704"))->setChecked(true);
    // Read after the box is ticked, so a rebuild caused by that is not counted.
    const int before = editor->builds;
    editor->SelectRows({0});
    editor->SelectRows({0, 1});
    QTimer* timer = editor->SelectionTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_EQ(editor->builds, before);   // nothing rebuilt before the timer fires
    // Called directly in place of the 50 ms wait. However many changes came before, there is one
    // rebuild, and the single call also has to stop the timer.
    editor->OnTimer();
    EXPECT_EQ(editor->builds, before + 1);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(editor->Clone(0)->selected);
    EXPECT_TRUE(editor->Clone(1)->selected);
    EXPECT_FALSE(editor->Clone(2)->selected);
    // Taking over the selection is a change; without Auto Apply it waits for Apply.
    EXPECT_TRUE(editor->m_bModified);
    EXPECT_TRUE(editor->Button(CCollectionEditor::IDC_APPLY)->isEnabled());
    EXPECT_EQ(editor->applies, 0);
    SaveScreenshot(editor.get(), QStringLiteral("collection_editor"));
}

TEST_F(CollectionEditorTest, RemovingSelectedMembersDeletesTheirClones)
{
    editor->Open();
    // Rows 1 to 3 hold ids 2, 3 and 4, so ids 1 and 5 remain.
    editor->SelectRows({1, 2, 3});
    editor->OnTimer();
    ClickControl(editor->Button(CCollectionEditor::IDC_REMOVE));
    ASSERT_EQ(editor->m_items.size(), 2u);
    EXPECT_EQ(editor->Clone(0)->id, 1);
    EXPECT_EQ(editor->Clone(1)->id, 5);
    EXPECT_EQ(editor->MemberList()->GetItemCount(), 2);
    std::vector<int> deleted = editor->deletedIds;
    // Sorted because the order in which the clones are deleted is not part of the check.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<int>{2, 3, 4}));
}

TEST_F(CollectionEditorTest, ResetIsGreyWithATipUntilMembersAreChosenAndThenResetsThem)
{
    editor->Open();
    editor->SelectRows({});
    editor->OnTimer();
    QPushButton* reset = editor->Button(CCollectionEditor::IDC_RESET);
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_FALSE(reset->toolTip().isEmpty());
    editor->SelectRows({1});
    editor->OnTimer();
    ASSERT_TRUE(reset->isEnabled());
    // Changed on the clone directly, so the zero afterwards can only come from the reset.
    editor->Clone(1)->value = 7;
    ClickControl(reset);
    EXPECT_EQ(editor->resets, 1);
    EXPECT_EQ(editor->Clone(1)->value, 0);
}

TEST_F(CollectionEditorTest, UpAndDownMoveOnlyTheFirstSelectedMember)
{
    editor->Open();
    editor->SelectRows({4});
    editor->OnTimer();
    EXPECT_FALSE(editor->Button(CCollectionEditor::IDC_DN)->isEnabled());   // on the last row
    ClickControl(editor->Button(CCollectionEditor::IDC_DN));
    EXPECT_EQ(editor->Clone(4)->id, 5);

    // Rows 2 and 4 hold ids 3 and 5. Only id 3 may move, changing places with id 2 in row 1; id 5
    // stays last.
    editor->SelectRows({2, 4});
    editor->OnTimer();
    // Up is enabled with exactly one row; the command itself takes the first.
    QMetaObject::invokeMethod(editor.get(), [this] { editor->Button(CCollectionEditor::IDC_UP)->setEnabled(true); });
    QCoreApplication::processEvents();
    ClickControl(editor->Button(CCollectionEditor::IDC_UP));
    std::vector<int> order;
    for (size_t i = 0; i < editor->m_items.size(); ++i)
        order.push_back(editor->Clone(int(i))->id);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4, 5}));
    // The moved member is the one selected afterwards.
    EXPECT_TRUE(editor->MemberList()->selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_FALSE(editor->MemberList()->selectionModel()->isRowSelected(4, QModelIndex()));
}

// OK clicked, and the row that opens the editor reached by a key typed
// ahead, before the closing run has unwound: that opening is refused, and
// the next one lists its own clones, not ones freed since.
TEST_F(CollectionEditorTest, AnOpeningBeforeTheLastRunUnwoundIsRefusedAndTheNextListsItsOwnClones)
{
    editor->Fill();
    // A value DoModal is not expected to return, so the 0 below proves that the nested call ran
    // and was refused.
    int again = -2;
    // Has to be set up before DoModal, which does not return until the dialog has closed.
    WhenModalDialog<CCollectionEditor>([&](CCollectionEditor&) {
        MemberEditor& d = *editor;
        ClickControl(d.Button(1));
        // Replaces the clones while the first run is still on the stack, the state in which a list
        // could keep pointers to freed ones.
        d.Fill();
        again = d.DoModal();
    });
    EXPECT_EQ(editor->DoModal(), int(QDialog::Accepted));
    EXPECT_EQ(again, 0);

    editor->Fill();
    // Shows that the callback ran at all; without it the row checks could be skipped unnoticed.
    bool listed = false;
    WhenModalDialog<CCollectionEditor>([&](CCollectionEditor&) {
        MemberEditor& d = *editor;
        listed = true;
        ASSERT_EQ(d.MemberList()->GetItemCount(), int(collection.size()));
        for (int row = 0; row < d.MemberList()->GetItemCount(); ++row)
            EXPECT_EQ(d.Listed(row), static_cast<ICollectionItem*>(d.Clone(row))) << row;
        ClickControl(d.Button(1));
    });
    EXPECT_EQ(editor->DoModal(), int(QDialog::Accepted));
    EXPECT_TRUE(listed);
}

TEST_F(CollectionEditorTest, OkAppliesPendingChangesAndCancelKeepsWhatWasApplied)
{
    editor->Open();
    editor->SelectRows({0});
    editor->OnTimer();
    ASSERT_GE(editor->valueItem, 0);
    // SetItemInt changes only the grid. The signal emitted next plays the part of the user's edit
    // and makes the editor carry the value over to the clone.
    editor->Grid()->SetItemInt(editor->valueItem, 99);
    emit editor->Grid()->PropertyChanged(editor->valueItem);
    EXPECT_TRUE(editor->m_bModified);
    // The edit has reached only the clone so far; the collection changes on OK or Apply.
    EXPECT_EQ(collection[0]->value, 10);
    editor->accept();
    EXPECT_EQ(collection[0]->value, 99);
    EXPECT_FALSE(editor->m_bAdded);

    // Applied with Apply, then cancelled: the applied value stays.
    editor->Open();
    editor->SelectRows({1});
    editor->OnTimer();
    editor->Grid()->SetItemInt(editor->valueItem, 7);
    emit editor->Grid()->PropertyChanged(editor->valueItem);
    ClickControl(editor->Button(CCollectionEditor::IDC_APPLY));
    EXPECT_FALSE(editor->Button(CCollectionEditor::IDC_APPLY)->isEnabled());
    // A second edit, 8, that is never applied. Cancelling drops it and leaves the 7 that Apply had
    // already written.
    editor->Grid()->SetItemInt(editor->valueItem, 8);
    emit editor->Grid()->PropertyChanged(editor->valueItem);
    editor->reject();
    EXPECT_EQ(collection[1]->value, 7);
}

// Collapses the first section, changes the selection so the grid is rebuilt, then closes and opens
// again. The section must stay collapsed through both, along with the size and the Auto Apply
// choice.
TEST_F(CollectionEditorTest, ACollapsedSectionStaysCollapsedAndTheLayoutIsSaved)
{
    editor->Open();
    editor->SelectRows({0});
    editor->OnTimer();
    editor->Grid()->ExpandSection(editor->m_sectionIds[0], false);
    editor->SelectRows({1});
    editor->OnTimer();
    EXPECT_TRUE(editor->Grid()->IsSectionCollapsed(editor->m_sectionIds[0]));
    editor->m_bAutoApply = true;
    // Carries the member just set over to the check box, so that closing saves the new choice and
    // not the old state of the box.
    editor->DoDataExchange(false);
    editor->resize(640, 460);
    // The names' column fills the list, which grew with the dialog.
    const int nameWidth = editor->MemberList()->GetColumnWidth(0);
    EXPECT_GT(nameWidth, 160);
    editor->reject();

    // 0 is collapsed and 1 is expanded. The default of -1 differs from both, so a key that was
    // never written fails the check.
    EXPECT_EQ(profile->GetProfileInt(Section(), QStringLiteral("ExpandSpecific"), -1), 0);
    EXPECT_EQ(profile->GetProfileInt(Section(), QStringLiteral("ExpandSpecific1"), -1), 1);
    EXPECT_EQ(profile->GetProfileInt(Section(), QStringLiteral("AutoApply"), -1), 1);
    EXPECT_EQ(profile->GetProfileInt(Section(), QStringLiteral("NameWidth"), -1), nameWidth);
    QByteArray wp;
    ASSERT_TRUE(profile->GetProfileBinary(Section(), QStringLiteral("WP"), wp));
    EXPECT_EQ(wp.size(), 44);

    // Opens again to see the saved state return: sections, check box and size.
    editor->Open();
    editor->SelectRows({0});
    editor->OnTimer();
    EXPECT_TRUE(editor->Grid()->IsSectionCollapsed(editor->m_sectionIds[0]));
    EXPECT_FALSE(editor->Grid()->IsSectionCollapsed(editor->m_sectionIds[1]));
    EXPECT_TRUE(editor->findChild<QCheckBox*>(QStringLiteral("ctl1332"))->isChecked());
    EXPECT_EQ(editor->size(), QSize(640, 460));
}

TEST_F(CollectionEditorTest, AShortPlacementIsIgnored)
{
    // Written before opening, since the stored placement is read then; a whole one has 44 bytes.
    profile->WriteProfileBinary(Section(), QStringLiteral("WP"), QByteArray(10, '\x01'));
    editor->Open();
    EXPECT_EQ(editor->size(), QSize(580, 410));   // the designed size, not ten bytes' worth
}

TEST_F(CollectionEditorTest, InPickerModeAddNeedsACheckedRow)
{
    // Picker mode has to be chosen before opening, when the buttons are set up.
    editor->m_bCollectionMode = false;
    editor->Open();
    QPushButton* add = editor->Button(CCollectionEditor::IDC_ADD_AND_CLOSE);
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(editor->Button(CCollectionEditor::IDC_REMOVE)->isEnabled());
    EXPECT_TRUE(editor->m_bTrackSelection);   // always on for a picker
    editor->MemberList()->SetCheck(2, true);
    // As with a selection, a check mark reaches the clone and the buttons when the timer's work is
    // done.
    editor->OnTimer();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(editor->Clone(2)->checked);
    SaveScreenshot(editor.get(), QStringLiteral("collection_editor_picker"));
    ClickControl(add);
    EXPECT_TRUE(editor->m_bAdded);
    EXPECT_FALSE(editor->isVisible());
    // In picker mode this call must leave the clones alone; the loop then frees them in the
    // caller's place. Clearing m_items keeps the editor's destructor from deleting them a second
    // time.
    editor->FreeItems();   // a picker's clones are its caller's
    for (ICollectionItem* item : editor->m_items)
        delete static_cast<Member*>(item);
    editor->m_items.clear();
}

TEST_F(CollectionEditorTest, APickersGridIsEditableOnlyWhenItsCopiesCarrySettings)
{
    // One mode of the editor and whether its grid should accept typing: a collection does, a
    // picker only when it edits its copies.
    struct Case {
        const char* what;
        bool collection;
        bool pickerEdits;
        bool editable;
    };
    const Case cases[] = {
        {"collection", true, false, true},
        {"picker", false, false, false},
        {"picker editing its copies", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor = std::make_unique<MemberEditor>(collection);
        editor->m_bCollectionMode = c.collection;
        editor->m_bPickerEditsCopies = c.pickerEdits;
        editor->Open();
        // Nothing selected: nothing to edit, whatever the mode.
        editor->SelectRows({});
        // Called directly, so no timer is needed between selecting and checking.
        editor->FillProperties();
        EXPECT_FALSE(editor->Grid()->IsEditable());
        editor->SelectRows({1});
        editor->FillProperties();
        EXPECT_EQ(editor->Grid()->IsEditable(), c.editable);
        EXPECT_EQ(TypeIntoGridValue(editor->Grid(), editor->valueItem, QStringLiteral("77")), c.editable);
        // 77 is what was typed; 20 is the value member 2 began with. Seeing 20 in the second case
        // also shows that the cancelled edit of the first never reached the collection.
        EXPECT_EQ(editor->Clone(1)->value, c.editable ? 77 : 20);
        // A picker still only chooses: its members neither move nor go.
        EXPECT_EQ(editor->Button(CCollectionEditor::IDC_REMOVE)->isEnabled(), c.collection);
        editor->reject();   // the next case's editor frees this one's copies
    }
}

TEST_F(CollectionEditorTest, OpeningRegistersWithTheSlotAndLockedKeysAreSwallowed)
{
    std::vector<std::pair<QWidget*, int>> registered;
    SetSlotDialogHooks([&](QWidget* d, int slot) { registered.emplace_back(d, slot); },
                       [&](QWidget* d, int) {
                           registered.erase(std::remove_if(registered.begin(), registered.end(),
                                                           [d](const auto& e) { return e.first == d; }),
                                            registered.end());
                       });
    // The slot is set before opening, because the registration takes place during opening.
    editor->m_nSlot = 3;
    editor->Open();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].second, 3);

    // With the terminal locked and the lock option on, Ctrl+A must not reach the list. Clearing
    // the lock alone lets it through again, though the option is still on.
    SetTerminalLocked(true);
    SetLockScreenOption(true);
    // Starts from no selection, so a key that got through would show as five selected rows.
    editor->SelectRows({});
    editor->MemberList()->setFocus();
    QTest::keyClick(editor->MemberList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(editor->MemberList()->selectionModel()->selectedRows().isEmpty());
    SetTerminalLocked(false);
    QTest::keyClick(editor->MemberList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->MemberList()->selectionModel()->selectedRows().size(), 5);
    SetLockScreenOption(false);

    editor->reject();
    EXPECT_TRUE(registered.empty());
    // The hooks write into the local list, so they are removed before it goes; the two lock
    // settings were put back above for the tests that follow.
    SetSlotDialogHooks(nullptr, nullptr);
}

} // namespace
