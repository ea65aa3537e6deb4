#include "controls/MessageBox.h"

#include "controls/LoopGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

void PlatformMessageBox(QWidget* owner, const QString& text)
{
    QMessageBox::warning(owner, QApplication::applicationDisplayName(), text);
}

MessageBoxHandler& CurrentHandler()
{
    static MessageBoxHandler handler = PlatformMessageBox;
    return handler;
}

} // namespace

void MessageBoxOk(QWidget* owner, const QString& text)
{
    if (loopguard::IsEnded(owner)) {
        loopguard::NoticeForEndedWindow(QApplication::applicationDisplayName(), text);
        return;
    }
    CurrentHandler()(owner, text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = CurrentHandler();
    CurrentHandler() = handler ? std::move(handler) : MessageBoxHandler(PlatformMessageBox);
    return previous;
}

void FitTextViewToText(QPlainTextEdit* view, int minWidth, int maxWidth, int maxLines)
{
    if (!view)
        return;
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QString text = view->toPlainText();
    const QFontMetrics metrics(view->font());
    const int margin = int(std::ceil(view->document()->documentMargin()));
    // What the frame (in the contents margins) and the document's margins
    // take around the text.
    const QMargins frame = view->contentsMargins();
    const int aroundX = frame.left() + frame.right() + 2 * margin;
    const int aroundY = frame.top() + frame.bottom() + 2 * margin;

    int longest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    // The cursor's width and a pixel of rounding keep a line that just fits
    // from wrapping.
    const int width = std::clamp(longest + aroundX + 4, minWidth, std::max(minWidth, maxWidth));

    // The lines at that width, laid out as the view lays them out.
    QTextDocument document;
    document.setDefaultFont(view->font());
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.setTextWidth(width - aroundX - 4);
    (void)document.size();   // lays the text out
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::max(lines, 1);
    const bool scrolls = lines > maxLines;
    const int shown = std::min(lines, std::max(1, maxLines));
    // Two pixels more: the view lets no line touch the bottom margin.
    const int height = shown * metrics.lineSpacing() + aroundY + 2;
    view->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view->setMinimumWidth(width + (scrolls ? view->verticalScrollBar()->sizeHint().width() : 0));
    view->setFixedHeight(height);
    // A window sized to its content takes no extra height for the view.
    view->setSizePolicy(view->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}
