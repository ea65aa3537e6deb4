// What a table window does when the personal or hot lists of a table of its
// slot change, and the font of its bottom text pane.
#include "tableviews/MteView.h"

#include "app/ChildFrames.h"
#include "app/VormlinkApp.h"
#include "core/iface/MicexCodes.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/TableListModel.h"

#include <QCoreApplication>
#include <QFontDialog>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

// Opens the font dialog of the bottom pane; tests put their own in its place.
BottomFontPicker& Picker()
{
    static BottomFontPicker picker;
    return picker;
}

} // namespace

void SetBottomFontPicker(BottomFontPicker picker)
{
    Picker() = std::move(picker);
}

void PostListsChanged(int slot, int tableCode)
{
    // Posted: the views react once the marking that changed the lists is through.
    QTimer::singleShot(0, QCoreApplication::instance(), [slot, tableCode] {
        QList<QPointer<CMteView>> views;
        for (CChildFrameBase* frame : ChildFrames())
            if (auto* table = dynamic_cast<CChildFrame*>(frame); table && table->SlotIndex() == slot && table->View())
                views << table->View();
        for (const QPointer<CMteView>& view : views)
            if (view)
                view->OnListsChanged(tableCode);
    });
}

void CMteView::OnListsChanged(int tableCode)
{
    if (!m_pReplica || !m_bBound)
        return;
    const auto is = [this](const char* name) { return m_strTable == QLatin1String(name); };
    if (tableCode == TableCode::SECURITIES) {
        // Rows of the marked securities only: the marks just changed.
        if ((is("ORDERS") || is("TRADES") || is("ALL_TRADES") || is("STOPORDERS")) && m_pReplica->FilterChecked) {
            m_pReplica->RefreshView(true, true);
            UpdateTitle();
        }
        return;
    }
    if (tableCode == TableCode::FIRM_HOLDING_TOTAL || tableCode == TableCode::POSITIONS || tableCode == TableCode::RISK_INFO)
        return;
    if (is("ALL_TRADES")) {
        m_pReplica->RefreshView(false, true);
        UpdateTitle();
    } else if (is("SECURITIES")) {
        m_pList->viewport()->update();
    }
}

void CMteView::OnSetBottomFont()
{
    // Starts from "Courier New" 8 points, or the pane's own face.
    QFont initial(m_options.BottomFaceName.isEmpty() ? QStringLiteral("Courier New") : m_options.BottomFaceName);
    initial.setPointSize(8);
    std::optional<QFont> chosen;
    if (Picker()) {
        chosen = Picker()(this, initial);
    } else {
        QFontDialog dialog(initial, window());
        dialog.setObjectName(QStringLiteral("dlgBottomFont"));
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFont();
    }
    if (!chosen)
        return;
    // Sizes from 4 to 16 points; kept in tenths of a point.
    const double points = std::clamp(chosen->pointSizeF() > 0 ? chosen->pointSizeF() : 8.0, 4.0, 16.0);
    m_options.BottomFaceName = chosen->family().left(31);
    m_options.BottomHeight = int(points * 10 + 0.5);
    UpdateBottomPane();
    CRequestSocket* s = Slot();
    if (s && s->m_bSaveOnClose)
        if (CProfile* profile = AppProfile()) {
            profile->WriteProfileString(m_keys.windowWrite, QStringLiteral("BottomFaceName"), m_options.BottomFaceName);
            profile->WriteProfileInt(m_keys.windowWrite, QStringLiteral("BottomCharSet"), m_options.BottomCharSet);
        }
}
