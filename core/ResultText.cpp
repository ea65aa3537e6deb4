/*
 * Puts a numeric code into fixed text: 7 gives "MTE Error 7".
 */
#include "core/ResultText.h"

QString FormatMteError(int32_t code)
{
    return QStringLiteral("MTE Error %1").arg(code);
}
