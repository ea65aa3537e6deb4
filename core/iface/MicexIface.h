#pragma once
// In-memory form of an interface description as the gateway sends it after
// login (the exchange's and the broker server's): enumerated types, tables and
// transactions with their field lists. The session empties and reloads it for
// every description received; afterwards every thread only reads it.
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "platform/Object.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

class CMicexIface;

// Field types as the description sends them. Types below FirstBinary are
// fixed-width code page 1251 texts; from FirstBinary up, little-endian binary
// values of the width the type gives. Values not named here occur and are kept.
namespace FieldType {
inline constexpr int32_t IntegerText = 1;     // right-aligned digits
inline constexpr int32_t FixedPointText = 2;  // digits with two implied decimals
inline constexpr int32_t DecimalText = 3;     // digits with implied decimals, read as an integer
inline constexpr int32_t FirstBinary = 16;
inline constexpr int32_t Byte16 = 16;         // one byte
inline constexpr int32_t Byte17 = 17;         // one byte
inline constexpr int32_t UInt32_18 = 18;      // unsigned 32-bit
inline constexpr int32_t Int64_19 = 19;       // signed 64-bit
inline constexpr int32_t UInt32_20 = 20;
inline constexpr int32_t Int64_21 = 21;
inline constexpr int32_t UInt32_22 = 22;
inline constexpr int32_t Int64_23 = 23;
inline constexpr int32_t UInt32_24 = 24;
inline constexpr int32_t UInt32_25 = 25;
inline constexpr int32_t ZeroTerminatedText = 26;
inline constexpr int32_t UInt16 = 27;         // unsigned 16-bit
inline constexpr int32_t UInt32_28 = 28;
inline constexpr int32_t Double = 0x21;       // eight-byte float
inline constexpr int32_t Int64_37 = 0x25;
inline constexpr int32_t Int64_39 = 39;
inline constexpr int32_t Int64_40 = 40;

inline constexpr bool IsText(int32_t type) { return type < FirstBinary; }
} // namespace FieldType

// Base of every description object.
class CMicexObject : public CObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexObject)
    CMicexObject() = default;
    CMicexObject(const CMicexObject&) = delete;
    CMicexObject& operator=(const CMicexObject&) = delete;
    ~CMicexObject() override = default;

    // The caption, else the name, else "CMicexObject".
    QString GetDisplayName() const;

    int64_t m_nIndex = 0;  // position in its field list; 0 for other objects
    int64_t m_nCode = 0;   // FieldCode of a field; 0 for other objects
    QString m_strName;     // as the server sends it
    QString m_strCaption;  // display caption as the server sends it
};

// Ordered list of owned objects with a name index (the object added last
// under a name wins). The typed lists below derive from it.
class CMicexList : public CMicexObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexList)

    qsizetype GetCount() const { return qsizetype(m_objects.size()); }
    bool IsEmpty() const { return m_objects.empty(); }
    // Object at a list position, or null outside 0..count-1.
    // Null outside the list. Inline: row decoding asks once per field.
    CMicexObject* GetObjectAt(qsizetype i) const
    {
        return i >= 0 && i < GetCount() ? m_objects[size_t(i)].get() : nullptr;
    }
    // The object of exactly that name (the one added last), or null.
    CMicexObject* Find(const QString& name) const;
    // Deletes every object and empties the name index.
    virtual void RemoveAll();
    // Exchanges the objects and the index with another list; no object moves.
    void Swap(CMicexList& other) noexcept;

protected:
    // Appends the object and enters it in the name index under its name.
    void AddObject(std::unique_ptr<CMicexObject> object);

private:
    std::vector<std::unique_ptr<CMicexObject>> m_objects;
    QHash<QString, CMicexObject*> m_names;
};

// An enumerated type: each constant holds its code in its first m_nWidth
// characters, one separator character, then the description text.
class CMicexEnumType : public CMicexObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexEnumType)

    // Code of the n-th constant (its first width characters), "" when none.
    QString GetValueCode(qsizetype n) const;
    // Description of the first constant whose code equals code exactly, "" when none.
    QString GetValueText(const QString& code) const;
    // The constant whose code equals code exactly, or null.
    const QString* FindConstant(const QString& code) const;

    // Reads name, caption, width, kind and the constants. Throws CFormatException.
    void Load(const char*& cursor, const char* end);

    int32_t m_nWidth = 0;
    int32_t m_nKind = 0;  // kept as sent
    QStringList m_constants;
};

