#pragma once
// Scripts the next modal dialog: once a modal widget shows, `act` runs on it
// (from the dialog's own event loop) and is forgotten.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

inline void WhenModal(std::function<void(QWidget* dialog)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// The control "ctl<id>" of a window.
template <class T = QWidget>
T* Ctl(QWidget* window, int id)
{
    return window ? window->findChild<T*>(QStringLiteral("ctl%1").arg(id)) : nullptr;
}

#include <QCheckBox>
#include <QTest>

// Clicks a check box on its indicator (a check box stretched across its
// row only answers clicks on its box and text).
inline void ClickCheck(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->contentsMargins().left() + 6, box->height() / 2));
}
