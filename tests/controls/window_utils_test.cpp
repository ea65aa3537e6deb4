/*
 * Checks the combo fillers, the read-only setters, the message pumps and the folder chooser
 * against a running QApplication. The combo tests pass rows as pointers, then compare the listed
 * texts, the selection and the row behind an entry. The pump tests post events and read the return
 * value; their fixture clears any quit request, because the later dialog tests need a working
 * event loop. The folder tests use a picker of their own first, then answer the QFileDialog from a
 * timer.
 */
#include "controls/LoopGuard.h"
#include "controls/WindowUtils.h"

#include "tests/support/EventWait.h"
#include "tests/support/WorkerMessages.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Each alias below names a suite of its own, so SetUpTestSuite() runs several times in one
// process; the instance check lets only the first create the application.
class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            // QApplication takes argc by reference and keeps argv, so both must last as long as
            // it.
            static int argc = 1;
            static char name[] = "controls_window_utils_test";
            static char* argv[] = {name, nullptr};
            static QApplication* app = new CGuardedApplication(argc, argv);
            (void)app;
        }
    }
};

// Rows with the members the fillers read, as the replicas' row classes
// carry them.
struct Board {
    // Rows are filled by position: {"GONE", "EQ", 0x01} sets m_nState because it is declared
    // third. Reordering members changes the test data.
    QString BOARDID;
    QString MARKETID;
    uint8_t m_nState = 0;
};

struct Security {
    QString SECCODE;
    QString SECBOARD;
    QString MARKETCODE;
    QString displayName;
    bool PersonalExport = false;
    uint8_t m_nState = 0;
    QString GetDisplayName() const { return displayName; }
};

// The pointers lead into the caller's vector, in its order, so a returned row can be compared with
// &boards[i]. The vector must not grow afterwards.
template <class Row>
std::vector<Row*> Pointers(std::vector<Row>& rows)
{
    std::vector<Row*> out;
    for (Row& r : rows)
        out.push_back(&r);
    return out;
}

