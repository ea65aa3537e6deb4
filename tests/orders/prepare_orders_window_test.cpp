// The "Prepare Orders" window driven through its controls: loading and
// saving files, activation against the local gateway (the transaction each
// type goes out as, the pause between them, a stop at the first refusal),
// and a session that frees its prepared orders while the window is open.
#include "controls/LoopGuard.h"
#include "support/GatewaySender.h"
#include "support/OrderFixture.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/support/EventWait.h"
#include "tests/support/Screenshot.h"

#include "controls/ListCtrlEx.h"
#include "core/Cp1251.h"
#include "controls/NumEdit.h"
#include "controls/WindowPlacement.h"
#include "orders/PrepareOrdersDlg.h"
#include "orders/PreparedOrderEditor.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Settlement.h"
#include "platform/DataFolder.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using namespace orderfixture;

// Makes the one application object the process may have, and only when none exists yet. argc and
// argv are static because Qt keeps referring to both for as long as the application lives; locals
// would dangle once this function returns. The object stays alive until the process ends.
void EnsureWidgetApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "orders_prepare_orders_window_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
}

// Finds a control by its numeric id through the object name: id 1504 is the child named "ctl1504",
// at any depth. The result is null when no child has both that name and type W. Callers
// dereference it at once, so the id and the class must match the window's real control.
template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

// Pending events run first, so that layout and repaints still in the queue are in the picture. An
// empty result from SaveScreenshot counts as a failure, but not a fatal one: the test goes on.
void Shot(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    EXPECT_FALSE(SaveScreenshot(window, name).isEmpty()) << name.toStdString();
}

// Gives each test its own temporary folder, settings profile, data folder and session, and
// replaces the file dialog by a recording stub. The process-wide settings changed in SetUp are put
// back in TearDown. Windows live in the test body, so they are gone before TearDown runs and
// before the session they show is destroyed.
class PrepareOrdersWindow : public ::testing::Test {
protected:
    // Runs once before the first test's fixture is built, as no widget can be created without an
    // application object.
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")));
        // The global profile is a plain pointer; m_profile keeps ownership, which is why TearDown
        // clears the pointer before the fixture frees the object.
        SetAppProfile(m_profile.get());
        // Whether the variable was set is kept apart from its value, because qgetenv returns an
        // empty array both for an unset and for an empty variable.
        m_hadDataDir = qEnvironmentVariableIsSet(kDataDirEnv);
        m_oldDataDir = qgetenv(kDataDirEnv);
        // Points the data folder into the temporary one. The folder itself is not created here; a
        // test that needs it on disk makes it with mkpath.
        qputenv(kDataDirEnv, QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        // Tests that read or write window settings use a section ending in "03", so a change of
        // this slot number has to be carried over to them.
        m_session.m_nSlot = 3;
        m_session.m_strCaption = QStringLiteral("demo");
        m_session.m_bClosed = 0;
        m_session.SetState(SS_READY);
        // GAZP is listed on two boards, so a security is identified by board and code together.
        // BRVK, the code that Add uses, is deliberately not among these.
        for (const auto& [board, code, name] :
             {std::tuple{"TQBR", "GAZP", "Gazprom"}, std::tuple{"TQBR", "SBER", "Sberbank"},
              std::tuple{"EQRP", "GAZP", "Gazprom repo"}}) {
            auto* s = new CLSecurity(MakeSecurity(QString::fromLatin1(board), QString::fromLatin1(code)));
            s->SHORTNAME = QString::fromLatin1(name);
            m_session.m_SECURITIES.AddTail(s);
        }
        // Stands in for the modal file dialog, which would wait for a user. It answers with the
        // path the test set for loading or saving; a path left empty plays a cancelled dialog. The
        // lambda captures the fixture, so the previous chooser has to be back before the fixture
        // goes.
        m_previousChooser = SetPreparedFileChooser(
            [this](QWidget*, bool open, const QString& folder, const QString& name, int& filterIndex) {
                // One entry per call, in the form folder|name|filter index, for example "<data
                // folder>|orders|1". Tests compare it whole or cut the folder out at the first
                // bar.
                m_offered.push_back(folder + u'|' + name + u'|' + QString::number(filterIndex));
                return open ? m_loadPath : m_savePath;
            });
    }

    void TearDown() override
    {
        SetPreparedFileChooser(m_previousChooser);
        SetAppProfile(nullptr);
        // A variable that was not set is removed again rather than left behind with an empty
        // value.
        if (m_hadDataDir)
            qputenv(kDataDirEnv, m_oldDataDir);
        else
            qunsetenv(kDataDirEnv);
    }

    // Builds the window on the fixture's session and runs the event loop once so that it is laid
    // out and painted. Tests that use Add call it before this, so the rows are already in the
    // session's list when the window is built. The sender is passed by reference and has to
    // outlive the returned window.
    std::unique_ptr<CPrepareOrdersDlg> Open(ITransactionSender& sender)
    {
        auto dlg = std::make_unique<CPrepareOrdersDlg>(m_session, sender);
        dlg->SetSessionValues(GatewaySession());
        dlg->show();
        QCoreApplication::processEvents();
        return dlg;
    }

