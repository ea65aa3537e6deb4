// The view's life cycle, layout, caption, the frame's lists and the slot's
// notices.
#include "historychart/ChartView.h"

#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "core/LogTrace.h"
#include "core/TextHelpers.h"
#include "core/iface/MicexCodes.h"
#include "historychart/ChartTip.h"
#include "historychart/HistoryBars.h"
#include "historychart/HistoryChartFrame.h"
#include "historychart/MsDirectoryList.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>

namespace {

// A bare pointer that nothing here deletes: whoever sets the store has to keep it alive for as
// long as charts may ask it.
std::atomic<IChartSettingsStore*> g_store{nullptr};

// Said once per run: without a store nothing of a chart is kept.
IChartSettingsStore* StoreOrLog()
{
    // The exchange on the flag lets one caller write the line even when several arrive together.
    // The null result is passed on, and AskStore then skips the request.
    IChartSettingsStore* store = g_store.load();
    static std::atomic<bool> told{false};
    if (!store && !told.exchange(true))
        LogTrace(QStringLiteral("History charts: no settings store; settings and chart objects are not kept."));
    return store;
}

const QString kChartsSection = QStringLiteral("Charts");

// The box wide enough for its longest entry (within reason): a security's
// name reads whole in the tool bar.
void FitComboToItems(QComboBox* combo)
{
    int widest = 0;
    const QFontMetrics fm = combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    // The style adds its frame and arrow to the text's width plus 8, so the result fits the style
    // in use. Entries that would need 450 pixels are held to a minimum width of 320.
    const int width = combo->style()
                          ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest + 8, fm.height()), combo)
                          .width();
    combo->setMinimumWidth(std::min(width, 320));
}

// The list shows the entry from its beginning, however narrow it is.
void ShowChoice(QComboBox* combo, int index)
{
    // An index of -1 leaves nothing chosen. The choice writes its text into the edit field, so the
    // cursor can be moved only after it.
    combo->setCurrentIndex(index);
    if (QLineEdit* edit = combo->lineEdit())
        edit->setCursorPosition(0);
}

} // namespace

IChartSettingsStore* SetChartSettingsStore(IChartSettingsStore* store)
{
    // Returns the store that was set before, so a caller can put it back. Null is accepted and
    // means that nothing is kept.
    return g_store.exchange(store);
}

IChartSettingsStore* GetChartSettingsStore()
{
    return g_store.load();
}

// --- Creation ------------------------------------------------------------------------------------------

CChartView::CChartView(CHistoryChartFrame* frame, int slot, QWidget* parent)
    : QWidget(parent), m_nSlotIndex(slot), m_pFrame(frame), m_plot(this)
{
    // Only the view's own widgets are made here. Settings, the tip and the event filters wait for
    // OnInitialUpdate, and until that sets m_nInitialised a resize does no layout.
    setObjectName(QStringLiteral("chartView"));
    // The plot covers the client area: nothing of the view itself shows.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
    m_pScrollBar->setObjectName(QStringLiteral("ctl1258"));
    m_pScroll = new CScrollBarMapping(m_pScrollBar);
    connect(m_pScroll, &CScrollBarMapping::Scrolled, this, [this](int code, int pos) { OnHScroll(code, pos); });
    // Makes one field of the bottom strip, hidden until OnSize finds the strip switched on.
    auto field = [this](int id) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("ctl%1").arg(id));
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        label->hide();
        return label;
    };
    m_pTimeField = field(1259);
    m_pValueField = field(1260);
    m_pScrollBar->hide();
    BuildCommandTable();
}

CChartView::~CChartView()
{
    // What the windows say as they go is no longer the view's input.
    removeEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->removeEventFilter(this);
    // The tip is a child of the plot, and the plot is a member destroyed after this body. Deleting
    // the tip here takes it off the plot's children, so it is not deleted a second time.
    delete m_pTip;
    m_pTip = nullptr;
    DeleteAllIndicators();
}

CRequestSocket* CChartView::Slot() const
{
    // Looked up afresh at each call, as a slot may go while the view is still there. Callers must
    // be ready for null.
    return GetSlot(m_nSlotIndex);
}

