#pragma once
// A window filled from a session's rows that runs a loop of its own: once
// the session has freed any of the rows it holds (a new session, a table
// emptied under it), it must read none of them again, whatever path let the
// session through without closing it, or an input already under way when it
// closed (the release of a press, a click into its open list). The guard
// ends the window and its pop-ups at its next input instead of letting the
// input reach rows that are gone.
#include <QObject>

#include <functional>

class QWidget;

class CRowsGoneGuard : public QObject {
public:
    // `gone` tells whether the window's rows may be freed; `end` closes the
    // window without reading them.
    CRowsGoneGuard(QWidget& window, std::function<bool()> gone, std::function<void()> end);

    // True (and the window ended) when its rows are gone.
    bool EndIfGone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Inside(const QObject* watched) const;

    QWidget& m_window;
    std::function<bool()> m_gone;
    std::function<void()> m_end;
};
