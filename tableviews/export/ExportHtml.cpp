// The HTML page of a table window: optionally a whole page that reloads
// itself, a heading, the time of the export and the rows in a table with
// the window's own cell colours.
#include "core/iface/MicexCodes.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/Quote.h"
#include "tableviews/export/TableExport.h"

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
    if (!table) {
        Fail(cannotCreate, QStringLiteral("Error"), QStringLiteral("no table"));
        return false;
    }
    const HTML_OPTIONS& h = Html;
    QString reason;
    try {
        CDataArray& b = m_buffer;
        b.RemoveAll();
        if (h.HtmlStandardPage) {
            b << QStringLiteral("<html>\r\n");
            b << QStringLiteral("<head></head><body bgcolor=") + ColorToHtml(h.HtmlPageBkg) + QStringLiteral(">\r\n");
            if (h.HtmlAutoRefresh > 0)
                b << QStringLiteral("<meta http-equiv=\"refresh\" content=") + Number(h.HtmlAutoRefresh)
                         + QStringLiteral(">\r\n");
        } else {
            b << QStringLiteral("\r\n");
        }
        b << QStringLiteral("<font size=1 face=Arial>");
        if (h.HtmlHeading1)
            b << QStringLiteral("<h2>") + Escaped(h.HtmlHeading1Text.isEmpty() ? m_view.TableName() : h.HtmlHeading1Text)
                     + QStringLiteral("</h2>");
        b << LoadResString(kLastUpdatedText) + QStringLiteral(": ")
                 + m_host.CurrentTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral("<br></font>");
        b << QStringLiteral("<table border=0 cellpadding=3 cellspacing=") + (h.HtmlBorder ? u'1' : u'0')
                 + QStringLiteral(" bgcolor=") + ColorToHtml(h.HtmlBorderColor) + QStringLiteral(">\r\n");

        std::vector<ExportColumn> columns;
        for (const ExportColumn& c : ExportColumns())
            if (!c.checkMark)
                columns.push_back(c);

        b << QStringLiteral("<tr>");
        for (const ExportColumn& c : columns) {
            QString align = Alignment(c.field);
            if (!align.isEmpty())
                align += u' ';
            b << QStringLiteral("<td valign=top ") + align + QStringLiteral("bgcolor=") + ColorToHtml(h.HtmlHeaderBkg)
                     + QStringLiteral("><font color=") + ColorToHtml(h.HtmlHeaderText) + QStringLiteral(" face=Arial size=")
                     + Number(h.HtmlHeaderSize) + QStringLiteral("><b>") + Escaped(HeaderText(c))
                     + QStringLiteral("</b></font></td>");
        }
        b << QStringLiteral("</tr>\r\n");

        const bool orderbook = table->m_nTableCode == TableCode::ORDERBOOK;
        const SystemColours& system = GetSystemColours();
        const QString contentFont = QStringLiteral("<font face=Arial size=") + Number(h.HtmlContentSize)
                                    + QStringLiteral(" color=");
        const QString white = QStringLiteral("#ffffff"), green = QStringLiteral("#008000"),
                      maroon = QStringLiteral("#800000"), darkGreen = QStringLiteral("#004000");
        const bool selectedOnly = (options & kSaveSelection) != 0;
        int counter = 1;
        QString text;
        for (int i = 0; i < m_view.ItemCount(); ++i) {
            if (selectedOnly && !m_view.IsItemSelected(i))
                continue;
            CItem* row = m_view.ItemRow(i);
            if (!row)
                continue;
            b << QStringLiteral("<tr>");
            const auto* quote = orderbook && row->m_nKind == CLQuotation::kKind ? static_cast<const CLQuotation*>(row)
                                                                                 : nullptr;
            for (const ExportColumn& c : columns) {
                if (!c.field)
                    continue;
                CELLCOLOR colours{system.windowText, system.window};
                m_view.GetCellColors(i, c.position, colours);
                QString background = ColorToHtml(h.HtmlEvenRow && counter % 2 == 0 ? h.HtmlEvenRowBkg : colours.background);
                QString foreground = ColorToHtml(colours.text);
                if (quote) {
                    const int32_t id = c.field->FieldId();
                    const bool bestBuy = (quote->m_nMarks & 0x01) != 0;
                    const bool bestSell = (quote->m_nMarks & 0x02) != 0;
                    const bool quantity = id == FieldCode::QUANTITY || id == OwnColumn::QUANTITYBUY
                                          || id == OwnColumn::QUANTITYSELL;
                    if (id == FieldCode::PRICE || quantity) {
                        if (bestBuy) {
                            foreground = white;
                            background = green;
                        } else if (bestSell) {
                            foreground = white;
                            background = maroon;
                        } else if (id == FieldCode::PRICE) {
                            foreground = quote->BUYSELL == QLatin1String("B") ? darkGreen : maroon;
                        }
                    }
                }
                QString align = Alignment(c.field);
                if (!align.isEmpty())
                    align.prepend(u' ');
                text.clear();
                if (!table->GetCellText(row, c.field, text))
                    text.clear();
                b << QStringLiteral("<td nowrap bgcolor=") + background + align + u'>' + contentFont + foreground
                         + u'>' + Escaped(text) + QStringLiteral("</font></td>");
            }
            b << QStringLiteral("</tr>\r\n");
            ++counter;
        }
        b << QStringLiteral("</table>\r\n");
        if (h.HtmlStandardPage)
            b << QStringLiteral("</body>\r\n</html>\r\n");
        if (WriteWholeFile(path, b, reason))
            return true;
    } catch (const CException& e) {
        reason = e.GetErrorMessage();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = UnknownExceptionText();
    }
    Fail(cannotCreate, QStringLiteral("Error"), reason);
    return false;
}
