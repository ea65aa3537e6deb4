#pragma once
// Columns that the saved layout gives no width are sized to what they show:
// the heading with its sort arrow, and the widest text of the rows (a price
// with its security's decimals, a full date and time). The first rows a
// column sees set its width; later rows only widen it, so a column never
// jumps narrower under the trader's eyes. A column the user sizes himself
// keeps his width. The window asks for the size that shows the columns and
// a number of rows whole.
#include <QFont>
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
    // Time-of-day columns are at least as wide as the text their window's
    // date and microseconds switches give every row (a switch lengthens all
    // of them at once): widened to it now, whatever width they had, saved
    // or the trader's, and never fitted below it. Run when the switches
    // change; Reset runs it.
    void WidenTimeColumns(const CTableBase& replica);

    // The size of a list that shows every shown column whole and `rows`
    // rows below the heading, with room for the vertical scroll bar.
    QSize ContentSize(int rows) const;

signals:
    // The first rows set the widths of columns that had none yet.
    void FirstRowsFitted();

private:
    // The width a column's heading and the rows [first, first + count) need.
    int NeededWidth(int column, int first, int count);
    void Fit(int first, int count);
    // A cell text's width in the list's font, shaped once per distinct text:
    // a busy table's changed rows repeat prices, codes and sides, and a
    // visible page is looked at again after every block.
    int TextWidth(const QFontMetrics& metrics, const QString& text);
    // The heading's width, measured again only when what it shows changed.
    int HeadingWidth(int column);

    QPointer<QTableView> m_list;
    CTableListModel* m_model;
    // Column key -> whether rows have set its width yet.
    QHash<int, bool> m_fitted;
    // Column key -> the least width of a time-of-day column.
    QHash<int, int> m_least;
    bool m_bResizing = false;
    // Rows changed since the last look, looked at once the event is through.
    int m_nChangedFirst = -1;
    int m_nChangedLast = -1;
    // Widths by text, for m_widthsFont as the list measured it (the digit's
    // width and the line's height tell a screen of another resolution);
    // forgotten when either changes.
    QHash<QString, int> m_widths;
    QFont m_widthsFont;
    int m_nWidthsDigit = 0;
    int m_nWidthsHeight = 0;
    // Heading widths by column key, with what they were measured for.
    struct Heading {
        QString text;
        int format = 0;
        int image = -1;
        int bitmap = 0;
        int spacing = 0;
        QSize arrow, images;
        QFont font;
        int width = 0;
    };
    QHash<int, Heading> m_headings;
};
