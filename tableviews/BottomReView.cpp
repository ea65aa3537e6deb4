/*
 * Implements a read-only text pane that grows at its end through AppendText, and two helpers that
 * turn a message's time and a news item's body into strings. Copying and selecting work on the
 * pane itself, while the plain-text switch is passed to the partner view, which decides whether it
 * is checked, enabled or greyed. With no partner set, that command shows unchecked and disabled.
 */
#include "tableviews/BottomReView.h"

#include "core/TextHelpers.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/MessageRows.h"
#include "tableviews/MteView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextCharFormat>
#include <QTextCursor>

CBottomReView::CBottomReView(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("bottomPane"));
    setReadOnly(true);
    setAcceptRichText(false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(9);
    document()->setDefaultFont(font);
}

void CBottomReView::AppendText(const QString& text, const QColor& colour, bool underline, bool bold, bool fixedPitch)
{
    // The text goes in through a cursor of its own, so a selection the user has made in the pane
    // is not replaced by it.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontUnderline(underline);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    if (fixedPitch) {
        format.setFontFamilies({QStringLiteral("Courier New"), QStringLiteral("monospace")});
        format.setFontFixedPitch(true);
    }
    // Line breaks come as CR LF; the text control keeps one break for them.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    cursor.insertText(shown, format);
}

QString CBottomReView::NothingShownReason()
{
    return QStringLiteral("No message is shown in the text pane yet");
}

void CBottomReView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("&Copy"), this, &QTextEdit::copy);
    copy->setEnabled(textCursor().hasSelection());
    // Menus hide tooltips by default, so the first greyed command turns them on for the whole
    // menu; otherwise the reason could not be read there.
    auto greyed = [&menu](QAction* action, const QString& why) {
        action->setEnabled(false);
        action->setToolTip(why);
        action->setStatusTip(why);
        menu.setToolTipsVisible(true);
    };
    QAction* all = menu.addAction(QStringLiteral("Select &All"), this, &QTextEdit::selectAll);
    // An empty pane has nothing to select: the command would show nothing.
    if (document()->isEmpty())
        greyed(all, NothingShownReason());
    menu.addSeparator();
    QAction* plain = menu.addAction(QStringLiteral("Plain Text"));
    plain->setCheckable(true);
    plain->setChecked(m_pPartner && m_pPartner->IsCommandChecked(viewcmd::PlainText));
    plain->setEnabled(m_pPartner && m_pPartner->IsCommandEnabled(viewcmd::PlainText));
    if (m_pPartner && !plain->isEnabled())
        greyed(plain, m_pPartner->CommandGreyedReason(viewcmd::PlainText));
    // Copy and Select All run through their own connections; exec() returns the chosen action, or
    // null when the menu is dismissed, so Plain Text is handled here. The menu runs an event loop,
    // hence the second look at visibility before the command goes to the partner.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == plain && m_pPartner && isVisible())
        m_pPartner->OnCommand(viewcmd::PlainText);
}

QString FormatMessageTime(const CTableBase& replica, const CLMessage& message)
{
    // The time as the table's own cells show it, without date or fraction.
    BASEFIELD column;
    column.id = FieldCode::MSGTIME;
    const CMicexField* field = replica.FindFieldDesc(FieldCode::MSGTIME);
    // A table without this field passes -1 as the type.
    column.fieldType = field ? field->m_nType : -1;
    QString text;
    if (!const_cast<CTableBase&>(replica).GetCellText(const_cast<CLMessage*>(&message), &column, text))
        return QString();
    // The blank is looked for before the dot, since a date in front may hold dots too. A cell "D
    // 12:34:56.789" becomes "12:34:56.789" and then "12:34:56"; a cell with neither blank nor dot
    // is returned whole.
    const int blank = text.lastIndexOf(QLatin1Char(' '));
    if (blank >= 0)
        text = text.mid(blank + 1);
    const int dot = text.indexOf(QLatin1Char('.'));
    return dot >= 0 ? text.left(dot) : text;
}

QString NewsText(const CLNews& news)
{
    return DecodeQuotedPrintable(news.BODY);
}
