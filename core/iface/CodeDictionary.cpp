/*
 * Copies the constant code lists into hash maps on the first lookup and answers both lookups from
 * them. A field name is tried among the common names first, then in the one map that its table
 * code leads to. Since 0 means "not found" throughout, an entry with code 0 could not be told from
 * an unknown name.
 */
#include "core/iface/CodeDictionary.h"

#include <QHash>

namespace {

// Built once on first use (thread-safe static initialisation); read-only after.
struct CodeMaps {
    QHash<QString, int32_t> messages;
    QHash<QString, int32_t> common;
    // Holds an index into scopes, so that tables with the same fields share one map.
    QHash<int32_t, qsizetype> scopeOfTable;
    std::vector<QHash<QString, int32_t>> scopes;

    CodeMaps()
    {
        const auto messageEntries = MessageCodeEntries();
        messages.reserve(messageEntries.size());
        // QHash::insert replaces an existing key, so the last of several entries with one name
        // wins.
        for (const MessageCodeEntry& e : messageEntries)
            messages.insert(QString::fromLatin1(e.name), e.code);
        for (const FieldCodeEntry& e : CommonFieldCodeEntries())
            common.insert(QString::fromLatin1(e.name), e.code);
        const auto fieldScopes = FieldCodeScopes();
        scopes.resize(fieldScopes.size());
        for (size_t i = 0; i < fieldScopes.size(); ++i) {
            for (int32_t tableCode : fieldScopes[i].tableCodes)
                scopeOfTable.insert(tableCode, qsizetype(i));
            QHash<QString, int32_t>& map = scopes[i];
            map.reserve(fieldScopes[i].fields.size());
            for (const FieldCodeEntry& e : fieldScopes[i].fields)
                map.insert(QString::fromLatin1(e.name), e.code);
        }
    }
};

const CodeMaps& Maps()
{
    static const CodeMaps maps;
    return maps;
}

} // namespace

int32_t ResolveMessageId(const QString& name)
{
    return Maps().messages.value(name, 0);
}

int32_t ResolveFieldCode(int32_t tableCode, const QString& name)
{
    const CodeMaps& maps = Maps();
    // Asking the common names first lets them resolve for an unknown table too; a scope entry of
    // the same name is reached only if the common code is 0.
    if (const int32_t code = maps.common.value(name, 0))
        return code;
    const auto scope = maps.scopeOfTable.constFind(tableCode);
    if (scope == maps.scopeOfTable.cend())
        return 0;
    return maps.scopes[size_t(*scope)].value(name, 0);
}
