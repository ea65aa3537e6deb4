/*
 * Searches the automation catalogue and converts between field definitions and field-list texts.
 * The functions keep no state of their own, and ParseFieldList can read back the comma-separated
 * text that CatalogFieldNames writes.
 */
#include "automation/TableCatalog.h"

const COMTABLE* FindCatalogTable(const QString& name)
{
    for (const COMTABLE& t : GetAutomationTableCatalog()) {
        if (name == QLatin1String(t.Name))
            return &t;
    }
    return nullptr;
}

int CatalogPosition(const COMTABLE* entry)
{
    const auto catalog = GetAutomationTableCatalog();
    // Checks by address, not by name: a copy of an entry gives 0, a pointer to the first entry
    // itself gives 1.
    if (!entry || entry < catalog.data() || entry >= catalog.data() + catalog.size())
        return 0;
    return int(entry - catalog.data()) + 1;
}

void FillTableNameList(Variant* out)
{
    if (!out)
        return;
    Variant::Array names;
    names.reserve(GetAutomationTableCatalog().size());
    for (const COMTABLE& t : GetAutomationTableCatalog())
        names.push_back(Variant::Text(QString::fromLatin1(t.Name)));
    *out = Variant::FromArray(std::move(names));
}

QString CatalogFieldNames(const COMTABLE& table)
{
    QString text;
    for (const COMFIELD& f : table.FieldList()) {
        if (!text.isEmpty())
            text += u',';
        text += QLatin1String(f.Name);
    }
    return text;
}

namespace {

bool IsSeparator(QChar c)
{
    return c == u' ' || c == u',' || c == u';' || c == u'\t';
}

} // namespace

void ParseFieldList(std::span<const COMFIELD> definitions, const QString& text, std::vector<COMFIELD>& out)
{
    // Emptied before definitions is read, so definitions must not be a view of the same vector.
    out.clear();
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype sep = pos;
        while (sep < n && !IsSeparator(text[sep]))
            ++sep;
        const QString token = text.mid(pos, sep - pos).trimmed();
        // Steps over one separator. In "A, B" the comma and the blank leave an empty token between
        // them, which is skipped.
        pos = sep < n ? sep + 1 : n;
        if (token.isEmpty())
            continue;
        if (token == u"*") {
            out.insert(out.end(), definitions.begin(), definitions.end());
            continue;
        }
        for (const COMFIELD& d : definitions) {
            if (token.compare(QLatin1String(d.Name), Qt::CaseInsensitive) == 0) {
                out.push_back(d);
                break;
            }
        }
    }
}