    // The file is opened without text mode, so CR LF and tabs reach the disk exactly as given.
    // QFile creates no folders: the parent must exist. A failed open ends only this helper, while
    // the test continues with the failure recorded.
    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Appends a prepared order straight to the session's list, with the counterparty and stop
    // terms filled in whatever the type, so one helper serves "N", "S" and "A" rows. Prices are
    // integers scaled by PriceDecimals: 41260 with two decimals is 412.60. The list holds owning
    // pointers, so the returned reference survives later calls and is valid until the session
    // drops the order.
    CPreparedOrder& Add(const char* type, const char* board, const char* side, int price, const char* status = "O")
    {
        auto item = std::make_unique<CPreparedOrder>();
        item->OrderClass = QString::fromLatin1(type);
        item->SECBOARD = QString::fromLatin1(board);
        item->SECCODE = QStringLiteral("BRVK");
        item->ACCOUNT = QStringLiteral("L01-00000F00");
        item->BUYSELL = QString::fromLatin1(side);
        item->MKTLIMIT = QStringLiteral("L");
        item->CPFIRMID = QStringLiteral("MC0002");
        item->Terms().STOPTYPE = QStringLiteral("L");
        item->PRICE = price;
        item->Terms().ALERTPRICE = price;
        item->QUANTITY = item->BALANCE = 1;
        item->PriceDecimals = 2;
        item->ENTERTYPE = QStringLiteral("P");
        item->Status = QString::fromLatin1(status);
        CPreparedOrder& ref = *item;
        m_session.m_preparedOrders.push_back(std::move(item));
        return ref;
    }

    // Members are destroyed from the bottom up: the session goes before the profile, and the
    // profile before the temporary folder its file lies in. Keep this order when adding members.
    PinnedEnvironment m_env;
    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    CRequestSocket m_session;
    QString m_loadPath, m_savePath;
    QStringList m_offered;
    PreparedFileChooser m_previousChooser;
    bool m_hadDataDir = false;
    QByteArray m_oldDataDir;
};

// Follows a file through Load, the list, Save and Remove. The four data lines give two rows, and
// the same two rows are then written back, first one alone and then both.
TEST_F(PrepareOrdersWindow, LoadShowsTheOrdersAndSaveWritesThemBack)
{
    RecordingSender sender;
    m_loadPath = m_dir.filePath(QStringLiteral("in/orders.txt"));
    // The folder has to be there before WriteFile, and it differs from the data folder, so the
    // remembered folder checked below can only come from the chosen path.
    QDir().mkpath(m_dir.filePath(QStringLiteral("in")));
    // Columns in an order of their own; the unknown security and the last
    // line without CR LF are not loaded.
    WriteFile(m_loadPath, "PRICE\tSECCODE\tSECBOARD\tTYPE\tBUYSELL\tQUANTITY\tACCOUNT\r\n"
                          "12,5\tGAZP\tTQBR\tN\tB\t10\tL01-00000F00\r\n"
                          "12.345\tSBER\tTQBR\tS\tS\t3\tL01-00000F00\r\n"
                          "1\tNONE\tTQBR\tN\tB\t1\tX\r\n"
                          "7\tGAZP\tTQBR\tN\tB\t1\tX");
    auto dlg = Open(sender);
    EXPECT_FALSE(Ctl<QPushButton>(dlg.get(), 1)->isEnabled()) << "nothing selected, Activate All off";
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1504), Qt::LeftButton);

    // Fatal on purpose: the checks below index rows 0 and 1.
    ASSERT_EQ(dlg->RowCount(), 2);
    EXPECT_EQ(Ctl<QLabel>(dlg.get(), 1513)->text(), QStringLiteral("Orders loaded: 2."));
    // A decimal comma is read like a point: "12,5" becomes 1250 at two decimals. In the next row
    // "12.345" has one digit too many and is rounded, not cut: 1235, where truncation would give
    // 1234.
    EXPECT_EQ(dlg->RowItem(0)->PRICE, 1250);
    EXPECT_EQ(dlg->RowItem(1)->PRICE, 1235);
    EXPECT_EQ(dlg->RowItem(1)->ShortName, QStringLiteral("Sberbank"));
    EXPECT_EQ(dlg->List()->GetItemText(0, kColPrice), QStringLiteral("12.50"));
    // Nothing has been chosen yet in this profile, so Load starts in the data folder, with
    // "orders" as the suggested name and filter 1.
    EXPECT_EQ(m_offered.value(0), AppDataFolder() + QStringLiteral("|orders|1"));
    // The folder is the chosen path up to its last "/".
    EXPECT_EQ(m_profile->GetProfileString(QStringLiteral("PrepareOrders"), QStringLiteral("InitialDir")),
              m_dir.filePath(QStringLiteral("in")));
    Shot(dlg.get(), QStringLiteral("prepare_orders_loaded"));

    // Save writes the selected row only, unless Save All is on.
    m_savePath = m_dir.filePath(QStringLiteral("out.txt"));
    dlg->SelectRows({1});
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1507), Qt::LeftButton);
    QFile saved(m_savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // Two line ends are the heading line and the one selected row. The next check shows the price
    // written as rounded on loading, 12.35, and the short name taken from the session, as the
    // loaded file had no such column.
    EXPECT_EQ(bytes.count("\r\n"), 2) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\tSBER\tSberbank\t12.35\t3\t")) << bytes.constData();

    Ctl<QCheckBox>(dlg.get(), 1511)->setChecked(true);
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1507), Qt::LeftButton);
    // An open QFile cannot be opened again; closing it also makes the second read start at the
    // beginning.
    saved.close();
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The heading and two rows. Three also proves that the second Save replaced the file:
    // appending to the first result would give five.
    EXPECT_EQ(saved.readAll().count("\r\n"), 3);

    // Remove with Remove All empties the slot's list.
    Ctl<QCheckBox>(dlg.get(), 1510)->setChecked(true);
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1100), Qt::LeftButton);
    EXPECT_EQ(dlg->RowCount(), 0);
    EXPECT_TRUE(m_session.m_preparedOrders.empty());
}

