/*
 * Two dialogs carry out a bulk withdrawal of orders. The selection dialog combines a focused
 * order, stored settings and its controls into criteria, collects the matching orders and hands
 * them to the list dialog. The list shows them with check marks, runs the withdrawal over them and
 * refreshes rows as the run reports them. While that run serves events, flags in the list tell it
 * to stop or to close afterwards. Both dialogs do their setup once, at the first show at the
 * latest, and keep their settings in a section named after the slot.
 */
#include "orders/SelectOrdersDlg.h"

#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowUtils.h"
#include "core/TextHelpers.h"
#include "orders/DialogColumns.h"
#include "orders/DialogScreen.h"
#include "orders/WindowPacer.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// Describes one column of the list. Its place in the array is the column number, which also names
// the stored Width and Order values, so an entry put in the middle would give saved layouts to the
// wrong columns.
struct WithdrawalColumnDesc {
    const char* heading;
    const char* tip;
    int align;
    int width;
};

// The size is fixed by kWithdrawalColumnCount, so a forgotten entry still compiles and leaves a
// null heading at the end.
constexpr WithdrawalColumnDesc kColumns[kWithdrawalColumnCount] = {
    {"Order #", "Order #", 0, 100},         {"Time", "Time", 0, 60},
    {"B/S", "Buy/Sell", 0, 40},             {"SEC Board", "SEC Board", 0, 60},
    {"SEC Code", "SEC Code", 0, 100},       {"Short Name", "Short name of instrument", 0, 100},
    {"Price", "Price", 1, 80},              {"Amount", "Amount", 1, 80},
    {"Trade Account", "Trade Account ID", 0, 100}, {"Broker Ref", "Broker Ref", 0, 120},
    {"Ext Ref", "Ext Ref", 0, 120},         {"Result", "Result", 0, 400},
};

// The low byte carries red, as in a Windows COLORREF.
constexpr ColorRef kFailedText = 0x0000FF;  // red

QComboBox* Combo(int id, bool editable, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("ctl%1").arg(id));
    c->setEditable(editable);
    c->setMinimumWidth(160);
    return c;
}

// Pads the slot to two digits for the section names: 3 gives "03" and 12 gives "12".
QString Slot2(int slot)
{
    return QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
}

} // namespace

// ---------------------------------------------------------------------------
// "Delete Orders"

