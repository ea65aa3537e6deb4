/*
 * Collects the securities that are to become new graphs. OK and the table picker both first copy
 * the controls into the members with UpdateData(true), then append to m_securities, which the
 * caller reads through Entries() after DoModal has returned. On OK the ticker is looked up among
 * the slot's securities when it has some, so board and code come from a table row; with none
 * loaded the text is split as typed, or refused if m_bNeedSecurities is set. The helpers at the
 * top match codes and boards and pass over hidden rows.
 */
#include "charteditors/AddGraphDlg.h"

#include "controls/MessageBox.h"
#include "core/ScaledDecimal.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The object name carries the control's number: 1400 becomes "ctl1400".
QString Ctl(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

QLineEdit* Edit(int id, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(Ctl(id));
    return e;
}

QPushButton* Button(const QString& text, int id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(Ctl(id));
    return b;
}

// The up-down arrows beside the depth: each press is one step, the edit is
// not their buddy, so typed depths beyond the arrows' range stay valid.
constexpr int kArrowsMax = 32767;

QString TickerForms()
{
    return QStringLiteral("its code (SBER) or its board, a colon and the code (TQBR:SBER)");
}

// The shown rows of a code, whatever its letters' case when no row has it
// as typed.
std::vector<const CLSecurity*> RowsOfCode(CRequestSocket& slot, const QString& code)
{
    // Two lists in one pass, so that an exact hit can hide the looser ones. With rows "SBER" and
    // "sber", typing "sber" gives just the second; typing "Sber" gives both.
    std::vector<const CLSecurity*> exact, anyCase;
    // Without this, a blank code would match any row whose own code is blank.
    if (code.isEmpty())
        return exact;
    for (CItem* item : slot.m_SECURITIES) {
        const auto* row = dynamic_cast<const CLSecurity*>(item);
        if (!row || !row->IsVisible())
            continue;
        const QString own = row->GetCode();
        if (own == code)
            exact.push_back(row);
        else if (own.compare(code, Qt::CaseInsensitive) == 0)
            anyCase.push_back(row);
    }
    return exact.empty() ? anyCase : exact;
}

// Both sides are trimmed because SplitTicker pads a short board with spaces. A blank board matches
// no row, so an empty exchange field, or a ticker that begins with the colon, selects nothing
// here.
bool SameBoard(const CLSecurity& row, const QString& board)
{
    const QString wanted = board.trimmed();
    return !wanted.isEmpty() && row.SECBOARD.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
}

// Boards come in the order of the rows, one entry per row, ready to be put into a message to the
// trader.
QString BoardsOf(const std::vector<const CLSecurity*>& rows)
{
    QStringList boards;
    for (const CLSecurity* row : rows)
        boards << row->SECBOARD.trimmed();
    return boards.join(QStringLiteral(", "));
}

// A board of the slot typed where the exchange id belongs: it picks the
// board, and no history server knows it as an exchange.
bool IsBoardOfSlot(CRequestSocket& slot, const QString& text)
{
    const QString board = text.trimmed();
    if (board.isEmpty())
        return false;
    for (CItem* item : slot.m_BOARDS)
        if (const auto* row = dynamic_cast<const CLBoard*>(item);
            row && row->IsVisible() && row->BOARDID.trimmed().compare(board, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Builds the controls, lays them out, connects them and last fills them from the members. The
// edits must exist before the labels that name them as buddies and before UpdateData(false) writes
// to them.
CAddGraphDialog::CAddGraphDialog(int slot, QWidget* parent) : QDialog(parent), m_nSlot(slot)
{
    setObjectName(QStringLiteral("AddGraph"));
    setWindowTitle(QStringLiteral("Add Graph"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_name = Edit(kName, this);
    m_ticker = Edit(kTicker, this);
    m_market = Edit(kMarket, this);
    m_depth = Edit(kDepth, this);
    // Digits only, as a number edit takes them; the range is checked on OK.
    m_depth->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_depth));
    // Room for ten digits, the length of the largest depth accepted, 2147483647, plus a small
    // margin for the frame.
    m_depth->setMaximumWidth(m_depth->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    m_skip = new QCheckBox(QStringLiteral("Skip Empty Sessions"), this);
    m_skip->setObjectName(Ctl(kSkipEmpty));
    // The ids 1 for OK and 2 for Cancel are the same numbers DoModal returns.
    m_ok = Button(QStringLiteral("OK"), 1, this);
    m_ok->setDefault(true);
    auto* cancel = Button(QStringLiteral("Cancel"), 2, this);
    m_fromTable = Button(QStringLiteral("Add from Securities table..."), kFromTable, this);

    auto* arrows = new QWidget(this);
    arrows->setObjectName(Ctl(kDepthArrows));
    auto* arrowColumn = new QVBoxLayout(arrows);
    arrowColumn->setContentsMargins(0, 0, 0, 0);
    arrowColumn->setSpacing(0);
    // The step sign doubles as the order in the column: +1 is added first and so stands on top.
    for (int sign : {1, -1}) {
        auto* b = new QToolButton(arrows);
        b->setObjectName(sign > 0 ? QStringLiteral("up") : QStringLiteral("down"));
        b->setArrowType(sign > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(16, 11);
        // A held arrow keeps emitting clicked, so each repeat runs through OnDepthStep with its
        // own read, clamp and write back.
        b->setAutoRepeat(true);
        connect(b, &QToolButton::clicked, this, [this, sign] { OnDepthStep(sign); });
        arrowColumn->addWidget(b);
    }

    auto* fields = new QGridLayout;
    // The buddy makes the label's Alt shortcut put the focus into the edit beside it.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    fields->addWidget(label(QStringLiteral("&Name:"), m_name), 0, 0);
    fields->addWidget(m_name, 0, 1, 1, 2);
    fields->addWidget(label(QStringLiteral("&Ticker:"), m_ticker), 1, 0);
    fields->addWidget(m_ticker, 1, 1, 1, 2);
    fields->addWidget(label(QStringLiteral("&Exchange ID:"), m_market), 2, 0);
    fields->addWidget(m_market, 2, 1, 1, 2);
    auto* depthRow = new QHBoxLayout;
    depthRow->setSpacing(2);
    depthRow->addWidget(m_depth);
    depthRow->addWidget(arrows);
    depthRow->addSpacing(4);
    depthRow->addWidget(new QLabel(QStringLiteral("days"), this));
    depthRow->addStretch(1);
    fields->addWidget(label(QStringLiteral("History &Depth:"), m_depth), 3, 0);
    fields->addLayout(depthRow, 3, 1, 1, 2);
    fields->addWidget(m_skip, 4, 1, 1, 2);
    fields->setColumnStretch(1, 1);
    m_name->setMinimumWidth(m_name->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 18);
    // The forms a ticker takes, where the trader types it.
    m_ticker->setPlaceholderText(QStringLiteral("SBER or TQBR:SBER"));
    m_ticker->setToolTip(QStringLiteral("The security: ") + TickerForms()
                         + QStringLiteral(". A code alone takes the board that trades it."));
    m_market->setPlaceholderText(QStringLiteral("MICEX; blank: the slot's"));
    m_market->setToolTip(QStringLiteral("The exchange the graph's history is asked for (MICEX, FORTSF); "
                                        "blank asks for the slot's own"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_fromTable);
    bottom->addStretch(1);

    auto* grid = new QGridLayout(this);
    grid->addLayout(fields, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addLayout(bottom, 1, 0, 1, 2);
    // The layout dictates the window's size, so the trader cannot resize the dialog.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_name, &QLineEdit::textChanged, this, &CAddGraphDialog::OnNameChanged);
    connect(m_ok, &QPushButton::clicked, this, &CAddGraphDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CAddGraphDialog::reject);
    connect(m_fromTable, &QPushButton::clicked, this, &CAddGraphDialog::OnFromTable);

    UpdateData(false);
    // Called by hand because a new dialog has an empty name: setting empty text on an empty edit
    // emits no textChanged, and OK would stay enabled.
    OnNameChanged();
}

CAddGraphDialog::~CAddGraphDialog() = default;

int CAddGraphDialog::DoModal(QWidget* owner)
{
    // Over the owner for this run only; the caller owns the dialog.
    QWidget* before = parentWidget();
    // The flags are passed along because setParent without them drops the window type and would
    // embed the dialog in its owner as a plain child widget.
    if (owner && owner != before)
        setParent(owner, windowFlags());
    const int result = exec() == QDialog::Accepted ? 1 : 2;
    // Given back to its former parent, since a Qt parent deletes its children: left under the
    // owner, the dialog would be destroyed with it although the caller holds it.
    if (parentWidget() != before)
        setParent(before, windowFlags());
    return result;
}

// Copies the result into the plain entries the chart code takes. The values are positional, so
// their order has to follow the fields of AddGraphEntry. The name passed here is the exchange text
// that accept() and OnFromTable() stored in it, not the name typed for the graph.
std::vector<AddGraphEntry> CAddGraphDialog::Entries() const
{
    std::vector<AddGraphEntry> entries;
    entries.reserve(m_securities.size());
    for (const CSecurity& s : m_securities)
        entries.push_back({s.slot, s.board, s.code, s.name, s.historyDepth, s.skip != 0});
    return entries;
}

// Examples: "TQBR:SBER" gives "TQBR" and "SBER"; "EQ:GAZP" gives "EQ" with two spaces and "GAZP";
// "TQBRSBER" gives "TQBR" and "SBER". A plain "SBER" becomes the board with an empty code, which
// is why FindTypedSecurity tries the whole text as a code before it splits. The code after a colon
// keeps its spaces, so a caller that compares it must trim it.
void CAddGraphDialog::SplitTicker(const QString& ticker, QString& board, QString& code)
{
    const QString text = ticker.trimmed();
    board.clear();
    code.clear();
    if (text.isEmpty())
        return;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        board = text.left(colon).left(4).leftJustified(4, QLatin1Char(' '));
        code = text.mid(colon + 1);
    } else {
        board = text.left(4);
        code = text.mid(4);
    }
}

bool CAddGraphDialog::UpdateData(bool save)
{
    if (!save) {
        m_name->setText(m_strName);
        m_market->setText(m_strMarket);
        m_depth->setText(QString::number(m_nHistoryDepth));
        m_ticker->setText(m_strTicker);
        m_skip->setChecked(m_bSkipEmptySessions);
        return true;
    }
    bool ok = false;
    // The validator lets an empty field through, and the conversion reports it by ok. A value such
    // as 2147483648 still fits 64 bits, so the range test below catches it before the cast to int.
    const qlonglong depth = m_depth->text().trimmed().toLongLong(&ok);
    if (!ok || depth < 0 || depth > INT_MAX) {
        MessageBoxOk(this, QStringLiteral("Please enter an integer between 0 and %1.").arg(INT_MAX));
        m_depth->setFocus();
        m_depth->selectAll();
        return false;
    }
    // Reached after the depth has passed, so a refused depth leaves no half-read set of members.
    // Callers stop when false comes back.
    m_strName = m_name->text();
    m_strMarket = m_market->text();
    m_nHistoryDepth = int(depth);
    m_strTicker = m_ticker->text();
    m_bSkipEmptySessions = m_skip->isChecked();
    return true;
}

// A name of spaces counts as empty. The state of the OK button is also what accept() tests; the
// table button does not depend on it, so picking from the table works without a name.
void CAddGraphDialog::OnNameChanged()
{
    const bool named = !m_name->text().trimmed().isEmpty();
    m_ok->setEnabled(named);
    m_ok->setToolTip(named ? QString() : QStringLiteral("Type the graph's name to add the security typed below it"));
}

// Tries the readings of the ticker from the most to the least explicit. A colon fixes the board
// and allows no fallback. Without one, the whole text is taken as a code, then as board and code
// run together if no row has that code. Each return carries either a row or a problem text, so
// callers need test just the row.
CAddGraphDialog::TickerMatch CAddGraphDialog::FindTypedSecurity(CRequestSocket& slot, const QString& ticker,
                                                                 const QString& exchange)
{
    TickerMatch match;
    const QString text = ticker.trimmed();
    const QString where = slot.GetCaption();
    if (text.isEmpty()) {
        match.problem = QStringLiteral("Type the security's ticker: %1.").arg(TickerForms());
        return match;
    }
    auto notFound = [&] {
        // The strings go into one arg call, so that a "%1" typed in the ticker is not taken for a
        // place to fill.
        return QStringLiteral("No security \"%1\" among the securities of %2.\nType %3.").arg(text, where, TickerForms());
    };

    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        QString board, code;
        SplitTicker(text, board, code);
        code = code.trimmed();
        // Rows of the code on any board are fetched, not just the typed board, so that a miss can
        // tell an unknown code from a known one that trades elsewhere.
        const std::vector<const CLSecurity*> rows = RowsOfCode(slot, code);
        for (const CLSecurity* row : rows)
            if (SameBoard(*row, board)) {
                match.row = row;
                return match;
            }
        match.problem = rows.empty() ? notFound()
                                     : QStringLiteral("No security \"%1\" among the securities of %2: %3 trades on %4.")
                                           .arg(text, where, rows.front()->GetCode(), BoardsOf(rows));
        return match;
    }

    const std::vector<const CLSecurity*> rows = RowsOfCode(slot, text);
    // A single row wins whatever the exchange field says: the field decides between boards when
    // there are several.
    if (rows.size() == 1) {
        match.row = rows.front();
        return match;
    }
    // "TQBRSBER" is no code, so "SBER" is looked up and its row on "TQBR" taken. Trying this last
    // lets a real code longer than four letters be found as it stands.
    if (rows.empty()) {
        // The board and the code run together.
        if (text.size() > 4)
            for (const CLSecurity* row : RowsOfCode(slot, text.mid(4)))
                if (SameBoard(*row, text.left(4))) {
                    match.row = row;
                    return match;
                }
        match.problem = notFound();
        return match;
    }
    // On several boards: the one typed as the exchange id, else the one of
    // the slot's base boards (the login names them) that trades the code.
    for (const CLSecurity* row : rows)
        if (SameBoard(*row, exchange)) {
            match.row = row;
            return match;
        }
    // One base board settles the choice. With none, or with two or more, picking would be a guess,
    // so the trader gets the list of boards and an example to type.
    const CLSecurity* base = nullptr;
    int bases = 0;
    for (const CLSecurity* row : rows)
        if (row->BoardListed) {
            base = row;
            ++bases;
        }
    if (bases == 1) {
        match.row = base;
        return match;
    }
    match.problem = QStringLiteral("\"%1\" trades on several boards of %2: %3.\nType the board, a colon and the code, "
                                   "for example %4:%5.")
                        .arg(text, where, BoardsOf(rows), rows.front()->SECBOARD.trimmed(), rows.front()->GetCode());
    return match;
}

// Steps from what the field shows now, so a depth typed just before the press counts. The sum is
// made in 64 bits because 2147483647 + 1 would overflow int; it is clamped there, as a step down
// from 0 stays at 0. Writing back leaves the other fields as they were, since the read above has
// just taken them in.
void CAddGraphDialog::OnDepthStep(int step)
{
    if (!UpdateData(true))
        return;
    const qlonglong depth = qlonglong(m_nHistoryDepth) + step;
    m_nHistoryDepth = int(qBound(qlonglong(0), depth, qlonglong(INT_MAX)));
    UpdateData(false);
}

void CAddGraphDialog::OnFromTable()
{
    // Read before the picker opens, so that a bad depth is reported first and not after the
    // securities have been chosen.
    if (!UpdateData(true))
        return;
    CSelectSecCode picker(m_nSlot, 0, false, nullptr);
    picker.m_bHideAttributes = true;
    if (picker.exec() != QDialog::Accepted)
        return;
    for (CSecurity s : picker.m_result) {
        // A board typed as the exchange id is no exchange of the history.
        CRequestSocket* session = GetSlot(s.slot);
        // The session is that of the picked security, which may be asked for its boards
        // independently of the dialog's own slot. Without a session the exchange text is kept as
        // typed.
        s.name = session && IsBoardOfSlot(*session, m_strMarket) ? QString() : m_strMarket;
        s.historyDepth = m_nHistoryDepth;
        s.skip = m_bSkipEmptySessions ? 1 : 0;
        m_securities.push_back(s);
    }
    // The base version on purpose: this class's accept() would demand a name and add the typed
    // ticker as well.
    QDialog::accept();
}

void CAddGraphDialog::accept()
{
    // The default button may be reached by Enter while the Name is empty.
    if (!m_ok->isEnabled())
        return;
    if (!UpdateData(true))
        return;
    CSecurity s;
    s.slot = m_nSlot;
    s.displayName = m_strName;
    s.name = m_strMarket;
    s.historyDepth = m_nHistoryDepth;
    s.skip = m_bSkipEmptySessions ? 1 : 0;
    CRequestSocket* session = GetSlot(m_nSlot);
    if (session && session->m_SECURITIES.GetCount() > 0) {
        // A ticker the slot does not have would make a graph that never
        // draws: the trader hears which, and corrects what he typed.
        const TickerMatch match = FindTypedSecurity(*session, m_strTicker, m_strMarket);
        if (!match.row) {
            MessageBoxOk(this, match.problem);
            m_ticker->setFocus();
            m_ticker->selectAll();
            return;
        }
        // Taken from the row and not from the edit, so a ticker typed as "sber" is stored with the
        // letters and the board the table has.
        s.board = match.row->SECBOARD;
        s.code = match.row->GetCode();
        if (IsBoardOfSlot(*session, m_strMarket))
            s.name.clear();
    } else if (m_bNeedSecurities) {
        // The slot number is held at 0 or above before the cast, since a negative one would turn
        // into a huge unsigned number.
        MessageBoxOk(this, QStringLiteral("The securities of %1 are not loaded yet: connect the slot, then add the graph.")
                               .arg(session ? session->GetCaption()
                                            : QStringLiteral("slot ") + FormatUInt02(uint32_t(std::max(m_nSlot, 0)))));
        return;
    } else {
        // Nothing to look in: the graph takes the security as typed and
        // draws once the slot has it.
        SplitTicker(m_strTicker, s.board, s.code);
    }
    // Past the checks that return early, so a refused ticker adds nothing and the dialog stays
    // open. The dialog does not empty the list itself; a second run appends to it.
    m_securities.push_back(s);
    QDialog::accept();
}
