#include "controls/LoopGuard.h"

#include "controls/MessageBox.h"
#include "tests/support/EventLogTail.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

class LoopGuardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "controls_loop_guard_test";
            static char* argv[] = {name, nullptr};
            new CGuardedApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        area = std::make_unique<QMdiArea>();
        area->resize(800, 600);
        window = new QMdiSubWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* inside = new QWidget;
        auto* layout = new QVBoxLayout(inside);
        button = new QPushButton(QStringLiteral("Run"), inside);
        layout->addWidget(button);
        window->setWidget(inside);
        area->addSubWindow(window);
        area->show();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    }

    // Runs `command` as the button's click handler, as a trader's click
    // does: the click's delivery is under way while it runs.
    void ClickRuns(std::function<void()> command)
    {
        QObject::connect(button, &QPushButton::clicked, button, std::move(command));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void Pump(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::unique_ptr<QMdiArea> area;
    QMdiSubWindow* window = nullptr;
    QPushButton* button = nullptr;
};

// Every kind of loop a command may run inside its handler: a window closed
// by something the loop lets through (a timer here, as a relay message or a
// bus call) stays, hidden and out of the area's list, until the handler
// has returned, and goes then.
TEST_F(LoopGuardTest, AWindowClosedInsideAnyLoopOfItsHandlerGoesOnceTheHandlerReturns)
{
    struct Case {
        const char* name;
        std::function<void(QWidget* inside, QPointer<QMdiSubWindow> window)> loop;
    };
    const Case cases[] = {
        {"events let through", [](QWidget*, QPointer<QMdiSubWindow>) { Pump(150); }},
        {"event loop",
         [](QWidget*, QPointer<QMdiSubWindow>) {
             QEventLoop loop;
             QTimer::singleShot(150, &loop, &QEventLoop::quit);
             loop.exec();
         }},
        {"dialog",
         [](QWidget* inside, QPointer<QMdiSubWindow>) {
             QDialog dialog(inside);
             QTimer::singleShot(150, &dialog, &QDialog::accept);
             dialog.exec();
         }},
        {"menu",
         [](QWidget* inside, QPointer<QMdiSubWindow>) {
             QMenu menu(inside);
             menu.addAction(QStringLiteral("Item"));
             QTimer::singleShot(150, &menu, &QMenu::close);
             menu.exec(inside->mapToGlobal(QPoint(5, 5)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!window)
            SetUp();
        QPointer<QMdiSubWindow> target(window);
        bool aliveAfterLoop = false;
        bool hiddenAfterLoop = false;
        bool listedAfterLoop = true;
        int depthInside = 0;
        ClickRuns([&, inside = window->widget()] {
            depthInside = loopguard::Depth();
            QTimer::singleShot(30, target, [target] { target->close(); });
            c.loop(inside, target);
            aliveAfterLoop = !target.isNull();
            hiddenAfterLoop = target && !target->isVisible();
            listedAfterLoop = area->subWindowList().contains(target.data());
        });
        EXPECT_GE(depthInside, 1);
        EXPECT_TRUE(aliveAfterLoop);
        EXPECT_TRUE(hiddenAfterLoop);
        EXPECT_FALSE(listedAfterLoop);
        EXPECT_EQ(loopguard::Depth(), 0);
        QElapsedTimer waited;
        waited.start();
        while (target && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(target.isNull()) << "deleted once nothing of it runs";
        window = nullptr;
    }
}

// The dialogs and menus a window's own handlers showed are cancelled when
// it ends, whatever their parent; what showed from elsewhere stays.
TEST_F(LoopGuardTest, EndingAWindowClosesWhatRunsOverItOnly)
{
    QPointer<QDialog> own;
    QPointer<QMenu> ownMenu;
    QPointer<QDialog> elsewhere;
    QPointer<QDialog> editing;
    bool ownRejected = false;
    bool elsewhereStillShown = false;
    bool editingRejected = false;
    ClickRuns([&] {
        // Not a child of the window: parented to nothing, as a box of the
        // main window would be.
        QDialog dialog;
        own = &dialog;
        QTimer::singleShot(20, [&] {
            // Shown by a timer, not by the window's code.
            elsewhere = new QDialog;
            elsewhere->show();
            // Edits the window though shown by someone else's code.
            editing = new QDialog;
            loopguard::SetShownOver(editing, window);
            editing->show();
            QObject::connect(editing, &QDialog::rejected, [&] { editingRejected = true; });
        });
        // A menu the window's own dialog opens (its timer's handler) runs
        // over the window too.
        auto* dialogTimer = new QTimer(&dialog);
        dialogTimer->setSingleShot(true);
        QObject::connect(dialogTimer, &QTimer::timeout, [&] {
            ownMenu = new QMenu(nullptr);
            ownMenu->addAction(QStringLiteral("Item"));
            ownMenu->popup(QPoint(10, 10));
        });
        dialogTimer->start(40);
        QTimer::singleShot(80, [&] { loopguard::CloseWhatRunsOver(window); });
        QTimer::singleShot(2000, &dialog, &QDialog::accept);   // only if the guard failed
        ownRejected = dialog.exec() == QDialog::Rejected;
        elsewhereStillShown = elsewhere && elsewhere->isVisible();
    });
    EXPECT_TRUE(ownRejected);
    ASSERT_TRUE(ownMenu);
    EXPECT_FALSE(ownMenu->isVisible());
    EXPECT_TRUE(elsewhereStillShown);
    EXPECT_TRUE(editingRejected);
    delete elsewhere.data();
    delete editing.data();
    delete ownMenu.data();
}

// A box over a window that ended while its command waited is not shown:
// its text goes where the trader reads it.
TEST_F(LoopGuardTest, ABoxOverAnEndedWindowBecomesANotice)
{
    QStringList notices;
    const loopguard::EndedWindowNotice previous =
        loopguard::SetEndedWindowNotice([&](const QString& caption, const QString& text) { notices << caption + ": " + text; });
    int boxes = 0;
    const MessageBoxHandler previousBox = SetMessageBoxHandler([&](QWidget*, const QString&) { ++boxes; });

    MessageBoxOk(button, QStringLiteral("shown"));
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(notices.isEmpty());

    loopguard::MarkEnded(window);
    EXPECT_TRUE(loopguard::IsEnded(button));
    EXPECT_FALSE(loopguard::IsEnded(area.get()));
    MessageBoxOk(button, QStringLiteral("Order 12 removed"));
    EXPECT_EQ(boxes, 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().endsWith(QStringLiteral("Order 12 removed")));

    SetMessageBoxHandler(previousBox);
    loopguard::SetEndedWindowNotice(previous);
}

// Ending a window ends the dialogs over it without running the trader's
// Cancel: a dialog that refuses a cancel (a run under way) or does work on
// one (an order entered again) is ended all the same, and one that hears of
// its window's end is told why instead.
TEST_F(LoopGuardTest, EndingAWindowEndsItsDialogsWithoutTheirCancel)
{
    // A Cancel that refuses while its work runs, and counts the times it ran.
    struct Refusing : QDialog {
        using QDialog::QDialog;
        void reject() override { ++cancels; }
        int cancels = 0;
    };
    struct Told : QDialog, loopguard::IEndsWithWindow {
        using QDialog::QDialog;
        void reject() override { ++cancels; }
        void WindowEnded(const QString& why) override
        {
            told = why;
            QDialog::done(QDialog::Rejected);
        }
        int cancels = 0;
        QString told;
    };
    const loopguard::EndedBy client(QStringLiteral("an automation client"));
    window->setWindowTitle(QStringLiteral("Demo: Orders"));
    Refusing* refusing = nullptr;
    Told* told = nullptr;
    bool refusingEnded = false, toldEnded = false;
    ClickRuns([&] {
        Refusing outer(window->widget());
        refusing = &outer;
        QTimer::singleShot(20, &outer, [&] {
            Told inner(&outer);
            told = &inner;
            QTimer::singleShot(20, &inner, [&] { loopguard::CloseWhatRunsOver(window); });
            QTimer::singleShot(3000, &inner, [&] { inner.QDialog::done(QDialog::Accepted); });   // only if it failed
            toldEnded = inner.exec() == QDialog::Rejected;
            EXPECT_EQ(inner.cancels, 0);
            EXPECT_EQ(inner.told, QStringLiteral("Demo: Orders was closed by an automation client"));
        });
        QTimer::singleShot(3000, &outer, [&] { outer.QDialog::done(QDialog::Accepted); });   // only if it failed
        refusingEnded = outer.exec() == QDialog::Rejected;
        EXPECT_EQ(outer.cancels, 0) << "the trader's Cancel ran for him";
    });
    EXPECT_TRUE(refusingEnded) << "a dialog that refuses a cancel stood over an ended window";
    EXPECT_TRUE(toldEnded);
}

// What the trader typed in a dialog ended under him is said to be dropped,
// and why; a dialog he typed nothing in goes without a word.
TEST_F(LoopGuardTest, WhatWasTypedInAnEndedDialogIsSaidToBeDropped)
{
    QStringList notices;
    const loopguard::EndedWindowNotice previous =
        loopguard::SetEndedWindowNotice([&](const QString& caption, const QString& text) { notices << caption + text; });
    window->setWindowTitle(QStringLiteral("Demo: Orders"));
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "untouched");
        notices.clear();
        ClickRuns([&] {
            QDialog dialog(window->widget());
            dialog.setWindowTitle(QStringLiteral("Save Table"));
            auto* name = new QLineEdit(&dialog);
            (new QVBoxLayout(&dialog))->addWidget(name);
            QTimer::singleShot(20, &dialog, [&] {
                if (typed)
                    QTest::keyClicks(name, QStringLiteral("orders.csv"));
                loopguard::EndDialog(&dialog, window);
            });
            dialog.exec();
        });
        QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        if (typed) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices.first(), QStringLiteral("Demo: Orders was closed: what was typed in Save Table was not applied"));
        } else {
            EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
        }
    }
    loopguard::SetEndedWindowNotice(previous);
}

// A window held back while a dialog beneath it stays open is noted in the
// event log after a few seconds, not left invisible for as long.
TEST_F(LoopGuardTest, AWindowHeldBackLongIsNoted)
{
    window->setWindowTitle(QStringLiteral("Demo: Orders"));
    const qsizetype events = testlog::EventCount();
    QPointer<QMdiSubWindow> target(window);
    int heldWhileOpen = 0;
    ClickRuns([&] {
        QDialog dialog;
        QTimer::singleShot(20, target, [target] { target->close(); });
        QTimer::singleShot(5600, &dialog, &QDialog::accept);
        QTimer::singleShot(100, &dialog, [&] { heldWhileOpen = loopguard::HeldBack(); });
        dialog.exec();
    });
    EXPECT_EQ(heldWhileOpen, 1);
    const QString logged = testlog::EventsSince(events).join(u'\n');
    EXPECT_TRUE(logged.contains(QStringLiteral("\"Demo: Orders\"")) && logged.contains(QStringLiteral("ended 5 s ago")))
        << logged.toStdString();
    Pump(100);
    EXPECT_TRUE(target.isNull());
    window = nullptr;
}

} // namespace