void CChartView::DeleteAllIndicators()
{
    for (CPlotPane& pane : m_plot.m_panes) {
        pane.m_bInUse = false;
        // The list is copied and the pane's own one emptied before the first indicator is
        // destroyed, so nothing that runs meanwhile can reach a dead indicator through the pane.
        const QList<CPlotIndicator*> indicators = pane.m_indicators;
        pane.m_indicators.clear();
        for (CPlotIndicator* indicator : indicators)
            DestroyIndicator(indicator);
    }
    // The list and both arrays still refer to what was just destroyed and have to be emptied along
    // with it.
    m_paneList.clear();
    std::fill(std::begin(m_lastAdded), std::end(m_lastAdded), nullptr);
    std::fill(std::begin(m_currentIndicator), std::end(m_currentIndicator), nullptr);
}

void CChartView::OnInitialUpdate()
{
    // The source of the chart is copied from the application once, at the start. Later changes
    // come through OnSecuritySelected, which writes the new record back.
    if (const CVormlinkApp* app = CVormlinkApp::Instance()) {
        m_nMetaStockMode = app->m_bMetastock != 0 ? 1 : 0;
        m_sourceRecord = app->m_masterRecord;
        if (m_nMetaStockMode)
            m_strMetaStockFolder = app->m_strMetastockFolder;
    }
    m_plot.Create(WS_CHILD | WS_VISIBLE, rect(), this, 12000);
    m_pScroll->SetScrollInfo(SCROLLINFO{0, 0x7FFFFFFF, 0, 0}, false);
    // Every input of the view and its windows passes the view first; the
    // plot reports the pointer even with no button held and takes the keys.
    m_pTip = new CChartTip(&m_plot);
    m_plot.setMouseTracking(true);
    m_plot.setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(&m_plot);
    installEventFilter(this);
    connect(this, &CChartView::ChartRequest, this, &CChartView::OnChartRequest);
    // Only direct children that exist by now get the filter, so this loop has to come after the
    // windows are made.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
    LoadCursors();

    // Series 0 holds the price bars; the scroll bar, the captions and the bar tips all read it.
    CPlotSeries& price = m_plot.m_series[0];
    price.m_bInUse = true;
    price.m_nBarStyle = 5;
    price.m_crLine = GetSystemColours().windowText;
    price.m_crUp = price.m_crDown = price.m_crEmpty = kAutomaticColour;

    // The panes are emptied before the store is asked, so that whatever it puts into them is not
    // added to leftovers.
    DeleteAllIndicators();
    LoadSettings();
    if (const CProfile* profile = AppProfile()) {
        m_nOptionsPage = profile->GetProfileInt(kChartsSection, QStringLiteral("OptionsPage"), 0);
        m_nPaneOptionsPage = profile->GetProfileInt(kChartsSection, QStringLiteral("PaneOptionsPage"), 0);
    }

    // From here on OnSize lays out the windows; resizes that came earlier returned at once, which
    // is why it is called again at the end.
    m_nInitialised = 1;
    if (m_pFrame)
        m_strSecurityCode = m_pFrame->SecurityCode();

    FillBoardsCombo();
    FillSecurityCombo();
    ResetChart();
    NormalisePaneHeights();

    // A chart fed from a folder reads its file and then fits and loads its objects itself. A
    // slot's chart fits, loads its objects and sets the compression before the trades table is
    // bound; without a slot a null table is bound.
    if (m_nMetaStockMode) {
        OpenMetaStockSecurity();
    } else {
        FitTimeRange();
        LoadChartObjects();
        SetCompression(m_nCompression);
        CRequestSocket* s = Slot();
        BindTradesTable(s ? &s->m_ALL_TRADES : nullptr);
    }

    // A kept time window is put back after the steps above, because they set the range themselves.
    // It is used only with automatic scaling off and when it has a length: a pair of equal times
    // is passed over.
    if (!m_plot.m_bAutoScaleX && m_nLeftTime < m_nRightTime) {
        m_plot.SetTimeRange(m_nLeftTime, m_nRightTime, true);
        UpdateScrollBar();
        m_plot.update();
    }

    OnSize(width(), height());
    if (CRequestSocket* s = Slot())
        s->UpdateChartTitles();
    UpdateCaption();
}

