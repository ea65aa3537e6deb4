#pragma once
// Builds interface descriptions in the binary form the gateway sends after
// login: the inverse of CMicexIface::Load. Tests describe an interface with
// the plain structs below; the local gateway serves the bytes. Texts are
// written in code page 1251 (a character it cannot hold becomes '?').
#include "core/iface/MicexIface.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace testkit {

// Attribute bits of a field.
inline constexpr int32_t FieldKey = 0x01;
inline constexpr int32_t FieldAttribute1 = 0x02;
// Attribute bits of a table.
inline constexpr int32_t TableAttribute0 = 0x01;
inline constexpr int32_t TableWhole = 0x02;       // rows placed by position
inline constexpr int32_t TableClearable = 0x04;   // a block may clear the table first

struct FieldDescription {
    QString name;
    QString caption;
    int32_t size = 0;
    int32_t type = 0;
    int32_t attributes = 0;  // FieldKey, FieldAttribute1; other bits are sent as given
    QString enumType;        // may be empty
    QString defaultValue;    // written for input fields only
    bool operator==(const FieldDescription&) const = default;
};

// A field of a made-up description (tests and benchmarks): name, size, type
// and whether it is a key field.
inline FieldDescription F(const char* name, int size, int type, bool key = false)
{
    FieldDescription f;
    f.name = QString::fromLatin1(name);
    f.size = size;
    f.type = type;
    f.attributes = key ? FieldKey : 0;
    return f;
}

struct EnumTypeDescription {
    QString name;
    QString caption;
    int32_t width = 0;
    int32_t kind = 0;
    QStringList constants;  // code (width characters), separator, text
    bool operator==(const EnumTypeDescription&) const = default;
};

struct TableDescription {
    QString name;
    QString caption;
    int32_t attributes = 0;
    std::vector<FieldDescription> input;
    std::vector<FieldDescription> output;
    bool operator==(const TableDescription&) const = default;
};

struct TransactionDescription {
    QString name;
    QString caption;
    std::vector<FieldDescription> input;
    bool operator==(const TransactionDescription&) const = default;
};

struct IfaceDescription {
    QString name;
    QString caption;
    std::vector<EnumTypeDescription> enumTypes;
    std::vector<TableDescription> tables;
    std::vector<TransactionDescription> transactions;
    bool operator==(const IfaceDescription&) const = default;
};

// The binary form of the description.
QByteArray WriteIfaceDescription(const IfaceDescription& description);
// The binary form of a loaded description: loading it again gives the same
// objects (attribute bits beyond the stored ones are not kept by loading).
QByteArray WriteIfaceDescription(const CMicexIface& iface);

// The plain form of a loaded description.
IfaceDescription DescribeIface(const CMicexIface& iface);

} // namespace testkit
