// The HTML page of a table window: optionally a whole page that reloads
// itself, a heading, the time of the export and the rows in a table with
// the window's own cell colours, headed by a row of column headings. The
// page says which character set it is written in, a bare table too, since a
// reader that opens the file alone has nothing else to go by. Every text
// from the gateway or the user (headings, cells, the title) is escaped.
#include "core/iface/MicexCodes.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/Quote.h"
#include "tableviews/export/TableExport.h"

#include <QHash>
#include <QSaveFile>

namespace {

constexpr int kLastUpdatedText = 2351;

// Text in a page stays text: the characters that would start markup or an
// entity, or end an attribute, are written as entities.
QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString Number(int value) { return QString::number(value); }

// " align=right" / " align=center" of a column, "" for a left one.
QString Alignment(const BASEFIELD* field)
{
    const int justify = field ? field->format & HDF_JUSTIFYMASK : HDF_LEFT;
    if (justify == HDF_RIGHT)
        return QStringLiteral("align=right");
    if (justify == HDF_CENTER)
        return QStringLiteral("align=center");
    return QString();
}

} // namespace

bool CTableExport::ExportHtml(const QString& path, int options)
{
    BusyScope busy(*this);
    const QString cannotCreate = QStringLiteral("Cannot create file:\n%1").arg(path);
    CTableBase* table = m_view.Table();
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (path.isEmpty() || !table || !file.open(QIODevice::WriteOnly)) {
        Fail(cannotCreate, QStringLiteral("Error"), path.isEmpty() ? QStringLiteral("no file name") : file.errorString());
        return false;
    }
    const HTML_OPTIONS& h = Html;
    CDataArray& b = m_buffer;
    ExportTextEncoding encoding;
    auto put = [&](const QString& text) { b.Append(encoding.Encode(text)); };
    const QString charset = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=")
                            + QString::fromLatin1(encoding.Charset()) + QStringLiteral("\">");
    auto flush = [&] {
        if (b.GetSize() > 0 && file.write(b.GetData(), b.GetSize()) != b.GetSize())
            throw CFileException(file.errorString(), path);
        b.RemoveAll();
    };
    QString reason;
    try {
        b.RemoveAll();
        if (h.HtmlStandardPage) {
            // What the page says of itself stands in its head: the character
            // set, the reload period (a browser reads it only there) and a
            // title, the heading's or the table's name.
            const QString title = h.HtmlHeading1 && !h.HtmlHeading1Text.isEmpty() ? h.HtmlHeading1Text : m_view.TableName();
            put(QStringLiteral("<html>\r\n"));
            put(QStringLiteral("<head>") + charset);
            if (h.HtmlAutoRefresh > 0)
                put(QStringLiteral("<meta http-equiv=\"refresh\" content=") + Number(h.HtmlAutoRefresh) + u'>');
            put(QStringLiteral("<title>") + Escaped(title) + QStringLiteral("</title></head>\r\n<body bgcolor=")
                + ColorToHtml(h.HtmlPageBkg) + QStringLiteral(">\r\n"));
        } else {
            put(QStringLiteral("\r\n") + charset + QStringLiteral("\r\n"));
        }
        put(QStringLiteral("<font size=1 face=Arial>"));
        if (h.HtmlHeading1)
            put(QStringLiteral("<h2>") + Escaped(h.HtmlHeading1Text.isEmpty() ? m_view.TableName() : h.HtmlHeading1Text)
                + QStringLiteral("</h2>"));
        put(LoadResString(kLastUpdatedText) + QStringLiteral(": ")
            + m_host.CurrentTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral("<br></font>"));
        put(QStringLiteral("<table border=0 cellpadding=3 cellspacing=") + (h.HtmlBorder ? u'1' : u'0')
            + QStringLiteral(" bgcolor=") + ColorToHtml(h.HtmlBorderColor) + QStringLiteral(">\r\n"));

        std::vector<ExportColumn> columns;
        for (const ExportColumn& c : ExportColumns())
            if (!c.checkMark)
                columns.push_back(c);

        // Heading cells: a reader takes the row for the columns' names. A
        // heading centres by default, so a left one says so.
        QString headings = QStringLiteral("<tr>");
        for (const ExportColumn& c : columns) {
            QString align = Alignment(c.field);
            if (align.isEmpty())
                align = QStringLiteral("align=left");
            headings += QStringLiteral("<th valign=top ") + align + QStringLiteral(" bgcolor=") + ColorToHtml(h.HtmlHeaderBkg)
                        + QStringLiteral("><font color=") + ColorToHtml(h.HtmlHeaderText) + QStringLiteral(" face=Arial size=")
                        + Number(h.HtmlHeaderSize) + QStringLiteral("><b>") + Escaped(HeaderText(c))
                        + QStringLiteral("</b></font></th>");
        }
        put(headings + QStringLiteral("</tr>\r\n"));
        flush();

        // The data cells are put together from bytes: a page has a cell per
        // row and column, each several times longer than its text.
        std::vector<QByteArray> alignments;
        for (const ExportColumn& c : columns) {
            const QString align = Alignment(c.field);
            alignments.push_back(align.isEmpty() ? QByteArray(">") : ' ' + align.toLatin1() + '>');
        }
        const QByteArray cellStart("<td nowrap bgcolor=");
        const QByteArray fontStart = "<font face=Arial size=" + QByteArray::number(h.HtmlContentSize) + " color=";
        const QByteArray cellEnd("</font></td>");
        QHash<COLORREF, QByteArray> colourTexts;
        auto colour = [&](COLORREF c) -> const QByteArray& {
            auto it = colourTexts.find(c);
            if (it == colourTexts.end())
                it = colourTexts.insert(c, ColorToHtml(c).toLatin1());
            return *it;
        };
        const QByteArray white("#ffffff"), green("#008000"), maroon("#800000"), darkGreen("#004000");

        const bool orderbook = table->m_nTableCode == TableCode::ORDERBOOK;
        const SystemColours& system = GetSystemColours();
        const bool selectedOnly = (options & kSaveSelection) != 0;
        int counter = 1;
        int buffered = 0;
        QString text;
        QByteArray line;
        for (int i = 0; i < m_view.ItemCount(); ++i) {
            if (selectedOnly && !m_view.IsItemSelected(i))
                continue;
            CItem* row = m_view.ItemRow(i);
            if (!row)
                continue;
            line = "<tr>";
            const auto* quote = orderbook && row->m_nKind == CLQuotation::kKind ? static_cast<const CLQuotation*>(row)
                                                                                 : nullptr;
            for (size_t k = 0; k < columns.size(); ++k) {
                // A column without a descriptor keeps an empty cell, so
                // that the cells stay under their headings.
                const ExportColumn& c = columns[k];
                CELLCOLOR colours{system.windowText, system.window};
                m_view.GetCellColors(i, c.position, colours);
                const QByteArray* background =
                    &colour(h.HtmlEvenRow && counter % 2 == 0 ? h.HtmlEvenRowBkg : colours.background);
                const QByteArray* foreground = &colour(colours.text);
                if (quote && c.field) {
                    const int32_t id = c.field->FieldId();
                    const bool bestBuy = (quote->m_nMarks & 0x01) != 0;
                    const bool bestSell = (quote->m_nMarks & 0x02) != 0;
                    const bool quantity = id == FieldCode::QUANTITY || id == OwnColumn::QUANTITYBUY
                                          || id == OwnColumn::QUANTITYSELL;
                    if (id == FieldCode::PRICE || quantity) {
                        if (bestBuy) {
                            foreground = &white;
                            background = &green;
                        } else if (bestSell) {
                            foreground = &white;
                            background = &maroon;
                        } else if (id == FieldCode::PRICE) {
                            foreground = quote->BUYSELL == QLatin1String("B") ? &darkGreen : &maroon;
                        }
                    }
                }
                text.clear();
                if (!c.field || !table->GetCellText(row, c.field, text))
                    text.clear();
                line += cellStart;
                line += *background;
                line += alignments[k];
                line += fontStart;
                line += *foreground;
                line += '>';
                line += encoding.Encode(Escaped(text));
                line += cellEnd;
            }
            line += "</tr>\r\n";
            b.Append(line);
            ++counter;
            if (++buffered == kExportFlushRows) {
                flush();
                buffered = 0;
            }
        }
        put(QStringLiteral("</table>\r\n"));
        if (h.HtmlStandardPage)
            put(QStringLiteral("</body>\r\n</html>\r\n"));
        flush();
        if (file.commit())
            return true;
        reason = file.errorString();
    } catch (const CException& e) {
        reason = e.GetErrorMessage();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = UnknownExceptionText();
    }
    b.RemoveAll();
    Fail(cannotCreate, QStringLiteral("Error"), reason);
    return false;
}
