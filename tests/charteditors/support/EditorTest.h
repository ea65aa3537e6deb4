#pragma once
// What the editor suites share: the widget application, controls by id,
// acting on a modal dialog once it is open, and their pictures under
// <test build folder>/screenshots/charteditors/.
#include "controls/LoopGuard.h"
#include "tests/support/GridInput.h"
#include "tests/support/Screenshot.h"

#include "controls/CollectionEditor.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QTimer>

#include <functional>

namespace editortest {

inline void EnsureWidgetApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "charteditors_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
}

template <class W>
W* Ctl(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

// Runs `act` on the next modal dialog of type D once it is the active one.
template <class D>
void WhenModal(std::function<void(D*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

// Runs the event loop until the condition holds (true) or many seconds
// have passed (false).
inline bool WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Selects these rows of the member list and rebuilds the grid for them.
inline void SelectMembers(CCollectionEditor& editor, std::initializer_list<int> rows)
{
    CListCtrlEx* list = editor.MemberList();
    list->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    editor.FillProperties();
    // The rows are filled: the rebuild the selection queued is done, and run
    // late on a busy machine it would close an in-place editor opened next.
    editor.SelectionTimer()->stop();
}

// Types the text into the grid item as its in-place editor reports it.
inline void TypeInto(CPropertyGrid* grid, int itemId, const QString& text)
{
    grid->SetFocusedRow(-1, itemId);
    grid->OnEditorText(text);
}

inline QString Snap(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(VL_SCREENSHOT_DIR "/charteditors"));
    return SaveScreenshot(widget, QStringLiteral("charteditors/") + name);
}

} // namespace editortest