// Where Load and Save start, by the folder the settings keep: the one last
// chosen while it is there, else the data folder, whatever folder the
// program was started from.
TEST_F(PrepareOrdersWindow, LoadAndSaveStartInTheDataFolderUnlessAFolderWasChosenThere)
{
    const QString data = AppDataFolder();
    // Creates the data folder along with its "lists" subfolder; both are needed, since a kept
    // folder counts only while it exists. The folder "gone" below is never created.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/lists")));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("chosen"))));
    struct Case {
        const char* what;
        std::optional<QString> kept;   // the folder the settings keep; none: never written
        QString offered;
    };
    // The order matters: values written to the profile stay there for the following cases, so
    // "first use", which writes nothing, has to come first. "." names a folder that exists, the
    // working one, and still must lead to the data folder; "lists" is relative and is resolved
    // against the data folder.
    const Case cases[] = {
        {"first use", std::nullopt, data},
        {"the first default", QStringLiteral("."), data},
        {"a folder chosen before", m_dir.filePath(QStringLiteral("chosen")), m_dir.filePath(QStringLiteral("chosen"))},
        {"a folder since removed", m_dir.filePath(QStringLiteral("gone")), data},
        {"a name inside the data folder", QStringLiteral("lists"), data + QStringLiteral("/lists")},
    };
    RecordingSender sender;
    // Save needs something to write before it asks for a file. The row supplies it, and Save All
    // below makes a selection unnecessary.
    Add("N", "TQBR", "B", 12000);
    auto dlg = Open(sender);
    Ctl<QCheckBox>(dlg.get(), 1511)->setChecked(true);
    for (const Case& c : cases) {
        // Load and Save remember their folders under separate keys, so every case runs once for
        // each key with the button that reads it.
        for (const char* key : {"InitialDir", "OutInitialDir"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + key);
            if (c.kept)
                m_profile->WriteProfileString(QStringLiteral("PrepareOrders"), QString::fromLatin1(key), *c.kept);
            // Cleared before each click, so that the size check proves this click asked exactly
            // once.
            m_offered.clear();
            // The chooser is cancelled: nothing is loaded or written.
            const bool load = QLatin1String(key) == QLatin1String("InitialDir");
            QTest::mouseClick(Ctl<QPushButton>(dlg.get(), load ? 1504 : 1507), Qt::LeftButton);
            ASSERT_EQ(m_offered.size(), 1);
            EXPECT_EQ(m_offered.front().section(u'|', 0, 0), c.offered);
        }
    }
    // Still the one row added at the start: the cancelled Loads neither added nor removed
    // anything.
    EXPECT_EQ(dlg->RowCount(), 1);
}

// Normal, Address and Change prepare in the order windows: a window not
// given them greys the three and says why, instead of buttons that do nothing.
TEST_F(PrepareOrdersWindow, WithoutTheOrderWindowsTheirButtonsAreGreyedAndSayWhy)
{
    RecordingSender sender;
    Add("N", "TQBR", "B", 12000);
    auto dlg = Open(sender);
    // With a row selected, the grey buttons cannot be explained by an empty selection; only the
    // absent editor is left as the reason.
    dlg->SelectRows({0});
    for (int id : {1501, 1503, 1502}) {
        auto* button = Ctl<QPushButton>(dlg.get(), id);
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
    }
    // A stub is enough, because the test never clicks the buttons: it is the presence of an editor
    // that enables them and clears the tooltip.
    dlg->SetEditor([](QWidget*, bool, bool, CLOrder&, bool&) { return false; });
    for (int id : {1501, 1503, 1502}) {
        auto* button = Ctl<QPushButton>(dlg.get(), id);
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
        EXPECT_TRUE(button->toolTip().isEmpty()) << button->text().toStdString();
    }
}

// A place the window was left at on a larger screen, reaching past this
// one's edge, is brought back whole onto this screen.
TEST_F(PrepareOrdersWindow, APlaceLeftOnALargerScreenComesBackWholeOnThisOne)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    WindowPlacement wp;
    // The left edge lies 100 pixels inside the right border of the screen and the top 80 above its
    // bottom, so a 640 by 400 window sticks out by 539 pixels to the right and 319 downwards.
    wp.normal = QRect(room.right() - 100, room.bottom() - 80, 640, 400);
    // Written before the window is opened, in the section of slot 3, since that is where the
    // window looks up its place.
    m_profile->WriteProfileBinary(QStringLiteral("Dialogs\\PrepareOrdersDlg\\03"), QStringLiteral("WP"),
                                  EncodeWindowPlacement(wp));
    RecordingSender sender;
    auto dlg = Open(sender);
    // The frame geometry includes title bar and borders, so the decoration too has to fit on the
    // screen. The size check further down uses the inner size: the window may be moved, not
    // shrunk.
    EXPECT_TRUE(room.contains(dlg->frameGeometry()))
        << dlg->frameGeometry().x() << "," << dlg->frameGeometry().y() << " " << dlg->frameGeometry().width() << "x"
        << dlg->frameGeometry().height() << " on " << room.width() << "x" << room.height() << " placed at "
        << wp.normal.x() << "," << wp.normal.y();
    EXPECT_EQ(dlg->size(), QSize(640, 400)) << "cut although the screen holds it";
}

