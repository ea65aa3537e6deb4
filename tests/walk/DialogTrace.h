#pragma once
// What a dialog shows the trader, as one text the walk compares before and
// after a button of it is clicked: its controls' texts, checks, choices,
// lists and whether each is shown and enabled, and the picture of a control
// of the program's own that draws itself (a preview, a sample). A button
// that leaves this text as it was, opens or closes no window, says nothing
// in the status bar, writes no file and sends nothing did nothing a trader
// could see.
//
// What every click changes is no trace: the keyboard focus, the default
// button's frame, the clicked button's pressed and lit looks, a caret. So
// the dialog's own picture is not taken, only the pictures of self-drawn
// controls that are no buttons.
#include "controls/PropertyGrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace walk {

namespace dialog_trace_detail {

// A list's rows as far as a trader sees them at once and a little more:
// a list of thousands is told apart by its counts and its first rows.
constexpr int kRows = 200;
constexpr int kColumns = 24;

inline size_t ModelHash(const QAbstractItemView* view)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return 0;
    const QModelIndex root = view->rootIndex();
    size_t hash = qHash(model->rowCount(root)) ^ (qHash(model->columnCount(root)) << 1);
    const int rows = std::min(model->rowCount(root), kRows);
    const int columns = std::min(model->columnCount(root), kColumns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model->index(r, c, root);
            hash = hash * 31 + qHash(index.data(Qt::DisplayRole).toString());
            hash = hash * 31 + qHash(index.data(Qt::CheckStateRole).toInt());
        }
    return hash;
}

inline QString Selection(const QAbstractItemView* view)
{
    QString text = QStringLiteral("cur %1,%2 sel").arg(view->currentIndex().row()).arg(view->currentIndex().column());
    if (const QItemSelectionModel* selection = view->selectionModel()) {
        QModelIndexList indexes = selection->selectedIndexes();
        std::sort(indexes.begin(), indexes.end());
        for (const QModelIndex& i : indexes)
            text += QStringLiteral(" %1,%2").arg(i.row()).arg(i.column());
    }
    return text;
}

// A property grid's rows: each value as the grid holds it (the grid draws
// them itself, with the focus's colours).
inline QString GridRows(CPropertyGrid* grid)
{
    QString text;
    for (int id = 0, misses = 0; misses < 400; ++id) {
        CPropertyGridItem* item = grid->FindItem(id);
        if (!item) {
            ++misses;
            continue;
        }
        misses = 0;
        text += QStringLiteral("|%1=%2%3%4:%5:%6:%7:%8:%9")
                    .arg(item->m_strName)
                    .arg(item->m_bUndefined ? u'?' : u' ')
                    .arg(item->m_bEditable ? u'e' : u' ')
                    .arg(item->IsModified() ? u'*' : u' ')
                    .arg(item->m_nValue)
                    .arg(item->m_dValue, 0, 'g', 15)
                    .arg(item->m_strValue)
                    .arg(item->m_bValue)
                    .arg(quint32(item->m_clrValue));
        text += item->m_fontValue.toString();
        if (item->m_pCustom)
            text += item->m_pCustom->GetStringValue();
    }
    return text;
}

// A control of the program's own class (not one of Qt's) that draws itself
// and holds no controls: what it shows is its picture. Its class is its
// C++ type's, as a class without a meta-object of its own names its Qt
// base's.
inline bool SelfDrawn(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractItemView*>(w)
        || !w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        return false;
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
    QByteArray name = status == 0 && demangled ? QByteArray(demangled) : QByteArray(typeid(*w).name());
    std::free(demangled);
    if (const qsizetype scope = name.lastIndexOf("::"); scope >= 0)
        name = name.mid(scope + 2);
    return !name.startsWith('Q');
}

} // namespace dialog_trace_detail

inline QString DialogTrace(QWidget* dialog)
{
    using namespace dialog_trace_detail;
    if (!dialog)
        return QString();
    QStringList parts;
    parts << dialog->windowTitle();
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Qt's own parts of a control (a combo's list, a spin box's field)
        // are told by the control itself.
        if (w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const bool shown = w->isVisibleTo(dialog);
        QString part = QString::fromLatin1(w->metaObject()->className()) + (shown ? u'+' : u'-')
                       + (w->isEnabled() ? u'+' : u'-');
        if (!shown) {
            parts << part;
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            part += button->text() + u'|' + (button->isChecked() ? u'1' : u'0');
        else if (auto* label = qobject_cast<QLabel*>(w))
            part += label->text() + u'|' + QString::number(label->pixmap().cacheKey());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            part += edit->text();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            part += spin->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            part += QStringLiteral("%1/%2|").arg(combo->currentIndex()).arg(combo->count()) + combo->currentText();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            part += QString::number(qHash(text->toPlainText()));
        else if (auto* rich = qobject_cast<QTextEdit*>(w))
            part += QString::number(qHash(rich->toHtml()));
        else if (auto* grid = qobject_cast<CPropertyGrid*>(w))
            part += GridRows(grid);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            part += QString::number(ModelHash(view)) + u'|' + Selection(view);
        else if (auto* pages = qobject_cast<QTabWidget*>(w))
            part += QStringLiteral("%1/%2").arg(pages->currentIndex()).arg(pages->count());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            part += QStringLiteral("%1/%2").arg(tabs->currentIndex()).arg(tabs->count());
        else if (auto* stack = qobject_cast<QStackedWidget*>(w))
            part += QString::number(stack->currentIndex());
        else if (auto* slider = qobject_cast<QAbstractSlider*>(w))
            part += QString::number(slider->value());
        else if (auto* progress = qobject_cast<QProgressBar*>(w))
            part += QString::number(progress->value());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            part += group->title() + u'|' + (group->isChecked() ? u'1' : u'0');
        else if (SelfDrawn(w) && !w->size().isEmpty()) {
            const QImage image = w->grab().toImage();
            part += QString::number(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
        }
        parts << part;
    }
    return parts.join(u'\n');
}

} // namespace walk
