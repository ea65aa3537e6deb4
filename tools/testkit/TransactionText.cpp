#include "tools/testkit/TransactionText.h"

namespace testkit {

QString TransactionText(const CMicexIface& iface, const QString& transaction, const std::map<QString, QString>& values)
{
    const CMicexMessage* t = iface.FindTransaction(transaction);
    QString text;
    for (qsizetype i = 0; t && i < t->GetInFields().GetCount(); ++i) {
        const CMicexField* f = t->GetInFields().GetAt(i);
        const auto it = values.find(f->m_strName);
        const QString v = it == values.end() ? QString() : it->second;
        text += f->m_nType == 0 ? v.leftJustified(f->m_nSize, QLatin1Char(' '), true)
                                : v.rightJustified(f->m_nSize, QLatin1Char(' '), true);
    }
    return text;
}

} // namespace testkit
