#pragma once
// The dictionaries that turn the server's table, transaction and field names
// into the program's codes. Names match exactly and case-sensitively.
#include <QString>
#include <cstdint>
#include <span>

struct MessageCodeEntry {
    const char* name;
    int32_t code;
};

struct FieldCodeEntry {
    const char* name;
    int32_t code;
};

// One field table shared by the TableCodes listed in tableCodes.
struct FieldCodeScope {
    std::span<const int32_t> tableCodes;
    std::span<const FieldCodeEntry> fields;
};

// TableCode of a table or transaction name, or 0 for a name the program does not know.
int32_t ResolveMessageId(const QString& name);

// FieldCode of a field name within the table or transaction of that TableCode,
// or 0. REVID and REVID2 resolve in every table, TableCode 0 included.
int32_t ResolveFieldCode(int32_t tableCode, const QString& name);

// The dictionaries themselves, for tools and for checking their completeness.
std::span<const MessageCodeEntry> MessageCodeEntries();
std::span<const FieldCodeEntry> CommonFieldCodeEntries();
std::span<const FieldCodeScope> FieldCodeScopes();
