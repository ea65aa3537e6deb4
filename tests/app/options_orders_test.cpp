// The Orders page of the options sheet: the type choice and the derived
// initial order kind, the fixed amount that only "Fixed:" edits, and the
// market lists the session completes when it next loads its settings.
#include "support/ShellFixture.h"

#include "app/Options.h"
#include "app/OptionsPageFilters.h"
#include "app/OptionsPages.h"
#include "controls/ComboBoxAuto.h"
#include "session/RequestSocket.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTest>

namespace {

using Page = COptionsPageFilters;

// Drives the Orders page of a live options sheet with simulated clicks and keys, then compares
// what the widgets show, what the slot's members hold and what the profile stores under the slot's
// Filters section. The profile is prepared before the shell starts, so the session and the page
// both begin from the stored order type. The sheet is opened for slot 0, and OK or Apply carries
// the page's values to the slot and the profile. A later LoadSettings on the slot shows what the
// session makes of the stored values.
class OrdersPage : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        Prepare([](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
            // A limited order of the second type, as the user left it.
            p.WriteProfileInt(QStringLiteral("Filters\\00"), QStringLiteral("InitialOrderType"), 1);
        });
        // A failed start ends SetUp here with m_slot and m_sheet still null; googletest then skips
        // the test body but still runs TearDown.
        ASSERT_TRUE(Start());
        m_slot = App().GetSlot(0);
        // The first argument is the slot the sheet edits and the last is the page it opens on,
        // index 3 being the Orders page.
        m_sheet = std::make_unique<COptions>(0, 2008, &Frame(), 3);
        m_sheet->show();
    }
    void TearDown() override
    {
        // The sheet was built on the frame, so it goes before the base class takes the shell down.
        // After a failed start this resets a null pointer, which does nothing.
        m_sheet.reset();
        CShellFixture::TearDown();
    }
    // Controls are found by object name, "ctl" followed by the id, so id 12 would be "ctl12". The
    // result is null when no child has both that name and type T.
    template <class T = QLineEdit>
    T* Ctl(int id) const
    {
        return m_sheet->OrdersPage().findChild<T*>(QStringLiteral("ctl%1").arg(id));
    }
    // A click on the box or circle (a button's text ends before its width).
    void Click(int id)
    {
        // QAbstractButton is the common base of radio buttons and check boxes, so one helper
        // serves both.
        auto* button = Ctl<QAbstractButton>(id);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        // The selection is deleted by its own key because an empty text sends no keys at all:
        // without this, typing QString() would leave the old text in place.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void Ok() { QTest::mouseClick(m_sheet->findChild<QPushButton*>(QStringLiteral("ctl1")), Qt::LeftButton); }
    void Apply() { QTest::mouseClick(m_sheet->ApplyButton(), Qt::LeftButton); }
    // Reads the section of slot 00. A missing entry comes back as -100, which no test expects, so
    // it can't be mistaken for a stored 0.
    int Stored(const char* key) const
    {
        return AppProfile()->GetProfileInt(QStringLiteral("Filters\\00"), QString::fromLatin1(key), -100);
    }

    // Borrowed from the application; the fixture doesn't delete it.
    CRequestSocket* m_slot = nullptr;
    std::unique_ptr<COptions> m_sheet;
};