COrdersList::COrdersList(CRequestSocket& session, ITransactionSender& sender, const CMicexIface* broker,
                         QWidget* parent)
    : QDialog(parent), m_session(session), m_sender(sender), m_broker(broker)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("%1: %2").arg(m_session.GetCaption(), QStringLiteral("Delete Orders")));
    setSizeGripEnabled(true);
    m_hint = new QLabel(QStringLiteral("Orders listed below that have a check mark are to be deleted. Click the "
                                       "Continue button to start the operation."),
                        this);
    m_hint->setObjectName(QStringLiteral("ctl1700"));
    m_hint->setWordWrap(true);
    m_list = new CListCtrlEx(this);
    m_list->setObjectName(QStringLiteral("ctl1441"));
    m_list->SetCheckBoxes(true);
    m_list->SetGridLines(true);
    m_list->m_bPerCellColors = true;
    m_list->horizontalHeader()->setSectionsMovable(true);
    m_summary = new QLineEdit(this);
    m_summary->setObjectName(QStringLiteral("ctl1071"));
    m_summary->setReadOnly(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ctl1512"));
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_ok = new QPushButton(QStringLiteral("Continue"), this);
    m_ok->setObjectName(QStringLiteral("ctl1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ctl2"));
    // Without this, Cancel would become the default button on getting the focus and take the Enter
    // key from Continue.
    m_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_hint);
    main->addWidget(m_list, 1);
    main->addWidget(m_progress);
    main->addLayout(buttons);
    resize(720, 360);

    // Not wired to accept(), so the window stays open after a run and shows the results.
    connect(m_ok, &QPushButton::clicked, this, [this] { OnContinue(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

COrdersList::~COrdersList()
{
    // A list that was never shown has no columns and only its built-in size; saving that would
    // overwrite the stored placement.
    if (!m_bInitialized)
        return;
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    SaveWindowPlacement(SettingsSection(), this);
    const QString columns = SettingsSection() + QStringLiteral("\\Columns");
    for (int n = 0; n < m_list->GetColumnCount(); ++n) {
        profile->WriteProfileInt(columns, QStringLiteral("Width%1").arg(n), m_list->GetColumnWidth(n));
        profile->WriteProfileInt(columns, QStringLiteral("Order%1").arg(n), m_list->GetColumnOrder(n));
    }
}

QString COrdersList::SettingsSection() const
{
    return QStringLiteral("Dialogs\\OrdersList\\") + Slot2(m_session.m_nSlot);
}

void COrdersList::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

// Builds the columns and then the rows from m_items, which must therefore be filled before the
// window is shown. Items added later get no row.
void COrdersList::OnInitDialog()
{
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    ApplyModalDialogOpacity(this);
    CProfile* profile = AppProfile();
    const bool placed = profile && RestoreWindowPlacement(SettingsSection(), this);
    const QString columns = SettingsSection() + QStringLiteral("\\Columns");
    for (int n = 0; n < kWithdrawalColumnCount; ++n) {
        const int width = StoredColumnWidth(columns, n, kColumns[n].width);
        m_list->InsertColumn(n, QString::fromLatin1(kColumns[n].heading), QString::fromLatin1(kColumns[n].tip),
                             kColumns[n].align, width, n);
    }
    // Done in a second pass, since a stored position may lie beyond the columns inserted so far.
    if (profile)
        for (int n = 0; n < kWithdrawalColumnCount; ++n) {
            const int order = profile->GetProfileInt(columns, QStringLiteral("Order%1").arg(n), -1);
            // No stored value reads as -1. That and a position past the last column are ignored,
            // and the column stays where it was inserted.
            if (order >= 0 && order < kWithdrawalColumnCount)
                m_list->SetColumnOrder(n, order);
        }
    for (int row = 0; row < int(m_items.size()); ++row) {
        m_list->InsertItem(row, QString());
        m_list->SetCheck(row, true);
        FillRow(row);
    }
    // Every heading whole ("SEC Board", "Trade Account" need more than their
    // built-in widths).
    m_list->FitColumnsToContents();
    FitToScreen(placed);
    // Connected only after the rows are filled, so the first check marks do not recount the
    // summary one by one; the single call below covers them.
    connect(m_list->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // In Qt an empty role list means that anything may have changed, so it has to
                // count as a changed check mark.
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                    UpdateSummary();
            });
    UpdateSummary();
}

// Sizes the window at its first show. A restored placement keeps the user's size and is only
// brought into view; otherwise the size is worked out from the columns and rows, so both must be
// in the list already.
void COrdersList::FitToScreen(bool placed)
{
    if (placed) {
        KeepOnScreen(this);
        return;
    }
    const QRect room = DialogRoom(this);
    if (room.isEmpty())
        return;
    // At first the window is as large as its columns and rows need, never
    // smaller than it was designed, and never past the screen: there the
    // columns scroll in the list, and the buttons stay in reach.
    if (layout())
        layout()->activate();
    int columns = 0;
    for (int c = 0; c < m_list->GetColumnCount(); ++c)
        if (!m_list->horizontalHeader()->isSectionHidden(c))
            columns += m_list->GetColumnWidth(c);
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    const int edges = 2 * m_list->frameWidth();
    // An empty list still gets room for one row, and 50 orders get room for 16, with the rest
    // scrolled.
    const int rows = std::clamp(int(m_items.size()), 1, 16);
    const int heading = m_list->horizontalHeader()->isHidden() ? 0 : m_list->horizontalHeader()->sizeHint().height();
    QSize list(columns + scrollBar + edges, heading + rows * m_list->verticalHeader()->defaultSectionSize() + edges);
    // The window's size less the list's is what the hint, the buttons and the margins take. With a
    // window of 720 by 360, a list of 700 by 260 and a need of 900 by 300, the result is 920 by
    // 400. The layout is activated above because the list's current size must be real for this.
    QSize wanted = (size() - m_list->size() + list).expandedTo(QSize(720, 360));
    if (wanted.width() > room.width())
        wanted.rheight() += scrollBar;   // the sideways scroll bar takes a row's room
    // The minimum size is itself cut to the room, so a large hint cannot push the window past the
    // screen again.
    wanted = wanted.boundedTo(room.size()).expandedTo(minimumSizeHint().boundedTo(room.size()));
    resize(wanted);
}

// Fills one row from its item, at the start and again when the run reports the row. The security
// is looked up anew each time and no pointer to it is kept; if it is not found, the short name
// stays empty.
void COrdersList::FillRow(int row)
{
    const CPreparedOrder& item = *m_items[size_t(row)];
    const CLSecurity* security = m_session.FindSecurity(item.SECBOARD, item.SECCODE, false);
    const QString shortName = security ? security->SHORTNAME : QString();
    const TableTimeSettings clock = m_session.TimeSettings();
    for (int c = 0; c < kWithdrawalColumnCount; ++c) {
        m_list->SetItemText(row, c, WithdrawalCellText(item, c, m_session.m_nOrdersOffset, shortName, clock));
    }
    LVCellColors colours;
    // Set in both cases, so a row filled again after its failure mark was cleared loses the red.
    colours.crText = item.Failed ? kFailedText : ColorAutomatic;
    colours.crBack = ColorAutomatic;
    m_list->SetCellColors(row, kWdColResult, colours);
}

QString COrdersList::SummaryText() const
{
    return m_summary->text();
}

// Recounts from the check marks and the items, then brings the text, the field's width, the button
// and the hint into line. It has to run after any change to a check mark or an item's state.
void COrdersList::UpdateSummary()
{
    std::vector<CPreparedOrder*> items;
    for (auto& item : m_items)
        items.push_back(item.get());
    const WithdrawalSummary s =
        SummarizeWithdrawal(items, [this](size_t row) { return m_list->GetCheck(int(row)); });
    const QString text = WithdrawalSummaryText(s);
    m_summary->setText(text);
    // Setting a text leaves the cursor at its end, which would scroll a long summary away from its
    // beginning.
    m_summary->setCursorPosition(0);
    // The outcome is read whole: the field is never narrower than its text.
    const int frame = m_summary->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_summary);
    const QMargins inner = m_summary->textMargins() + m_summary->contentsMargins();
    m_summary->setMinimumWidth(m_summary->fontMetrics().horizontalAdvance(text) + 2 * frame + inner.left()
                               + inner.right() + 8);
    // During a run this button is the one that stops it, so it must stay enabled even when no
    // order is left to delete.
    m_ok->setEnabled(s.toDelete > 0 || m_bRunning);
    m_hint->setVisible(s.toDelete > 0);
}

// One button starts a run, asks it to stop and takes that request back. The method can be entered
// again while its first call is still inside RunWithdrawal, and m_bRunning tells the two cases
// apart.
void COrdersList::OnContinue()
{
    if (m_bRunning) {
        // Pressed while the run serves its events: stop, or take the stop back.
        m_bStopRequested = !m_bStopRequested;
        // The caption names what the next press does: once a stop is requested it reads
        // "Continue", which withdraws the request.
        m_ok->setText(m_bStopRequested ? QStringLiteral("Continue") : QStringLiteral("Stop"));
        return;
    }
    // Set before the run starts, because a second entry here, reject() and UpdateSummary all
    // depend on it.
    m_bRunning = true;
    m_bStopRequested = false;
    m_ok->setText(QStringLiteral("Stop"));
    m_cancel->setText(QStringLiteral("Close"));
    m_progress->setRange(0, int(m_items.size()));
    m_progress->setValue(0);
    m_progress->show();
    // These pointers lead into m_items, which must not change until the run is over. Index and row
    // number are the same, so the callbacks can use one for the other.
    std::vector<CPreparedOrder*> items;
    for (auto& item : m_items)
        items.push_back(item.get());
    // The flag is read each time the pacer asks, so a press during the run takes effect at the
    // next question.
    CWindowPacer pacer([this] { return m_bStopRequested; });
    RunWithdrawal(
        items, [this](size_t row) { return m_list->GetCheck(int(row)); }, m_broker, m_sender, pacer,
        [this](size_t row) {
            m_progress->setValue(m_progress->value() + 1);
            FillRow(int(row));
            UpdateSummary();
        });
    // Cleared before UpdateSummary, which would otherwise leave the button enabled with nothing
    // left to delete.
    m_bRunning = false;
    m_bStopRequested = false;
    m_ok->setText(QStringLiteral("Continue"));
    UpdateSummary();
    // The window was ended while the run was on, so its summary field can no longer be read; a
    // separate notice gives the outcome. The window is already done, and a second close is not
    // needed.
    if (m_bWindowEnded) {
        loopguard::NoticeForEndedWindow(
            windowTitle(),
            EndedWithdrawalText(items, [this](size_t row) { return m_list->GetCheck(int(row)); },
                                m_session.m_nOrdersOffset));
        return;
    }
    // Carries out the close that reject() put off, now that the run no longer uses the items and
    // the list.
    if (m_bCloseAfterRun)
        QDialog::reject();
}

void COrdersList::WindowEnded(const QString& why)
{
    (void)why;   // the run's own result is said once it is over
    // Set before done(), so that OnContinue finds it when the run returns.
    m_bWindowEnded = true;
    // Goes to the base class directly, because reject() would only note the wish while a run is
    // on.
    QDialog::done(QDialog::Rejected);
}

void COrdersList::reject()
{
    // Closing during a run ends the window once the run is over.
    if (m_bRunning) {
        // This requests no stop; the flag for that belongs to the other button.
        m_bCloseAfterRun = true;
        return;
    }
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// "Select Orders"

CSelectOrdersDlg::CSelectOrdersDlg(CRequestSocket& session, ITransactionSender& sender, QWidget* parent)
    : QDialog(parent), m_session(session), m_sender(sender), m_broker(&session.m_brokerIface)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("%1: %2").arg(m_session.GetCaption(), QStringLiteral("Select Orders")));
    // Board and security are fixed lists whose codes sit in the item data. The editable boxes take
    // any typed text and are read by their current text.
    m_board = Combo(1228, false, this);
    m_secCode = Combo(1229, false, this);
    m_firm = Combo(1230, true, this);
    m_brokerRef = Combo(1231, true, this);
    m_account = Combo(1232, true, this);
    m_direction = Combo(1233, false, this);
    // The index is the direction value kept in the criteria and settings: 0 for all, 1 for buys, 2
    // for sells.
    m_direction->addItems({QStringLiteral("All directions (Buys and Sells)"), QStringLiteral("Buys only"),
                           QStringLiteral("Sells only")});
    m_selectedOnly = new QCheckBox(QStringLiteral("Selected only"), this);
    m_selectedOnly->setObjectName(QStringLiteral("ctl1234"));
    m_saveSettings = new QCheckBox(QStringLiteral("Save settings for the next use"), this);
    m_saveSettings->setObjectName(QStringLiteral("ctl1235"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Board ID:"), m_board);
    form->addRow(QStringLiteral("Sec Code:"), m_secCode);
    form->addRow(QStringLiteral("Firm ID:"), m_firm);
    form->addRow(QStringLiteral("Broker Ref:"), m_brokerRef);
    form->addRow(QStringLiteral("Trade Account:"), m_account);
    form->addRow(QStringLiteral("Direction:"), m_direction);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("ctl2"));
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(m_selectedOnly);
    main->addWidget(m_saveSettings);
    main->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &CSelectOrdersDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CSelectOrdersDlg::reject);
    // The lists keep the boards' and securities' codes, not their rows: a
    // table opened again while the window is up frees the rows.
    connect(m_board, &QComboBox::currentIndexChanged, this, [this] {
        m_criteria.board = m_board->currentIndex() < 0 ? QString() : m_board->currentData().toString();
        // The old code is still in the criteria at this point: it stays chosen if the new board
        // has it and is cleared if not.
        FillSecurities();
    });
    // The box shows short names, so the code has to come from the item data.
    connect(m_secCode, &QComboBox::currentIndexChanged, this, [this] {
        m_criteria.secCode = m_secCode->currentIndex() < 0 ? QString() : m_secCode->currentData().toString();
    });
}