// Five rows produce four transactions: board and type together pick the name, as "N" goes out as
// ORDER on TQBR but as CCP_REPO_ORDER on EQRP, and the row with status "M" is passed over. Times
// are taken where the gateway journals each arrival, so the pauses are measured at the receiving
// end.
TEST_F(PrepareOrdersWindow, ActivationSendsEachTypeThroughTheGatewayWithItsPause)
{
    gateway::CLocalGateway gate;
    ASSERT_TRUE(gate.Start(0));
    GatewaySender sender(gate);
    ASSERT_TRUE(sender.Connected());
    // Guards the times, which the sink may append from a thread other than the test's.
    std::mutex lock;
    std::vector<qint64> times;
    QElapsedTimer clock;
    clock.start();
    gate.SetJournalSink([&](const gateway::JournalEntry&) {
        std::lock_guard guard(lock);
        times.push_back(clock.elapsed());
    });

    Add("N", "TQBR", "B", 41260);
    Add("S", "TQBR", "S", 41000);
    Add("A", "TQBR", "B", 41260);
    Add("N", "EQRP", "B", 41260);
    Add("N", "TQBR", "B", 41260, "M");
    auto dlg = Open(sender);
    // No row is selected here, so it is Activate All that enables the button checked below.
    Ctl<QCheckBox>(dlg.get(), 1509)->setChecked(true);
    Ctl<QLineEdit>(dlg.get(), 1698)->setText(QStringLiteral("150"));
    ASSERT_TRUE(Ctl<QPushButton>(dlg.get(), 1)->isEnabled());
    // The click returns only when the whole run is over, pauses included, so journal and status
    // line can be read straight after it.
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1), Qt::LeftButton);

    const QList<gateway::JournalEntry> journal = gate.Journal();
    ASSERT_EQ(journal.size(), 4);
    EXPECT_EQ(journal[0].name, QStringLiteral("ORDER"));
    EXPECT_EQ(journal[1].name, QStringLiteral("STOPORDER"));
    EXPECT_EQ(journal[1].iface, QStringLiteral("broker"));
    EXPECT_EQ(journal[2].name, QStringLiteral("NEGDEAL"));
    EXPECT_EQ(journal[3].name, QStringLiteral("CCP_REPO_ORDER"));
    {
        // Each gap is held against 145 instead of the 150 ms entered, leaving 5 ms for timer
        // granularity and whole-millisecond rounding. There is no upper limit, so a slow machine
        // does not fail the test.
        std::lock_guard guard(lock);
        ASSERT_EQ(times.size(), 4u);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], 145) << i;
    }
    // The number of errors is counted from the journal's negative results, so the test does not
    // depend on which of the four the gateway accepts. A refused order still counts as activated,
    // hence the fixed 4.
    EXPECT_EQ(Ctl<QLabel>(dlg.get(), 1513)->text(),
              QStringLiteral("Orders activated: %1, skipped: 1, errors: %2.")
                  .arg(4)
                  .arg(std::count_if(journal.begin(), journal.end(),
                                     [](const gateway::JournalEntry& e) { return e.result < 0; })));
    EXPECT_EQ(dlg->RowItem(4)->Status, QStringLiteral("M")) << "skipped, untouched";
    EXPECT_EQ(Ctl<QPushButton>(dlg.get(), 1)->text(), QStringLiteral("Activate"));
    Shot(dlg.get(), QStringLiteral("prepare_orders_activated"));

    // All rows sent already: nothing goes out the second time.
    for (int row = 0; row < dlg->RowCount(); ++row)
        dlg->RowItem(row)->Status = QStringLiteral("M");
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1), Qt::LeftButton);
    EXPECT_EQ(gate.Journal().size(), 4);
    EXPECT_EQ(Ctl<QLabel>(dlg.get(), 1513)->text(), QStringLiteral("Orders activated: 0, skipped: 5, errors: 0."));
    // Stopped while the mutex and the times still exist: they are declared after the gateway, so
    // they are destroyed before it, and the sink refers to them.
    gate.Stop();
}

