#pragma once
// The static default column sets as written: entry names to resolve in the
// table's field dictionary (alternatives joined by '/'), or the program's own
// id of an own column.
#include "tablemodel/Columns.h"

#include <span>

// Bit 31 of an own id: the paired put column.
inline constexpr int32_t kPairedId = INT32_MIN;

struct DefaultColumnSource {
    const char* name;
    int32_t ownId;      // own column id (with kPairedId), 0: resolve the name
    int32_t width;
    int32_t format;
    int32_t image;
    int32_t flags;
    int32_t captionId;
    uint32_t colour;
};

struct DefaultSetSource {
    int32_t tableCode;
    ColumnLayout layout;
    std::span<const DefaultColumnSource> entries;
    int statedCount;
};

std::span<const DefaultSetSource> DefaultSetSources();
