#pragma once
// Small helpers the dialogs share: keeping the windows alive during long
// operations, read-only combo boxes, the folder picker and the two combo
// fillers that list a slot's boards and securities. User-interface thread
// only.
#include "core/TextHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRect>
#include <QSignalBlocker>
#include <QString>
#include <QVariant>

#include <functional>

class QDialog;
class QWidget;

// Dispatches every pending event. 0 when the application was asked to quit
// meanwhile, else 1.
int PumpMessages();
// As PumpMessages, but 1 when a key press of Escape was dispatched (the user
// cancels); 0 when the queue ran empty or the application is quitting.
int PumpMessagesUntilEscape();

// For a dialog's showEvent, after the work its opening does: a dialog ended
// while it opened (a new session let through by a pump, a box's own loop)
// was hidden before exec() started its loop, which done() could not end
// then. The loop would run on for good under an invisible modal dialog,
// the terminal taking no input. It is ended once it runs.
void EndIfEndedWhileOpening(QDialog* dialog);

// The room a window has on the desktop: the available geometry of its
// screen (its own, else its parent's, else the primary one), less the frame
// the window system puts round it where it has said how wide that is.
QRect ScreenRoom(const QWidget* window);

// A window that sizes itself to its contents stops at its screen's room
// (1280 x 800 is the smallest screen the program supports): its size and
// its minimum size are bounded by the room, and it is moved back onto the
// screen where it reaches past an edge. A window laid out by a layout whose
// contents need more than the room gets them in a scroll area, the row of
// buttons at the bottom of the layout kept below it, in sight; a window
// without a layout keeps its controls where they are (the resizable dialog
// scrolls its own). Call it once the controls are built, and again as the
// window is shown (its screen and frame are known then).
void FitToScreen(QWidget* window);

// Read-only: the combo disabled and its edit field read-only; otherwise
// enabled and editable.
void SetComboReadOnly(QComboBox* combo, bool readOnly);
// The same for a combo box that shows icons with its items (Qt's combo box
// carries the icons itself, so it is the same widget).
void SetComboExReadOnly(QComboBox* combo, bool readOnly);

// The folder picker: owner, title, folder to start in; the folder picked,
// or "" when the user cancelled.
using FolderPicker = std::function<QString(QWidget* owner, const QString& title, const QString& startFolder)>;
// Replaces the picker (tests use their own); an empty picker restores the
// platform dialog. Returns the picker that was in use.
FolderPicker SetFolderPicker(FolderPicker picker);
// Lets the user pick a folder, starting in `path`. True with the folder in
// `path`, false with `path` unchanged when the user cancelled.
bool BrowseForFolder(QWidget* owner, const QString& title, QString& path);

// Combo items carry their row as item data.
inline QVariant ComboRowData(const void* row)
{
    return QVariant::fromValue(const_cast<void*>(row));
}
template <class Row>
Row* ComboItemRow(const QComboBox* combo, int index)
{
    return static_cast<Row*>(combo->itemData(index).value<void*>());
}

namespace window_utils_detail {
// Market filter and market texts are compared trimmed and upper-cased.
inline QString MarketKey(const QString& text)
{
    return text.trimmed().toUpper();
}
inline QString WithoutTrailingSpace(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}
} // namespace window_utils_detail

// Lists the boards of a BOARDS replica (any range of row pointers, walked in
// list order, deleted and hidden rows included): "*" first, then every board
// whose market is empty or occurs inside the market filter text (an empty
// filter lists all). Selects "*" for an empty current board, else the board
// named exactly; returns the last row selected, or null. Filling sends no
// selection signals, as a programmatic fill is no user choice.
template <class Row, class Rows>
Row* FillBoardCombo(QComboBox* combo, const Rows& boards, const QString& marketFilter, const QString& boardCode)
{
    using namespace window_utils_detail;
    const QSignalBlocker quiet(combo);
    const QString filter = MarketKey(marketFilter);
    combo->clear();
    int selected = -1;
    combo->addItem(QStringLiteral("*"), ComboRowData(nullptr));
    if (boardCode.isEmpty())
        selected = 0;

    Row* found = nullptr;
    for (auto* item : boards) {
        Row* row = static_cast<Row*>(item);
        const QString market = MarketKey(row->MARKETID);
        if (!filter.isEmpty() && !market.isEmpty() && !filter.contains(market))
            continue;
        combo->addItem(row->BOARDID, ComboRowData(row));
        if (row->BOARDID == boardCode) {
            selected = combo->count() - 1;
            found = row;
        }
    }
    // Adding the first item selects it; only a match may stay selected.
    combo->setCurrentIndex(selected);
    return found;
}

// Lists the securities of a SECURITIES replica (any range of row pointers,
// walked in list order) that are neither deleted nor hidden, whose market is
// inside the filter (an empty filter lists all) and whose board is the board
// code (an empty code lists all boards). Selects the security whose code
// equals the current code up to trailing blanks; returns the last row
// selected, or null. An empty combo ends up read-only.
template <class Row, class Rows>
Row* FillSecurityCombo(QComboBox* combo, const Rows& securities, const QString& marketFilter, const QString& boardCode,
                       const QString& secCode)
{
    using namespace window_utils_detail;
    Row* found = nullptr;
    {
        const QSignalBlocker quiet(combo);
        const QString filter = MarketKey(marketFilter);
        combo->clear();
        combo->clearEditText();
        int selected = -1;
        for (auto* item : securities) {
            Row* row = static_cast<Row*>(item);
            if (row->m_nState & (0x01 | 0x10))
                continue;
            if (!filter.isEmpty() && !filter.contains(MarketKey(row->MARKETCODE)))
                continue;
            if (!boardCode.isEmpty() && row->SECBOARD != boardCode)
                continue;
            QString text = WithoutTrailingSpace(row->GetDisplayName());
            if (row->PersonalExport)
                text += QStringLiteral(" [exp]");
            combo->addItem(text, ComboRowData(row));
            if (CompareTrimmed(row->SECCODE, secCode) == 0) {
                selected = combo->count() - 1;
                found = row;
            }
        }
        combo->setCurrentIndex(selected);
    }
    SetComboReadOnly(combo, combo->count() == 0);
    return found;
}