void CChartView::OpenMetaStockSecurity()
{
    // A file that cannot be read leaves the chart as it is.
    if (!LoadSecurityData(m_strMetaStockFolder, m_sourceRecord))
        return;
    LoadChartObjects();
    SetCompression(m_nCompression);
    // The second argument keeps the room on the right from being rescaled with the zoom; it is cut
    // down to a bar just below.
    SetScaleX(m_nScaleX, false);
    // A folder's security gains no bars while it is shown: the room kept
    // right of the last bar for new ones is a bar's, not a minute's worth
    // counted in bars (which left much of a daily chart empty).
    const CPlotSeries& price = m_plot.m_series[0];
    if (price.m_nBarCount > 1) {
        const int64_t span = int64_t(price.m_bars[price.m_nBarCount - 1].start) - price.m_bars[0].start;
        // The mean distance between bar starts: 11 bars spanning 864000 make 10 steps of 86400.
        // Room of 200000 is then cut to 86400, while room of 3600 stays. The floor of 1 covers
        // bars whose starts hardly differ.
        const int64_t bar = std::max<int64_t>(span / (price.m_nBarCount - 1), 1);
        m_nRightBarrier = int32_t(std::clamp<int64_t>(std::min<int64_t>(m_nRightBarrier, bar), 0, INT32_MAX));
        m_plot.SetRightBarrier(m_nRightBarrier);
    }
    // Fitting comes after the room is set, since it updates the scroll bar, which reads
    // m_nRightBarrier. With automatic scaling off it changes nothing.
    FitTimeRange();
    m_plot.update();
}

void CChartView::OnDestroy()
{
    // A second call ends here, so the settings are written once, while the view still has the
    // state they describe.
    if (m_bSettingsSaved)
        return;
    m_bSettingsSaved = true;
    // This check comes before saving because the store is handed the whole view and could
    // otherwise reach rows that no longer exist.
    if (!Slot()) {
        // The rows were the slot's: they went with it.
        ForgetSlotRows();
    }
    SaveSettings();
    if (CProfile* profile = AppProfile()) {
        profile->WriteProfileInt(kChartsSection, QStringLiteral("OptionsPage"), m_nOptionsPage);
        profile->WriteProfileInt(kChartsSection, QStringLiteral("PaneOptionsPage"), m_nPaneOptionsPage);
    }
    // The window is going: the session that closes it may release the rows
    // right after, while the window is still drawn until it has gone.
    ForgetSlotRows();
}

// Drops the pointers and deletes nothing, since the rows belong to the slot. The side panel holds
// its own copy of the security, which must be cleared together with the view's; the index -1 goes
// with the null last row.
void CChartView::ForgetSlotRows()
{
    m_pBoundSecurity = nullptr;
    m_pTradesTable = nullptr;
    m_pLastTradeRow = nullptr;
    m_nLastTradeRow = -1;
    m_plot.m_sidePanel.m_pSecurity = nullptr;
}

// --- Layout ------------------------------------------------------------------------------------------------

void CChartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CChartView::OnSize(int cx, int cy)
{
    if (!m_nInitialised)
        return;
    // Without the strip the plot takes the whole area and the three strip windows are hidden.
    if (m_nStatusBar == 0) {
        m_plot.Reposition(QRect(0, 0, cx, cy));
        m_pScrollBar->hide();
        m_pTimeField->hide();
        m_pValueField->hide();
        return;
    }
    // The strip is measured in widths of the digit 0. With a width of 8 and a view of 800, each
    // field gets 56 pixels and the scroll bar the remaining 688, so the fields start at 688 and
    // 744.
    const int w = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int h = m_pScrollBar->sizeHint().height();
    // A view lower than the strip gives the plot no height instead of a negative one.
    m_plot.Reposition(QRect(0, 0, cx, std::max(cy - h, 0)));
    const int top = cy - h;
    m_pScrollBar->setGeometry(0, top, std::max(cx - 14 * w, 0), h);
    m_pTimeField->setGeometry(cx - 14 * w, top, 7 * w, h);
    m_pValueField->setGeometry(cx - 7 * w, top, 7 * w, h);
    m_pScrollBar->show();
    m_pTimeField->show();
    m_pValueField->show();
}

