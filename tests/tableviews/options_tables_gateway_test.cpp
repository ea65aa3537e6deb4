// The Tables page of the options sheet with table windows of a slot
// connected to the local gateway: several tables edited at once through
// three-state boxes, only the tables selected at OK applied, a new font
// ending a window's system font, the profile written only for a slot that
// saves its windows, the start set, the table an opener's window selects,
// and the stored font records the page accepts.
#include "support/TableFixture.h"

#include "app/Options.h"
#include "app/OptionsPageTables.h"
#include "controls/ColorPicker.h"
#include "controls/ComboBoxAuto.h"
#include "controls/CommonDialogs.h"
#include "controls/LogFont.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/ViewCommands.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ModalDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QtEndian>

namespace {

using Page = COptionsPageTables;

// Works the Tables page as a user would, selecting tables, clicking boxes, choosing a font and
// pressing OK, then looks at the open windows, the page's records and the profile. Controls are
// found by the object name "ctl" and their id, and a list item carries the index of its record.
// The page shows a new selection only after it settles, so Select waits for that before a control
// is read. Windows and stored settings are arranged before the sheet is opened on them, and a
// sheet is destroyed before the fixture takes down the frame it was opened over.
class TablesPage : public CTableFixture {
protected:
    // The sheet goes first, while the frame it was given still stands. The font picker is shared
    // by the whole program and the tests' pickers hold references to their locals, so it is
    // emptied as well.
    void TearDown() override
    {
        m_sheet.reset();
        SetFontPicker({});
        CTableFixture::TearDown();
    }
    // Opens the sheet on the Tables page for slot 00.
    Page& Open()
    {
        // The new sheet is built before the pointer lets go of one it still holds, so a test that
        // opens the sheet twice resets m_sheet in between. It is shown without a modal loop and
        // the test simply goes on.
        m_sheet = std::make_unique<COptions>(m_nSlot, 2008, &Frame(), 2);
        m_sheet->show();
        return m_sheet->TablesPage();
    }
    // Null when the page has no such control or when it is of another type than T; check boxes are
    // the default, as most calls here ask for them.
    template <class T = QCheckBox>
    T* Ctl(int id) const
    {
        return m_sheet->TablesPage().findChild<T*>(QStringLiteral("ctl%1").arg(id));
    }
    // The item's user data is the index of its record, so the search holds even if the list is
    // sorted differently from the records. Null when the table is not listed.
    QTreeWidgetItem* Item(const QString& table) const
    {
        const Page& page = m_sheet->TablesPage();
        for (int i = 0; i < page.List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = page.List()->topLevelItem(i);
            if (page.Records()[item->data(0, Qt::UserRole).toULongLong()]->m_strName == table)
                return item;
        }
        return nullptr;
    }
    // Selects exactly these tables and waits for the page to show them.
    void Select(const QStringList& tables)
    {
        QTreeWidget* list = m_sheet->TablesPage().List();
        // Cleared first, so the result is exactly the given set and not an addition to the earlier
        // one. A failed ASSERT here leaves the helper, not the test.
        list->clearSelection();
        for (const QString& t : tables) {
            QTreeWidgetItem* item = Item(t);
            ASSERT_NE(item, nullptr) << t.toStdString();
            item->setSelected(true);
        }
        // The boxes show the new selection only after a delay; reading them earlier would give the
        // state of the previous one.
        ASSERT_TRUE(PumpUntil([&] { return m_sheet->TablesPage().SelectionShown(); }));
    }
    // Clicks near the left edge, on the box itself. A click without a position goes to the
    // widget's centre, which on a wide control can lie past the end of the label and do nothing.
    void Click(int id)
    {
        QCheckBox* box = Ctl(id);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    void Ok() { QTest::mouseClick(m_sheet->findChild<QPushButton*>(QStringLiteral("ctl1")), Qt::LeftButton); }
    // The frame is used unchecked, so the table's window must be open by now.
    CMteView* View(const QString& table) { return TableFrame(table)->View(); }

    std::unique_ptr<COptions> m_sheet;
};

// A font record of a face and a height.
QByteArray Record(const QString& face, int height)
{
    QByteArray record = LogFontFromFont(QFont(face));
    // Overwrites the first four bytes, the height, as a signed little-endian number. Negative
    // heights such as -13 are the ones used below.
    qToLittleEndian<qint32>(height, reinterpret_cast<uchar*>(record.data()));
    return record;
}

// The two tables differ in grid and text colour beforehand, which gives the page something
// undecided to show; one of the two is settled by clicks and the other left as it is.
TEST_F(TablesPage, SeveralTablesShareTheBoxesAndAClickSettlesAnUndecidedOne)
{
    ASSERT_TRUE(StartReady());
    ASSERT_NE(OpenTable(QStringLiteral("TRADES")), nullptr);
    View(QStringLiteral("TRADES"))->SetGrid(false);
    View(QStringLiteral("TRADES"))->SetTextColor(RGB(200, 0, 0));
    Open();
    auto* grid = Ctl(Page::IDC_GRID);
    EXPECT_FALSE(grid->isEnabled()) << "nothing selected";

    QTreeWidget* list = m_sheet->TablesPage().List();
    // Selected directly and not through Select, because the state before the selection settles is
    // checked first.
    Item(QStringLiteral("SECURITIES"))->setSelected(true);
    Item(QStringLiteral("TRADES"))->setSelected(true);
    EXPECT_FALSE(grid->isEnabled()) << "shown only once the selection settles";
    ASSERT_TRUE(PumpUntil([&] { return m_sheet->TablesPage().SelectionShown(); }));
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->checkState(), Qt::PartiallyChecked);
    // ColorNone stands for tables that disagree and ColorAutomatic for a value they share, so the
    // two must not be taken for one another.
    EXPECT_EQ(Ctl<CColorButton>(Page::IDC_TEXT_COLOR)->CurrentColor(), ColorNone) << "the tables differ";
    EXPECT_EQ(Ctl<CColorButton>(Page::IDC_GRID_COLOR)->CurrentColor(), ColorAutomatic);
    list->scrollToTop();
    SaveScreenshot(m_sheet.get(), QStringLiteral("app_options_tables_page"));

