/*
 * Serves rows and columns kept in two vectors to Qt views through the table model interface. A
 * view reads through data, headerData and flags; writers go through setData, setHeaderData and the
 * insert and remove calls, which refuse bad positions with false and announce what they changed so
 * that attached views follow. A row's text list may be shorter than the column count: reading
 * treats the gap as empty, writing fills it, and column inserts and removals shift only the texts
 * that exist. Data, check state, image and overlay belong to the row, not to a cell.
 */
#include "controls/ListModel.h"

#include "controls/ListRoles.h"

#include <QPixmap>

CListModel::CListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent counts none; columnCount answers the same way.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size() || size_t(index.column()) >= m_columns.size())
        return QVariant();
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A row holds only the texts up to the last one set, so a column past them reads as an
        // empty string rather than an invalid value.
        return index.column() < row.texts.size() ? row.texts[index.column()] : QString();
    case Qt::CheckStateRole:
        if (m_checkBoxes && index.column() == 0)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::DecorationRole:
        // Reading gives the pixmap, while setData takes its index in the image list. An index
        // outside the list, or -1, shows no picture, so rows may get their index before the list
        // is set.
        if (index.column() == 0 && row.image >= 0 && row.image < m_images.size())
            return m_images[row.image];
        return QVariant();
    case Qt::TextAlignmentRole: {
        const int format = m_columns[size_t(index.column())].format;
        return int(Qt::AlignVCenter | (format == 1 ? Qt::AlignRight : format == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
    }
    case ItemDataRole: return row.data;
    case OverlayRole: return row.overlay;
    default: return QVariant();
    }
}

bool CListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size() || size_t(index.column()) >= m_columns.size())
        return false;
    Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Pads up to the written column: with one text stored, writing column 3 appends three
        // empty ones and then sets the fourth.
        while (row.texts.size() <= index.column())
            row.texts.append(QString());
        row.texts[index.column()] = value.toString();
        break;
    case Qt::CheckStateRole:
        // Only the fully checked state counts; a partial one is stored as unchecked.
        row.checked = value.toInt() == Qt::Checked;
        break;
    case Qt::DecorationRole: row.image = value.toInt(); break;
    case ItemDataRole: row.data = value; break;
    case OverlayRole: row.overlay = value.toInt(); break;
    default: return false;
    }
    emit dataChanged(index, index, {role});
    return true;
}

QVariant CListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return QVariant();
    const Column& column = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return column.heading;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (column.format == 1 ? Qt::AlignRight : column.format == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
    // Without a key of its own a column answers with its present index, which changes when columns
    // are inserted or removed before it.
    case HeaderKeyRole: return column.key.isValid() ? column.key : QVariant(section);
    case HeaderTipRole: return column.tip;
    case HeaderImageRole: return column.image >= 0 ? QVariant(column.image) : QVariant();
    default: return QVariant();
    }
}

bool CListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return false;
    Column& column = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: column.heading = value.toString(); break;
    case Qt::TextAlignmentRole: {
        const Qt::Alignment align(value.toInt());
        // Right is tested before centre, and whatever is neither becomes left, so the stored
        // format stays within 0 to 2.
        column.format = (align & Qt::AlignRight) ? 1 : (align & Qt::AlignHCenter) ? 2 : 0;
        break;
    }
    case HeaderKeyRole: column.key = value; break;
    case HeaderTipRole: column.tip = value.toString(); break;
    // An invalid value takes the image away; headerData then returns an invalid value for -1.
    case HeaderImageRole: column.image = value.isValid() ? value.toInt() : -1; break;
    default: return false;
    }
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkBoxes && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CListModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // A row equal to the row count is allowed and appends.
    if (parent.isValid() || count <= 0 || row < 0 || size_t(row) > m_rows.size())
        return false;
    // Qt wants the inclusive last row: three rows at 2 are announced as 2 to 4. The vector may
    // change only between the begin and end calls, or views and persistent indexes lose step with
    // it.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    m_rows.insert(m_rows.begin() + row, size_t(count), Row());
    endInsertRows();
    return true;
}

bool CListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // The sum is taken in size_t, so a large count cannot overflow int and slip past the check.
    if (parent.isValid() || count <= 0 || row < 0 || size_t(row) + size_t(count) > m_rows.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

bool CListModel::insertColumns(int column, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || column < 0 || size_t(column) > m_columns.size())
        return false;
    beginInsertColumns(QModelIndex(), column, column + count - 1);
    m_columns.insert(m_columns.begin() + column, size_t(count), Column());
    // Cells keep their columns: texts move right with the cells they belong to.
    for (Row& row : m_rows) {
        // A row whose texts end before the new column needs no shift; its missing cells already
        // read as empty.
        if (column < row.texts.size())
            for (int i = 0; i < count; ++i)
                row.texts.insert(column, QString());
    }
    endInsertColumns();
    return true;
}

bool CListModel::removeColumns(int column, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || column < 0 || size_t(column) + size_t(count) > m_columns.size())
        return false;
    beginRemoveColumns(QModelIndex(), column, column + count - 1);
    m_columns.erase(m_columns.begin() + column, m_columns.begin() + column + count);
    for (Row& row : m_rows) {
        // Cuts the range to the texts the row has: removing four columns at 1 from a row of three
        // texts gives end 3 and removes two.
        const int end = std::min<int>(int(row.texts.size()), column + count);
        if (column < end)
            row.texts.remove(column, end - column);
    }
    endRemoveColumns();
    return true;
}

void CListModel::SetCheckBoxes(bool on)
{
    if (m_checkBoxes == on)
        return;
    m_checkBoxes = on;
    // Without rows or columns there is no valid index to announce. The rows keep their check
    // states while the boxes are off, so turning them on again shows the old ones.
    if (!m_rows.empty() && !m_columns.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
}

void CListModel::SetImageList(const QList<QPixmap>& images)
{
    m_images = images;
    if (!m_rows.empty() && !m_columns.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::DecorationRole});
}
