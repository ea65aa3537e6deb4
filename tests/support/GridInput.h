#pragma once
// A property grid's values edited as a user edits them: a click on the
// value opens the row's editor when the grid and the row allow it.
#include "controls/PropertyGrid.h"
#include "tests/support/EventWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

// Clicks the item's value; the editor that opened (an in-place edit, a
// list), or null when none did.
inline QWidget* ClickGridValue(CPropertyGrid* grid, int itemId)
{
    grid->SetFocusedRow(-1, itemId);
    grid->PlaceRows();
    const CPropertyGridItem* item = grid->FindItem(itemId);
    if (!item)
        return nullptr;
    const QPoint p = item->m_rcValue.center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(p), grid->viewport()->mapToGlobal(QPointF(p)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &event);
    }
    return grid->ActiveEditor();
}

// Types the text into the item's in-place editor, opened by a click, and
// ends it with Return; false when no such editor opened.
inline bool TypeIntoGridValue(CPropertyGrid* grid, int itemId, const QString& text)
{
    // The value is taken when the editor loses the focus, which a window
    // not yet active never gives it: a busy machine activates it late.
    if (grid->window()->isVisible() && !QTest::qWaitForWindowActive(grid->window(), testwait::kHangMs))
        return false;
    auto* editor = qobject_cast<QLineEdit*>(ClickGridValue(grid, itemId));
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}
