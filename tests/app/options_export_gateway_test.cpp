// The Export page against slots connected to the local gateway: the
// security's export entry saved by "Set" and "Clear" and announced to the
// slot's table windows, the live export switched on by Apply, the question
// asked while it runs (a "No" stores nothing), a disconnected slot, and the
// lists of another slot.
#include "support/ModalScript.h"
#include "support/ShellFixture.h"

#include "app/AppMessageBox.h"
#include "app/Options.h"
#include "app/OptionsPageMetastock.h"
#include "app/OptionsPages.h"
#include "controls/ComboBoxAuto.h"
#include "platform/DataFolder.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tables/rows/Security.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"
#include "tools/gateway/LocalGateway.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>

namespace {

using Page = COptionsPageMetastock;

// A table window that records the notices its view would get.
class CNoticeFrame : public CFakeTableFrame {
public:
    using CFakeTableFrame::CFakeTableFrame;
    // Messages other than WM_VIEW_LISTSCHANGED are dropped, so an unrelated notice cannot upset
    // the counts the tests compare. The payload goes unread; the message and its two numbers are
    // enough.
    void OnSlotNotice(int message, int wparam, int lparam, const CSlotPayload*) override
    {
        if (message == WM_VIEW_LISTSCHANGED)
            m_listNotices.push_back({wparam, lparam});
    }
    // Holds {wparam, lparam} in order of arrival and is not emptied between steps, so a test
    // counts from the opening of the window: one pair after "Set", two after "Clear".
    std::vector<std::array<int, 2>> m_listNotices;
};

// Both lists are assigned even when the arguments are left out. The tests on slot 0 count on TQBR
// and Brenvik being offered with the lists empty, while a scenario given its own lists offers just
// those: slot 1 shows XTST beside "*".
gateway::Scenario ExportScenario(QList<gateway::BoardSetup> boards = {}, QList<gateway::SecuritySetup> securities = {})
{
    gateway::Scenario scenario = gateway::Scenario::Demo();
    // The securities' market, so that the page's list (filtered by the
    // login's market) holds them.
    scenario.loginHeaders.insert(QStringLiteral("MarketID"), QStringLiteral("FNDT"));
    scenario.boards = std::move(boards);
    scenario.securities = std::move(securities);
    return scenario;
}

// Slot 0 is connected to m_gate, and slot 1 to m_otherGate if TwoSlots() says so. The sheet is not
// opened by SetUp: a test calls OpenSheet first, since Ctl, Choose, Items and Apply work through
// m_page or m_sheet.
class ExportPage : public CShellFixture {
protected:
    // The gateways start on port 0, which leaves the choice of a free port to the system. The real
    // number is known only afterwards, so they must be up before the profile is prepared, and the
    // profile must be ready before the shell starts and connects.
    void SetUp() override
    {
        CShellFixture::SetUp();
        QString error;
        ASSERT_TRUE(m_gate.Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
        if (TwoSlots()) {
            ASSERT_TRUE(m_otherGate.Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
        }
        // Table windows opened from here on are CNoticeFrame, which OpenWindow relies on for its
        // cast. TearDown registers the plain fake windows again for the tests that follow.
        RegisterWindowFactory(QString(), [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
            return new CNoticeFrame(slot, params, area);
        });
        // Stands in for the user at the connect dialog: the password is filled with the login,
        // here "demo", and true lets the connection go ahead.
        SetConnectDialogHook([](QWidget*, int, ConnectDialogValues& values) {
            values.password = values.login;
            return true;
        });
        // The index in this list is the slot number. With one gateway it has one entry, so slot 1
        // gets no server settings and is not waited for below.
        QList<int> ports{m_gate.Port()};
        if (TwoSlots())
            ports << m_otherGate.Port();
        Prepare([ports](CProfile& p) {
            for (int slot = 0; slot < ports.size(); ++slot) {
                // The slot number is put after a fixed zero: slot 0 gives "Initialization\00",
                // slot 1 "Initialization\01". This two-digit form holds for slots below 10.
                const QString section = QStringLiteral("Initialization\\0%1").arg(slot);
                p.WriteProfileString(section, QStringLiteral("RemoteServer"), QStringLiteral("127.0.0.1"));
                p.WriteProfileInt(section, QStringLiteral("RemotePort"), ports[slot]);
                p.WriteProfileString(section, QStringLiteral("Login"), QStringLiteral("demo"));
                p.WriteProfileInt(section, QStringLiteral("ShowConnectBox"), 1);
            }
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
        });
        ASSERT_TRUE(Start());
        for (int slot = 0; slot < ports.size(); ++slot) {
            CRequestSocket* s = App().GetSlot(slot);
            // Connecting needs the event loop, so the slot is pumped until it is both ready and
            // connected. The pages fill their lists from the slot, and a test that began earlier
            // could find them empty. The state is printed if the wait runs out.
            ASSERT_TRUE(PumpUntil([&] { return s->GetState() == SS_READY && s->IsConnected(); }))
                << slot << ": " << s->GetState();
        }
        m_slot = App().GetSlot(0);
    }
    // The order matters. The sheet was built on the main frame and must not outlive it, so it goes
    // before the shell. The gateways stop last, when the shell that talks to them is down.
    // m_otherGate is stopped even where it was not started.
    void TearDown() override
    {
        m_sheet.reset();
        CShellFixture::TearDown();
        RegisterFakeTableWindows();
        SetConnectDialogHook({});
        m_gate.Stop();
        m_otherGate.Stop();
    }
    virtual bool TwoSlots() const { return false; }

    // The 4 appears twice and must stay the same: it is the page the sheet opens on and the page
    // fetched for m_page. m_page is not owned; it is valid as long as m_sheet holds this sheet.
    void OpenSheet(int slot)
    {
        m_sheet = std::make_unique<COptions>(slot, 2008, &Frame(), 4);
        m_sheet->show();
        m_page = qobject_cast<Page*>(m_sheet->Page(4));
        ASSERT_NE(m_page, nullptr);
    }
    // This member hides the free function of the same name, hence the "::" inside and wherever a
    // test looks for a control outside the page, such as the sheet's OK button. Without a type it
    // returns a line edit.
    template <class T = QLineEdit>
    T* Ctl(int id) const
    {
        return ::Ctl<T>(m_page, id);
    }
    // Selecting the old text first makes the keys replace it: "7" typed over "0" gives "7", not
    // "07" or "70". The text goes in as key events, as a user's would, rather than through
    // setText.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Matches the start of an item, so "Brenvik" is found whether or not the item carries the "
    // [exp]" mark at its end. If several items start alike, the first one is taken.
    void Choose(int comboId, const QString& text)
    {
        auto* combo = Ctl<CComboBoxAuto>(comboId);
        const int index = combo->findText(text, Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }
    QStringList Items(int comboId) const
    {
        QStringList items;
        auto* combo = Ctl<CComboBoxAuto>(comboId);
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // Looks in slot 0 whatever slot the page shows. The row belongs to the slot and can be null,
    // so the tests check it before use.
    CLSecurity* Security(const QString& board, const QString& code) const
    {
        return m_slot->FindSecurity(board, code, false);
    }
    void Apply() { QTest::mouseClick(m_sheet->ApplyButton(), Qt::LeftButton); }
    // The slot is made current first because OpenTableWindow is given no slot. It stays current
    // afterwards. The result is null if no such window opened or if it is not a CNoticeFrame.
    CNoticeFrame* OpenWindow(int slot, const QString& table)
    {
        App().SetCurrentSlot(slot);
        App().OpenTableWindow(table, 0, 0, 0, 1);
        return dynamic_cast<CNoticeFrame*>(FindTableFrames(slot, table).value(0));
    }
    // The fallback is a number the tests never expect, so a missing key cannot pass for a stored 0
    // or 1.
    int StoredInt(const QString& section, const QString& key, int fallback = -99) const
    {
        return ReadProfile()->GetProfileInt(section, key, fallback);
    }
    QString StoredText(const QString& section, const QString& key) const
    {
        return ReadProfile()->GetProfileString(section, key, QStringLiteral("<none>"));
    }

    gateway::CLocalGateway m_gate{ExportScenario()};
    // Its board and security differ from those of m_gate, so a list left over from the wrong slot
    // shows at once.
    gateway::CLocalGateway m_otherGate{
        ExportScenario({{QStringLiteral("XTST"), QStringLiteral("Test board"), QStringLiteral("FOND"), QString()}},
                       {{QStringLiteral("XTST"), QStringLiteral("ZMEY"), QStringLiteral("Zmey Works"),
                         QStringLiteral("Zmey")}})};
    CRequestSocket* m_slot = nullptr;
    std::unique_ptr<COptions> m_sheet;
    Page* m_page = nullptr;
};

TEST_F(ExportPage, ADisconnectedSlotCannotChooseSecuritiesNorSetEntries)
{
    // SetUp writes server settings for slots 0 and 1 at most, so slot 2 has no connection in any
    // of these tests.
    ASSERT_EQ(App().GetSlot(2)->GetState(), SS_DISCONNECTED);
    OpenSheet(2);
    SaveScreenshot(m_sheet.get(), QStringLiteral("app_options_export_disconnected"));
    for (int id : {Page::IDC_BOARD, Page::IDC_SECURITY, Page::IDC_SET, Page::IDC_CLEAR, Page::IDC_SYMBOL,
                   Page::IDC_ROW_NUMBER, Page::IDC_ROW_NUMBER_SPIN})
        EXPECT_FALSE(Ctl<QWidget>(id)->isEnabled()) << id;
    // The workbook's settings stay editable: the export is no connection's.
    EXPECT_TRUE(Ctl<QWidget>(Page::IDC_BROWSE)->isEnabled());
    EXPECT_FALSE(Ctl(Page::IDC_FILE)->isReadOnly());
    EXPECT_EQ(Ctl(Page::IDC_FILE)->text(), QStringLiteral("Export02.xls"));
    EXPECT_TRUE(Ctl<QCheckBox>(Page::IDC_HIDDEN)->isChecked());
}

TEST_F(ExportPage, SetAndClearSaveTheEntryAtOnceAndTellOnlyThisSlotsTableWindows)
{
    // Both windows show the same table and differ in their slot alone, so the slot is what decides
    // who is told.
    CNoticeFrame* ours = OpenWindow(0, QStringLiteral("ALL_TRADES"));
    CNoticeFrame* other = OpenWindow(1, QStringLiteral("ALL_TRADES"));
    ASSERT_TRUE(ours && other);
    OpenSheet(0);
    Choose(Page::IDC_BOARD, QStringLiteral("TQBR"));
    Choose(Page::IDC_SECURITY, QStringLiteral("Brenvik"));
    CLSecurity* row = Security(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(Ctl<QPushButton>(Page::IDC_SET)->isEnabled());
    // Not on the sheet yet: Clear has nothing to take off and says so.
    auto* clear = Ctl<QPushButton>(Page::IDC_CLEAR);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(clear->toolTip().contains(QStringLiteral("not on the sheet"))) << clear->toolTip().toStdString();
    Type(Ctl(Page::IDC_SYMBOL), QStringLiteral("BRV-X"));
    // The step starts from the typed text: 4 and one step up make 5, the row expected in the
    // security and in the profile below.
    Type(Ctl(Page::IDC_ROW_NUMBER), QStringLiteral("4"));
    Ctl<CStepUpDown>(Page::IDC_ROW_NUMBER_SPIN)->Step(1);
    EXPECT_FALSE(m_sheet->ApplyButton()->isEnabled()) << "the entry is saved by Set, not by Apply";

    QTest::mouseClick(Ctl<QPushButton>(Page::IDC_SET), Qt::LeftButton);
    // The row, the profile and the page are checked with no pumping in between: "Set" has changed
    // all three by the time the click returns.
    EXPECT_EQ(row->PersonalSymbol, QStringLiteral("BRV-X"));
    EXPECT_EQ(row->PersonalRow, 5);
    EXPECT_EQ(row->PersonalExport, 1);
    const QString lists = QStringLiteral("PersonalLists\\SECURITIES\\00");
    EXPECT_EQ(StoredText(lists, row->ProfileKey() + QStringLiteral("_Symbol")), QStringLiteral("BRV-X"));
    EXPECT_EQ(StoredInt(lists, row->ProfileKey() + QStringLiteral("_Row")), 5);
    EXPECT_EQ(StoredInt(lists, row->ProfileKey() + QStringLiteral("_Export")), 1);
    EXPECT_TRUE(Ctl<QCheckBox>(Page::IDC_EXPORT)->isChecked());
    EXPECT_TRUE(Ctl<CComboBoxAuto>(Page::IDC_SECURITY)->currentText().endsWith(QStringLiteral(" [exp]")));
    EXPECT_EQ(Ctl(Page::IDC_SYMBOL)->text(), QStringLiteral("BRV-X"));
    // This check has to stay ahead of PumpUntil, and nothing that runs the event loop may be put
    // before it, or the notice could already be here.
    EXPECT_TRUE(ours->m_listNotices.empty()) << "posted, not sent";
    ASSERT_TRUE(PumpUntil([&] { return !ours->m_listNotices.empty(); }));
    EXPECT_EQ(ours->m_listNotices, (std::vector<std::array<int, 2>>{{0, 0}}));
    // The loop has just run far enough to deliver slot 0's notice, so an empty list here means
    // that slot 1 was passed over, not that it is late.
    EXPECT_TRUE(other->m_listNotices.empty());
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_TRUE(clear->toolTip().isEmpty());
    SaveScreenshot(m_sheet.get(), QStringLiteral("app_options_export_set"));

    // Clear takes the mark only; symbol and row stay.
    QTest::mouseClick(Ctl<QPushButton>(Page::IDC_CLEAR), Qt::LeftButton);
    EXPECT_EQ(row->PersonalExport, 0);
    EXPECT_EQ(row->PersonalSymbol, QStringLiteral("BRV-X"));
    EXPECT_EQ(row->PersonalRow, 5);
    EXPECT_EQ(StoredInt(lists, row->ProfileKey() + QStringLiteral("_Export")), 0);
    EXPECT_FALSE(Ctl<QCheckBox>(Page::IDC_EXPORT)->isChecked());
    EXPECT_FALSE(Ctl<CComboBoxAuto>(Page::IDC_SECURITY)->currentText().endsWith(QStringLiteral(" [exp]")));
    ASSERT_TRUE(PumpUntil([&] { return ours->m_listNotices.size() == 2; }));
    EXPECT_FALSE(clear->isEnabled()) << "off the sheet again";
    EXPECT_TRUE(Ctl<QPushButton>(Page::IDC_SET)->isEnabled());

    // OK stores the chosen security as the slot's.
    QTest::mouseClick(::Ctl<QPushButton>(m_sheet.get(), COptions::IDOK), Qt::LeftButton);
    EXPECT_EQ(m_slot->m_strSecBoard, QStringLiteral("TQBR"));
    EXPECT_EQ(m_slot->m_strSecCode, row->SECCODE);
    EXPECT_EQ(StoredText(QStringLiteral("Metastock\\00"), QStringLiteral("SecBoard")), QStringLiteral("TQBR"));
    // "Symbol" holds the personal symbol BRV-X, not the security's code, and it is still there
    // after "Clear" because that took the export mark alone.
    EXPECT_EQ(StoredText(QStringLiteral("Metastock\\00"), QStringLiteral("Symbol")), QStringLiteral("BRV-X"));
}

// The steps build on each other: the export started first keeps running through the questions, and
// values left on the page by one step are stored by a later one.
TEST_F(ExportPage, ApplyStartsTheExportAndANoWhileItRunsStoresNothing)
{
    OpenSheet(0);
    auto* active = Ctl<QCheckBox>(Page::IDC_ACTIVE);
    ClickCheck(active);
    ASSERT_TRUE(active->isChecked());
    Apply();
    EXPECT_EQ(m_slot->m_nMetastock, 1);
    // The name offered ends in ".xls", but the workbook written into the data folder is an
    // ".xlsx", and that is the name the page and the profile then show.
    EXPECT_TRUE(QFile::exists(AppDataPath(QStringLiteral("Export00.xlsx"))));
    EXPECT_EQ(Ctl(Page::IDC_BOOK)->text(), QStringLiteral("Export00.xlsx"));
    EXPECT_EQ(Ctl(Page::IDC_SHEET)->text(), QStringLiteral("Sheet1"));
    // The file is the running export's: it changes only while stopped.
    EXPECT_TRUE(Ctl(Page::IDC_FILE)->isReadOnly());
    EXPECT_FALSE(Ctl<QWidget>(Page::IDC_BROWSE)->isEnabled());
    EXPECT_EQ(StoredInt(QStringLiteral("Metastock\\00"), QStringLiteral("Metastock")), 1);
    EXPECT_EQ(StoredText(QStringLiteral("Metastock\\00"), QStringLiteral("ExcelBook")), QStringLiteral("Export00.xlsx"));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    SaveScreenshot(m_sheet.get(), QStringLiteral("app_options_export_running"));

    // "Set" answered No changes no entry.
    const QString question = LoadResString(4009) + u'|' + LoadResString(2014);
    Choose(Page::IDC_BOARD, QStringLiteral("TQBR"));
    Choose(Page::IDC_SECURITY, QStringLiteral("Brenvik"));
    CLSecurity* row = Security(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
    ASSERT_NE(row, nullptr);
    Type(Ctl(Page::IDC_SYMBOL), QStringLiteral("NO"));
    // Has to be set before the click, since the box is answered while the click is handled. It
    // stays in force, so the next Apply is answered No as well.
    m_nBoxAnswer = kAnswerNo;
    QTest::mouseClick(Ctl<QPushButton>(Page::IDC_SET), Qt::LeftButton);
    // A box is recorded as two strings joined by "|", which is why the question is put together
    // that way. Comparing the whole list also proves that it was asked exactly once.
    EXPECT_EQ(m_boxes, QStringList{question});
    EXPECT_FALSE(Ctl<QCheckBox>(Page::IDC_EXPORT)->isChecked());
    EXPECT_EQ(row->PersonalExport, 0);
    EXPECT_EQ(row->PersonalSymbol, QString());

    // A new upper row with the new board and "Hidden" cleared, answered No:
    // the old row shows again and nothing is stored anywhere.
    m_boxes.clear();
    Type(Ctl(Page::IDC_UPPER_ROW), QStringLiteral("7"));
    ClickCheck(Ctl<QCheckBox>(Page::IDC_HIDDEN));
    Apply();
    EXPECT_EQ(m_boxes, QStringList{question});
    EXPECT_EQ(Ctl(Page::IDC_UPPER_ROW)->text(), QStringLiteral("0"));
    EXPECT_EQ(m_slot->m_nExcelUpperRow, 0);
    EXPECT_EQ(m_slot->m_strSecBoard, QString());
    EXPECT_EQ(m_slot->m_bExcelHidden, 1);
    EXPECT_EQ(StoredInt(QStringLiteral("Metastock\\00"), QStringLiteral("ExcelUpperRow")), 0);
    EXPECT_EQ(StoredText(QStringLiteral("Metastock\\00"), QStringLiteral("SecBoard")), QString());
    EXPECT_EQ(StoredInt(QStringLiteral("Metastock\\00"), QStringLiteral("ExcelHidden")), 1);

    // Yes: the row and the rest go in.
    m_boxes.clear();
    m_nBoxAnswer = kAnswerYes;
    // Only the row is typed again, because the No put back just that field. The board and the
    // cleared "Hidden" were still waiting on the page, so this one Apply stores 7, TQBR and 0
    // together.
    Type(Ctl(Page::IDC_UPPER_ROW), QStringLiteral("7"));
    Apply();
    EXPECT_EQ(m_boxes, QStringList{question});
    EXPECT_EQ(m_slot->m_nExcelUpperRow, 7);
    EXPECT_EQ(m_slot->m_strSecBoard, QStringLiteral("TQBR"));
    EXPECT_EQ(m_slot->m_bExcelHidden, 0);
    EXPECT_EQ(StoredInt(QStringLiteral("Metastock\\00"), QStringLiteral("ExcelUpperRow")), 7);
    EXPECT_EQ(StoredInt(QStringLiteral("Metastock\\00"), QStringLiteral("ExcelHidden")), 0);

    // Off again: no question for the switch itself, the file is free again.
    m_boxes.clear();
    ClickCheck(Ctl<QCheckBox>(Page::IDC_ACTIVE));
    Apply();
    // The answer is still Yes here, so a question would pass unnoticed but for this check.
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(m_slot->m_nMetastock, 0);
    EXPECT_FALSE(Ctl(Page::IDC_FILE)->isReadOnly());
    EXPECT_TRUE(Ctl<QWidget>(Page::IDC_BROWSE)->isEnabled());
}

// The base asks TwoSlots() in SetUp, not in its constructor, so this override is in effect when
// the gateways are started.
class ExportPageTwoSlots : public ExportPage {
protected:
    bool TwoSlots() const override { return true; }
};

TEST_F(ExportPageTwoSlots, AnotherSlotShowsItsOwnBoardsAndSecurities)
{
    OpenSheet(0);
    EXPECT_TRUE(Items(Page::IDC_BOARD).contains(QStringLiteral("TQBR")));
    EXPECT_FALSE(Items(Page::IDC_BOARD).contains(QStringLiteral("XTST")));
    Choose(Page::IDC_BOARD, QStringLiteral("TQBR"));
    Choose(Page::IDC_SECURITY, QStringLiteral("Brenvik"));
    Type(Ctl(Page::IDC_UPPER_ROW), QStringLiteral("3"));

    auto* slot = Ctl<CComboBoxAuto>(Page::IDC_SLOT);
    // The item is found by the slot number in its data, so the test depends neither on its
    // position nor on its wording.
    const int other = slot->findData(1);
    QString why;
    ASSERT_TRUE(realinput::Pick(slot, slot->itemText(other), &why)) << why.toStdString();
    EXPECT_EQ(m_page->Slot(), 1);
    EXPECT_EQ(Items(Page::IDC_BOARD), (QStringList{QStringLiteral("*"), QStringLiteral("XTST")}));
    EXPECT_EQ(Items(Page::IDC_SECURITY).size(), 1);
    EXPECT_TRUE(Items(Page::IDC_SECURITY).value(0).contains(QStringLiteral("Zmey"))) << Items(Page::IDC_SECURITY).join(u',').toStdString();
    // The other slot's unapplied values are dropped.
    EXPECT_EQ(Ctl(Page::IDC_UPPER_ROW)->text(), QStringLiteral("0"));
    EXPECT_EQ(Ctl(Page::IDC_FILE)->text(), QStringLiteral("Export01.xls"));
    SaveScreenshot(m_sheet.get(), QStringLiteral("app_options_export_other_slot"));
    Apply();
    // The 3 typed for slot 0 was never applied. The Apply above acts on slot 1, so a value carried
    // along or stored in the wrong slot would show here.
    EXPECT_EQ(App().GetSlot(0)->m_nExcelUpperRow, 0);
}

} // namespace
