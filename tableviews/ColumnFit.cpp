#include "tableviews/ColumnFit.h"

#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "tablemodel/TableBase.h"
#include "tableviews/TableListModel.h"

#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

// The widest a fitted column grows: forty characters, as the default widths.
constexpr int kMaxCharacters = 40;
// Rows measured at most per arrival: a long table's first screens tell
// its widths well enough.
constexpr int kMeasuredRows = 1000;
// Until rows come, a column is no wider than this many characters (or its
// heading): the widest value a field could hold is rarely the one it holds.
constexpr int kEmptyCharacters = 12;
// Distinct texts whose widths are kept: a few pages' worth of a busy table;
// past it the cache starts over rather than grow all day.
constexpr int kKeptWidths = 8192;

bool ShowsText(const BASEFIELD& f)
{
    // A column with a picture in its heading and none of its text shows
    // pictures in its cells too (the state and mark columns).
    return !((f.format & HDF_IMAGE) && !(f.format & HDF_STRING));
}

} // namespace

CColumnFitter::CColumnFitter(QTableView* list, CTableListModel* model, QObject* parent)
    : QObject(parent), m_list(list), m_model(model)
{
    connect(list->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        // The user's own width stays.
        if (!m_bResizing)
            m_fitted.remove(m_model->HeaderColumnKey(column));
    });
    // Changed values widen their columns too (an order's value comes with
    // its next block): the rows are looked at once the block is through.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& top, const QModelIndex& bottom) {
        if (m_fitted.isEmpty() || !top.isValid() || !bottom.isValid())
            return;
        const bool pending = m_nChangedFirst >= 0;
        m_nChangedFirst = pending ? std::min(m_nChangedFirst, top.row()) : top.row();
        m_nChangedLast = pending ? std::max(m_nChangedLast, bottom.row()) : bottom.row();
        if (!pending)
            QTimer::singleShot(0, this, [this] {
                int first = m_nChangedFirst, last = m_nChangedLast;
                m_nChangedFirst = m_nChangedLast = -1;
                if (!m_list)
                    return;
                // Only the rows in view: a busy table changes rows all day long.
                const int top = m_list->rowAt(0);
                int bottom = m_list->rowAt(m_list->viewport()->height() - 1);
                if (bottom < 0)
                    bottom = m_model->rowCount() - 1;
                first = std::max(first, std::max(top, 0));
                last = std::min(last, bottom);
                if (first >= 0 && last >= first)
                    RowsArrived(first, last - first + 1);
            });
    });
}

void CColumnFitter::Reset(const CTableBase& replica)
{
    m_fitted.clear();
    for (int h = 0; h < m_model->HeaderColumnCount(); ++h) {
        const BASEFIELD* f = replica.m_fields.At(m_model->HeaderColumnKey(h));
        if (f && !f->widthSaved && ShowsText(*f))
            m_fitted.insert(m_model->HeaderColumnKey(h), false);
    }
    WidenTimeColumns(replica);
    Fit(0, m_model->rowCount());
}

void CColumnFitter::WidenTimeColumns(const CTableBase& replica)
{
    if (!m_list)
        return;
    m_least.clear();
    const QFontMetrics metrics = m_list->fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    QHeaderView* header = m_list->horizontalHeader();
    const bool resizing = m_bResizing;
    m_bResizing = true;
    for (int h = 0; h < m_model->HeaderColumnCount(); ++h) {
        const BASEFIELD* f = replica.m_fields.At(m_model->HeaderColumnKey(h));
        const QString sample = f && !header->isSectionHidden(h) ? replica.TimeColumnSample(*f) : QString();
        if (sample.isEmpty())
            continue;
        // As a fitted column's rows: a blank's room after the text.
        const int least = metrics.horizontalAdvance(sample) + digit + m_model->CellPadding();
        m_least.insert(m_model->HeaderColumnKey(h), least);
        if (header->sectionSize(h) < least)
            header->resizeSection(h, least);
    }
    m_bResizing = resizing;
}

void CColumnFitter::RowsArrived(int first, int count)
{
    if (!m_fitted.isEmpty())
        Fit(first, count);
}

bool CColumnFitter::IsFitted(int column) const
{
    return m_fitted.contains(m_model->HeaderColumnKey(column));
}

int CColumnFitter::TextWidth(const QFontMetrics& metrics, const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (auto it = m_widths.constFind(text); it != m_widths.constEnd())
        return it.value();
    if (m_widths.size() >= kKeptWidths)
        m_widths.clear();
    const int width = metrics.horizontalAdvance(text);
    m_widths.insert(text, width);
    return width;
}

