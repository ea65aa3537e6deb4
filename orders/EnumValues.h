#pragma once
// Value lists of transaction fields as an interface description gives them:
// each constant is a code of the type's width, one separator and a text. The
// order and deal windows offer these lists and send values from them by
// position.
#include <QString>
#include <QStringList>

#include <vector>

class CMicexEnumType;
class CMicexIface;

// The enumerated type of a field of a transaction, or null when the
// description lacks the transaction, the field or its type.
const CMicexEnumType* FindFieldEnum(const CMicexIface& iface, const QString& transaction, const QString& field);

// The code at that position of the field's list; "" when there is no list or
// no such position.
QString FieldEnumValueAt(const CMicexIface& iface, const QString& transaction, const QString& field, int position);

// The position of the code in the field's list, -1 when absent. Codes are
// compared without trailing blanks: a record read from a table holds the
// blank code ("put in queue") as an empty text.
int FieldEnumValueIndex(const CMicexIface& iface, const QString& transaction, const QString& field,
                        const QString& code);

// The constants' texts without their codes and separators, in list order
// (what the windows show); empty when the field has no list.
QStringList FieldEnumDescriptions(const CMicexIface& iface, const QString& transaction, const QString& field);

struct EnumChoice {
    QString code;  // the value sent
    QString text;  // what the list shows
};
// The field's list as the windows offer it, in list order.
std::vector<EnumChoice> FieldEnumChoices(const CMicexIface& iface, const QString& transaction, const QString& field);

// The text of a code through the named enumerated type; "" when the type or
// the code is unknown.
QString FormatEnumValue(const CMicexIface& iface, const QString& typeName, const QString& code);