TEST_F(OrdersPage, TheTypeChoiceGivesTheInitialOrderKind)
{
    EXPECT_EQ(m_sheet->ActiveIndex(), 3);
    EXPECT_TRUE(Ctl<QRadioButton>(Page::IDC_LIMITED)->isChecked()) << "limited by default";
    // Index 1 comes from the InitialOrderType that SetUp wrote to the profile.
    EXPECT_EQ(Ctl<QComboBox>(Page::IDC_ORDER_TYPE)->currentIndex(), 1);
    SaveScreenshot(m_sheet.get(), QStringLiteral("app_options_orders_page"));

    // One step of a running sequence: the page isn't reset between rows, so a row starts from what
    // the row before it left.
    struct Case {
        int button;
        int listIndex;   // -1: the list is left as it is
        int mktLimit, orderType, kind;
        bool listEnabled;
    };
    // The order of the rows matters. The first two leave the list alone and so still store type 1;
    // the limited rows then pick type 2 and type 0, giving kinds 4 and 2, which is the type plus
    // 2.
    const Case cases[] = {
        // "Market" keeps the limited order's type and gives kind 1.
        {Page::IDC_MARKET, -1, 1, 1, 1, false},
        {Page::IDC_FROM_PREVIOUS, -1, 0, 1, 0, false},
        {Page::IDC_LIMITED, 2, 2, 2, 4, true},   // "Withdraw Rest"
        {Page::IDC_LIMITED, 0, 2, 0, 2, true},   // "Add To Queue"
    };
    for (const Case& c : cases) {
        // Two rows click the same button, so the list index is added to tell them apart in a
        // failure message.
        SCOPED_TRACE(c.button * 10 + c.listIndex);
        Click(c.button);
        auto* list = Ctl<QComboBox>(Page::IDC_ORDER_TYPE);
        EXPECT_EQ(list->isEnabled(), c.listEnabled);
        // In the last row "Limited" is already checked when it is clicked, and Apply must be
        // available there too.
        EXPECT_TRUE(m_sheet->ApplyButton()->isEnabled());
        if (c.listIndex >= 0) {
            QString why;
            ASSERT_TRUE(realinput::Pick(list, list->itemText(c.listIndex), &why)) << why.toStdString();
        }
        Apply();
        // Slot and profile are compared separately, because Apply has to update the running
        // session as well as the stored settings.
        EXPECT_EQ(m_slot->m_nInitialMktLimit, c.mktLimit);
        EXPECT_EQ(m_slot->m_nInitialOrderType, c.orderType);
        EXPECT_EQ(m_slot->m_nInitialOrderKind, c.kind);
        EXPECT_EQ(Stored("InitialMktLimit"), c.mktLimit);
        EXPECT_EQ(Stored("InitialOrderType"), c.orderType);
        // The session derives the same kind from what was stored.
        m_slot->LoadSettings();
        EXPECT_EQ(m_slot->m_nInitialOrderKind, c.kind);
    }
}

// Switches the amount from automatic to fixed and back, to show that the choice governs editing
// while the number itself is kept and stored either way.
TEST_F(OrdersPage, OnlyFixedEditsTheAmountAndTheAmountIsStoredWhatever)
{
    auto* amount = Ctl(Page::IDC_FIXED_AMOUNT);
    auto* spin = Ctl<CStepUpDown>(Page::IDC_FIXED_AMOUNT_SPIN);
    EXPECT_TRUE(Ctl<QRadioButton>(Page::IDC_AMOUNT_AUTO)->isChecked()) << "automatic by default";
    EXPECT_TRUE(amount->isReadOnly());
    EXPECT_FALSE(spin->isEnabled());

    Click(Page::IDC_AMOUNT_FIXED);
    EXPECT_FALSE(amount->isReadOnly());
    EXPECT_TRUE(spin->isEnabled());
    Type(amount, QStringLiteral("25"));
    // The arrow works on the text just typed: 25 becomes 26.
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(amount->text(), QStringLiteral("26"));
    // Down from 0 stays at 0.
    Type(amount, QStringLiteral("0"));
    spin->Step(-1);
    EXPECT_EQ(amount->text(), QStringLiteral("0"));
    // The text is typed while "Fixed" is still chosen, since the field turns read-only with the
    // next click.
    Type(amount, QStringLiteral("31 lots"));

    Click(Page::IDC_AMOUNT_AUTO);
    EXPECT_TRUE(amount->isReadOnly());
    EXPECT_FALSE(spin->isEnabled());
    Ok();
    // Type 1 is the automatic amount. The 31 typed earlier is stored beside it and not dropped.
    EXPECT_EQ(m_slot->m_nInitialAmountType, 1);
    EXPECT_EQ(m_slot->m_nFixedAmount, 31) << "the number the text begins with";
    EXPECT_EQ(Stored("InitialAmountType"), 1);
    EXPECT_EQ(Stored("FixedAmount"), 31);
}