CSelectOrdersDlg::~CSelectOrdersDlg()
{
    // Covers a dialog destroyed without passing through done(); m_bSaved prevents a second save.
    if (m_bInitialized && !m_bSaved)
        SaveSettings();
}

QString CSelectOrdersDlg::SettingsSection() const
{
    return QStringLiteral("Dialogs\\SelectOrdersDlg\\") + Slot2(m_session.m_nSlot);
}

// Restores the placement and, if the user asked for it, the stored choices. These only fill gaps,
// so what a focused order has already put into the criteria wins.
void CSelectOrdersDlg::LoadSettings()
{
    CProfile* profile = AppProfile();
    const QString section = SettingsSection();
    const bool save = profile && profile->GetProfileInt(section, QStringLiteral("SaveSettings"), 0) != 0;
    m_saveSettings->setChecked(save);
    if (profile && RestoreWindowPlacement(section, this))
        KeepOnScreen(this);
    if (save) {
        const std::pair<QString*, const char*> fields[] = {{&m_criteria.board, "SecBoard"},
                                                           {&m_criteria.secCode, "SecCode"},
                                                           {&m_criteria.firm, "FirmID"},
                                                           {&m_criteria.tradeAccount, "TrdAccID"},
                                                           {&m_criteria.brokerRef, "BrokerRef"}};
        // With board "A" from a focused order and "B" stored, "A" stays. An empty board takes "B",
        // or "*" when nothing is stored.
        for (const auto& [field, key] : fields)
            if (field->isEmpty())
                *field = profile->GetProfileString(section, QString::fromLatin1(key), QStringLiteral("*"));
        // A negative value means that no direction is set yet. 0 is a real choice and is left
        // alone.
        if (m_criteria.direction < 0)
            m_criteria.direction = profile->GetProfileInt(section, QStringLiteral("Direction"), 0);
    }
    CompleteCriteria(m_criteria);
}