// Three equal rows end in three different states: the first is sent, the second refused, the third
// never tried. The run's length shows that the refusal ended it at once.
TEST_F(PrepareOrdersWindow, StopOnAnyErrorEndsAtTheFirstRefusalWithoutItsPause)
{
    gateway::CLocalGateway gate;
    ASSERT_TRUE(gate.Start(0));
    GatewaySender sender(gate);
    ASSERT_TRUE(sender.Connected());
    // The gateway refuses the transaction after the first.
    std::atomic<int> seen{0};
    // The fault is switched on from the sink, after the first transaction has been journalled. Set
    // before the run it would hit the first row, and the pause between a good and a refused row
    // could not be measured.
    gate.SetJournalSink([&](const gateway::JournalEntry&) {
        if (seen++ == 0)
            gate.GetFaults().refuseTransactions = 1;
    });
    for (int i = 0; i < 3; ++i)
        Add("N", "TQBR", "B", 41260);
    auto dlg = Open(sender);
    Ctl<QCheckBox>(dlg.get(), 1509)->setChecked(true);
    Ctl<QCheckBox>(dlg.get(), 1704)->setChecked(true);
    // Pauses of two seconds: a second one would make the run four seconds
    // at least, however fast or slow the two transactions are.
    Ctl<QLineEdit>(dlg.get(), 1698)->setText(QStringLiteral("2000"));
    QElapsedTimer run;
    run.start();
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1), Qt::LeftButton);
    EXPECT_LT(run.elapsed(), 4000) << "one pause after the first row, none after the refused one";
    EXPECT_GE(run.elapsed(), 2000);

    // A refused transaction is journalled too, so two entries mean that the third row was not
    // sent.
    ASSERT_EQ(gate.Journal().size(), 2) << gate.Journal().value(0).replyText.toStdString() << " / "
                                        << dlg->RowItem(0)->Result.toStdString();
    // "M" marks a sent order, "E" a refused one, and "O" one still ready, which is what the
    // untouched third row keeps.
    EXPECT_EQ(dlg->RowItem(0)->Status, QStringLiteral("M"));
    EXPECT_EQ(dlg->RowItem(1)->Status, QStringLiteral("E"));
    EXPECT_EQ(dlg->RowItem(1)->Result, gate.GetFaults().RefusalText());
    EXPECT_EQ(dlg->RowItem(2)->Status, QStringLiteral("O"));
    EXPECT_EQ(Ctl<QLabel>(dlg.get(), 1513)->text(),
              QStringLiteral("Orders activated: 2, skipped: 0, errors: 1. Stopped on error."));
    // The failed row shows its reply in the result box when selected.
    dlg->SelectRows({1});
    // Read through the property, so the test need not know which text widget class the result box
    // is.
    EXPECT_EQ(Ctl<QWidget>(dlg.get(), 1506)->property("plainText").toString(), gate.GetFaults().RefusalText());
    Shot(dlg.get(), QStringLiteral("prepare_orders_stopped_on_error"));
    gate.Stop();
}

// The window's rows refer to orders that the session owns, so closing the session has to empty the
// list before anything draws or reads it again.
TEST_F(PrepareOrdersWindow, ClosingTheSessionEmptiesTheOpenWindow)
{
    RecordingSender sender;
    Add("N", "TQBR", "B", 41260);
    Add("S", "TQBR", "S", 41000);
    auto dlg = Open(sender);
    ASSERT_EQ(dlg->RowCount(), 2);
    m_session.CloseSession(0);
    EXPECT_TRUE(m_session.m_preparedOrders.empty());
    EXPECT_EQ(dlg->RowCount(), 0);
    // Drawing again touches no freed item.
    dlg->repaint();
    Shot(dlg.get(), QStringLiteral("prepare_orders_session_closed"));
}

// The orders disappear while the activation loop is in the middle of them. After its pause the
// loop must notice this and stop, without going on to rows two and three.
TEST_F(PrepareOrdersWindow, ClosingTheSessionDuringARunEndsItSafely)
{
    RecordingSender sender;
    for (int i = 0; i < 3; ++i)
        Add("N", "TQBR", "B", 41260);
    auto dlg = Open(sender);
    Ctl<QCheckBox>(dlg.get(), 1509)->setChecked(true);
    // The pause has to be clearly longer than the 10 ms after which the session is closed, so that
    // the closing falls inside it.
    Ctl<QLineEdit>(dlg.get(), 1698)->setText(QStringLiteral("50"));
    // The first transaction's pause serves a timer that closes the session.
    sender.answer = [&](const SentTransaction&, QString& reply) {
        // Only scheduled here: the session closes after this answer has returned and its row is
        // dealt with, when the pause runs the event loop.
        QTimer::singleShot(10, [&] { m_session.CloseSession(0); });
        reply = QStringLiteral("Accepted");
        return int64_t(101);
    };
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1), Qt::LeftButton);
    // One of three rows went out, and further down Activating() must be false, so the run has
    // ended and is not merely waiting.
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_TRUE(m_session.m_preparedOrders.empty());
    EXPECT_EQ(dlg->RowCount(), 0);
    EXPECT_FALSE(dlg->Activating());
}

// Answers the next modal order window: the amount typed, then OK. A window
// that stays open after OK is cancelled, so that no test waits for a user.
void AnswerOrderWindow(const QString& amount, bool& answered)
{
    // Must be called before the click that opens the window: that click does not return until the
    // modal window closes, and the timer fires inside the window's own event loop. `answered` is
    // held by reference and has to outlive the timer.
    auto* timer = new QTimer;
    // Shared, so the lambda can count its ticks without being mutable. At 50 ms a tick, the timer
    // gives up and removes itself once the waiting exceeds kHangMs.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, amount, &answered] {
        // Any other modal widget fails the cast and counts as "not open yet".
        auto* w = dynamic_cast<COrderDlg1*>(QApplication::activeModalWidget());
        if (!w) {
            if (++*tries * 50 > testwait::kHangMs)
                timer->deleteLater();
            return;
        }
        // Stopped before anything below runs events; otherwise a further tick could answer the
        // same window twice. deleteLater, because the timer owns the connection to the lambda that
        // is running now.
        timer->stop();
        timer->deleteLater();
        EXPECT_FALSE(SaveScreenshot(w, QStringLiteral("prepare_orders_order_window")).isEmpty());
        CNumEdit* edit = Ctl<CNumEdit>(w, 1113);
        // Selecting everything makes the typed digits replace the value the window opened with.
        edit->selectAll();
        QTest::keyClicks(edit, amount);
        CNumEdit* price = Ctl<CNumEdit>(w, 1115);
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("120"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(SaveScreenshot(w, QStringLiteral("prepare_orders_order_window_filled")).isEmpty());
        QTest::mouseClick(Ctl<QPushButton>(w, 1), Qt::LeftButton);
        // Taken before the reject below, so a window that OK did not close reports false, and the
        // modal loop still ends.
        answered = !w->isVisible();
        if (w->isVisible())
            w->reject();
    });
    timer->start(50);
}