void CChartView::OnStatusbar()
{
    m_nStatusBar = m_nStatusBar ? 0 : 1;
    OnSize(width(), height());
}

// --- Caption ------------------------------------------------------------------------------------------------

QString CChartView::FormatPeriod(char letter, int seconds)
{
    return PeriodText(letter, seconds);
}

QString CChartView::BuildCaption() const
{
    if (m_nMetaStockMode) {
        const char letter = m_plot.GetCompression();
        const int seconds = m_plot.m_nCompressionParam;
        const char source = m_sourceRecord.interval;
        const int sourceSeconds = int(m_sourceRecord.timeBase) * 60;
        QString text = m_sourceRecord.NameText().trimmed() + QStringLiteral(" (") + FormatPeriod(letter, seconds);
        // The source period is named only if the chart shows another one. For 'I' the letters
        // alone do not settle it: a time base of 5 is 300 seconds, so a chart of 900 seconds is
        // marked as made from the shorter period.
        if (letter != source || (letter == 'I' && seconds != sourceSeconds))
            text += QStringLiteral(" from ") + FormatPeriod(source, sourceSeconds);
        return text + QLatin1Char(')');
    }
    const CRequestSocket* s = Slot();
    const QString name = m_pFrame ? m_pFrame->DisplayName() : m_strSecurityCode;
    // Intervals below 60 are named in seconds and the rest in minutes: 30 gives "30 sec" and 300
    // gives "5 min".
    const int n = m_plot.m_series[0].m_nBarInterval;
    const QString period = n < 60 ? QStringLiteral("%1 sec").arg(n) : QStringLiteral("%1 min").arg(n / 60);
    // Without a security the caption names the slot and the period only,
    // with no gap where the name would stand.
    const QString shown = name.trimmed();
    return shown.isEmpty() ? QStringLiteral("%1: (%2)").arg(s ? s->GetCaption() : QString(), period)
                           : QStringLiteral("%1: %2 (%3)").arg(s ? s->GetCaption() : QString(), shown, period);
}

QString CChartView::PriceCaption() const
{
    QString name, period;
    if (m_nMetaStockMode) {
        name = m_sourceRecord.NameText().trimmed();
        // A record without a name is titled by its symbol, which BuildCaption does not do.
        if (name.isEmpty())
            name = m_sourceRecord.SymbolText().trimmed();
        period = FormatPeriod(m_plot.GetCompression(), m_plot.m_nCompressionParam);
    } else {
        name = (m_pFrame ? m_pFrame->DisplayName() : m_strSecurityCode).trimmed();
        const int n = m_plot.m_series[0].m_nBarInterval;
        period = n < 60 ? QStringLiteral("%1 sec").arg(n) : QStringLiteral("%1 min").arg(n / 60);
    }
    // Without a name the title stays empty, so the pane does not show a period that belongs to
    // nothing.
    return name.isEmpty() ? QString() : name + QStringLiteral(", ") + period;
}

void CChartView::UpdateCaption()
{
    // The price pane names what it shows, unless it tells why it shows nothing.
    QString& title = m_plot.m_panes[0].m_strTitle;
    // Compared as whole texts: a status set through SetPriceTitle has to match one of these
    // exactly, or the caption replaces it at the next update.
    static const QStringList statuses = {QStringLiteral("Not Selected"), QStringLiteral("No Data"),
                                         QStringLiteral("Loading Data...")};
    if (!statuses.contains(title) && title != PriceCaption()) {
        title = PriceCaption();
        m_plot.update();
    }
    // The pane's title is checked on every call, as it can change alone. The window titles are
    // touched only when the caption differs from the last one set.
    const QString caption = BuildCaption();
    if (caption == m_strCaption)
        return;
    m_strCaption = caption;
    if (!m_pFrame)
        return;
    m_pFrame->setWindowTitle(caption);
    if (CVormlinkApp* app = CVormlinkApp::Instance(); app && app->MainFrame())
        app->MainFrame()->UpdateFrameTitle(app->MainFrame()->ActiveChildFrame());
}

// --- Lists ---------------------------------------------------------------------------------------------------

