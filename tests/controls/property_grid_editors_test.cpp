/*
 * Drives the property grid's real editors with synthetic mouse and key events and checks what each
 * of them stores and how often it reports. A test adds items to the fixture's section, calls Show,
 * and then opens an editor by ClickValue, a key or EditInDialog. PropertyChanged signals collect
 * in the shared changes list, which the tests compare with the ids they expect. Modal dialogs
 * block the test, so their answer is queued by WhenModal before they open; file, folder and colour
 * pickers are replaced by lambdas.
 */
#include "controls/CommonDialogs.h"
#include "controls/PropertyGrid.h"
#include "controls/PropertyGridInPlaceEdit.h"
#include "controls/WindowUtils.h"

#include "support/WidgetTest.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// The event is handled before the call returns, as sendEvent bypasses the queue. p is in the
// target's own coordinates.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& p)
{
    // Qt's buttons are those held after the event, so the release of the left button leaves none.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(p), target->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Answers the next modal dialog once it runs.
void WhenModal(std::function<void(QWidget*)> answer)
{
    // A zero timer fires in the next event loop that runs, here the dialog's own. WhenModal must
    // therefore be called before the call that opens the dialog. The callback is copied into the
    // lambda because it runs after this function has returned.
    QTimer::singleShot(0, [answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}

// A window with a grid in it, active, so that editors get and lose the focus
// as they would on a desktop.
class PropertyGridEditorsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        grid = new CPropertyGrid(host.get());
        layout->addWidget(grid);
        host->resize(360, 300);
        section = grid->AddSection(QStringLiteral("Values"));
        QObject::connect(grid, &CPropertyGrid::PropertyChanged, grid, [this](int id) { changes.push_back(id); });
    }
    // The host goes first: an editor still open reports while it closes.
    void TearDown() override { host.reset(); }
    void Show()
    {
        host->show();
        // hasFocus is true only in an active window, so the wait keeps TypeAndEnd from failing for
        // want of activation.
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        grid->PlaceRows();
    }
    // Focuses the item and clicks its value: what opens its editor.
    void ClickValue(int id)
    {
        // The first argument is a section id, the second an item id, and -1 stands for none.
        grid->SetFocusedRow(-1, id);
        grid->PlaceRows();
        // m_rcValue is read only after PlaceRows, so that the click lands where the row lies after
        // the focus change.
        const QPoint p = grid->FindItem(id)->m_rcValue.center();
        SendMouse(grid->viewport(), QEvent::MouseButtonPress, p);
        SendMouse(grid->viewport(), QEvent::MouseButtonRelease, p);
    }
    // Null both when no editor is open and when the open one is of another class, such as the
    // combo list.
    CPropertyGridInPlaceEdit* Editor() { return qobject_cast<CPropertyGridInPlaceEdit*>(grid->ActiveEditor()); }
    // Types into the open in-place editor and ends it with a key.
    void TypeAndEnd(int id, const QString& text, int endKey = Qt::Key_Return)
    {
        ClickValue(id);
        CPropertyGridInPlaceEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->hasFocus());
        // Typing replaces the selection: 12abc over an old 5 gives 12abc, not 512abc.
        editor->selectAll();
        // keyClicks with an empty text sends no key and would leave the old text, so the empty
        // case deletes the selection.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key(endKey));
    }

    std::unique_ptr<QWidget> host;
    // Owned by host as its child, so the pointer is invalid once TearDown has reset host.
    CPropertyGrid* grid = nullptr;
    int section = -1;
    // Declared after host and so destroyed before it; TearDown resets host by hand while this list
    // can still take a late report.
    std::vector<int> changes;
};