void CSelectOrdersDlg::SaveSettings()
{
    // Set even when there is no profile, so the destructor does not try again after done().
    m_bSaved = true;
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = SettingsSection();
    SaveWindowPlacement(section, this);
    const bool save = m_saveSettings->isChecked();
    profile->WriteProfileInt(section, QStringLiteral("SaveSettings"), save ? 1 : 0);
    // With the box unchecked only the placement and the flag are written. Older choices stay
    // stored, but LoadSettings does not read them while the flag is 0.
    if (!save)
        return;
    const OrderSelectionCriteria c = ReadControls();
    profile->WriteProfileString(section, QStringLiteral("SecBoard"), c.board);
    profile->WriteProfileString(section, QStringLiteral("SecCode"), c.secCode);
    profile->WriteProfileString(section, QStringLiteral("FirmID"), c.firm);
    profile->WriteProfileString(section, QStringLiteral("TrdAccID"), c.tradeAccount);
    profile->WriteProfileString(section, QStringLiteral("BrokerRef"), c.brokerRef);
    profile->WriteProfileInt(section, QStringLiteral("Direction"), c.direction);
}

void CSelectOrdersDlg::FillBoards()
{
    // Clearing and refilling the box changes its index. Unblocked, that would run the board
    // handler, which would overwrite the very criterion the selection below looks for.
    const QSignalBlocker quiet(m_board);
    m_board->clear();
    m_board->addItem(QStringLiteral("*"), QStringLiteral("*"));
    // Index 0 is the "*" entry. If no board matches, -1 leaves the box without a choice.
    int selected = m_criteria.board == QLatin1String("*") ? 0 : -1;
    for (CItem* item : m_session.m_BOARDS) {
        const auto* board = dynamic_cast<const CLBoard*>(item);
        if (!board)
            continue;
        m_board->addItem(board->BOARDID, board->BOARDID);
        if (board->BOARDID == m_criteria.board)
            selected = m_board->count() - 1;
    }
    m_board->setCurrentIndex(selected);
}