// Adds a row through Normal, then edits it through Change, with a sender that must stay unused.
// The price typed is 120, which the row has to hold as 12000 at two decimals.
TEST_F(PrepareOrdersWindow, NormalAndChangeGoThroughThePrepareOnlyOrderWindow)
{
    RecordingSender sender;
    auto* board = new CLBoard();
    board->BOARDID = QStringLiteral("TQBR");
    board->MARKETID = QStringLiteral("FOND");
    m_session.m_BOARDS.AddTail(board);
    // The order window is expected to open on the session's current security; the test types no
    // code and finds SBER in the new row.
    m_session.m_strCurrentBoardID = QStringLiteral("TQBR");
    m_session.m_strCurrentSecCode = QStringLiteral("SBER");
    OrderWindowContext context;
    context.session = GatewaySession();
    context.slotCaption = QStringLiteral("demo");
    context.brokerRef = QStringLiteral("demo/local");
    context.server = QStringLiteral("MICEX");
    context.tradeAccounts = {QStringLiteral("L01-00000F00")};
    context.boards.push_back(board);
    // The fixture put only CLSecurity objects in this list, so the cast result is used unchecked.
    // The market code is set equal to the board's MARKETID so that board and securities belong
    // together.
    for (CItem* item : m_session.m_SECURITIES) {
        auto* s = dynamic_cast<CLSecurity*>(item);
        s->MARKETCODE = QStringLiteral("FOND");
        s->BID = s->OFFER = 12000;
        context.securities.push_back(s);
    }
    context.sender = &sender;
    // Messages are collected instead of shown, since a real message box would wait for a user. The
    // last text explains a failed answer in the assertion output.
    std::vector<QString> boxes;
    const OrderBoxHandler previous = SetOrderBoxHandler(
        [&](QWidget*, const QString&, const QString& text, OrderBoxIcon) { boxes.push_back(text); });
    auto dlg = Open(sender);
    dlg->SetEditor(OrderWindowEditor([&] { return context; }));

    bool answered = false;
    AnswerOrderWindow(QStringLiteral("7"), answered);
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1501), Qt::LeftButton);
    ASSERT_TRUE(answered) << (boxes.empty() ? std::string() : boxes.back().toStdString());
    ASSERT_EQ(dlg->RowCount(), 1);
    CPreparedOrder* item = dlg->RowItem(0);
    EXPECT_EQ(item->OrderClass, QStringLiteral("N"));
    EXPECT_EQ(item->Status, QStringLiteral("O"));
    EXPECT_EQ(item->ENTERTYPE, QStringLiteral("P"));
    EXPECT_EQ(item->SECCODE, QStringLiteral("SBER"));
    EXPECT_EQ(item->ShortName, QStringLiteral("Sberbank"));
    EXPECT_EQ(item->QUANTITY, 7);
    EXPECT_EQ(item->BALANCE, 7);
    EXPECT_EQ(item->PriceDecimals, 2);
    EXPECT_EQ(item->PRICE, 12000);

    // Change takes the window's order back into the same item, ready again.
    item->Status = QStringLiteral("E");
    // A refused row is imitated, so the checks after Change can tell that the status was reset and
    // the old reply cleared.
    item->Result = QStringLiteral("Refused");
    dlg->SelectRows({0});
    answered = false;
    AnswerOrderWindow(QStringLiteral("9"), answered);
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1502), Qt::LeftButton);
    ASSERT_TRUE(answered) << (boxes.empty() ? std::string() : boxes.back().toStdString());
    ASSERT_EQ(dlg->RowCount(), 1);
    // The same pointer as before: Change edits the order in place rather than replacing it.
    EXPECT_EQ(dlg->RowItem(0), item);
    EXPECT_EQ(item->QUANTITY, 9);
    EXPECT_EQ(item->Status, QStringLiteral("O"));
    EXPECT_TRUE(item->Result.isEmpty());
    EXPECT_TRUE(sender.sent.empty()) << "prepared, never sent";
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    // The handler refers to the local `boxes`, so it is taken out before that goes.
    SetOrderBoxHandler(previous);
}

