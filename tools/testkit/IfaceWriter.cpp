/*
 * Flattens an interface description into one run of bytes. DescribeIface copies a loaded
 * CMicexIface into the plain structs, and WriteIfaceDescription walks those structs and feeds a
 * Writer, whose buffer Take hands out at the end. The bytes hold lengths and counts but no tags or
 * offsets, so the order of the calls is the format itself.
 */
#include "tools/testkit/IfaceWriter.h"

#include "core/Cp1251.h"

#include <QtEndian>

namespace testkit {
namespace {

class Writer {
public:
    void Int(int32_t value)
    {
        char bytes[4];
        qToLittleEndian<qint32>(value, bytes);
        m_out.append(bytes, 4);
    }

    // The length counts the bytes after conversion, not the characters of the QString. "AB" gives
    // 02 00 00 00 41 42, and an empty text just four zero bytes.
    void Text(const QString& text)
    {
        const QByteArray bytes = WideToCp1251(text);
        Int(int32_t(bytes.size()));
        m_out.append(bytes);
    }

    // Input fields end with a default value, output fields do not. A wrong `input` would shift
    // everything a reader takes after the first field.
    void Fields(const std::vector<FieldDescription>& fields, bool input)
    {
        Int(int32_t(fields.size()));
        for (const FieldDescription& f : fields) {
            Text(f.name);
            Text(f.caption);
            Int(f.size);
            Int(f.type);
            Int(f.attributes);
            Text(f.enumType);
            if (input)
                Text(f.defaultValue);
        }
    }

    // Moves the buffer out, so this is the last call on a Writer.
    QByteArray Take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

std::vector<FieldDescription> DescribeFields(const CMicexFields& fields)
{
    std::vector<FieldDescription> out;
    out.reserve(size_t(fields.GetCount()));
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* f = fields.GetAt(i);
        // The values are matched to the struct by position: size and type are both int32_t, and
        // swapping them would still compile.
        out.push_back({f->m_strName, f->m_strCaption, f->m_nSize, f->m_nType,
                       (f->m_bKey ? FieldKey : 0) | (f->m_bAttribute1 ? FieldAttribute1 : 0), f->m_strEnumType,
                       f->m_strDefault});
    }
    return out;
}

} // namespace

QByteArray WriteIfaceDescription(const IfaceDescription& description)
{
    Writer w;
    w.Text(description.name);
    w.Text(description.caption);
    w.Int(int32_t(description.enumTypes.size()));
    for (const EnumTypeDescription& t : description.enumTypes) {
        w.Text(t.name);
        w.Text(t.caption);
        w.Int(t.width);
        w.Int(t.kind);
        w.Int(int32_t(t.constants.size()));
        for (const QString& c : t.constants)
            w.Text(c);
    }
    w.Int(int32_t(description.tables.size()));
    for (const TableDescription& t : description.tables) {
        w.Text(t.name);
        w.Text(t.caption);
        w.Int(t.attributes);
        w.Fields(t.input, true);
        w.Fields(t.output, false);
    }
    w.Int(int32_t(description.transactions.size()));
    for (const TransactionDescription& t : description.transactions) {
        w.Text(t.name);
        w.Text(t.caption);
        w.Fields(t.input, true);
    }
    return w.Take();
}

IfaceDescription DescribeIface(const CMicexIface& iface)
{
    IfaceDescription d;
    d.name = iface.m_strName;
    d.caption = iface.m_strCaption;
    for (qsizetype i = 0; i < iface.m_enumTypes.GetCount(); ++i) {
        const CMicexEnumType* t = iface.m_enumTypes.GetAt(i);
        d.enumTypes.push_back({t->m_strName, t->m_strCaption, t->m_nWidth, t->m_nKind, t->m_constants});
    }
    for (qsizetype i = 0; i < iface.m_tables.GetCount(); ++i) {
        const CMicexMessage* t = iface.m_tables.GetAt(i);
        // Flags 0 and 2 set, for instance, give 0x01 | 0x04 = 5.
        const int32_t attributes = (t->m_bAttribute0 ? TableAttribute0 : 0) | (t->m_bAttribute1 ? TableWhole : 0) |
                                   (t->m_bAttribute2 ? TableClearable : 0);
        d.tables.push_back({t->m_strName, t->m_strCaption, attributes, DescribeFields(t->m_inFields),
                            DescribeFields(t->m_outFields)});
    }
    for (qsizetype i = 0; i < iface.m_transactions.GetCount(); ++i) {
        const CMicexMessage* t = iface.m_transactions.GetAt(i);
        d.transactions.push_back({t->m_strName, t->m_strCaption, DescribeFields(t->m_inFields)});
    }
    return d;
}

QByteArray WriteIfaceDescription(const CMicexIface& iface)
{
    // Going through the plain structs keeps the byte layout in one place for both overloads.
    return WriteIfaceDescription(DescribeIface(iface));
}

} // namespace testkit