    // From partly checked the first click gives unchecked, and further clicks only alternate
    // between checked and unchecked. Qt's own three-state box would go from partly checked to
    // checked.
    Click(Page::IDC_GRID);
    EXPECT_EQ(grid->checkState(), Qt::Unchecked);
    Click(Page::IDC_GRID);
    EXPECT_EQ(grid->checkState(), Qt::Checked);
    Click(Page::IDC_GRID);
    EXPECT_EQ(grid->checkState(), Qt::Unchecked);
    EXPECT_TRUE(m_sheet->ApplyButton()->isEnabled());
    Ok();
    // The grid was off in TRADES already, so this line is the one that shows OK changing a table.
    EXPECT_EQ(View(QStringLiteral("SECURITIES"))->Options().Grid, 0);
    EXPECT_EQ(View(QStringLiteral("TRADES"))->Options().Grid, 0);
    // A colour the tables differ in stays each table's own.
    EXPECT_EQ(View(QStringLiteral("TRADES"))->Options().TextColor, RGB(200, 0, 0));
    EXPECT_NE(View(QStringLiteral("SECURITIES"))->Options().TextColor, RGB(200, 0, 0));
}

// Ticks a box for one table, moves the selection to another and presses OK. The tick must not
// reach either of them.
TEST_F(TablesPage, OnlyTheTablesSelectedAtOkAreApplied)
{
    ASSERT_TRUE(StartReady());
    ASSERT_NE(OpenTable(QStringLiteral("TRADES")), nullptr);
    CTableBase* securities = View(QStringLiteral("SECURITIES"))->Replica();
    CTableBase* trades = View(QStringLiteral("TRADES"))->Replica();
    // Both start from 0, so a 1 found at the end could only have come through the page.
    securities->FastRedraw = 0;
    trades->FastRedraw = 0;
    Open();
    // In the messages below A is SECURITIES and B is TRADES.
    Select({QStringLiteral("SECURITIES")});
    EXPECT_EQ(Ctl(Page::IDC_FAST_REDRAW)->checkState(), Qt::Unchecked);
    Click(Page::IDC_FAST_REDRAW);
    EXPECT_EQ(Ctl(Page::IDC_FAST_REDRAW)->checkState(), Qt::Checked);
    Select({QStringLiteral("TRADES")});
    EXPECT_EQ(Ctl(Page::IDC_FAST_REDRAW)->checkState(), Qt::Unchecked) << "B shows its own value";
    Ok();
    EXPECT_EQ(securities->FastRedraw, 0) << "A was not selected at OK";
    EXPECT_EQ(trades->FastRedraw, 0);
}

// The same font is given to two windows, once with the slot saving its windows and once without.
// Both windows must change, but only the first may leave a trace in the profile.
TEST_F(TablesPage, ANewFontEndsTheSystemFontAndIsStoredOnlyForASlotThatSavesItsWindows)
{
    ASSERT_TRUE(StartReady());
    ASSERT_NE(OpenTable(QStringLiteral("TRADES")), nullptr);
    CRequestSocket& s = Slot0();
    const QFont chosen(QStringLiteral("DejaVu Serif"), 15);
    // Stands in for the font dialog; returning true means a font was chosen. The underline is
    // added on purpose, so the checks can show that the page drops it.
    SetFontPicker([&](QWidget*, QFont& font) {
        font = chosen;
        font.setUnderline(true);   // the page offers no effects
        return true;
    });
    struct Case {
        const char* table;
        int saveOnClose;
    };
    for (const Case& c : {Case{"TRADES", 1}, Case{"SECURITIES", 0}}) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE(c.table);
        CMteView* view = View(table);
        ASSERT_EQ(view->Options().UseSystemFont, 1);
        const QString key = s.GetDocumentKey(table, QString(), QString());
        ASSERT_FALSE(ReadProfile()->HasEntry(key, QStringLiteral("UseSystemFont")));
        // The setting belongs to the slot and not to a table, so it is set anew in each round
        // before the sheet opens.
        s.m_bSaveOnClose = c.saveOnClose;
        Open();
        Select({table});
        QTest::mouseClick(Ctl<QPushButton>(Page::IDC_CHANGE_FONT), Qt::LeftButton);
        EXPECT_EQ(Ctl<QLineEdit>(Page::IDC_FONT)->text(), QStringLiteral("DejaVu Serif")) << "the face only";
        Ok();
        // What should arrive is the chosen font without the underline the picker added.
        QFont expected = chosen;
        expected.setUnderline(false);
        EXPECT_EQ(view->Options().UseSystemFont, 0);
        EXPECT_EQ(view->Options().LF, LogFontFromFont(expected));
        EXPECT_EQ(view->List()->font().family(), QStringLiteral("DejaVu Serif"));
        EXPECT_FALSE(view->List()->font().underline());
        const auto profile = ReadProfile();
        if (c.saveOnClose) {
            // The default of -1 tells a missing entry from a stored 0.
            EXPECT_EQ(profile->GetProfileInt(key, QStringLiteral("UseSystemFont"), -1), 0);
            QByteArray lf;
            EXPECT_TRUE(profile->GetProfileBinary(key, QStringLiteral("LF"), lf));
            EXPECT_EQ(lf, LogFontFromFont(expected));
            EXPECT_FALSE(profile->HasEntry(key, QStringLiteral("Grid"))) << "an open window stores its own look";
        } else {
            for (const char* value : {"UseSystemFont", "LF", "ShowSystemMenu", "Grid"})
                EXPECT_FALSE(profile->HasEntry(key, QString::fromLatin1(value))) << value;
        }
        // The next round opens another sheet, so this one is destroyed first.
        m_sheet.reset();
    }
}

