/*
 * Holds two copies of a property row's value, the current one and the one accepted last, and
 * derives the bold drawing from comparing them. Editing goes through CLoadDataDlg, which writes
 * its choice back through SetSource before it closes; OnAcceptChanges then makes the current value
 * the new reference.
 */
#include "metastock/dialogs/MetaStockDataItem.h"

#include "core/Cp1251.h"
#include "metastock/dialogs/LoadDataDlg.h"

#include <QPainter>

void CMetaStockDataItem::Draw(QPainter& dc, const QRect& rect, bool focused)
{
    (void)focused;
    dc.save();
    QFont font = dc.font();
    // The bold font must be set before the text is shortened below, since bold letters are wider
    // and fontMetrics measures the painter's current font.
    font.setBold(IsChanged());
    dc.setFont(font);
    const QRect text = rect.adjusted(CPropertyGrid::TextMargin, 0, 0, 0);
    dc.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                dc.fontMetrics().elidedText(DisplayText(), Qt::ElideRight, text.width()));
    dc.restore();
}

void CMetaStockDataItem::OnAcceptChanges()
{
    m_saved = m_current;
    m_bSavedDefined = m_bDefined;
}

void CMetaStockDataItem::OnSetUndefined()
{
    // m_bDefined stays as it is; only the source is emptied.
    m_current = CMsDataSource();
    if (m_pGrid) {
        m_pGrid->SendPropertyChanged(m_nItemId, qint64(reinterpret_cast<quintptr>(&m_current)));
        m_pGrid->viewport()->update();
    }
}

bool CMetaStockDataItem::OnEditDialog()
{
    QWidget* owner = m_pGrid ? m_pGrid->parentWidget() : nullptr;
    // Slot -1 keeps the dialog's destructor from changing the session's current slot.
    CLoadDataDlg dialog(-1, owner);
    dialog.m_bSingleSelection = true;
    dialog.m_pDataItem = this;
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    // On OK the dialog has already set this item and told the grid through ApplyToItem; these
    // lines store the same choice from the dialog's results. Cancel leaves the value untouched.
    m_current.m_strFolder = dialog.m_strFolder;
    if (!dialog.m_chosenRecords.empty()) {
        m_current.m_record = dialog.m_chosenRecords.front();
        m_current.m_bSet = 1;
    }
    return true;
}

void CMetaStockDataItem::SetSource(const CMsDataSource& source)
{
    m_current = source;
    if (m_pGrid)
        m_pGrid->viewport()->update();
}

QString CMetaStockDataItem::GetSymbolText() const
{
    return m_current.m_bSet ? m_current.m_record.SymbolText() : QString();
}

QString CMetaStockDataItem::GetIntervalText() const
{
    return m_current.m_bSet ? QString(QChar::fromLatin1(m_current.m_record.interval)) : QString();
}

QString CMetaStockDataItem::DisplayText() const
{
    if (!m_bDefined)
        return QString();
    if (!m_current.m_bSet)
        return QStringLiteral("Undefined");
    const master_record& r = m_current.m_record;
    if (r.interval == 'I')
        return QStringLiteral("%1 (I%2) from %3").arg(GetSymbolText()).arg(r.timeBase).arg(m_current.m_strFolder);
    return QStringLiteral("%1 (%2) from %3").arg(GetSymbolText(), GetIntervalText(), m_current.m_strFolder);
}

bool CMetaStockDataItem::IsChanged() const
{
    // A comparison, not a flag: choosing another security and then the accepted one again counts
    // as unchanged.
    return !(m_current == m_saved) || m_bDefined != m_bSavedDefined;
}