CLSecurity* CChartView::LookUpSecurity(const QString& board, const QString& code) const
{
    // With no slot or a blank code the answer is null and no search is made.
    CRequestSocket* s = Slot();
    if (!s || code.trimmed().isEmpty())
        return nullptr;
    return s->FindSecurity(board, code, false);
}

void CChartView::FillBoardsCombo()
{
    CComboBoxAuto* combo = m_pFrame ? m_pFrame->BoardsCombo() : nullptr;
    CRequestSocket* s = Slot();
    if (m_nMetaStockMode || !combo)
        return;
    // Clearing and filling a combo box emits index changes; blocked, they do not pass for a choice
    // by the user.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItem(QStringLiteral("*"));
    if (!s)
        return;
    // The frame needs no test here: the combo box came from it, and without one the method has
    // already returned.
    const QString pending = m_pFrame->SecurityBoard();
    for (const CItem* item : s->m_BOARDS) {
        const auto* board = static_cast<const CLBoard*>(item);
        combo->addItem(board->BOARDID.trimmed());
        if (!pending.trimmed().isEmpty() && CompareTrimmed(board->BOARDID, pending) == 0) {
            // The frame's board is selected and also becomes the filter, so a FillSecurityCombo
            // that follows lists that board alone. If the slot has no such board, the filter stays
            // as it was.
            combo->setCurrentIndex(combo->count() - 1);
            m_strBoardFilter = board->BOARDID.trimmed();
        }
    }
}

void CChartView::FillSecurityCombo()
{
    // Finds the bound security as well as filling the list. Without a combo box the rows are still
    // searched, so the view and its side panel get their security either way.
    m_pBoundSecurity = nullptr;
    CComboBoxAuto* combo = m_pFrame ? m_pFrame->SecuritiesCombo() : nullptr;
    // Optional because there may be no combo box to block; once set, it keeps the signals off
    // until the method returns.
    std::optional<QSignalBlocker> quiet;
    if (combo) {
        quiet.emplace(combo);
        combo->clear();
    }

    if (m_nMetaStockMode) {
        m_directory = ReadMsDirectoryList(m_strMetaStockFolder);
        const QString symbol = m_sourceRecord.SymbolText();
        int selected = -1;
        for (size_t i = 0; i < m_directory.size(); ++i) {
            // Each entry carries its index in m_directory as data, which OnSecuritySelected uses
            // to find the record. The first record with the current symbol becomes the choice.
            const master_record& r = m_directory[i];
            const QString name = r.NameText().trimmed();
            if (combo)
                combo->addItem(name.isEmpty() ? r.SymbolText() : name, int(i));
            if (selected < 0 && r.SymbolText() == symbol)
                selected = int(i);
        }
        if (combo) {
            FitComboToItems(combo);
            ShowChoice(combo, selected);
        }
        return;
    }

    CRequestSocket* s = Slot();
    // Two candidates are kept: a match of code and board, and a match of code alone. With the
    // frame on board B2, a row of the same code on board A1 is noted as loose and the B2 row is
    // selected; the loose one is used only if no exact match turns up.
    int selected = -1, loose = -1;
    CLSecurity* looseRow = nullptr;
    const QString board = m_pFrame ? m_pFrame->SecurityBoard() : QString();
    if (s) {
        for (CItem* item : s->m_SECURITIES) {
            auto* row = static_cast<CLSecurity*>(item);
            // Hidden rows, and untraded ones while the filter is on, are left out before the code
            // is compared, so a security that is filtered away is not bound either.
            if (!row->IsVisible() || (m_nNonZeroFilter && row->NUMTRADES == 0))
                continue;
            if (!m_strBoardFilter.isEmpty() && CompareTrimmed(row->SECBOARD, m_strBoardFilter) != 0)
                continue;
            const int index = combo ? combo->count() : 0;
            if (combo)
                combo->addItem(row->GetDisplayName(), QStringList{row->SECBOARD, row->SECCODE});
            if (m_strSecurityCode.trimmed().isEmpty() || CompareTrimmed(row->SECCODE, m_strSecurityCode) != 0)
                continue;
            // The frame's own board decides between boards trading the same code.
            if (selected < 0 && (board.trimmed().isEmpty() || CompareTrimmed(row->SECBOARD, board) == 0)) {
                selected = index;
                m_pBoundSecurity = row;
            } else if (loose < 0) {
                loose = index;
                looseRow = row;
            }
        }
    }
    if (!m_pBoundSecurity && looseRow) {
        m_pBoundSecurity = looseRow;
        selected = loose;
    }
    if (combo) {
        FitComboToItems(combo);
        ShowChoice(combo, selected);
    }
    // The panel gets the same pointer as the view, null included, so the two never name different
    // rows after a refill.
    m_plot.m_sidePanel.m_pSecurity = m_pBoundSecurity;
}