// The font dialog runs a loop of its own: while it is up the page's list
// can be filled again (another slot chosen in the selector, then this one),
// which frees the records selected before the dialog. The chosen font goes
// to the table selected when the dialog ends, not into a freed record.
TEST_F(TablesPage, AListFilledAgainWhileTheFontIsChosenTakesItForTheTableSelectedThen)
{
    ASSERT_TRUE(StartReady());
    ASSERT_NE(OpenTable(QStringLiteral("TRADES")), nullptr);
    Page& page = Open();
    Select({QStringLiteral("TRADES")});
    auto* selector = Ctl<QComboBox>(Page::IDC_SLOT);
    ASSERT_NE(selector, nullptr);
    ASSERT_GT(selector->count(), 1);
    const QString own = selector->currentText();
    // Any entry but the current one: from index 0 it is 1, from any other it is 0. That needs at
    // least two slots in the selector, hence the ASSERT above.
    const QString other = selector->itemText(selector->currentIndex() == 0 ? 1 : 0);
    bool refilled = false;
    // Runs inside the click on the font button. Switching away and back fills the list twice, so
    // the records known before the click are gone by the time the font is returned.
    SetFontPicker([&](QWidget*, QFont& font) {
        PickChoice(selector, other);
        PickChoice(selector, own);
        Select({QStringLiteral("TRADES")});
        refilled = true;
        font = QFont(QStringLiteral("DejaVu Serif"), 15);
        return true;
    });
    QTest::mouseClick(Ctl<QPushButton>(Page::IDC_CHANGE_FONT), Qt::LeftButton);
    ASSERT_TRUE(refilled);
    // Looked up afresh, since the items and records from before the click no longer exist.
    QTreeWidgetItem* item = Item(QStringLiteral("TRADES"));
    ASSERT_NE(item, nullptr);
    const CTableOptions& trades = *page.Records()[item->data(0, Qt::UserRole).toULongLong()];
    EXPECT_EQ(LogFontFaceName(trades.m_display.LF), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(Ctl<QLineEdit>(Page::IDC_FONT)->text(), QStringLiteral("DejaVu Serif"));
}

// Uses the slot that has not been connected and therefore has no tables in its description: first
// the empty page, then the choice of start set, which can be made and stored even so.
TEST_F(TablesPage, ASlotWithoutItsDescriptionListsNothingAndDefaultStartsFromTheSharedSet)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket* other = App().GetSlot(1);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->m_exchangeIface.GetTables().GetCount(), 0);
    Page& page = Open();
    EXPECT_GT(page.List()->topLevelItemCount(), 0);

    auto* selector = Ctl<CComboBoxAuto>(Page::IDC_SLOT);
    // Found by the slot's index kept as data, not by the text shown.
    const int index = selector->findData(1);
    ASSERT_GE(index, 0);
    PickChoice(selector, selector->itemText(index));
    EXPECT_EQ(page.List()->topLevelItemCount(), 0);
    for (int id : {Page::IDC_GRID, Page::IDC_DRAG_GRID, Page::IDC_COLORED_ROWS, Page::IDC_FAST_REDRAW,
                   Page::IDC_DOUBLE_BUFFERING, Page::IDC_SYSTEM_FONT})
        EXPECT_FALSE(Ctl(id)->isEnabled()) << id;
    EXPECT_FALSE(Ctl<QPushButton>(Page::IDC_CHANGE_FONT)->isEnabled());
    EXPECT_FALSE(Ctl<CColorButton>(Page::IDC_BKG_COLOR)->isEnabled());
    SaveScreenshot(m_sheet.get(), QStringLiteral("app_options_tables_page_no_description"));

    auto* start = Ctl<CComboBoxAuto>(Page::IDC_START);
    EXPECT_EQ(start->currentData().toInt(), 1) << "a slot starts from its own set";
    PickChoice(start, start->itemText(start->findData(-1)));
    EXPECT_EQ(start->currentText(), QStringLiteral("Default"));
    Ok();
    // The default of 5 is neither the slot's own set, 1, nor the shared one, -1, so a missing
    // entry cannot pass for either. Choosing the shared set also takes the slot number out of the
    // start key, as the next check shows.
    EXPECT_EQ(ReadProfile()->GetProfileInt(QStringLiteral("Initialization\\01"), QStringLiteral("Start"), 5), -1);
    EXPECT_EQ(other->m_nStartSection, -1);
    EXPECT_EQ(other->GetStartDocumentKey(QStringLiteral("TRADES"), QString(), QString()),
              QStringLiteral("Documents\\TRADES"));
}