QStringList Items(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

// Counts the selection signals of a combo box.
struct SelectionSignals {
    explicit SelectionSignals(QComboBox& combo)
    {
        // One change of selection can raise both signals and count twice; the tests only rely on a
        // total of zero.
        QObject::connect(&combo, &QComboBox::currentIndexChanged, [this] { ++count; });
        QObject::connect(&combo, &QComboBox::currentTextChanged, [this] { ++count; });
    }
    int count = 0;
};

using BoardCombo = WidgetTest;

// A market is listed when its trimmed text occurs in the filter regardless of case, or when it is
// empty. Of these rows only "FO" is dropped.
TEST_F(BoardCombo, MarketFilterListsMarketsInsideTheFilterText)
{
    std::vector<Board> boards = {
        {"TQBR", "EQ"}, {"CETS", "FX"}, {"NOMKT", ""}, {"QBRD", "Q"}, {"SPBFUT", "FO"},
        {"LOWER", " eq "}, {"GONE", "EQ", 0x01}, {"EQFX", "EQ, FX"},
    };
    const auto rows = Pointers(boards);
    QComboBox combo;
    combo.addItem(QStringLiteral("stale"));
    // Connected after the stale entry is in, since adding the first item to an empty combo selects
    // it.
    SelectionSignals sigs(combo);

    Board* found = FillBoardCombo<Board>(&combo, rows, QStringLiteral(" eq, fx "), QString());

    // "Q" and "EQ, FX" occur inside the filter text; deleted rows are listed.
    EXPECT_EQ(Items(combo), QStringList({"*", "TQBR", "CETS", "NOMKT", "QBRD", "LOWER", "GONE", "EQFX"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(found, nullptr);
    // "*" carries no row and shifts the others by one, so entry 2 is boards[1]. At entry 7 the
    // dropped SPBFUT cancels the shift, giving boards[7].
    EXPECT_EQ(ComboItemRow<Board>(&combo, 0), nullptr);
    EXPECT_EQ(ComboItemRow<Board>(&combo, 2), &boards[1]);
    EXPECT_EQ(ComboItemRow<Board>(&combo, 7), &boards[7]);
    EXPECT_EQ(sigs.count, 0);
}

// With no filter all four boards follow "*", hence a count of 5 on each refill. "TQBR" selects 1
// and not 3, where "TQBR " ends in a blank: board codes are not trimmed. An unknown code selects
// nothing, an empty one "*".
TEST_F(BoardCombo, CurrentBoardIsMatchedExactly)
{
    std::vector<Board> boards = {{"TQBR", "EQ"}, {"CETS", "FX"}, {"TQBR ", "EQ"}, {"CETS", "EQ"}};
    const auto rows = Pointers(boards);
    QComboBox combo;

    const struct {
        const char* current;
        int index;
        Board* row;
    } cases[] = {
        {"TQBR", 1, &boards[0]},
        {"CETS", 4, &boards[3]},  // the last of two equal codes wins
        {"tqbr", -1, nullptr},    // case counts
        {"TQB", -1, nullptr},     // whole code only
        {"NONE", -1, nullptr},
    };
    for (const auto& c : cases) {
        Board* found = FillBoardCombo<Board>(&combo, rows, QString(), QString::fromLatin1(c.current));
        EXPECT_EQ(combo.count(), 5) << c.current;
        EXPECT_EQ(combo.currentIndex(), c.index) << c.current;
        EXPECT_EQ(found, c.row) << c.current;
    }

    // An empty replica still offers "*".
    std::vector<Board*> none;
    EXPECT_EQ(FillBoardCombo<Board>(&combo, none, QStringLiteral("EQ"), QString()), nullptr);
    EXPECT_EQ(Items(combo), QStringList({"*"}));
    EXPECT_EQ(combo.currentIndex(), 0);
}

using SecurityCombo = WidgetTest;

// A row is listed when neither 0x01 nor 0x10 is set in m_nState, its market passes the filter or
// is empty, and its board equals the given one, if any. There is no "*" entry here.
TEST_F(SecurityCombo, ListsVisibleRowsOfTheMarketsAndBoard)
{
    std::vector<Security> secs = {
        {"SBER", "TQBR", "EQ", "Sberbank  \t"},
        {"GAZP", "TQBR", "eq", "Gazprom", true},
        {"DEL", "TQBR", "EQ", "Deleted", false, 0x01},
        {"HID", "TQBR", "EQ", "Hidden", false, 0x10},
        {"USD", "CETS", "FX", "Dollar"},
        {"SI", "SPBFUT", "FO", "Si futures"},
        {"NOMK", "TQBR", "", "No market"},
        {"OTHER", "TQBS", "EQ", "Other board"},
    };
    const auto rows = Pointers(secs);

    const struct {
        const char* filter;
        const char* board;
        QStringList items;
    } cases[] = {
        {"EQ, FX", "TQBR", {"Sberbank", "Gazprom [exp]", "No market"}},
        {"", "", {"Sberbank", "Gazprom [exp]", "Dollar", "Si futures", "No market", "Other board"}},
        {"fx", "", {"Dollar", "No market"}},
        {"", "TQBS", {"Other board"}},
        {"FO", "tqbr", {}},  // the board code is compared exactly
    };
    QComboBox combo;
    combo.setEditable(true);
    for (const auto& c : cases) {
        // For "FO" with "tqbr", ignoring case would let in "No market", whose board is TQBR. The
        // empty current code selects nothing.
        FillSecurityCombo<Security>(&combo, rows, QString::fromLatin1(c.filter), QString::fromLatin1(c.board), QString());
        EXPECT_EQ(Items(combo), c.items) << c.filter << " / " << c.board;
        EXPECT_EQ(combo.currentIndex(), -1);
    }
}

// Trailing blanks are dropped from both codes, so "SBER\t" matches "SBER  " and "SBER" but not
// "SBERP". No row is left out, so secs[2] is entry 2.
TEST_F(SecurityCombo, CurrentSecurityIsFoundUpToTrailingBlanks)
{
    std::vector<Security> secs = {
        {"SBER  ", "TQBR", "EQ", "Sberbank"},
        {"SBERP", "TQBR", "EQ", "Sberbank pref"},
        {"SBER", "TQBR", "EQ", "Sberbank again"},
        {"AFLT", "TQBR", "EQ", "Aeroflot"},
    };
    const auto rows = Pointers(secs);
    QComboBox combo;
    combo.setEditable(true);
    SelectionSignals sigs(combo);

    Security* found = FillSecurityCombo<Security>(&combo, rows, QString(), QString(), QStringLiteral("SBER\t"));
    EXPECT_EQ(found, &secs[2]);  // the last match is the one selected
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Sberbank again"));
    EXPECT_EQ(ComboItemRow<Security>(&combo, 1), &secs[1]);

    found = FillSecurityCombo<Security>(&combo, rows, QString(), QString(), QStringLiteral(" AFLT"));
    EXPECT_EQ(found, nullptr);  // leading blanks count
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(combo.currentText().isEmpty());
    EXPECT_EQ(sigs.count, 0);
}

// "FX" drops SBER by its market and state 0x11 drops DEL, which is therefore not returned although
// it is the requested code.
TEST_F(SecurityCombo, NothingToListLeavesTheComboEmptyAndReadOnly)
{
    std::vector<Security> secs = {{"SBER", "TQBR", "EQ", "Sberbank"}, {"DEL", "TQBR", "FX", "Deleted", false, 0x11}};
    const auto rows = Pointers(secs);
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("typed"));

    EXPECT_EQ(FillSecurityCombo<Security>(&combo, rows, QStringLiteral("FX"), QString(), QStringLiteral("DEL")), nullptr);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.currentText().isEmpty());
    EXPECT_FALSE(combo.isEnabled());
    EXPECT_TRUE(combo.lineEdit()->isReadOnly());

    // Rows to list make it usable again.
    EXPECT_EQ(FillSecurityCombo<Security>(&combo, rows, QStringLiteral("EQ"), QString(), QStringLiteral("SBER")), &secs[0]);
    EXPECT_TRUE(combo.isEnabled());
    EXPECT_FALSE(combo.lineEdit()->isReadOnly());
}

using ComboReadOnly = WidgetTest;

TEST_F(ComboReadOnly, DisablesTheComboAndLocksItsEdit)
{
    for (bool editable : {true, false}) {
        for (auto setter : {&SetComboReadOnly, &SetComboExReadOnly}) {
            QComboBox combo;
            combo.setEditable(editable);
            setter(&combo, true);
            EXPECT_FALSE(combo.isEnabled());
            // lineEdit() is null for a combo that is not editable, so it is checked only here.
            if (editable) {
                EXPECT_TRUE(combo.lineEdit()->isReadOnly());
            }

            setter(&combo, false);
            EXPECT_TRUE(combo.isEnabled());
            if (editable) {
                EXPECT_FALSE(combo.lineEdit()->isReadOnly());
                EXPECT_TRUE(combo.lineEdit()->isEnabled());
            }
        }
    }
}

// Records the keys it receives.
class KeyWidget : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

void PostKey(QWidget* target, int key)
{
    // postEvent() takes ownership of the event and only queues it; the widget gets the key when a
    // pump dispatches it.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

// A quit request leaves the application refusing to run event loops (and so
// modal dialogs) until its main loop has run once more.
void ForgetQuitRequest()
{
    // Queued before exec(), so the loop finds a quit waiting; without it exec() would not return.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
}

// Some of these tests post a quit; clearing it after each test keeps later modal dialogs able to
// run.
class Pump : public WidgetTest {
protected:
    void TearDown() override { ForgetQuitRequest(); }
};

// One call delivers both queued keys and returns 1; 0 reports a quit. Escape has no special
// meaning to this pump, so the result stays 1.
TEST_F(Pump, DispatchesPendingEventsAndReportsQuitting)
{
    KeyWidget w;
    PostKey(&w, Qt::Key_A);
    PostKey(&w, Qt::Key_Escape);
    EXPECT_EQ(PumpMessages(), 1);
    EXPECT_EQ(w.keys, (std::vector<int> {Qt::Key_A, Qt::Key_Escape}));

    EXPECT_EQ(PumpMessages(), 1);  // an empty queue

    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(PumpMessages(), 1);  // the request was answered once
}

// The values differ from those of PumpMessages(): 1 means Escape was pressed, and 0 covers an
// empty queue, other keys and a quit, which a caller cannot tell apart.
TEST_F(Pump, UntilEscapeTellsWhetherTheUserCancelled)
{
    KeyWidget w;
    EXPECT_EQ(PumpMessagesUntilEscape(), 0);  // nothing pending

    PostKey(&w, Qt::Key_A);
    EXPECT_EQ(PumpMessagesUntilEscape(), 0);
    EXPECT_EQ(w.keys, (std::vector<int> {Qt::Key_A}));

    PostKey(&w, Qt::Key_Escape);
    EXPECT_EQ(PumpMessagesUntilEscape(), 1);
    EXPECT_EQ(w.keys.back(), int(Qt::Key_Escape));  // the key itself was delivered

    // A key release of Escape is no cancel.
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(PumpMessagesUntilEscape(), 0);

    // Quitting wins over a cancel.
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    PostKey(&w, Qt::Key_Escape);
    EXPECT_EQ(PumpMessagesUntilEscape(), 0);
}

TEST_F(Pump, MessagesAWorkerGoesOnPostingPassItsWatchInTheirOrder)
{
    // The pump's watch sees every event it dispatches before the receiver,
    // also the messages a worker posts meanwhile: it must read none before
    // it is taken over from the worker that made it.
    constexpr int kMessages = 200;
    int quits = 0;
    const std::vector<int64_t> values = testwait::ValuesAWorkerPosted(kMessages, [&] { quits += PumpMessages() == 0; });
    ASSERT_EQ(values.size(), size_t(kMessages));
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(values[size_t(i)], i);
    EXPECT_EQ(quits, 0) << "no message is a request to quit";
}

// The picker outlives the test that installs it, while its lambda refers to that test's locals. An
// empty function brings the platform dialog back.
class FolderPick : public WidgetTest {
protected:
    void TearDown() override { SetFolderPicker({}); }
};

TEST_F(FolderPick, PickedFolderReplacesThePath)
{
    QWidget owner;
    QWidget* seenOwner = nullptr;
    QString seenTitle, seenStart;
    QString answer = QStringLiteral("/data/exports");
    SetFolderPicker([&](QWidget* o, const QString& title, const QString& start) {
        seenOwner = o;
        seenTitle = title;
        seenStart = start;
        return answer;
    });

    QString path = QStringLiteral("/data");
    EXPECT_TRUE(BrowseForFolder(&owner, QStringLiteral("Export folder"), path));
    EXPECT_EQ(path, QStringLiteral("/data/exports"));
    EXPECT_EQ(seenOwner, &owner);
    EXPECT_EQ(seenTitle, QStringLiteral("Export folder"));
    EXPECT_EQ(seenStart, QStringLiteral("/data"));

    // The lambda holds answer by reference, so the next call returns an empty folder and path
    // stays unchanged.
    answer.clear();  // cancelled
    EXPECT_FALSE(BrowseForFolder(&owner, QStringLiteral("Export folder"), path));
    EXPECT_EQ(path, QStringLiteral("/data/exports"));
}

// Answers the platform dialog once it is up: picks `choice`, or cancels when
// `choice` is empty. Records what the dialog showed.
struct DialogAnswer {
    QString choice;
    QString title;
    QString directory;
    bool seen = false;
};

// BrowseForFolder() blocks while the dialog is open, so this is called first and the timer fires
// inside the dialog's event loop. The answer must outlive the timer.
void AnswerDialogWhenShown(DialogAnswer& answer)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, &answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Without a dialog the next tick tries again until kHangMs has passed. The timer has no
        // parent, so it deletes itself on either ending, deferred because its own signal is
        // running.
        if (!dialog) {
            if (clock->elapsed() > testwait::kHangMs)
                timer->deleteLater();
            return;
        }
        answer.seen = true;
        answer.title = dialog->windowTitle();
        answer.directory = dialog->directory().absolutePath();
        if (answer.choice.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(answer.choice);
            // The call is virtual, so QFileDialog's own accept() still runs through the base
            // pointer.
            static_cast<QDialog*>(dialog)->accept();  // public in the base
        }
        timer->deleteLater();
    });
    timer->start(10);
}

TEST_F(FolderPick, PlatformDialogStartsInThePathAndReturnsTheChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("logs")));
    // The temporary path may contain a symbolic link; resolving it gives the dialog and the
    // comparisons one spelling.
    const QString start = QDir(dir.path()).canonicalPath();

    DialogAnswer pick;
    pick.choice = start + QStringLiteral("/logs");
    AnswerDialogWhenShown(pick);
    QString path = start;
    EXPECT_TRUE(BrowseForFolder(nullptr, QStringLiteral("Logs folder"), path));
    EXPECT_TRUE(pick.seen);
    EXPECT_EQ(pick.title, QStringLiteral("Logs folder"));
    EXPECT_EQ(pick.directory, start);
    EXPECT_EQ(path, start + QStringLiteral("/logs"));

    DialogAnswer cancel;
    AnswerDialogWhenShown(cancel);
    path = start;
    EXPECT_FALSE(BrowseForFolder(nullptr, QStringLiteral("Logs folder"), path));
    EXPECT_TRUE(cancel.seen);
    EXPECT_EQ(path, start);
}

} // namespace
