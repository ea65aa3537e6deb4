/*
 * A tool window next to the order window that shows calculator figures and passes the user's
 * actions on. It works out no figures itself: ShowFigures receives finished texts, and clicks,
 * typed values, moves and closing go out through callbacks, which may be left unset. UpdateLayout
 * derives the look of the controls from m_bValueMode, m_bHoldingsLoaded and the maximum amount, so
 * it has to run after any of them changes. Dock and moveEvent together keep track of whether the
 * window still sits at the order window's corner.
 */
#include "orders/CalcWindow.h"

#include "controls/NumEdit.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {

// Backgrounds: cyan for the maximum amount, grey for the computed values.
const char* const kCyan = "background-color: #E0FFFF;";
const char* const kGrey = "background-color: #E0E0E0;";

// Returns the widget under its own type, so creating, naming and storing it fit in one expression;
// id 1599 gives the object name "ctl1599".
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    return widget;
}

} // namespace

CCalcDlg::CCalcDlg(QWidget* orderWindow) : QDialog(orderWindow, Qt::Tool), m_orderWindow(orderWindow)
{
    setObjectName(QStringLiteral("CalcDlg"));
    setWindowTitle(QStringLiteral("Calculator"));
    auto* grid = new QGridLayout(this);
    // The window follows the layout's size hint and cannot be resized by hand, so it adapts when
    // UpdateLayout hides or shows rows.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int row = 0;
    // Adds one label and value pair and moves row on, which it shares by reference with the rows
    // placed by hand. A labelId of 0 leaves the label unnamed.
    auto line = [&](const QString& label, int labelId, QWidget* value) {
        auto* l = new QLabel(label, this);
        if (labelId)
            Named(l, labelId);
        grid->addWidget(l, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
        return l;
    };
    m_openShares = ValueEdit(1599);
    m_currentShares = ValueEdit(1600);
    m_openLabel = line(QStringLiteral("Open Shares:"), 1674, m_openShares);
    m_currentLabel = line(QStringLiteral("Current Shares:"), 1675, m_currentShares);
    m_mustLoad = Named(new QLabel(QStringLiteral("Shares table must be loaded"), this), 1676);
    m_mustLoad->setStyleSheet(QStringLiteral("color: #FF0000;"));
    m_loadNow = Named(new QPushButton(QStringLiteral("Load Now"), this), 1607);
    m_loadNow->setStyleSheet(QStringLiteral("color: #0000FF;"));
    // This row and the two share rows above replace each other: UpdateLayout shows one or the
    // other.
    grid->addWidget(m_mustLoad, row, 0);
    grid->addWidget(m_loadNow, row, 1);
    ++row;
    m_availAmount = ValueEdit(1596);
    m_availAmount->setStyleSheet(QString::fromLatin1(kGrey));
    line(QStringLiteral("Avail. Am.:"), 0, m_availAmount);
    m_maxButton = Named(new QPushButton(QStringLiteral("Max. Am.:"), this), 1598);
    m_maxAmount = ValueEdit(1593);
    m_maxAmount->setStyleSheet(QString::fromLatin1(kCyan));
    grid->addWidget(m_maxButton, row, 0);
    grid->addWidget(m_maxAmount, row, 1);
    ++row;
    m_maxValue = ValueEdit(1594);
    m_maxValue->setStyleSheet(QString::fromLatin1(kGrey));
    line(QStringLiteral("Max. V:"), 0, m_maxValue);
    m_valueButton = Named(new QPushButton(QStringLiteral("< Order V:"), this), 1608);
    // Checkable, so that clicked carries the new state, which becomes m_bValueMode.
    m_valueButton->setCheckable(true);
    m_orderValue = Named(new CNumEdit(this), 1595);
    m_orderValue->setAlignment(Qt::AlignRight);
    m_orderValue->m_nDecimals = 2;
    m_orderValue->m_nStep = 1;
    grid->addWidget(m_valueButton, row, 0);
    grid->addWidget(m_orderValue, row, 1);
    ++row;
    m_availValue = ValueEdit(1597);
    m_availValue->setStyleSheet(QString::fromLatin1(kGrey));
    line(QStringLiteral("Avail. V:"), 0, m_availValue);
    m_openMoney = ValueEdit(1602);
    m_currentMoney = ValueEdit(1603);
    m_commission = ValueEdit(1545);
    m_plannedCommission = ValueEdit(1546);
    m_orderCommission = ValueEdit(1547);
    m_orderCommission->setStyleSheet(QString::fromLatin1(kGrey));
    line(QStringLiteral("Open:"), 0, m_openMoney);
    line(QStringLiteral("Current:"), 0, m_currentMoney);
    line(QStringLiteral("Commission:"), 0, m_commission);
    line(QStringLiteral("Plan. Commission:"), 0, m_plannedCommission);
    line(QStringLiteral("Order Commission:"), 0, m_orderCommission);

    // The callback is looked up at each click, so it can be set or replaced after construction.
    connect(m_maxButton, &QPushButton::clicked, this, [this] {
        if (onMaxAmount)
            onMaxAmount();
    });
    // The mode and the controls are switched before the callback runs, so the owner finds the
    // value field already in its new state.
    connect(m_valueButton, &QPushButton::clicked, this, [this](bool on) {
        m_bValueMode = on;
        UpdateLayout();
        if (onValueMode)
            onValueMode(on);
    });
    // Outside value mode the field only displays a result, so its changes are not reported as
    // input.
    connect(m_orderValue, &CNumEdit::Changed, this, [this] {
        if (m_bValueMode && onValueChanged)
            onValueChanged();
    });
    // The button's state depends on this text. UpdateLayout does not write the text, so the
    // connection cannot call itself again.
    connect(m_maxAmount, &QLineEdit::textChanged, this, [this] { UpdateLayout(); });
    connect(m_loadNow, &QPushButton::clicked, this, [this] {
        if (onLoadHoldings)
            onLoadHoldings();
    });
    // Comes last because it touches widgets from several of the rows above, which must exist by
    // then.
    UpdateLayout();
}

CCalcDlg::~CCalcDlg() = default;

QLineEdit* CCalcDlg::ValueEdit(int id)
{
    auto* edit = Named(new QLineEdit(this), id);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(110);
    return edit;
}

QString CCalcDlg::OrderValueText() const
{
    return m_orderValue->text();
}

QString CCalcDlg::MaxAmountText() const
{
    return m_maxAmount->text();
}

void CCalcDlg::UpdateLayout()
{
    m_maxButton->setEnabled(MaxAmountButtonEnabled(m_maxAmount->text(), m_bValueMode));
    m_orderValue->setReadOnly(!m_bValueMode);
    // An empty style sheet gives the field its normal background back while it can be edited; grey
    // marks it as computed.
    m_orderValue->setStyleSheet(m_bValueMode ? QString() : QString::fromLatin1(kGrey));
    // The casts give labels and edits one common type, which the braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(m_openLabel), static_cast<QWidget*>(m_openShares),
                       static_cast<QWidget*>(m_currentLabel), static_cast<QWidget*>(m_currentShares)})
        w->setVisible(m_bHoldingsLoaded);
    m_mustLoad->setVisible(!m_bHoldingsLoaded);
    m_loadNow->setVisible(!m_bHoldingsLoaded);
}

