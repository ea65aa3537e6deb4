/*
 * Answers questions about the value lists of transaction fields from an interface description. The
 * functions that take a transaction and a field go through FindFieldEnum and turn its null into an
 * empty or -1 result, so callers need no check of their own. FormatEnumValue starts from a type's
 * name instead.
 */
#include "orders/EnumValues.h"

#include "core/iface/MicexIface.h"

namespace {

QString TrimRight(const QString& text)
{
    // A text of blanks alone shrinks to an empty one, which is what lets " " and "" match in
    // FieldEnumValueIndex.
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

} // namespace

const CMicexEnumType* FindFieldEnum(const CMicexIface& iface, const QString& transaction, const QString& field)
{
    const CMicexMessage* message = iface.FindTransaction(transaction);
    if (!message)
        return nullptr;
    const CMicexField* f = message->GetInFields().Find(field);
    if (!f)
        return nullptr;
    // The type already attached to the field wins; the search by name is only for a field that
    // carries just the name.
    if (f->m_pEnumType)
        return f->m_pEnumType;
    return f->m_strEnumType.isEmpty() ? nullptr : iface.FindEnumType(f->m_strEnumType);
}

QString FieldEnumValueAt(const CMicexIface& iface, const QString& transaction, const QString& field, int position)
{
    const CMicexEnumType* type = FindFieldEnum(iface, transaction, field);
    return type ? type->GetValueCode(position) : QString();
}

int FieldEnumValueIndex(const CMicexIface& iface, const QString& transaction, const QString& field,
                        const QString& code)
{
    const CMicexEnumType* type = FindFieldEnum(iface, transaction, field);
    if (!type)
        return -1;
    const QString wanted = TrimRight(code);
    for (qsizetype i = 0; i < type->m_constants.size(); ++i) {
        if (TrimRight(type->GetValueCode(i)) == wanted)
            return int(i);
    }
    return -1;
}

QStringList FieldEnumDescriptions(const CMicexIface& iface, const QString& transaction, const QString& field)
{
    QStringList out;
    const CMicexEnumType* type = FindFieldEnum(iface, transaction, field);
    if (!type)
        return out;
    // The text starts after the code and one separator: with a width of 1, "B=Buy" is cut at
    // position 2 and gives "Buy".
    for (const QString& constant : type->m_constants)
        out.append(constant.mid(qsizetype(type->m_nWidth) + 1));
    return out;
}

QString FormatEnumValue(const CMicexIface& iface, const QString& typeName, const QString& code)
{
    const QString* constant = iface.FindEnumValue(typeName, code);
    if (!constant)
        return QString();
    // A constant matches only when its code is the whole code: the code's
    // length is the type's width.
    return constant->mid(code.size() + 1);
}

std::vector<EnumChoice> FieldEnumChoices(const CMicexIface& iface, const QString& transaction, const QString& field)
{
    std::vector<EnumChoice> out;
    const CMicexEnumType* type = FindFieldEnum(iface, transaction, field);
    if (!type)
        return out;
    // Nothing is skipped, so an index into the result is also a valid position for
    // FieldEnumValueAt.
    for (qsizetype i = 0; i < type->m_constants.size(); ++i)
        out.push_back({type->GetValueCode(i), type->m_constants[i].mid(qsizetype(type->m_nWidth) + 1)});
    return out;
}