// Here the sheet comes from the window's own command and is modal, so a timer works it from
// inside.
TEST_F(TablesPage, TheTradesWindowsOptionsSelectTradesAndOkRemembersIt)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* trades = OpenTable(QStringLiteral("TRADES"));
    ASSERT_NE(trades, nullptr);
    App().m_settings.newOptionsStyle = 0;
    bool seen = false;
    QTimer poll;
    // Ticks until a sheet is active, however long it takes to come up. The flag is set before
    // anything else is done, so later ticks leave the sheet alone.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* sheet = qobject_cast<COptions*>(QApplication::activeModalWidget());
        if (!sheet || seen)
            return;
        seen = true;
        Page& page = sheet->TablesPage();
        EXPECT_EQ(sheet->ActiveIndex(), 2);
        QTreeWidgetItem* current = page.List()->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->isSelected());
        const size_t index = current->data(0, Qt::UserRole).toULongLong();
        EXPECT_EQ(page.Records()[index]->m_strName, QStringLiteral("TRADES"));
        EXPECT_EQ(page.List()->selectedItems().size(), 1);
        // OK closes the modal sheet, which lets RunViewCommand return and the timer be stopped.
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("ctl1")), Qt::LeftButton);
    });
    poll.start(20);
    RunViewCommand(*trades->View(), viewcmd::Options);
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(ReadProfile()->GetProfileString(QStringLiteral("Initialization"), QStringLiteral("OptionsTable"), QString()),
              QStringLiteral("TRADES"));
}

