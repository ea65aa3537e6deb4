#pragma once
// Columns that the saved layout gives no width are sized to what they show:
// the heading with its sort arrow, and the widest text of the rows (a price
// with its security's decimals, a full date and time). The first rows a
// column sees set its width; later rows only widen it, so a column never
// jumps narrower under the trader's eyes. A column the user sizes himself
// keeps his width. The window asks for the size that shows the columns and
// a number of rows whole.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>

class CTableBase;
class CTableListModel;
class QTableView;

class CColumnFitter : public QObject {
    Q_OBJECT
public:
    CColumnFitter(QTableView* list, CTableListModel* model, QObject* parent = nullptr);

    // After the column set was built: the shown columns without a saved
    // width are fitted from now on, and at once to their headings and rows.
    void Reset(const CTableBase& replica);
    // Rows [first, first + count) arrived or changed.
    void RowsArrived(int first, int count);
    // Whether a header column is still sized by its contents.
    bool IsFitted(int column) const;

    // The size of a list that shows every shown column whole and `rows`
    // rows below the heading, with room for the vertical scroll bar.
    QSize ContentSize(int rows) const;

signals:
    // The first rows set the widths of columns that had none yet.
    void FirstRowsFitted();

private:
    // The width a column's heading and the rows [first, first + count) need.
    int NeededWidth(int column, int first, int count) const;
    void Fit(int first, int count);

    QPointer<QTableView> m_list;
    CTableListModel* m_model;
    // Column key -> whether rows have set its width yet.
    QHash<int, bool> m_fitted;
    bool m_bResizing = false;
    // Rows changed since the last look, looked at once the event is through.
    int m_nChangedFirst = -1;
    int m_nChangedLast = -1;
};