// One text does both jobs: an empty reason enables the button and clears its tooltip, any other
// disables it and says why.
void CCalcDlg::SetLoadRefusal(const QString& reason)
{
    m_loadNow->setEnabled(reason.isEmpty());
    m_loadNow->setToolTip(reason);
}

void CCalcDlg::SetAvailable(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // A shortfall shows in red.
    const bool negative = text.trimmed().toDouble() < 0;
    // setStyleSheet replaces the whole sheet, so the grey background is given again with the
    // colour: "-5.00" gets grey and red, "5.00" grey alone.
    edit->setStyleSheet(QString::fromLatin1(kGrey) + (negative ? QStringLiteral(" color: #FF0000;") : QString()));
}

// The flags nest: without clientFigures no text changes, and without positionFound only the two
// share fields do. Fields not written keep the texts of the previous call.
void CCalcDlg::ShowFigures(const CalculatorFigures& f)
{
    // Taken over even when there are no client figures, so the load row still follows the state of
    // the holdings.
    m_bHoldingsLoaded = f.holdingsLoaded;
    if (f.clientFigures) {
        m_openShares->setText(f.openSharesText);
        m_currentShares->setText(f.currentSharesText);
        if (f.positionFound) {
            m_maxAmount->setText(f.maxAmountText);
            SetAvailable(m_availAmount, f.availAmountText);
            m_maxValue->setText(f.maxValueText);
            SetAvailable(m_availValue, f.availValueText);
            if (f.orderValueShown) {
                // Keeps a figure set by the program from coming back through Changed as if the
                // user had typed it. Signals resume at the end of this block.
                const QSignalBlocker quiet(m_orderValue);
                m_orderValue->setText(f.orderValueText);
            }
            m_openMoney->setText(f.openMoneyText);
            m_currentMoney->setText(f.currentMoneyText);
            m_commission->setText(f.commissionText);
            m_plannedCommission->setText(f.plannedCommissionText);
            m_orderCommission->setText(f.orderCommissionText);
        }
    }
    UpdateLayout();
}

void CCalcDlg::Dock()
{
    // move can deliver moveEvent before it returns; the flag keeps that event from being taken for
    // a move by the user.
    m_bDocking = true;
    // For an order window whose frame starts at (100, 50) and is 400 wide, topRight is (499, 50).
    move(m_orderWindow->frameGeometry().topRight());
    m_bDocking = false;
    m_bDocked = true;
    if (onPlaceChanged)
        onPlaceChanged();
}

// Only clears the docked state: dragging the window back to the corner does not set it again,
// which takes a call to Dock.
void CCalcDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The user moved it away from the order window.
    if (!m_bDocking && isVisible() && pos() != m_orderWindow->frameGeometry().topRight()) {
        // A drag brings many move events; the old value limits the callback to the one that
        // undocks.
        const bool was = m_bDocked;
        m_bDocked = false;
        if (was && onPlaceChanged)
            onPlaceChanged();
    }
}

// Showing, hiding, docking and undocking share one callback without arguments, so its receiver has
// to read the new state from the window.
void CCalcDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (onPlaceChanged)
        onPlaceChanged();
}

void CCalcDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (onPlaceChanged)
        onPlaceChanged();
}

// Plain F1 is consumed here even when no help callback is set; F1 with a modifier such as Shift
// goes on to QDialog like other keys.
void CCalcDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (onHelp)
            onHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The owner hears of the closing before QDialog acts on it. Hiding the window then also reports
// through hideEvent, so onClosed comes ahead of that onPlaceChanged.
void CCalcDlg::closeEvent(QCloseEvent* event)
{
    if (onClosed)
        onClosed();
    QDialog::closeEvent(event);
}
