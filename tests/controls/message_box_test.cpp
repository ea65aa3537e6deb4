// A box's text view sized to its text: a one-line reply leaves no empty
// area, a long line wraps, a very long reply scrolls.
#include "controls/MessageBox.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// A reply box as the terminal shows one: icon, text view, OK.
struct ReplyBox {
    // Held by value, so destroying a ReplyBox destroys the dialog and, through Qt parent
    // ownership, every widget below. The raw text pointer is valid only as long as its box.
    QDialog dialog;
    QPlainTextEdit* text = nullptr;

    explicit ReplyBox(const QString& message)
    {
        auto* icon = new QLabel(&dialog);
        icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        text = new QPlainTextEdit(&dialog);
        text->setReadOnly(true);
        text->setPlainText(message);
        // The text has to be in the view before this call, because the size is worked out from it.
        // The checks below lean on two of the numbers: 600 as the widest view and 12 as the most
        // lines shown before it scrolls.
        FitTextViewToText(text, 360, 600, 12);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* head = new QHBoxLayout;
        head->addWidget(icon, 0, Qt::AlignTop);
        head->addWidget(text, 1);
        auto* outer = new QVBoxLayout(&dialog);
        outer->addLayout(head);
        outer->addWidget(ok, 0, Qt::AlignRight);
        dialog.setWindowTitle(QStringLiteral("Information"));
        dialog.show();
        // Showing the dialog and running the queued events gives the view its final geometry; line
        // counts and scroll ranges read earlier could belong to another width.
        QCoreApplication::processEvents();
    }

    // The lines the view laid its text out in.
    int LaidOutLines() const
    {
        // A block is one paragraph, and a wrapped paragraph holds several lines, so the lines are
        // summed over the blocks. Counting blocks would give 1 for the long line however often it
        // wraps.
        int lines = 0;
        for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next())
            lines += b.layout()->lineCount();
        return lines;
    }
};

class FitTextView : public WidgetTest {};

TEST_F(FitTextView, TheViewIsAsHighAsItsLinesAndLongLinesWrap)
{
    QString longLine;
    for (int i = 0; i < 12; ++i)
        longLine += QStringLiteral("The order could not be entered because the security is not traded now. ");
    QString manyLines;
    // Each line ends in a break and trimmed() drops the last one, leaving 39 breaks and 40 lines,
    // well over the 12 passed to the fit.
    for (int i = 1; i <= 40; ++i)
        manyLines += QStringLiteral("Line %1 of the reply\n").arg(i);
    struct Case {
        const char* what;
        QString message;
        bool wraps;
        bool scrolls;
        const char* shot;
    };
    const Case cases[] = {
        {"one line", QStringLiteral("Order 21000000 placed"), false, false, "reply_box_one_line"},
        {"two lines", QStringLiteral("Order 21000000 placed\nPrice 412.55, amount 3 lots"), false, false, nullptr},
        {"a long line", longLine.trimmed(), true, false, "reply_box_long_text"},
        {"more lines than shown", manyLines.trimmed(), false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyBox box(c.message);
        const QFontMetrics metrics(box.text->font());
        const int lines = box.LaidOutLines();
        // Every laid-out line is shown and no more than one line's room is
        // left under them, unless the text scrolls.
        const int room = box.text->viewport()->height() - int(2 * box.text->document()->documentMargin());
        if (c.scrolls) {
            EXPECT_GT(box.text->verticalScrollBar()->maximum(), 0);
            // The bound is one line above the limit of 12, which leaves slack for rounding and
            // margins.
            EXPECT_LE(room, 13 * metrics.lineSpacing());
        } else {
            EXPECT_EQ(box.text->verticalScrollBar()->maximum(), 0) << "nothing hidden";
            EXPECT_GE(room, lines * metrics.height());
            // With two lines the room must be at least two and less than three font heights.
            EXPECT_LT(room, (lines + 1) * metrics.height()) << "no empty area under the text";
        }
        // Without wrapping there is one line more than there are breaks: one break gives 2 lines,
        // and 2 > 2 is false. The long text has no break, so anything above 1 line means it
        // wrapped.
        EXPECT_EQ(lines > c.message.count(QLatin1Char('\n')) + 1, c.wraps);
        EXPECT_LE(box.text->width(), 600 + box.text->verticalScrollBar()->sizeHint().width());
        EXPECT_EQ(box.text->horizontalScrollBar()->maximum(), 0) << "long lines wrap, never scroll sideways";
        if (c.shot)
            SaveScreenshot(&box.dialog, QString::fromLatin1(c.shot));
    }
}

} // namespace
