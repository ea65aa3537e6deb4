// The options sheet: which pages apply, the page remembered, the slot made
// current, its opacity; the Connection page and the Events page.
#include "support/ModalScript.h"
#include "support/ShellFixture.h"

#include "app/Options.h"
#include "app/OptionsPages.h"
#include "controls/ComboBoxAuto.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "platform/DataFolder.h"
#include "session/RequestSocket.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>

#include <cmath>

namespace {

// Shares a prepared profile and small file helpers among tests that open the options sheet for
// different slots. SetUp doesn't start the shell: each test calls Start itself, so it can first
// add profile entries of its own. A test then builds a sheet for a slot and a page, works its
// controls, and checks the slot, the application settings, the profile or the log file. Slot 02
// gets a server and port, and the server list holds that server twice in different case, which
// shows whether the Connection page was applied.
class OptionsSheet : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        Prepare([](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("NewOptionsStyle"), 0);
            p.WriteProfileString(QStringLiteral("Initialization\\02"), QStringLiteral("RemoteServer"), QStringLiteral("abc"));
            p.WriteProfileInt(QStringLiteral("Initialization\\02"), QStringLiteral("RemotePort"), 7800);
            p.WriteProfileString(QStringLiteral("Servers"), QStringLiteral("Server0"), QStringLiteral("abc"));
            p.WriteProfileString(QStringLiteral("Servers"), QStringLiteral("Server1"), QStringLiteral("abcd"));
            p.WriteProfileString(QStringLiteral("Servers"), QStringLiteral("Server2"), QStringLiteral("xyz"));
            p.WriteProfileString(QStringLiteral("Servers"), QStringLiteral("Server3"), QStringLiteral("ABC"));
        });
    }
    // The first key typed replaces the selection. An empty text would send no key and change
    // nothing, so callers pass text that isn't empty.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Gives the path of the first client log in the folder, in QDir's default name order, or an
    // empty string when there is none.
    static QString LogFileIn(const QString& folder)
    {
        const QDir dir(AppDataPath(folder));
        const QStringList files = dir.entryList({QStringLiteral("Client_*.log")}, QDir::Files);
        return files.isEmpty() ? QString() : dir.filePath(files.first());
    }
    // A file that can't be opened reads as empty, so a check that it contains some text then
    // fails.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(OptionsSheet, OnlyShownPagesApplyAndTheLastActivatedPageIsRemembered)
{
    ASSERT_TRUE(Start());
    // A current slot different from the sheet's slot 5 makes the later change to 5 visible.
    App().SetCurrentSlot(2);
    {
        // Opened on the Events page: the Connection page is never built nor applied.
        COptions sheet(5, 2008, &Frame(), 6);
        // The script is set before DoModal, because DoModal doesn't return until something closes
        // the dialog, here the click on OK.
        WhenModal([](QWidget* dialog) {
            auto* s = static_cast<COptions*>(dialog);
            EXPECT_EQ(s->ActiveIndex(), 6);
            SaveScreenshot(dialog, QStringLiteral("app_options_events_page"));
            QTest::mouseClick(Ctl<QPushButton>(dialog, COptions::IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(sheet.DoModal(), COptions::IDOK);
        EXPECT_FALSE(sheet.ConnectionPage().IsCreated());
        // Slot 05 had no port entry in the prepared profile, and an applied Connection page would
        // have written one.
        EXPECT_FALSE(AppProfile()->HasEntry(QStringLiteral("Initialization\\05"), QStringLiteral("RemotePort")));
        // Applying the Connection page removes copies of the server from this list, so the
        // surviving "ABC" is a second sign that it didn't run.
        EXPECT_EQ(AppProfile()->GetProfileString(QStringLiteral("Servers"), QStringLiteral("Server3"), QString()),
                  QStringLiteral("ABC"));
        EXPECT_EQ(App().m_settings.optionsPage, 6);
    }
    EXPECT_EQ(App().CurrentSlot(), 5) << "the sheet's slot is current after it";

    // Back to 2, so that the 5 seen after Cancel isn't left over from the first sheet.
    App().SetCurrentSlot(2);
    {
        COptions sheet(5, 2008, &Frame(), 0);
        WhenModal([](QWidget* dialog) {
            auto* s = static_cast<COptions*>(dialog);
            // The sheet opens on page 0, so the script leaves it for page 3 and returns, making
            // page 0 the last one activated.
            for (int page : {3, 0})
                s->Tabs()->setCurrentIndex(page);
            SaveScreenshot(dialog, QStringLiteral("app_options_connection_page"));
            QTest::mouseClick(Ctl<QPushButton>(dialog, COptions::IDCANCEL), Qt::LeftButton);
        });
        EXPECT_EQ(sheet.DoModal(), COptions::IDCANCEL);
    }
    // The remembered page moves from 6 to 0 although the sheet was cancelled: it records where the
    // user was, not what was accepted.
    EXPECT_EQ(App().m_settings.optionsPage, 0);
    EXPECT_EQ(App().CurrentSlot(), 5) << "after Cancel as after OK";
}

TEST_F(OptionsSheet, OpacityFollowsTheModalDialogsSetting)
{
    // Adds to the entries from SetUp and has to come before Start.
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("ModalDialogsOpacity"), 60); });
    ASSERT_TRUE(Start());
    COptions sheet(0, 2008, &Frame(), 1);
    sheet.show();
    // The setting is a percentage: 60 of 100 is 0.6, and 0.6 * 255 = 153. Comparing rounded steps
    // of 255 avoids an exact test on floating-point values.
    EXPECT_EQ(int(std::lround(sheet.windowOpacity() * 255)), 153);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(Ctl<QPushButton>(&sheet, COptions::ID_APPLY_NOW)->text(), QStringLiteral("Apply"));
    SaveScreenshot(&sheet, QStringLiteral("app_options_monitor_page"));
}

// Applies the Connection page twice to a session that looks open: first with a change that needs
// no reconnect, then with one that does. The question must appear just for the second, and
// answering No must hold back the connection parameters alone.
TEST_F(OptionsSheet, ConnectionPageAsksOnlyForConnectionParametersOfAnOpenSession)
{
    ASSERT_TRUE(Start());
    CRequestSocket* slot = App().GetSlot(2);
    slot->m_nState = SS_READY;   // looks connected; No keeps the session as it is
    COptions sheet(2, 2008, &Frame(), 0);
    sheet.show();
    QWidget* page = &sheet.ConnectionPage();

    // A caption alone asks nothing.
    Type(Ctl<QLineEdit>(page, COptionsPage1::IDC_CAPTION), QStringLiteral(" Main "));
    QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(m_boxes.isEmpty());
    // The spaces typed around the caption are trimmed: " Main " is kept as "Main".
    EXPECT_EQ(slot->m_strCaption, QStringLiteral("Main"));

    // A port answered No stays as it was, in the session and the profile.
    m_nBoxAnswer = 7;
    // The new port and the reconnect time go into the same Apply, so the test can show that a No
    // to the port doesn't discard the rest of the page.
    Type(Ctl<QLineEdit>(page, COptionsPage1::IDC_REMOTE_PORT), QStringLiteral("7900"));
    // "20" seconds of silence are raised to 30, shown and stored.
    ClickCheck(Ctl<QCheckBox>(page, COptionsPage1::IDC_RECONNECT));
    Type(Ctl<QLineEdit>(page, COptionsPage1::IDC_RECONNECT_SECONDS), QStringLiteral("20"));
    QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
    // The first Apply asked nothing, so this one box belongs to the second.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].endsWith(QStringLiteral("To change these parameters, you need to close current connection. Continue?")));
    EXPECT_EQ(slot->m_nRemotePort, 7800);
    const QString section = QStringLiteral("Initialization\\02");
    // 7800 is the port the fixture stored for slot 02.
    EXPECT_EQ(AppProfile()->GetProfileInt(section, QStringLiteral("RemotePort"), -1), 7800);
    EXPECT_EQ(slot->m_nNoResponseReconnect, 30);
    EXPECT_EQ(Ctl<QLineEdit>(page, COptionsPage1::IDC_RECONNECT_SECONDS)->text(), QStringLiteral("30"));
    EXPECT_EQ(AppProfile()->GetProfileInt(section, QStringLiteral("NoResponseReconnect"), -1), 30);
    // The login digest is never written.
    EXPECT_FALSE(AppProfile()->HasEntry(section, QStringLiteral("Pass")));
    // With "x" as the default, an empty result means the entry exists and is empty, not that it is
    // missing.
    EXPECT_EQ(AppProfile()->GetProfileString(section, QStringLiteral("Password"), QStringLiteral("x")), QString());

    // Only exact copies of the server (in any case) leave the list: "abcd" stays.
    QStringList servers;
    // The whole list of ten is read. The prepared abc, abcd, xyz, ABC should come back as abc,
    // abcd, xyz followed by stored empty entries; a "?" would mean an entry was never written.
    for (int i = 0; i < 10; ++i)
        servers << AppProfile()->GetProfileString(QStringLiteral("Servers"), QStringLiteral("Server%1").arg(i), QStringLiteral("?"));
    EXPECT_EQ(servers, (QStringList{QStringLiteral("abc"), QStringLiteral("abcd"), QStringLiteral("xyz"), QString(), QString(),
                                    QString(), QString(), QString(), QString(), QString()}));
    // The open state was only pretended, so it is undone before the sheet and the shell are taken
    // down.
    slot->m_nState = SS_DISCONNECTED;
}

TEST_F(OptionsSheet, ConnectionPageRefusesPortsOutOfRangeAndWritesTheChosenSlot)
{
    ASSERT_TRUE(Start());
    COptions sheet(2, 2008, &Frame(), 0);
    sheet.show();
    QWidget* page = &sheet.ConnectionPage();
    struct Case {
        const char* remote;
        const char* base;
        bool accepted;
    };
    // The values sit on the edges of the range: a remote port of 0 or 65536 is refused, a base
    // port of 65536 is refused even beside a good remote port, and 65535 is accepted for both.
    const Case cases[] = {{"0", "0", false}, {"65536", "0", false}, {"7801", "65536", false}, {"65535", "65535", true}};
    for (const Case& c : cases) {
        // Cleared for each row so that the count below is the row's own: one box for a refusal,
        // none for an accepted pair.
        m_boxes.clear();
        Type(Ctl<QLineEdit>(page, COptionsPage1::IDC_REMOTE_PORT), QString::fromLatin1(c.remote));
        Type(Ctl<QLineEdit>(page, COptionsPage1::IDC_BASE_PORT), QString::fromLatin1(c.base));
        // ApplyPages is called directly because its result tells whether the page accepted its
        // values, which a click on Apply would not show.
        EXPECT_EQ(sheet.ApplyPages(), c.accepted) << c.remote << " " << c.base;
        EXPECT_EQ(m_boxes.size(), c.accepted ? 0 : 1) << c.remote << " " << c.base;
    }
    EXPECT_EQ(App().GetSlot(2)->m_nRemotePort, 65535);

    // Slot 03 chosen in the page's selector: its own section is written.
    auto* selector = Ctl<CComboBoxAuto>(page, COptionsPage1::IDC_SLOT);
    ASSERT_NE(selector, nullptr);
    QString why;
    // Here the item is taken by its position in the list, and the next check confirms that
    // position 3 is slot 3.
    ASSERT_TRUE(realinput::Pick(selector, selector->itemText(3), &why)) << why.toStdString();
    EXPECT_EQ(sheet.ConnectionPage().Slot(), 3);
    Type(Ctl<QLineEdit>(page, COptionsPage1::IDC_CAPTION), QStringLiteral("Third"));
    ASSERT_TRUE(sheet.ApplyPages());
    EXPECT_EQ(AppProfile()->GetProfileString(QStringLiteral("Initialization\\03"), QStringLiteral("SlotCaption"), QString()),
              QStringLiteral("Third"));
    EXPECT_EQ(App().GetSlot(3)->m_strCaption, QStringLiteral("Third"));
    // Slot 2, for which the sheet was opened, must not receive the caption typed for slot 3.
    EXPECT_EQ(App().GetSlot(2)->m_strCaption, QString());
}

// An up arrow pressed while its field holds the largest number the field
// reads leaves that number, on every page: the sum past it was undefined.
TEST_F(OptionsSheet, AnUpArrowAtTheLargestNumberStaysThereOnEveryPage)
{
    ASSERT_TRUE(Start());
    COptions sheet(2, 2008, &Frame(), 0);
    sheet.show();
    QTabBar* tabs = sheet.Tabs()->tabBar();
    // Counts the fields really tested, so that the test can't pass by finding none.
    int tried = 0;
    for (int i = 0; i < tabs->count(); ++i) {
        QString why;
        // Each tab is clicked before its page is searched: a page is built when it is first shown,
        // and its controls count as visible only while it is the current one.
        ASSERT_TRUE(realinput::Click(tabs, tabs->tabRect(i).center(), Qt::LeftButton, Qt::NoModifier, &why))
            << why.toStdString();
        QWidget* page = sheet.Tabs()->currentWidget();
        for (CStepUpDown* spin : page->findChildren<CStepUpDown*>()) {
            // A hidden or disabled arrow can't be clicked. Some are disabled by a choice on their
            // page, as the fixed amount's are while the amount is automatic.
            if (!spin->isVisible() || !spin->isEnabled())
                continue;
            // The field is taken as the first line edit under the arrows' parent, so this relies
            // on arrows and their own field sharing a parent that has no earlier line edit.
            auto* edit = spin->parentWidget()->findChild<QLineEdit*>();
            const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
            ASSERT_NE(edit, nullptr) << spin->objectName().toStdString();
            // The pair is addressed by child order below, where the first button is the up arrow.
            ASSERT_EQ(arrows.size(), 2);
            // The largest 32-bit signed number; one step more would not fit in an int.
            Type(edit, QStringLiteral("2147483647"));
            ASSERT_TRUE(realinput::Click(arrows[0], arrows[0]->rect().center(), Qt::LeftButton, Qt::NoModifier, &why))
                << why.toStdString();
            // The text is read back as a number, so the check doesn't depend on how the field
            // formats it.
            EXPECT_EQ(LeadingNumber(edit->text(), true), INT32_MAX)
                << tabs->tabText(i).toStdString() << " " << spin->objectName().toStdString() << ": "
                << edit->text().toStdString();
            ++tried;
        }
    }
    SaveScreenshot(&sheet, QStringLiteral("app_options_arrow_at_the_largest_number"));
    EXPECT_GE(tried, 10) << "the sheet's number fields with arrows";
}

TEST_F(OptionsSheet, EventsPageSwitchRulesAndTheClientLogFolder)
{
    ASSERT_TRUE(Start());
    COptions sheet(0, 2008, &Frame(), 6);
    sheet.show();
    QWidget* page = &sheet.EventsPage();
    auto box = [page](int id) { return Ctl<QCheckBox>(page, id); };
    // The switches below the COM master switch 1561. The four in fires are part of this list and
    // depend on 1563 as well.
    const int comSwitches[] = {1562, 1563, 1564, 1565, 1566, 1567, 1568, 1569};
    const int fires[] = {1564, 1565, 1566, 1567};

    ClickCheck(box(1561));   // All COM Events on
    // While the master is on, all eight switches below it are disabled, 1563 included.
    for (int id : comSwitches)
        EXPECT_FALSE(box(id)->isEnabled()) << id;
    box(1563)->setChecked(true);                     // All Fires stays on
    ClickCheck(box(1561));   // All COM Events off
    // With the master off again, 1562, 1563, 1568 and 1569 come back, but 1564 to 1567 stay
    // disabled because 1563 is still checked.
    for (int id : comSwitches) {
        const bool fire = std::find(std::begin(fires), std::end(fires), id) != std::end(fires);
        EXPECT_EQ(box(id)->isEnabled(), !fire) << id;
    }
    // The main events have a master of their own, with five switches under it.
    ClickCheck(box(1560));   // All Main Events on
    for (int id : {1080, 1611, 1612, 1610, 1614})
        EXPECT_FALSE(box(id)->isEnabled()) << id;

    // A new folder: the next lines go to a client log there.
    auto* folder = Ctl<QLineEdit>(page, COptionsPageEvents::IDC_FOLDER);
    Type(folder, QStringLiteral("logs_new"));
    QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(App().m_settings.logsDir, QStringLiteral("logs_new"));
    // 1563 was set from code while it was disabled, and its value is still applied.
    EXPECT_EQ(App().m_settings.comAllFires, 1);
    EXPECT_EQ(App().m_settings.mainAllEvents2, 1);
    // The settings and the loggers keep separate copies of the switch, so both are checked after
    // Apply.
    EXPECT_EQ(MainAllEvents2(), 1) << "the switch reaches the loggers at once";
    LogTrace(QStringLiteral("first line in the new folder"));
    // Looked up after a line has been logged, so that the log in the new folder has had a reason
    // to exist.
    const QString file = LogFileIn(QStringLiteral("logs_new"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(Read(file).contains("first line in the new folder"));

    // Unchecking "Write to folder:" stops the log at once.
    ClickCheck(box(COptionsPageEvents::IDC_WRITE_TO_FOLDER));
    // The folder field follows the box immediately, while the end of the logging is checked after
    // Apply.
    EXPECT_TRUE(folder->isReadOnly());
    QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
    LogTrace(QStringLiteral("a line nobody writes"));
    EXPECT_FALSE(Read(file).contains("a line nobody writes"));
    EXPECT_EQ(App().m_settings.enableClientLog, 0);
}

} // namespace