// Answers the next modal deal window: the direction and amount chosen,
// then OK; cancelled when OK leaves it open. `shown` receives the amount
// the window opened with.
void AnswerDealWindow(bool sell, const QString& amount, QString& shown, bool& answered)
{
    // Works like AnswerOrderWindow and has to be started before the opening click too; `shown` and
    // `answered` are both held by reference until the timer is done.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, sell, amount, &shown, &answered] {
        auto* w = dynamic_cast<COrderDlg2*>(QApplication::activeModalWidget());
        if (!w) {
            if (++*tries * 50 > testwait::kHangMs)
                timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        auto* edit = Ctl<QLineEdit>(w, 1113);
        // Read before anything is typed, so it is the window's own starting value; the Change step
        // uses it to prove that the window opened on the row.
        shown = edit->text();
        QTest::mouseClick(Ctl<QRadioButton>(w, sell ? 1020 : 1019), Qt::LeftButton);
        // The counterparty is typed only where the window has none yet.
        auto* firm = Ctl<QComboBox>(w, 1124);
        // On a changed row the firm is already there and is left alone, which lets the test check
        // that it came from the row and not from typing.
        if (firm->currentText().isEmpty())
            QTest::keyClicks(firm->lineEdit(), QStringLiteral("Lindqvist"));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, amount);
        QCoreApplication::processEvents();
        EXPECT_FALSE(SaveScreenshot(w, QStringLiteral("prepare_orders_deal_window")).isEmpty());
        QTest::mouseClick(Ctl<QPushButton>(w, 1), Qt::LeftButton);
        answered = !w->isVisible();
        if (w->isVisible())
            w->reject();
    });
    timer->start(50);
}

// Takes an address order through its whole life: added in the deal window, changed there, then
// activated against the gateway, whose journal must stay empty until that last step.
TEST_F(PrepareOrdersWindow, AddressAndChangingAnAddressRowGoThroughThePrepareOnlyDealWindow)
{
    gateway::CLocalGateway gate;
    ASSERT_TRUE(gate.Start(0));
    GatewaySender sender(gate);
    ASSERT_TRUE(sender.Connected());
    // The deal window sees the gateway's market; the session knows the
    // deal's security for the row's decimals and short name.
    std::vector<std::unique_ptr<CLBoard>> boards;
    // These vectors own the objects, while the context below holds plain pointers to them. Each
    // object has its own allocation, so growth of a vector does not move it. They are declared
    // before the window and therefore outlive it.
    std::vector<std::unique_ptr<CLSecurity>> securities;
    std::vector<std::unique_ptr<CLFirm>> firms;
    std::vector<std::unique_ptr<CLSettleCode>> codes;
    gateway::CMarket& market = gate.Market();
    for (const auto& row : market.Rows(QStringLiteral("BOARDS"))) {
        boards.push_back(std::make_unique<CLBoard>());
        boards.back()->BOARDID = row.value(QStringLiteral("BOARDID"));
        boards.back()->MARKETID = row.value(QStringLiteral("MARKETID"));
    }
    for (const auto& row : market.Rows(QStringLiteral("SECURITIES"))) {
        securities.push_back(std::make_unique<CLSecurity>(
            MakeSecurity(row.value(QStringLiteral("SECBOARD")), row.value(QStringLiteral("SECCODE")),
                         row.value(QStringLiteral("DECIMALS")).toInt())));
        securities.back()->SHORTNAME = row.value(QStringLiteral("SHORTNAME"));
        securities.back()->MARKETCODE = row.value(QStringLiteral("MARKETCODE"));
        securities.back()->LAST = row.value(QStringLiteral("LAST")).toInt();
        // Only the security being dealt goes into the session, as a separate copy, so the
        // session's list and the vector do not share an object.
        if (securities.back()->SECBOARD == QLatin1String("PTEQ") && securities.back()->SECCODE == QLatin1String("BRVK"))
            m_session.m_SECURITIES.AddTail(new CLSecurity(*securities.back()));
    }
    for (const auto& row : market.Rows(QStringLiteral("FIRMS"))) {
        firms.push_back(std::make_unique<CLFirm>());
        firms.back()->FIRMID = row.value(QStringLiteral("FIRMID"));
        firms.back()->FIRMNAME = row.value(QStringLiteral("FIRMNAME"));
    }
    for (const auto& row : market.Rows(QStringLiteral("SETTLECODES"))) {
        codes.push_back(std::make_unique<CLSettleCode>());
        codes.back()->SETTLECODE = row.value(QStringLiteral("SETTLECODE"));
    }
    DealWindowContext deal;
    deal.slot = m_session.m_nSlot;
    deal.session = GatewaySession();
    deal.slotCaption = QStringLiteral("demo");
    deal.brokerRef = QStringLiteral("demo/local");
    deal.tradeAccounts = {QStringLiteral("L01-00000F00")};
    for (const auto& b : boards)
        deal.boards.push_back(b.get());
    for (const auto& s : securities)
        deal.securities.push_back(s.get());
    for (const auto& f : firms)
        deal.firms.push_back(f.get());
    for (const auto& c : codes)
        deal.settleCodes.push_back(c.get());
    deal.sender = &sender;
    m_session.m_strCurrentBoardID = QStringLiteral("PTEQ");
    m_session.m_strCurrentSecCode = QStringLiteral("BRVK");
    std::vector<QString> boxes;
    const OrderBoxHandler previous = SetOrderBoxHandler(
        [&](QWidget*, const QString&, const QString& text, OrderBoxIcon) { boxes.push_back(text); });
    auto dlg = Open(sender);
    // No context is given for the order window: this test uses the deal window alone.
    dlg->SetEditor(OrderWindowEditor({}, [&] { return deal; }));

    bool answered = false;
    QString shown;
    AnswerDealWindow(true, QStringLiteral("5"), shown, answered);
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1503), Qt::LeftButton);
    ASSERT_TRUE(answered);
    // Fatal, because row 0 is taken next; the last collected message tells why no row was added.
    ASSERT_EQ(dlg->RowCount(), 1) << (boxes.empty() ? std::string() : boxes.back().toStdString());
    CPreparedOrder* item = dlg->RowItem(0);
    EXPECT_EQ(item->OrderClass, QStringLiteral("A"));
    EXPECT_EQ(item->Status, QStringLiteral("O"));
    EXPECT_EQ(item->ENTERTYPE, QStringLiteral("P"));
    EXPECT_EQ(item->SECBOARD, QStringLiteral("PTEQ"));
    EXPECT_EQ(item->SECCODE, QStringLiteral("BRVK"));
    EXPECT_EQ(item->ShortName, QStringLiteral("Brenvik"));
    EXPECT_EQ(item->BUYSELL, QStringLiteral("S"));
    EXPECT_EQ(item->QUANTITY, 5);
    EXPECT_EQ(item->BALANCE, 5);
    // The firm was typed by name; the row must hold its code.
    EXPECT_EQ(item->CPFIRMID, QStringLiteral("MC0098"));
    EXPECT_TRUE(gate.Journal().isEmpty()) << "prepared, never sent";
    Shot(dlg.get(), QStringLiteral("prepare_orders_address_added"));

    // Changing the "A" row opens the deal window on it; the row stays an
    // address order, ready again.
    item->Status = QStringLiteral("E");
    // Status and reply of a refusal are set by hand, so that their reset by Change becomes
    // visible.
    item->Result = QStringLiteral("Refused");
    dlg->SelectRows({0});
    answered = false;
    AnswerDealWindow(true, QStringLiteral("8"), shown, answered);
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1502), Qt::LeftButton);
    ASSERT_TRUE(answered) << (boxes.empty() ? std::string() : boxes.back().toStdString());
    EXPECT_EQ(shown, QStringLiteral("5")) << "the window opened on the row";
    ASSERT_EQ(dlg->RowCount(), 1);
    EXPECT_EQ(dlg->RowItem(0), item);
    EXPECT_EQ(item->OrderClass, QStringLiteral("A"));
    EXPECT_EQ(item->QUANTITY, 8);
    EXPECT_EQ(item->CPFIRMID, QStringLiteral("MC0098")) << "kept from the row";
    EXPECT_EQ(item->BALANCE, 8);
    EXPECT_EQ(item->BUYSELL, QStringLiteral("S"));
    EXPECT_EQ(item->Status, QStringLiteral("O"));
    EXPECT_TRUE(item->Result.isEmpty());
    EXPECT_TRUE(gate.Journal().isEmpty()) << "prepared, never sent";
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();

    // The row the window built is one the exchange takes.
    dlg->SelectRows({0});
    // Activate All is off here, so the selected row is what gets sent. The journal must then show
    // the changed amount, 8, and not the 5 first entered.
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 1), Qt::LeftButton);
    const QList<gateway::JournalEntry> journal = gate.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].name, QStringLiteral("NEGDEAL"));
    EXPECT_EQ(journal[0].Field(QStringLiteral("QUANTITY")).toLongLong(), 8);
    EXPECT_EQ(journal[0].Field(QStringLiteral("BUYSELL")), QStringLiteral("S"));
    EXPECT_EQ(item->Status, QStringLiteral("M")) << item->Result.toStdString();
    SetOrderBoxHandler(previous);
    gate.Stop();
}