int CColumnFitter::HeadingWidth(int column)
{
    const auto* list = qobject_cast<const CListCtrlEx*>(m_list.data());
    const CFlatHeaderCtrl* header = list ? list->GetFlatHeader() : nullptr;
    if (!header)
        return m_list->horizontalHeader()->sectionSizeHint(column);
    const FlatHeaderItem item = header->GetItem(column);
    Heading& kept = m_headings[m_model->HeaderColumnKey(column)];
    const int bitmap = item.bitmap.isNull() ? 0 : item.bitmap.width();
    if (kept.width <= 0 || kept.text != item.text || kept.format != item.format || kept.image != item.image
        || kept.bitmap != bitmap || kept.spacing != header->Spacing() || kept.arrow != header->ArrowSize()
        || kept.images != header->ImageSize() || kept.font != header->font()) {
        kept = Heading{item.text, item.format, item.image, bitmap, header->Spacing(), header->ArrowSize(),
                       header->ImageSize(), header->font(), header->GetItemWidth(item, true) + header->Spacing()};
    }
    return kept.width;
}

int CColumnFitter::NeededWidth(int column, int first, int count)
{
    const QFontMetrics metrics = m_list->fontMetrics();
    int width = HeadingWidth(column);
    const BASEFIELD* f = m_model->FieldAt(column);
    const bool number = f && (f->format & HDF_JUSTIFYMASK) == HDF_RIGHT;
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    int text = 0;
    const int last = std::min(first + std::min(count, kMeasuredRows), m_model->rowCount());
    for (int row = std::max(first, 0); row < last; ++row) {
        const QModelIndex index = m_model->index(row, column);
        int cell = TextWidth(metrics, m_model->data(index, Qt::DisplayRole).toString().trimmed());
        const QVariant picture = m_model->data(index, Qt::DecorationRole);
        if (picture.canConvert<QPixmap>())
            cell += picture.value<QPixmap>().width() + 4;
        text = std::max(text, cell);
    }
    if (text > 0) {
        // Room for a blank after the text, and numbers for one digit more
        // than the widest so far: today's counts and sums keep growing.
        text += digit + (number ? digit : 0);
        width = std::max(width, text + m_model->CellPadding());
    }
    return std::min(width, kMaxCharacters * m_model->CharacterWidth() + m_model->CellPadding());
}

void CColumnFitter::Fit(int first, int count)
{
    if (!m_list)
        return;
    const QFontMetrics metrics = m_list->fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    if (m_widthsFont != m_list->font() || m_nWidthsDigit != digit || m_nWidthsHeight != metrics.height()) {
        m_widths.clear();
        m_widthsFont = m_list->font();
        m_nWidthsDigit = digit;
        m_nWidthsHeight = metrics.height();
    }
    QHeaderView* header = m_list->horizontalHeader();
    const bool hasRows = count > 0 && m_model->rowCount() > 0;
    const int emptyWidth = kEmptyCharacters * m_model->CharacterWidth() + m_model->CellPadding();
    bool firstRows = false;
    m_bResizing = true;
    for (int h = 0; h < m_model->HeaderColumnCount(); ++h) {
        auto it = m_fitted.find(m_model->HeaderColumnKey(h));
        if (it == m_fitted.end())
            continue;
        const int needed = std::max(NeededWidth(h, first, count), m_least.value(it.key()));
        if (hasRows && !it.value()) {
            // The first rows set the width.
            header->resizeSection(h, needed);
            it.value() = true;
            firstRows = true;
        } else if (!it.value()) {
            header->resizeSection(h, std::max(needed, std::min(header->sectionSize(h), emptyWidth)));
        } else if (needed > header->sectionSize(h)) {
            // Later rows only widen it.
            header->resizeSection(h, needed);
        }
    }
    m_bResizing = false;
    if (firstRows)
        emit FirstRowsFitted();
}

QSize CColumnFitter::ContentSize(int rows) const
{
    if (!m_list)
        return QSize();
    const QHeaderView* header = m_list->horizontalHeader();
    const int frame = 2 * m_list->frameWidth();
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    const int heading = header->isHidden() ? 0 : header->sizeHint().height();
    return QSize(header->length() + scrollBar + frame,
                 heading + std::max(rows, 1) * m_list->verticalHeader()->defaultSectionSize() + frame);
}
