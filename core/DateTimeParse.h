#pragma once
// Date-and-time texts as automation clients write them.
#include "core/TimeValue.h"

#include <QString>

// Reads "day.month.year hour:minute:second" the way a scanf of
// "%d.%d.%d %d:%d:%d" does: each number may follow white space and carry a
// sign, the dots and colons must follow at once, reading stops at the first
// part that does not match and every part not read keeps its start value
// (1.1.2000 00:00:00). The parts are taken as local time. Parts out of range
// (see LocalTimeOf) throw CInvalidArgException; no time is made up for them.
TimeValue ParseDateTimeText(const QString& text);
