/*
 * Joins a transaction's input fields into one fixed-width text, padding or cutting each value to
 * its field's size.
 */
#include "tools/testkit/TransactionText.h"

#include "core/iface/MicexIface.h"

namespace testkit {

QString TransactionParams(const CMicexIface& iface, const QString& name, const std::map<QString, QString>& values)
{
    const CMicexMessage* t = iface.FindTransaction(name);
    QString text;
    for (qsizetype i = 0; t && i < t->GetInFields().GetCount(); ++i) {
        const CMicexField* f = t->GetInFields().GetAt(i);
        const auto it = values.find(f->m_strName);
        const QString v = it == values.end() ? QString() : it->second;
        // `true` also cuts long values, keeping their start: at size 3, "7" becomes "  7" for a
        // number, "ABCD" becomes "ABC".
        text += f->m_nType == 0 ? v.leftJustified(f->m_nSize, QLatin1Char(' '), true)
                                : v.rightJustified(f->m_nSize, QLatin1Char(' '), true);
    }
    return text;
}

} // namespace testkit