TEST_F(OrdersPage, ListsAreStoredAsTypedAndTheSessionAddsItsOwnMarkets)
{
    Type(Ctl(Page::IDC_ORDER_MARKETS), QStringLiteral("FOND,CURR"));
    // An empty list is a valid entry and has to be stored as empty.
    Type(Ctl(Page::IDC_NEG_DEAL_MARKETS), QString());
    Type(Ctl(Page::IDC_CCP_ORDER_BOARDS), QStringLiteral("EQRP"));
    Click(Page::IDC_ORDER_END);
    Click(Page::IDC_NOTIFY_REMOVED);
    Apply();
    // The "?" default separates a missing entry from one stored empty, which the NegDealMarkets
    // check depends on.
    auto text = [](const char* key) {
        return AppProfile()->GetProfileString(QStringLiteral("Filters\\00"), QString::fromLatin1(key), QStringLiteral("?"));
    };
    EXPECT_EQ(text("OrderMarkets"), QStringLiteral("FOND,CURR"));
    EXPECT_EQ(text("NegDealMarkets"), QString());
    EXPECT_EQ(text("CcpOrderBoards"), QStringLiteral("EQRP"));
    EXPECT_EQ(m_slot->m_strOrderMarkets, QStringLiteral("FOND,CURR"));
    // One click turned the end time on. The removal notice went from on to off, while the notice
    // for additions was not clicked and keeps its 1.
    EXPECT_EQ(Stored("OrderEndTimeEnabled"), 1);
    EXPECT_EQ(Stored("NotifyWhenAdded"), 1);
    EXPECT_EQ(Stored("NotifyWhenRemoved"), 0);

    // The additions appear in the slot when it reads its settings, not at Apply: "FOND,CURR" gains
    // ",FNDT", and the empty list becomes "RPST" with no leading comma.
    m_slot->LoadSettings();
    EXPECT_EQ(m_slot->m_strOrderMarkets, QStringLiteral("FOND,CURR,FNDT"));
    EXPECT_EQ(m_slot->m_strNegDealMarkets, QStringLiteral("RPST"));
    EXPECT_EQ(m_slot->m_bOrderEndTimeEnabled, 1);
    EXPECT_EQ(m_slot->m_bNotifyWhenRemoved, 0);
}

TEST_F(OrdersPage, AnotherSlotChosenOnThePageIsTheOneStored)
{
    CRequestSocket* other = App().GetSlot(3);
    ASSERT_NE(other, nullptr);
    // Set on the session object alone, so finding it on the page later shows that the page refills
    // from the slot chosen.
    other->m_strCcpNegDealBoards = QStringLiteral("PSRP");
    auto* selector = Ctl<CComboBoxAuto>(Page::IDC_SLOT);
    // The slot number is looked up as item data, because it need not equal the position in the
    // list; findData gives -1 when it is absent.
    const int index = selector->findData(3);
    ASSERT_GE(index, 0);
    QString why;
    ASSERT_TRUE(realinput::Pick(selector, selector->itemText(index), &why)) << why.toStdString();
    EXPECT_EQ(m_sheet->OrdersPage().Slot(), 3);
    EXPECT_EQ(Ctl(Page::IDC_CCP_NEG_DEAL_BOARDS)->text(), QStringLiteral("PSRP"));
    Click(Page::IDC_MARKET);
    Ok();
    EXPECT_EQ(other->m_nInitialMktLimit, 1);
    EXPECT_EQ(AppProfile()->GetProfileInt(QStringLiteral("Filters\\03"), QStringLiteral("InitialMktLimit"), -1), 1);
    // 2 is the value of a limited order, which slot 0 had from the start.
    EXPECT_EQ(m_slot->m_nInitialMktLimit, 2) << "the sheet's own slot is untouched";
    EXPECT_FALSE(AppProfile()->HasEntry(QStringLiteral("Filters\\00"), QStringLiteral("InitialMktLimit")));
}

} // namespace