// Closes one window and opens a second on the same profile, checking both what was stored and what
// is taken up again.
TEST_F(PrepareOrdersWindow, SettingsKeepModesAndANegativeDelayAsZero)
{
    RecordingSender sender;
    {
        auto dlg = Open(sender);
        Ctl<QCheckBox>(dlg.get(), 1510)->setChecked(true);
        Ctl<QCheckBox>(dlg.get(), 1704)->setChecked(true);
        Ctl<QLineEdit>(dlg.get(), 1698)->setText(QStringLiteral("-5"));
        // Closing is what stores the settings. The block also destroys this window before the
        // profile is read and the second one opened.
        dlg->reject();
    }
    const QString section = QStringLiteral("Dialogs\\PrepareOrdersDlg\\03");
    // The default of -1 tells a missing key from a stored 0, which matters most for the delay,
    // where "-5" has to arrive as 0.
    EXPECT_EQ(m_profile->GetProfileInt(section, QStringLiteral("RemoveAll"), -1), 1);
    EXPECT_EQ(m_profile->GetProfileInt(section, QStringLiteral("StopOnAnyError"), -1), 1);
    EXPECT_EQ(m_profile->GetProfileInt(section, QStringLiteral("OrderActivationDelay"), -1), 0);
    // Column widths are stored as well, in a subsection, although the test changed none of them.
    EXPECT_EQ(m_profile->GetProfileInt(section + QStringLiteral("\\Columns"), QStringLiteral("Width21"), -1), 400);
    auto again = Open(sender);
    EXPECT_TRUE(Ctl<QCheckBox>(again.get(), 1510)->isChecked());
    // Activate All was never ticked, so it must come back off: the window restores each mode by
    // itself.
    EXPECT_FALSE(Ctl<QCheckBox>(again.get(), 1509)->isChecked());
}

} // namespace