TEST_F(PropertyGridEditorsTest, TypedNumbersAreReadFromTheirStart)
{
    const int intItem = grid->AddIntItem(section, QStringLiteral("Int"), 5);
    const int pairItem = grid->AddPairItem(section, QStringLiteral("Pair"), PropertyPair{1, 1});
    const int autoItem = grid->AddIntAutoItem(section, QStringLiteral("Auto"), 9, QStringLiteral("auto"));
    const int doubleItem = grid->AddDoubleItem(section, QStringLiteral("Double"), 1.5);
    Show();

    struct Case {
        int item;
        QString typed;
        std::function<void()> check;
        size_t notices;   // PropertyChanged signals the text sends
    };
    int value = 0;
    PropertyPair pair;
    double real = 0;
    // The cases share their items and run in order: the empty text of the Int item expects the -7
    // stored just before. Reading stops at the first character that does not fit, so 12abc gives
    // 12 and abc gives 0; a pair typed as 7 becomes 7 and 0, and 2.5e1kg gives 25 because the
    // exponent counts. Empty text turns the Auto item from 9 to -1 instead of being ignored.
    const std::vector<Case> cases = {
        {intItem, QStringLiteral("12abc"), [&] { ASSERT_TRUE(grid->GetItemInt(intItem, value)); EXPECT_EQ(value, 12); }, 1},
        {intItem, QStringLiteral("abc"), [&] { ASSERT_TRUE(grid->GetItemInt(intItem, value)); EXPECT_EQ(value, 0); }, 1},
        {intItem, QStringLiteral(" -7x"), [&] { ASSERT_TRUE(grid->GetItemInt(intItem, value)); EXPECT_EQ(value, -7); }, 1},
        // An empty text changes nothing and tells nobody.
        {intItem, QString(), [&] { ASSERT_TRUE(grid->GetItemInt(intItem, value)); EXPECT_EQ(value, -7); }, 0},
        {pairItem, QStringLiteral("3,4"), [&] { ASSERT_TRUE(grid->GetItemPair(pairItem, pair)); EXPECT_EQ(pair, (PropertyPair{3, 4})); }, 1},
        {pairItem, QStringLiteral("7"), [&] { ASSERT_TRUE(grid->GetItemPair(pairItem, pair)); EXPECT_EQ(pair, (PropertyPair{7, 0})); }, 1},
        {autoItem, QString(), [&] { ASSERT_TRUE(grid->GetItemInt(autoItem, value)); EXPECT_EQ(value, -1); }, 1},
        {doubleItem, QStringLiteral("2.5e1kg"), [&] { ASSERT_TRUE(grid->GetItemDouble(doubleItem, real)); EXPECT_DOUBLE_EQ(real, 25.0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        changes.clear();
        TypeAndEnd(c.item, c.typed);
        // Runs what the end key left queued before value, notices and editor are checked.
        QCoreApplication::processEvents();
        c.check();
        EXPECT_EQ(changes.size(), c.notices);
        // The editor is gone once its report has been stored.
        EXPECT_EQ(grid->ActiveEditor(), nullptr);
    }
}

// Escape still counts as an end of editing: the owner gets one notice although the stored text is
// the one from before the typing. A listener cannot take a notice as proof of a different value.
TEST_F(PropertyGridEditorsTest, EscapeStoresTheInitialTextWithOneNotice)
{
    const int item = grid->AddStringItem(section, QStringLiteral("Name"), QStringLiteral("before"));
    Show();
    ClickValue(item);
    CPropertyGridInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("changed"));
    SaveScreenshot(host.get(), QStringLiteral("property_grid_in_place_editor"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QString text;
    ASSERT_TRUE(grid->GetItemText(item, text));
    EXPECT_EQ(text, QStringLiteral("before"));
    EXPECT_EQ(changes, std::vector<int>{item});
}

TEST_F(PropertyGridEditorsTest, PasswordEditorsMaskHoweverOpened)
{
    const int item = grid->AddStringItem(section, QStringLiteral("Password"), QStringLiteral("secret"), true, false, -1,
                                         true);
    Show();
    ClickValue(item);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->echoMode(), QLineEdit::Password);
    // Losing the focus ends the first editor, so the second check cannot be met by it.
    grid->setFocus();
    QCoreApplication::processEvents();
    // The keyboard opens the same editor.
    grid->SetFocusedRow(-1, item);
    QTest::keyClick(grid, Qt::Key_Right);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->echoMode(), QLineEdit::Password);
}

TEST_F(PropertyGridEditorsTest, ChoosingTheSelectedComboEntryAgainIsAChange)
{
    const int combo = grid->AddComboItem(section, QStringLiteral("Kind"),
                                         {QStringLiteral("Line"), QStringLiteral("Bars"), QStringLiteral("Candles")}, 1);
    const int flag = grid->AddBoolItem(section, QStringLiteral("Visible"), true);
    Show();

    ClickValue(combo);
    auto* list = qobject_cast<CPropertyGridCombo2*>(grid->ActiveEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), 1);
    // The drop-down is a window of its own, so the view's window is captured and not host.
    SaveScreenshot(list->view()->window(), QStringLiteral("property_grid_combo_drop_down"));
    // While the list is open its view handles the keys, not the combo box.
    QTest::keyClick(list->view(), Qt::Key_Return);   // the entry already chosen
    QCoreApplication::processEvents();
    int value = -1;
    ASSERT_TRUE(grid->GetItemInt(combo, value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(changes, std::vector<int>{combo});

    // A Bool list lists the true text first; closing without a choice changes nothing.
    changes.clear();
    ClickValue(flag);
    list = qobject_cast<CPropertyGridCombo2*>(grid->ActiveEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemText(0), grid->TrueText());
    EXPECT_EQ(list->currentIndex(), 0);
    list->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(grid->ActiveEditor(), nullptr);
}

// Null and undefined are separate states: the dialog's ctl3 button stores a null status, which
// counts as a defined value and is reported.
TEST_F(PropertyGridEditorsTest, SetUndefinedGivesANullDateOfADefinedItem)
{
    const PropertyDate start{QDateTime(QDate(2024, 3, 5), QTime(10, 30), Qt::UTC), OleDateValid};
    const int item = grid->AddDateTimeItem(section, QStringLiteral("When"), start);
    Show();
    grid->SetFocusedRow(-1, item);
    WhenModal([](QWidget* dialog) {
        SaveScreenshot(dialog, QStringLiteral("property_grid_date_time_dialog"));
        auto* undefine = dialog->findChild<QPushButton*>(QStringLiteral("ctl3"));
        ASSERT_NE(undefine, nullptr);
        ClickControl(undefine);
    });
    // Returns only after the dialog has closed, so the item can be read at once.
    grid->EditInDialog();
    const CPropertyGridItem* stored = grid->FindItem(item);
    EXPECT_EQ(stored->m_dtValue.status, OleDateNull);
    EXPECT_FALSE(stored->m_bUndefined);
    EXPECT_EQ(changes, std::vector<int>{item});
}

TEST_F(PropertyGridEditorsTest, AnHourAndMinuteFormatDisablesTheDatePicker)
{
    const PropertyDate start{QDateTime(QDate(2024, 3, 5), QTime(10, 30), Qt::UTC), OleDateValid};
    const int timeOnly = grid->AddDateTimeItem(section, QStringLiteral("At"), start, QStringLiteral("%H:%M"));
    const int plain = grid->AddDateTimeItem(section, QStringLiteral("When"), start, QString());
    Show();
    for (const auto& [item, enabled] : {std::pair{timeOnly, false}, std::pair{plain, true}}) {
        grid->SetFocusedRow(-1, item);
        // Without this flag a dialog that never opened would pass, as the checks inside the
        // callback would not run.
        bool seen = false;
        // A structured binding cannot be captured by its plain name before C++20, so its value is
        // copied under the same name.
        WhenModal([&seen, enabled = enabled](QWidget* dialog) {
            const auto edits = dialog->findChildren<QDateTimeEdit*>();
            ASSERT_EQ(edits.size(), 2);
            EXPECT_EQ(edits[0]->isEnabled(), enabled);
            EXPECT_TRUE(edits[1]->isEnabled());
            seen = true;
            static_cast<QDialog*>(dialog)->reject();
        });
        grid->EditInDialog();
        EXPECT_TRUE(seen);
    }
    EXPECT_TRUE(changes.empty());   // cancelled: nothing stored
}

TEST_F(PropertyGridEditorsTest, DialogEditorsStoreWhatThePickersAnswer)
{
    const int color = grid->AddColorItem(section, QStringLiteral("Colour"), RgbRef(1, 2, 3));
    const int file = grid->AddFileItem(section, QStringLiteral("File"), QStringLiteral("/tmp/a.txt"),
                                       QStringLiteral("Text|*.txt||"));
    const int folder = grid->AddFolderItem(section, QStringLiteral("Folder"), QStringLiteral("/tmp"),
                                           QStringLiteral("Pick one"));
    Show();
    FileDialogRequest asked;
    QString folderTitle;
    const ColorPicker oldColor = SetColorPicker([](QWidget*, ColorRef& c, bool) {
        c = RgbRef(255, 0, 128);
        return true;
    });
    const FilePicker oldFile = SetFilePicker([&asked](QWidget*, FileDialogRequest& r) {
        // Copied before the answer overwrites fileName, so asked keeps what the grid passed in.
        asked = r;
        r.fileName = QStringLiteral("/tmp/b.txt");
        return true;
    });
    const FolderPicker oldFolder = SetFolderPicker([&folderTitle](QWidget*, const QString& title, const QString&) {
        folderTitle = title;
        return QString();   // cancelled
    });
    for (int item : {color, file, folder}) {
        grid->SetFocusedRow(-1, item);
        grid->EditInDialog();
    }
    // Put back before the first assertion, since a failed ASSERT returns at once and would leave
    // pickers that refer to this test's locals.
    SetColorPicker(oldColor);
    SetFilePicker(oldFile);
    SetFolderPicker(oldFolder);

    ColorRef c = 0;
    ASSERT_TRUE(grid->GetItemColor(color, c));
    EXPECT_EQ(c, RgbRef(255, 0, 128));
    QString text;
    ASSERT_TRUE(grid->GetItemText(file, text));
    EXPECT_EQ(text, QStringLiteral("/tmp/b.txt"));
    EXPECT_TRUE(asked.open);
    EXPECT_EQ(asked.fileName, QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(asked.filter, QStringLiteral("Text|*.txt||"));
    EXPECT_EQ(folderTitle, QStringLiteral("Pick one"));
    EXPECT_EQ(changes, (std::vector<int>{color, file}));   // the cancelled folder sends nothing
}

TEST_F(PropertyGridEditorsTest, ACalendarClosedByAClickElsewhereStoresNothing)
{
    const PropertyDate start{QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC), OleDateValid};
    const int item = grid->AddDateItem(section, QStringLiteral("Day"), start);
    Show();
    ClickValue(item);
    auto* calendar = qobject_cast<CPropertyGridMonthCalCtrl*>(grid->ActiveEditor());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    SaveScreenshot(calendar, QStringLiteral("property_grid_calendar"));
    calendar->close();   // what a click outside the pop-up does
    QCoreApplication::processEvents();
    EXPECT_TRUE(changes.empty());

    // Picking a day stores it.
    ClickValue(item);
    // The first calendar is closed, so its pointer is not used again.
    calendar = qobject_cast<CPropertyGridMonthCalCtrl*>(grid->ActiveEditor());
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(QDate(2024, 3, 9));
    QTest::keyClick(calendar, Qt::Key_Return);
    QCoreApplication::processEvents();
    PropertyDate picked;
    ASSERT_TRUE(grid->GetItemDate(item, picked));
    EXPECT_EQ(picked.value.date(), QDate(2024, 3, 9));
    EXPECT_EQ(changes, std::vector<int>{item});
}

} // namespace
