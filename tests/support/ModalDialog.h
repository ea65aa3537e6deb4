#pragma once
// A dialog's controls by id, and acting on a modal dialog while its caller waits in the dialog's own loop:
// once a visible modal dialog of type D is up, `act` runs on it (and closes
// it). Bounded only by a hang: a busy machine may take long to show the
// dialog; past the bound the test fails and whatever modal widget is up is
// closed, so a run never hangs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>

#include "EventWait.h"
#include "RealInput.h"

#include <functional>
#include <memory>

// The control "ctl<id>" of a dialog; a missing one fails the test.
template <class W = QWidget>
W* DialogCtl(QWidget& dialog, int id)
{
    auto* w = dialog.findChild<W*>(QStringLiteral("ctl%1").arg(id));
    EXPECT_NE(w, nullptr) << "ctl" << id;
    return w;
}

// A left click at the middle of a dialog's control, through its window, as
// a trader's: a control hidden or covered fails the test.
inline void ClickControl(QWidget* control)
{
    QString why;
    EXPECT_TRUE(realinput::Click(control, QPoint(), Qt::LeftButton, Qt::NoModifier, &why)) << why.toStdString();
}

// A choice made in the open list of a drop-down box.
inline void PickChoice(QComboBox* combo, const QString& text)
{
    QString why;
    EXPECT_TRUE(realinput::Pick(combo, text, &why)) << why.toStdString();
}

// A check box or radio button set as a trader sets it: a click on its box
// when it stands otherwise. A box that a click does not turn fails the test.
inline void CheckByClick(QAbstractButton* box, bool checked = true)
{
    ASSERT_NE(box, nullptr);
    if (box->isChecked() != checked) {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(
            qobject_cast<QRadioButton*>(box) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option,
            box);
        QString why;
        EXPECT_TRUE(realinput::Click(box, indicator.isValid() ? indicator.center() : QPoint(), Qt::LeftButton,
                                     Qt::NoModifier, &why))
            << why.toStdString();
    }
    EXPECT_EQ(box->isChecked(), checked) << box->objectName().toStdString() << " \"" << box->text().toStdString() << '"';
}

// A row of a list chosen by a click on it (Ctrl or Shift add to the
// selection); a row that cannot be clicked fails the test.
inline void ClickListRow(QAbstractItemView* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QString why;
    EXPECT_TRUE(realinput::ClickRow(list, row, 0, modifiers, &why)) << why.toStdString();
}

// A dialog left as a trader leaves it, by Escape. A dialog that Escape
// does not close fails the test, and is closed all the same so that the
// run goes on.
inline void EscapeFrom(QDialog& dialog)
{
    const QPointer<QDialog> alive(&dialog);
    realinput::Key(&dialog, Qt::Key_Escape);
    if (alive && alive->isVisible()) {
        ADD_FAILURE() << "Escape left " << alive->metaObject()->className() << " \""
                      << alive->windowTitle().toStdString() << "\" open";
        alive->reject();
    }
}

template <class D>
void WhenModalDialog(std::function<void(D&)> act)
{
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<D*>(modal); d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(*d);
            return;
        }
        if (started->elapsed() > testwait::kHangMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << D::staticMetaObject.className();
            if (modal)
                modal->close();
        }
    });
    timer->start(10);
}