// Lists the securities of the board in the criteria, or those of all boards for "*". The board
// must be settled before this is called.
void CSelectOrdersDlg::FillSecurities()
{
    const QSignalBlocker quiet(m_secCode);
    m_secCode->clear();
    m_secCode->addItem(QStringLiteral("*"), QStringLiteral("*"));
    int selected = m_criteria.secCode == QLatin1String("*") ? 0 : -1;
    const bool anyBoard = m_criteria.board == QLatin1String("*");
    for (CItem* item : m_session.m_SECURITIES) {
        const auto* security = dynamic_cast<const CLSecurity*>(item);
        if (!security || (!anyBoard && security->SECBOARD != m_criteria.board))
            continue;
        m_secCode->addItem(security->SHORTNAME, security->SECCODE);
        // The first match wins: under "*" one code can occur on several boards, and a later one
        // must not move the choice.
        if (selected < 0 && CompareTrimmed(security->SECCODE, m_criteria.secCode) == 0)
            selected = m_secCode->count() - 1;
    }
    m_secCode->setCurrentIndex(selected);
    // With signals blocked the handler cannot do this, and the criteria would keep a code the box
    // does not show.
    if (selected < 0)
        m_criteria.secCode.clear();
}

void CSelectOrdersDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

// The order of steps matters: the criteria come from the focused order or start empty, the
// settings fill the gaps, and only then can the lists and fields show them.
void CSelectOrdersDlg::OnInitDialog()
{
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    // The row pointers must still be valid here. They are exchanged for order numbers, which
    // CollectOrders looks up again, so the window does not hold rows that a reopened table has
    // freed.
    for (const CLOrder* order : m_selectedRows)
        if (order)
            m_selectedNumbers.push_back(order->ORDERNO);
    m_selectedRows.clear();
    ApplyModalDialogOpacity(this);
    if (m_pFocusedOrder) {
        m_criteria = CriteriaOfFocusedOrder(*m_pFocusedOrder);
    } else {
        m_criteria = OrderSelectionCriteria();
        // Emptied one by one so that LoadSettings sees each as open to a stored value; the -1
        // below does the same for the direction.
        m_criteria.board.clear();
        m_criteria.secCode.clear();
        m_criteria.firm.clear();
        m_criteria.brokerRef.clear();
        m_criteria.tradeAccount.clear();
        m_criteria.direction = -1;
    }
    LoadSettings();
    FillBoards();
    FillSecurities();
    m_account->addItem(QStringLiteral("*"));
    m_account->setCurrentText(m_criteria.tradeAccount);
    m_firm->setCurrentText(m_criteria.firm);
    m_brokerRef->setCurrentText(m_criteria.brokerRef);
    // Keeps a stored value within the three entries: 7 becomes 2, and -1 becomes 0.
    m_direction->setCurrentIndex(qBound(0, m_criteria.direction, 2));
    m_selectedOnly->setChecked(m_criteria.selectedOnly);
}

