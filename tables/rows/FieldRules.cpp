/*
 * Turns raw field bytes into text, numbers and times for the row decoders. For a broker reference
 * the split runs first; the fallback then puts the client code in place of a missing reference.
 */
#include "tables/rows/FieldRules.h"

#include "core/Cp1251.h"
#include "core/ProtocolValues.h"
#include "core/TextHelpers.h"

namespace field_rules {

QString InputText(const FieldInput& in)
{
    QString text;
    if (!in.value || in.width <= 0)
        return text;
    AssignCp1251(text, in.value, field_values::TextLength(in.value, in.width));
    return text;
}

int32_t DecimalText32(const char* value, int width)
{
    // Nine digits peak at 999999999, below the 32-bit limit of 2147483647; ten can pass it, so
    // wider fields go through the 64-bit parser.
    if (width <= 9)
        return ParseFixedInt(value, 0, width);
    return int32_t(ParseFixedInt64Value(value, 0, width));
}

QString SplitBrokerRef(const QString& text, QString& clientCode)
{
    return SplitAtSlash(text, clientCode);
}

bool FallBackToClientCode(QString& brokerRef, const QString& clientCode)
{
    if (!brokerRef.isEmpty() && !brokerRef.startsWith(QLatin1Char('#')))
        return false;
    brokerRef = clientCode;
    return true;
}

int64_t TimeOfDayText(const QString& text, int fieldCode)
{
    if (text == QLatin1String("000000") || text == QLatin1String("      "))
        return 0;
    const QByteArray bytes = WideToCp1251(text);
    return TimeTextOrNone(bytes.constData(), int(bytes.size()), fieldCode);
}

} // namespace field_rules