TEST_F(TablesPage, OnlyAWholeFontRecordIsTakenAndItsSizeIsShownInPoints)
{
    // Points are the height times 72 over the dots per inch, rounded: 13 x 72 / 96 is 9.75, shown
    // as 10; at 120 dots it is 7.8, shown as 8; 12 x 72 / 96 is exactly 9.
    EXPECT_EQ(Page::FontText(Record(QStringLiteral("Arial"), -13), 96), QStringLiteral("Arial; 10pt"));
    EXPECT_EQ(Page::FontText(Record(QStringLiteral("Arial"), -13), 120), QStringLiteral("Arial; 8pt"));
    EXPECT_EQ(Page::FontText(Record(QStringLiteral("Arial"), -12), 96), QStringLiteral("Arial; 9pt"));

    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    Page& first = Open();
    // Two tables the slot has open at the gateway but shows in no window.
    QStringList windowless;
    // Takes the first two records without a window, because the font of a table shown in a window
    // need not come from the stored record written below.
    for (const auto& record : first.Records())
        if (FindTableFrames(m_nSlot, record->m_strName).isEmpty() && windowless.size() < 2)
            windowless << record->m_strName;
    ASSERT_EQ(windowless.size(), 2);
    // The first sheet served only to list the tables. It is closed before the records are stored,
    // so the next one reads them; the reference to its page is not used after this.
    m_sheet.reset();
    const QByteArray short91 = Record(QStringLiteral("Courier"), -20).left(91);
    const QByteArray whole = Record(QStringLiteral("Arial"), -13);
    auto store = [&](const QString& table, const QByteArray& record) {
        AppProfile()->WriteProfileBinary(s.GetStartDocumentKey(table, QString(), QString()), QStringLiteral("LF"), record);
    };
    store(windowless[0], short91);
    store(windowless[1], whole);

    Page& page = Open();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = qRound(screen->logicalDotsPerInchY());
    Select({windowless[0]});
    // The shortened record is passed over as a whole and the page's own font shown instead, not a
    // font made of the part that is there.
    EXPECT_EQ(Ctl<QLineEdit>(Page::IDC_FONT)->text(), Page::FontText(LogFontFromFont(page.font()), dpi))
        << "a record of 91 bytes is no font";
    Select({windowless[1]});
    EXPECT_EQ(Ctl<QLineEdit>(Page::IDC_FONT)->text(), Page::FontText(whole, dpi));
    // The size in points depends on the screen, so the literal text is compared only at 96 dots
    // per inch.
    if (dpi == 96) {
        EXPECT_EQ(Ctl<QLineEdit>(Page::IDC_FONT)->text(), QStringLiteral("Arial; 10pt"));
    }
    // Two fonts: no text.
    Select(windowless);
    EXPECT_EQ(Ctl<QLineEdit>(Page::IDC_FONT)->text(), QString());
}

} // namespace