class CMicexEnumTypes : public CMicexList {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexEnumTypes)

    CMicexEnumType* GetAt(qsizetype i) const { return static_cast<CMicexEnumType*>(GetObjectAt(i)); }
    // The first type, in description order, of exactly that name, or null.
    CMicexEnumType* Find(const QString& name) const;
    void Add(std::unique_ptr<CMicexEnumType> type);
    void RemoveAll() override;
    void Swap(CMicexEnumTypes& other) noexcept;

    // Reads a count and that many types. Throws CFormatException.
    void Load(const char*& cursor, const char* end);

private:
    QHash<QString, CMicexEnumType*> m_firstByName;
};

// One field of a table's or transaction's input or output list.
class CMicexField : public CMicexObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexField)
    explicit CMicexField(bool input = false) : m_bInput(input ? 1 : 0) {}

    // Sets m_nCode from the name within the table or transaction of that TableCode.
    void ResolveId(int32_t tableCode);

    // Reads name, caption, size, type, attributes, enumerated type name and,
    // for an input field, the default value. Throws CFormatException.
    void Load(const char*& cursor, const char* end, const CMicexIface& iface);

    int32_t m_nSize = 0;       // bytes of the value in a row record and in parameter text
    int32_t m_nType = 0;       // FieldType
    int32_t m_nOffset = 0;     // byte offset in the list's record
    const int32_t m_bInput;    // 1 for a field of an input list
    int32_t m_bKey = 0;        // attribute bit 0: part of the row key
    int32_t m_bAttribute1 = 0; // attribute bit 1, kept as sent
    QString m_strEnumType;     // name of the enumerated type, may be empty
    QString m_strDefault;      // default value, input fields only
    const CMicexEnumType* m_pEnumType = nullptr;  // not owned; null when none
};

// The ordered field list of a table's input or output fields, or of a
// transaction's input fields. Row data addresses fields by a one-byte index.
class CMicexFields : public CMicexList {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexFields)
    // What a description may declare of one field list; more is refused at
    // load. Row data addresses a field by one byte, hence the field count.
    // Every row record, parameter text and row key is built from these sizes,
    // so a description is the one place they are bounded: without the caps a
    // field of 2 GB would make every request or cached record cost gigabytes.
    // Both caps are far above any real table.
    static constexpr int MaxFields = 256;
    static constexpr int32_t MaxFieldSize = 64 * 1024;      // bytes of one field
    static constexpr int32_t MaxRecordSize = 1024 * 1024;   // bytes of all fields of the list

    explicit CMicexFields(bool input = false) : m_bInput(input ? 1 : 0) {}

    CMicexField* GetAt(qsizetype i) const { return static_cast<CMicexField*>(GetObjectAt(i)); }
    CMicexField* Find(const QString& name) const { return static_cast<CMicexField*>(CMicexList::Find(name)); }
    // The field at that list index, or null for any index outside 0..count-1.
    CMicexField* GetFieldByIndex(int64_t index) const
    {
        return index >= 0 && index < GetCount() ? GetAt(qsizetype(index)) : nullptr;
    }
    // The first field, in list order, with that FieldCode, or null.
    CMicexField* FindById(int64_t fieldCode) const;

    // Changes whenever the list does (a field added, the list emptied or
    // loaded): a reader that worked something out from the fields knows by
    // it whether that still holds. Unique in the process.
    uint64_t Generation() const { return m_nGeneration; }

    int32_t GetRecordSize() const { return m_nRecordSize; }
    int32_t GetLastKeyField() const { return m_nLastKeyField; }
    int32_t GetLastKeyOffset() const { return m_nLastKeyOffset; }
    int32_t GetKeySize() const { return m_nKeySize; }

    // Sets the field's index to the current count, then appends it. A list
    // holds at most MaxFields fields: one more throws CFormatException.
    void Add(std::unique_ptr<CMicexField> field);
    void RemoveAll() override;

    // Reads a count and that many fields, lays out offsets and key figures and
    // resolves each field's FieldCode within tableCode. A list beyond
    // MaxFields, MaxFieldSize or MaxRecordSize throws CFormatException, as
    // does a malformed one.
    void Load(const char*& cursor, const char* end, const CMicexIface& iface, int32_t tableCode);

    const int32_t m_bInput;
    int32_t m_nRecordSize = 0;     // sum of all sizes
    int32_t m_nLastKeyField = -1;  // index of the last key field, -1 when none
    int32_t m_nLastKeyOffset = 0;  // that field's offset
    int32_t m_nKeySize = 0;        // sum of the key fields' sizes

private:
    void Changed();
    uint64_t m_nGeneration = 0;
};