// Starts from m_criteria, where the two list handlers keep board and code current, and takes the
// rest from the controls.
OrderSelectionCriteria CSelectOrdersDlg::ReadControls() const
{
    OrderSelectionCriteria c = m_criteria;
    c.firm = m_firm->currentText();
    c.brokerRef = m_brokerRef->currentText();
    c.tradeAccount = m_account->currentText();
    c.direction = m_direction->currentIndex();
    c.selectedOnly = m_selectedOnly->isChecked();
    return c;
}

std::vector<std::unique_ptr<CPreparedOrder>> CSelectOrdersDlg::CollectOrders()
{
    // Allows collecting without showing the window first; it does nothing if the setup has already
    // run.
    OnInitDialog();
    // The selected orders as the table holds them now, in the order chosen.
    std::map<int64_t, const CLOrder*> live;
    // Indexes the table by order number, and emplace keeps the first row should a number occur
    // twice.
    for (const CItem* item : m_session.m_ORDERS)
        if (const auto* order = dynamic_cast<const CLOrder*>(item))
            live.emplace(order->ORDERNO, order);
    std::vector<const CLOrder*> selected;
    // An order that has left the table since it was selected is dropped without a message.
    for (int64_t number : m_selectedNumbers)
        if (const auto it = live.find(number); it != live.end())
            selected.push_back(it->second);
    return SelectOrdersForWithdrawal(ReadControls(), m_pFocusedOrder, m_session.m_ORDERS, selected);
}

void CSelectOrdersDlg::accept()
{
    // Made anew for each OK, so a user who comes back and changes the criteria gets a fresh
    // collection.
    COrdersList list(m_session, m_sender, m_broker, this);
    list.m_items = CollectOrders();
    // A runner, when set, takes the place of the modal loop and supplies the result.
    const int result = m_runner ? m_runner(list) : list.exec();
    // The list's own buttons never end it with OK: the user comes back here.
    if (result == QDialog::Accepted)
        QDialog::accept();
}

void CSelectOrdersDlg::done(int result)
{
    // Both accept() and reject() of QDialog end in done(), so this is where closing saves the
    // settings, while the controls still hold the user's choices.
    if (m_bInitialized && !m_bSaved)
        SaveSettings();
    QDialog::done(result);
}
