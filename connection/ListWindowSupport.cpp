/*
 * Gives list tool windows a header-only table model, a delegate that hides the selected state from
 * painting, and helpers that place a window and cut a bitmap into pictures. The model keeps one
 * role-to-value hash per column in m_headers and reports that vector's size as its column count,
 * so a column has to be inserted before its header can be set. Bad column arguments are refused
 * with false or an invalid QVariant and change nothing.
 */
#include "connection/ListWindowSupport.h"

#include "controls/CommandIds.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "resources/strings/StringTable.h"

#include <QKeyEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QWidget>

#include <algorithm>

// --- model -------------------------------------------------------------------------

int CColumnStoreModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant CColumnStoreModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_headers.size())
        return QVariant();
    return m_headers[size_t(section)].value(role);
}

bool CColumnStoreModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_headers.size())
        return false;
    // The role is the key: a value stored under Qt::EditRole, the default here, is not returned
    // for Qt::DisplayRole.
    m_headers[size_t(section)].insert(role, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool CColumnStoreModel::insertColumns(int column, int count, const QModelIndex& parent)
{
    // With three columns, column 3 appends and column 4 is refused.
    if (parent.isValid() || count <= 0 || column < 0 || size_t(column) > m_headers.size())
        return false;
    // Views stay in step only if the vector changes between the begin and end calls. The last
    // index is inclusive: column 2 with count 3 announces 2 to 4.
    beginInsertColumns(QModelIndex(), column, column + count - 1);
    m_headers.insert(m_headers.begin() + column, size_t(count), QHash<int, QVariant>());
    endInsertColumns();
    return true;
}

bool CColumnStoreModel::removeColumns(int column, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || column < 0 || size_t(column) + size_t(count) > m_headers.size())
        return false;
    beginRemoveColumns(QModelIndex(), column, column + count - 1);
    m_headers.erase(m_headers.begin() + column, m_headers.begin() + column + count);
    endRemoveColumns();
    return true;
}

Qt::ItemFlags CColumnStoreModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// --- delegate ----------------------------------------------------------------------

CModelSelectionDelegate::CModelSelectionDelegate(QAbstractItemDelegate* inner, QObject* parent)
    : QStyledItemDelegate(parent), m_inner(inner)
{
}

void CModelSelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    // m_inner is called for every paint and size request and is not deleted here, so it has to
    // outlive this delegate.
    plain.state &= ~QStyle::State_Selected;
    m_inner->paint(painter, plain, index);
}

QSize CModelSelectionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return m_inner->sizeHint(option, index);
}

// --- window helpers ----------------------------------------------------------------

void RestoreToolWindow(QWidget* window, const QString& section, const QRect& defaultRect)
{
    const CProfile* profile = AppProfile();
    const bool visible = profile && profile->GetProfileInt(section, QStringLiteral("Visible"), 0) != 0;
    if (!RestoreWindowPlacement(section, window))
        window->setGeometry(defaultRect);
    // Without a profile the window stays hidden, though its geometry is still set.
    window->setVisible(visible);
}

QList<QPixmap> LoadImageStrip(int bitmapId, int width)
{
    QList<QPixmap> images;
    const QPixmap strip = LoadResBitmap(bitmapId);
    // A width of 0 would keep the cutting loop below from ever advancing.
    if (strip.isNull() || width <= 0)
        return images;
    // One 32-bit value per pixel is what makes the QRgb cast of the scan line valid.
    QImage picture = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    // Only whole pictures are taken: a strip 50 pixels wide cut at 16 gives three, and the last 2
    // pixels are dropped.
    for (int x = 0; x + width <= picture.width(); x += width)
        images.append(QPixmap::fromImage(picture.copy(x, 0, width, picture.height())));
    return images;
}
