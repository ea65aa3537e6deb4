#include "controls/TipTable.h"

#include <QStringList>

QString TipTableHtml(const QString& plain)
{
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    for (const QString& line : plain.split(QLatin1Char('\n'))) {
        // A name ends at its colon, where the padding that lined it up in
        // a fixed font begins.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const bool named = colon > 0 && colon + 1 < line.size() && line.at(colon + 1).isSpace();
        if (!named) {
            html += QStringLiteral("<tr><td colspan=\"2\">%1</td></tr>").arg(line.toHtmlEscaped());
            continue;
        }
        html += QStringLiteral("<tr><td>%1</td><td align=\"right\">&nbsp;&nbsp;&nbsp;%2</td></tr>")
                    .arg(line.left(colon + 1).toHtmlEscaped(), line.mid(colon + 1).trimmed().toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}
