#pragma once

// What the two list tool windows (the connection manager and the event
// viewer) share: a list model whose rows are keys and whose cells are made on
// demand, a delegate that leaves the selection colours to that model, the
// opacity keys, the placement and visibility at start, and the header parts
// of their context menus (sort items and the column visibility pop-up).
#include "controls/ListWindowParts.h"
#include "controls/WindowOpacity.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class CListCtrlEx;
class QKeyEvent;
class QMenu;
class QWidget;

// A table model that keeps only the column headers the list inserts (the
// list's column layout inserts them one by one); rows and cells are the
// derived model's.
class CColumnStoreModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<QHash<int, QVariant>> m_headers;
};

// Paints through the list's own delegate with the selected state taken off:
// the model answers the colours of selected rows itself (a tint of the
// background while the list shows its selection).
class CModelSelectionDelegate : public QStyledItemDelegate {
public:
    CModelSelectionDelegate(QAbstractItemDelegate* inner, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemDelegate* m_inner;
};

// Places a tool window from its section's "WP", or at the default rectangle
// when there is none, and shows it only when the section's "Visible" is set.
void RestoreToolWindow(QWidget* window, const QString& section, const QRect& defaultRect);

// The images of a bitmap strip of `width`-pixel pictures, white transparent.
QList<QPixmap> LoadImageStrip(int bitmapId, int width);
