#pragma once
// The parameter text of a transaction, encoded from the row record that a
// dialog or automation object filled.
#include "platform/Exceptions.h"

#include <QString>
#include <cstdint>

class CItem;
class CMicexIface;

// The parameter text of the transaction of that TableCode in the description
// built from the source record: each input field encoded into exactly its
// size, in description order. "" for a code the description has no
// transaction for or that takes no record. decimals non-zero: prices carry
// the order's PriceDecimals implied decimals. A number that does not fit its
// field is written as all "#"; a text longer than its field, or a source of
// another class than the transaction takes, throws CInvalidArgException.
QString BuildTransactionParams(const CMicexIface& iface, int32_t tableCode, const CItem& source, int32_t decimals);

// What BuildTransactionParams throws for a text longer than its field: the
// field by its FieldCode and name, the reason in the text.
class CFieldTooLongException : public CInvalidArgException {
public:
    CFieldTooLongException(int32_t fieldCode, const QString& fieldName, int width);
    int32_t Field() const noexcept { return m_nField; }
    const QString& FieldName() const noexcept { return m_strFieldName; }

private:
    int32_t m_nField = 0;
    QString m_strFieldName;
};