void CChartView::OnBoardEditChange()
{
    CComboBoxAuto* combo = m_pFrame ? m_pFrame->BoardsCombo() : nullptr;
    if (!combo)
        return;
    // The typed text serves as the filter as it stands, known board or not; "*" means no filter,
    // the same as an empty text.
    const QString text = combo->currentText().trimmed();
    SaveChartObjects();
    m_strBoardFilter = text == QLatin1String("*") ? QString() : text;
    FillSecurityCombo();
    ResetChart();
    FitTimeRange();
    LoadChartObjects();
    UpdateCaption();
}

void CChartView::OnBoardSelected(int index)
{
    CComboBoxAuto* combo = m_pFrame ? m_pFrame->BoardsCombo() : nullptr;
    if (!combo)
        return;
    SaveChartObjects();
    // Index 0 is the "*" entry and -1 is no entry; both lift the filter.
    const QString text = index > 0 ? combo->itemText(index).trimmed() : QString();
    m_strBoardFilter = text == QLatin1String("*") ? QString() : text;
    FillSecurityCombo();
    ResetChart();
    FitTimeRange();
    LoadChartObjects();
    UpdateCaption();
}

void CChartView::OnSecuritySelected()
{
    CComboBoxAuto* combo = m_pFrame ? m_pFrame->SecuritiesCombo() : nullptr;
    const int i = combo ? combo->currentIndex() : -1;
    if (m_nMetaStockMode) {
        const int entry = i >= 0 ? combo->itemData(i).toInt() : -1;
        if (entry >= 0 && size_t(entry) < m_directory.size()) {
            // The settings are saved while m_sourceRecord still names the old security. Only then
            // is the record replaced, the old indicators removed and the settings asked for again.
            SaveSettings();
            m_sourceRecord = m_directory[size_t(entry)];
            if (CVormlinkApp* app = CVormlinkApp::Instance())
                app->m_masterRecord = m_sourceRecord;
            DeleteAllIndicators();
            LoadSettings();
            ResetChart();
            NormalisePaneHeights();
            OpenMetaStockSecurity();
        }
        // A record from a folder has no row in a slot, so neither the view nor the panel may keep
        // one.
        m_pBoundSecurity = nullptr;
        m_plot.m_sidePanel.m_pSecurity = nullptr;
        UpdateCaption();
        return;
    }

    SaveChartObjects();
    m_pBoundSecurity = nullptr;
    if (i >= 0) {
        // The entry holds the board and code, not a row pointer, so the row is looked up again and
        // a list filled before a table reload leads to no stale row. If the lookup fails, no
        // security is bound and the code stays as it was.
        const QStringList key = combo->itemData(i).toStringList();
        if (CLSecurity* row = key.size() == 2 ? LookUpSecurity(key[0], key[1]) : nullptr) {
            m_pBoundSecurity = row;
            m_strSecurityCode = row->SECCODE;
            if (m_pFrame)
                m_pFrame->SetSecurity(row->SECBOARD, row->SECCODE, row->GetDisplayNameSpaced().trimmed());
        }
    }
    m_plot.m_sidePanel.m_pSecurity = m_pBoundSecurity;
    ResetChart();
    FitTimeRange();
    LoadChartObjects();
    SetCompression(m_nCompression);
    UpdateCaption();
}

void CChartView::OnNonZeroFilter()
{
    // Only the list and the binding are renewed; the bars already drawn are not reset here.
    m_nNonZeroFilter = m_nNonZeroFilter ? 0 : 1;
    FillSecurityCombo();
}