// One table (m_bTable 1) or transaction (m_bTable 0).
class CMicexMessage : public CMicexObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexMessage)
    explicit CMicexMessage(bool table) : m_bTable(table ? 1 : 0) {}

    const CMicexFields& GetInFields() const { return m_inFields; }
    const CMicexFields& GetOutFields() const { return m_outFields; }

    // Reads name, caption, (tables) attributes, input fields and (tables)
    // output fields; sets the TableCode from the name. Throws CFormatException.
    void Load(const char*& cursor, const char* end, const CMicexIface& iface);

    int32_t m_nTableCode = 0;
    const int32_t m_bTable;
    int32_t m_bAttribute0 = 0;  // copied to the bound table
    int32_t m_bAttribute1 = 0;  // sent whole: rows placed by position, a block replaces all rows
    int32_t m_bAttribute2 = 0;  // a block may ask that the table be cleared first
    CMicexFields m_inFields{true};    // request parameters / transaction parameters
    CMicexFields m_outFields{false};  // table columns; empty for a transaction
};

// The tables or the transactions of one interface.
class CMicexMessages : public CMicexList {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexMessages)
    explicit CMicexMessages(bool tables) : m_bTables(tables ? 1 : 0) {}

    CMicexMessage* GetAt(qsizetype i) const { return static_cast<CMicexMessage*>(GetObjectAt(i)); }
    CMicexMessage* Find(const QString& name) const { return static_cast<CMicexMessage*>(CMicexList::Find(name)); }
    // The first message, in description order, with that TableCode, or null.
    CMicexMessage* FindById(int32_t tableCode) const;
    void Add(std::unique_ptr<CMicexMessage> message);

    // Reads a count and that many messages. Throws CFormatException.
    void Load(const char*& cursor, const char* end, const CMicexIface& iface);

    const int32_t m_bTables;
};

// A value for a table request's parameter: a text or an integer. Each table
// names the kind it takes per argument; a value of the other kind is refused.
class CParamValue {
public:
    enum class Kind { Empty, Text, Integer };

    CParamValue() = default;
    CParamValue(const QString& text) : m_kind(Kind::Text), m_text(text) {}
    CParamValue(const char* text) : m_kind(Kind::Text), m_text(QString::fromUtf8(text)) {}
    template <std::integral T>
    CParamValue(T value) : m_kind(Kind::Integer), m_integer(int64_t(value)) {}

    Kind GetKind() const { return m_kind; }
    const QString& GetText() const { return m_text; }
    int64_t GetInteger() const { return m_integer; }

private:
    Kind m_kind = Kind::Empty;
    QString m_text;
    int64_t m_integer = 0;
};

// One interface description.
class CMicexIface : public CMicexObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CMicexIface)
    CMicexIface() = default;

    // Reads a whole description from data up to end. A description that is
    // truncated or malformed throws CFormatException and leaves this empty.
    void Load(const char* data, const char* end);
    // Deletes every enumerated type, table and transaction.
    void RemoveAll();
    // Exchanges the whole description with another: a description is read
    // aside and swapped in where its readers run, so no reader ever sees one
    // half-read or deleted under it. The objects stay where they are.
    void Swap(CMicexIface& other) noexcept;

    CMicexMessage* FindTable(const QString& name) const { return m_tables.Find(name); }
    CMicexMessage* FindTableById(int32_t tableCode) const { return m_tables.FindById(tableCode); }
    CMicexMessage* FindTransaction(const QString& name) const { return m_transactions.Find(name); }
    CMicexMessage* FindTransactionById(int32_t tableCode) const { return m_transactions.FindById(tableCode); }
    CMicexEnumType* FindEnumType(const QString& name) const { return m_enumTypes.Find(name); }
    // Searches the types whose name without trailing white space equals
    // typeName for a constant whose code equals code; the whole constant or null.
    const QString* FindEnumValue(const QString& typeName, const QString& code) const;

    // The parameter text of a request to open the table of that TableCode:
    // each input field's value, left-aligned and blank-padded or cut to the
    // field's size, in description order. "" for a table the description does
    // not hold or whose requests take no values. Throws CInvalidArgException
    // when an argument the table reads holds the wrong kind of value.
    QString BuildTableParams(int32_t tableCode, const CParamValue& arg1 = {}, const CParamValue& arg2 = {},
                             const CParamValue& arg3 = {}, const CParamValue& arg4 = {}) const;


    const CMicexEnumTypes& GetEnumTypes() const { return m_enumTypes; }
    const CMicexMessages& GetTables() const { return m_tables; }
    const CMicexMessages& GetTransactions() const { return m_transactions; }

    CMicexEnumTypes m_enumTypes;
    CMicexMessages m_tables{true};
    CMicexMessages m_transactions{false};
};

// Key text of a security: the board cut or blank-padded to four characters,
// then the code without its trailing blanks and tabs.
QString MakeSecurityKey(const QString& board, const QString& code);
// The same into `key`: a key reused for look-ups row after row takes no new
// memory once it holds the longest.
void MakeSecurityKey(QString& key, const QString& board, const QString& code);