void CChartView::OnInstrumentsChanged()
{
    FillSecurityCombo();
}

void CChartView::OnUpdateMyTradesOnly(bool& enabled, bool& checked) const
{
    // A MetaStock chart lists its file's points, none of them the trader's
    // own: the filter would only empty the list.
    const CRequestSocket* s = m_nMetaStockMode ? nullptr : Slot();
    enabled = s && s->m_TRADES.m_bFirstBlock == 0 && s->m_bMarkOwnTrades;
    // Shown as checked only while it can be used, so a filter left on does not appear ticked when
    // the entry is disabled.
    checked = enabled && m_plot.m_sidePanel.m_bMyTradesOnly;
}

// --- Notices ---------------------------------------------------------------------------------------------------

void CChartView::OnTableNotify(int code, int table)
{
    if (m_nMetaStockMode || table != TableCode::ALL_TRADES)
        return;
    CRequestSocket* s = Slot();
    // Code 0 resets the chart and binds the trades table anew, 1 appends from the table, 2 only
    // resets and 3 only changes the title. With the slot gone, binding is given null and appending
    // is skipped.
    switch (code) {
    case 0:
        ResetChart(false);
        BindTradesTable(s ? &s->m_ALL_TRADES : nullptr);
        break;
    case 1:
        if (s)
            AppendTrades(&s->m_ALL_TRADES);
        break;
    case 2:
        ResetChart();
        break;
    case 3:
        // Without a security nothing is loading for this chart: its pane
        // keeps saying so, as no later notice would change the title back.
        if (m_pBoundSecurity) {
            SetPriceTitle(QStringLiteral("Loading Data..."));
            m_plot.update();
        }
        break;
    default:
        break;
    }
}

void CChartView::OnSecuritiesReloaded()
{
    if (m_nMetaStockMode)
        return;
    const QString board = m_pFrame ? m_pFrame->SecurityBoard() : m_strBoardFilter;
    // A reload may replace the rows, so the row is found again by board and code. The old pointer
    // is only compared, not followed, since its row may be gone. With nothing bound before, both
    // are null and nothing changes.
    CLSecurity* row = m_pBoundSecurity ? LookUpSecurity(board, m_strSecurityCode) : nullptr;
    if (row == m_pBoundSecurity)
        return;
    m_pBoundSecurity = row;
    m_plot.m_sidePanel.m_pSecurity = row;
    m_plot.update();
}

void CChartView::SetPriceTitle(const QString& title)
{
    // Sets the text without repainting; the caller updates the plot.
    m_plot.m_panes[0].m_strTitle = title;
}

QString CChartView::EmptyPriceTitle() const
{
    // A connected slot whose trades table has had no rows yet is still
    // bringing them: an empty chart then says it is loading.
    const CRequestSocket* s = Slot();
    const bool loading = s && s->IsConnected() && s->m_ALL_TRADES.m_bFirstBlock != 0 && s->m_ALL_TRADES.GetCount() == 0;
    return loading ? QStringLiteral("Loading Data...") : QStringLiteral("No Data");
}

// --- Settings and chart objects ----------------------------------------------------------------------------------

void CChartView::AskStore(void (IChartSettingsStore::*request)(CChartView&))
{
    // The one way from the view to the store: the caller names a method of the interface, and it
    // is run on this view. Without a store the request is dropped and the view keeps the values it
    // has.
    if (IChartSettingsStore* store = StoreOrLog())
        (store->*request)(*this);
}

void CChartView::LoadSettings()
{
    AskStore(&IChartSettingsStore::LoadSettings);
}

void CChartView::SaveSettings()
{
    AskStore(&IChartSettingsStore::SaveSettings);
}

void CChartView::LoadChartObjects()
{
    AskStore(&IChartSettingsStore::LoadChartObjects);
}

// Must run before the board filter or the security changes, while the view still names what the
// objects were drawn on; the selection handlers therefore call it first and load again after the
// reset.
void CChartView::SaveChartObjects()
{
    AskStore(&IChartSettingsStore::SaveChartObjects);
}

void CChartView::AnchorChartObjects()
{
    AskStore(&IChartSettingsStore::AnchorChartObjects);
}
