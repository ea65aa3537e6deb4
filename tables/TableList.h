#pragma once
// The client-side copy of one exchange or broker-server table: the ordered
// rows, the key map, the description the rows are decoded by, the change
// counters and the last table error. Table blocks from the gateway are applied
// with ParseData; each row is found by key or position, created by the row
// factory when missing and filled field by field by SetRowField.
//
// Everything that comes from the wire is checked against the block's end and
// the description: a bad block stops with a table error and never reads or
// writes out of bounds.
#include "tables/DecodeRules.h"
#include "tables/Item.h"
#include "tables/KeyIndex.h"
#include "tables/TextPool.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMicexIface;
class CMicexMessage;
class CMicexField;
class CMicexFields;
struct RowClassInfo;
class CLOrder;

// Codes of CTableList::m_nError.
enum TableError : int32_t {
    kTableErrorNone = 0,
    kTableErrorNoRow = 1,         // the row factory gave no row
    kTableErrorBadField = 2,      // an index byte names no field of the table
    kTableErrorRowNotFound = 3,   // a positional index has no row
    kTableErrorBadData = 4,       // a count or length runs past the block's end
};

class CTableList : public CObListEx {
public:
    VL_DECLARE_RUNTIME_CLASS(CTableList)

    CTableList();
    ~CTableList() override;

    // --- Rows ------------------------------------------------------------
    // Deletes every row (from the tail) and empties the key map and the maps
    // kept with the rows. The change counters are not touched.
    virtual void RemoveAllRows();
    // Deletes the row (not unlinking it); -1 for null, else its row id.
    virtual int ReleaseRow(CItem* row);
    // How many rows this replica has freed so far: a window holding its rows
    // while it runs sees by a change that some may be gone.
    uint64_t RowsReleased() const { return m_nRowsReleased.load(std::memory_order_relaxed); }
    // The first row from the head with that row id, or null.
    virtual CItem* FindRow(int rowId) const;
    // Removes and deletes the first row with that row id; 0 when none.
    virtual int RemoveRow(int rowId);
    // Removes and deletes the row at the 0-based position; its id, or -1.
    virtual int RemoveRowAt(qsizetype position);
    // The aggregate row of the broker server's client and position tables,
    // added at the head under the key "0"; null for every other table.
    virtual CItem* CreateTotalRow();
    // A new row of the table's class appended with that id (not keyed).
    virtual CItem* AddRow(int rowId);
    // A copy of the row by its kind; the caller owns it.
    virtual CItem* CloneRow(const CItem* row) const;
    static CItem* RowFromItemData(void* itemData) { return static_cast<CItem*>(itemData); }

    // An unlinked empty row of the table's class, or null.
    CItem* CreateRow() const;
    // The row entered under the key text, or null.
    CItem* FindRowByKey(const QString& keyText) const;
    // The key bytes the gateway's row with the row's key-field values would
    // get, built from the row's members (the key fields in the order the
    // description lists them). False when the table has no key fields, no
    // description, or the row's class holds no member for a key field.
    bool RowKeyOf(const CItem& row, std::string& key) const;
    // The row filed under the key `row`'s key-field members make (`row`
    // itself, another row or null).
    CItem* FindRowByKeyOf(const CItem& row) const;
    // Files a row of this replica that no key names yet (one loaded from a
    // cache file, say) under the key its key-field members make, in place of
    // the row the key named. False, with nothing filed, when no key can be
    // built.
    bool MapRowByKey(CItem* row);
    qsizetype KeyCount() const { return m_keyMap.Count(); }

    // --- Blocks ----------------------------------------------------------
    // Applies one table block [cursor, end). Returns 1 with the cursor past
    // the block, or 0 with the cursor unchanged (error in m_nError and
    // m_strError, or cancelled).
    virtual int ParseData(const char*& cursor, const char* end, int reset);
    // Reads one row and does the table's per-row work; 1 with the row in
    // `row`, 0 on failure.
    virtual int ParseRow(const char*& cursor, const char* end, int index, int reset, int clear, CItem*& row);
    // Applies one row [cursor, end); 1 with `row` the row updated or created.
    int ReadRow(const char*& cursor, const char* end, int index, int unused1, int unused2, CItem*& row);
    // Appends the key text bytes of the row whose header starts at `rowStart`
    // to `key`; returns the widths of the key fields taken, or -1 when the row
    // names a field the table lacks or runs past `end`.
    int BuildRowKey(const CMicexMessage* table, const char* rowStart, const char* end, std::string& key);
    // Decodes one nested row into `target` (may be null) by the element
    // table's fields; 1 with the cursor past the row, 0 when an index names no
    // field or the row runs past `end` (cursor unchanged).
    int ReadNestedRow(const CMicexMessage* elementTable, const char*& cursor, const char* end, CItem* target);
    // Marks an ALL_TRADES row as an own buy (0x01) or sell (0x02) by the
    // linked TRADES replica; returns the marks, 0 without a linked replica.
    int MarkOwnTrade(CItem* row) const;
    // The key of a trade in m_tradeMap: twice its number, plus one for a
    // sell, so the two sides of one own trade are neighbours. Wrapped modulo
    // 2^64: a number from a peer or a damaged cache file cannot overflow it.
    static int64_t TradeKey(int64_t tradeNo, bool sell)
    { return int64_t(uint64_t(tradeNo) * 2u + (sell ? 1u : 0u)); }

    // --- Per-table work on read rows (RowProcessing.cpp) ------------------
    // What the table keeps beside its rows once a row has been read: the
    // active orders, the profile's list flags of new securities and indexes,
    // the broker server's client map and the links into it.
    void ProcessReadRow(CItem& row);
    // Enters an order the terminal built itself into this order table (a
    // copy, or the row already held under its key); null with table error 1
    // when the table holds no orders. Takes the list's lock.
    CItem* AddOrderRow(const CLOrder& order);
    // The key text an order has in this table: ORDERNO as decimal text for
    // the ORDERNO key field, blanks as wide as any other key field; empty for
    // a table that is not an order table or has no description.
    QString BuildOrderKey(const CLOrder& order) const;

    // Reads a nested MONEY / SHARES value of `length` bytes (its length word
    // included) into the owner's three element slots. Elem has a `TN` member.
    template <class Elem>
    void ReadMoneyBlock(const char* value, qsizetype length, Elem (&elements)[3])
    { ReadElementBlock(value, length, QStringLiteral("MONEY"), 118, elements); }
    template <class Elem>
    void ReadSharesBlock(const char* value, qsizetype length, Elem (&elements)[3])
    { ReadElementBlock(value, length, QStringLiteral("SHARES"), 119, elements); }

    // --- Field decoding --------------------------------------------------
    // Decodes one value of `width` bytes (the field's size) into the row.
    // 0 for a null row or field, a kind the decoder does not handle or a row
    // that is not of its kind's class; 1 otherwise (also for a FieldCode the
    // class skips). `available` is how many bytes follow `value`: a value that
    // needs more gives -1. `width` comes back as the bytes the value took.
    static int SetRowField(CTableList* list, CItem* row, const CMicexField* field, const char* value, int& width,
                           qsizetype available);
    static int SetRowField(CTableList* list, CItem* row, const CMicexField* field, const char* value, int& width)
    { return SetRowField(list, row, field, value, width, width); }

    // Runs one decode entry on a row: parse, stamp, marks. `changeMap` is the
    // row's change map or null. The result as for SetRowField. The row must
    // be of the class the entry was built for.
    static int ApplyDecoder(CTableList* list, CItem& row, const FieldDecoder& d, const CMicexField& field,
                            const char* value, int& width, qsizetype available, ChangeMap* changeMap);

    // --- Description helpers ---------------------------------------------
    // The enumerated text of a value of the field with that FieldCode, or the
    // value unchanged.
    void GetEnumText(QString& out, int fieldCode, const QString& value) const;
    // Fills m_fieldPos from m_strFields; returns how many numbers > 0 it read.
    int ParseFieldList();
    int IsFieldRequested(int fieldId) const;

    // Text mode (interface mode 0) or binary mode (any other value).
    bool IsTextMode() const { return m_nIfaceMode == 0; }
    // The member of the row that holds the field of that FieldCode, read by
    // the row class's decode tree; false when the class has no such member.
    static bool ReadInt64Member(const CItem& row, int fieldCode, int64_t& value);
    static bool ReadTextMember(const CItem& row, int fieldCode, QString& value);

    // --- Members ---------------------------------------------------------
    int32_t m_nSessionNo = 0;     // the slot's session number CMteList::Init copies
    int32_t m_nInitValue = 0;     // the value CMteList::Init is given
    int32_t m_bLocalCache = 0;    // local cache of trades / all trades / news
    QString m_strError;
    int32_t m_nError = kTableErrorNone;
    const CMicexIface* m_pIface = nullptr;
    const CMicexMessage* m_pTable = nullptr;
    int32_t m_nTableCode = 0;
    uint32_t m_nListId = 0;
    QString m_strTableName;
    QString m_strParams;
    QString m_strFields;
    QHash<int, int> m_fieldPos;
    int32_t m_bPositional = 0;
    int32_t m_bClearAllowed = 0;
    int32_t m_bAttribute0 = 0;
    int32_t m_nIfaceMode = 0;
    int32_t m_bCancel = 0;
    int32_t m_bUrgentMessage = 0;
    int32_t m_nLastBlockRows[2] = {0, 0};
    int64_t m_nTotalRows = 0;
    int32_t m_nVisibleRows = 0;
    int64_t m_nLastMessageNo = 0;
    int32_t m_nMessageValue = 0;  // cleared by CMteList::Init
    int64_t m_nTotalBytes = 0;
    IntegerRowMap m_activeOrders;
    int64_t m_nOrderRows = 0;
    QHash<int64_t, CItem*> m_clientMap;
    IntegerRowMap m_tradeMap;
    // The table model's per-block values, reset at the start of every block.
    int64_t m_nBlockValue64 = 0;
    int32_t m_nBlockValue32 = 0;
    const CTableList* m_pTrades = nullptr;
    int64_t m_nRowsValue = 0;     // reset with the rows

    // Process-wide counter of replica reference numbers.
    static std::atomic<uint32_t> s_nextListId;

protected:
    std::atomic<uint64_t> m_nRowsReleased{0};

    void SetError(int32_t code, const QString& text);
    void SetErrorText(int32_t code, int arg1, int arg2 = 0);
    // Empties the rows and re-sizes the key map for the rows to come.
    void ClearForBlock(qsizetype expectedRows);
    // Reads the 8-byte head of the block at `cursor` and counts its rows.
    // The block's result when the head alone decides it: 0 when the head is
    // not there (error set), 1 for a block that changes nothing (no rows, no
    // clear, no reset; `cursor` is then past its head). -1 when rows follow.
    int ReadBlockHead(const char*& cursor, const char* end, bool reset, bool& clear, int32_t& rows);

private:
    // How the rows of the bound description are read, worked out once per
    // description, row class and mode instead of per field of every row: each
    // field's decoder and width, where the key is, and a pool of the field's
    // repeated texts.
    struct FieldStep {
        const CMicexField* field = nullptr;
        int64_t code = -1;
        const FieldDecoder* decoder = nullptr;
        // Where the decoder's member lies in a row of the plan's class; -1
        // when the decoder reaches it otherwise.
        ptrdiff_t offset = -1;
        // The member at `offset` is stored by StoreMember itself.
        bool direct = false;
        // How a direct member is stored when its rule and the field's width
        // leave one way only (Store::Any: StoreMember decides per value).
        enum class Store : uint8_t {
            Any,
            Int32,          // four bytes into an int32_t
            Int64,          // eight bytes into an int64_t
            Int64OfInt32,   // four signed bytes into an int64_t
            Int64OfUInt32,  // four unsigned bytes into an int64_t
            ByteU8,         // the first byte into a uint8_t
            SharedText,     // text into a SharedText
            SharedTrimmed,  // trimmed text into a SharedText
        };
        Store store = Store::Any;
        std::unique_ptr<TextPool> texts;
        // A shared text field's value as it arrived (its whole width, up to
        // 16 bytes) and its pooled text.
        struct SeenText {
            uint64_t bytes[2] = {};
            sharedtext::Ref text;
            int length = 0;
            bool empty = false;  // the value was empty (no text is pooled for it)
            bool Is(const uint64_t (&b)[2]) const { return (text.id || empty) && b[0] == bytes[0] && b[1] == bytes[1]; }
        };
        // The field's last two values: rows repeat the same board, and a
        // side alternates between two, which are then taken without
        // measuring or hashing them.
        SeenText last;
        SeenText before;
        // The bytes of those two words the field's width covers.
        uint64_t widthMask[2] = {};
        // Storing the member raises no sequence and sets no mark.
        bool unstamped = false;
    };
    struct DecodePlan {
        const CMicexMessage* table = nullptr;
        qsizetype fieldCount = -1;
        int32_t tableCode = 0;
        bool textMode = false;
        const RowClassInfo* info = nullptr;  // the class the table's rows are; null when none
        int kind = -1;                       // its row kind
        std::unique_ptr<CItem> sample;       // a row of the class, where members are measured
        std::vector<FieldStep> steps;        // by field index
        // A table keyed by one field of an integer type read in binary mode
        // is keyed by that integer; -1 otherwise.
        int integerKey = -1;
        // The integer key's offset in a row of every field, when the fields
        // before it all have their sizes as widths; -1 otherwise.
        int integerKeyOffset = -1;
        // A table keyed by an integer field and a one-byte text after it (a
        // trade's number and side) is keyed by the integer both make: the
        // side's field index and offset, as above; -1 otherwise.
        int sideKey = -1;
        int sideKeyOffset = -1;
        // A row of every field in the description's order (how rows are
        // inserted) is read by these, worked out once: each field's step, its
        // value's place in the row and how it is stored.
        struct RowField {
            FieldStep* step = nullptr;  // of a field the class decodes
            int32_t at = 0;             // the value's offset in the row's values
        };
        std::vector<RowField> everyField;  // the fields that are stored
        // The field list they were worked out from, as it was then; null
        // until they are (again).
        const CMicexFields* everyFieldList = nullptr;
        uint64_t everyFieldGeneration = 0;
        // The values' bytes of such a row; -1 when its rows go field by
        // field (a nested block's width varies).
        int everyFieldWidth = -1;
    };
    // The plan of the bound description, worked out again when the
    // description, the table or the mode changed.
    DecodePlan& Plan();
    void BuildPlan();
    // The decoder of the field at that index for the plan's class (the step
    // is brought up to date when the description changed under it).
    const FieldDecoder* StepDecoder(FieldStep& step, const CMicexField* field);
    const FieldDecoder* RefreshStep(FieldStep& step, const CMicexField* field);
    // The width the field takes in a row: its size, or for a nested block its
    // length word + 4 (-1 when that cannot be read or is negative).
    static qsizetype FieldWidth(const FieldDecoder* d, const CMicexField& field, const char* value, qsizetype available);
    // The integer key of the row starting at `rowStart`; `present` false when
    // the row's key is a text instead (it leaves a key field out, or its side
    // is neither "B" nor "S"). False when the row names a field the table
    // lacks or runs past its end before the key.
    bool IntegerKeyOf(DecodePlan& plan, const CMicexFields& fields, const char* rowStart, int fieldCount,
                      const char* values, const char* valuesEnd, int64_t& key, bool& present);
    int DecodeFields(CItem& row, const RowClassInfo* info, const CMicexFields& fields, const char* rowStart,
                     int fieldCount, const char* values, const char* valuesEnd, bool nested);
    // Parses a value by the entry's rule into the member; whether it changed.
    static bool StoreMember(void* member, const FieldDecoder& d, int32_t fieldType, const char* value, qsizetype w,
                            TextPool* pool);
    static FieldStep::Store StoreOf(const FieldDecoder& d, const CMicexField& field);
    // A direct member by its step's store; whether it changed.
    static bool StoreDirect(char* member, FieldStep::Store store, FieldStep& step, const FieldDecoder& d,
                            int32_t fieldType, const char* value, int width, qsizetype available);
    static bool StoreSharedText(SharedText& member, const char* value, int width, qsizetype available, bool trimmed,
                                FieldStep& step);
    // Looks the value up in the field's pool and makes it the field's last.
    static void RememberSharedText(const char* value, int width, bool trimmed, FieldStep& step,
                                   const uint64_t (&bytes)[2]);
    // Distinct values the pool of one shared text field keeps.
    static constexpr uint32_t kMostSharedTexts = 1u << 16;
    static void Stamp(CTableList& list, CItem& row, const FieldDecoder& d, bool changed, ChangeMap* changeMap);
    int DecodePlanned(CItem& row, DecodePlan& plan, const CMicexFields& fields, const char* rowStart, int fieldCount,
                      const char* values, const char* valuesEnd);
    // One field's value that fits into the row by its step and decoder (the
    // step's own store when the row is of the plan's class): 1, or -1 when
    // the decoder refused it. The step's stamp rule runs.
    int StoreByStep(CItem& row, FieldStep& step, const FieldDecoder& d, const CMicexField& field, const char* value,
                    int& width, qsizetype available, ChangeMap* changeMap, bool ofPlanClass);
    // A row of every field by the plan's every-field steps: 1, or 0 on an
    // error (set); -1 when the row must go field by field.
    int DecodeEveryField(CItem& row, DecodePlan& plan, const CMicexFields& fields, const char* values,
                         const char* valuesEnd, ChangeMap* changeMap);
    void MakeEveryField(DecodePlan& plan, const CMicexFields& fields);
    void RowHooks(CItem& row);
    void UndoNewRow(CItem* row, bool keyed);
    void ReadElementBlockImpl(const char* value, qsizetype length, const QString& elementName, int32_t elementCode,
                              CItem* (*makeElement)(void*), void (*place)(void*, CItem&), void* elements);
    template <class Elem>
    void ReadElementBlock(const char* value, qsizetype length, const QString& name, int32_t code, Elem (&elements)[3])
    {
        ReadElementBlockImpl(
            value, length, name, code, [](void*) -> CItem* { return new Elem(); },
            [](void* s, CItem& element) {
                Elem& e = static_cast<Elem&>(element);
                if (e.TN >= 0 && e.TN <= 2)
                    (*static_cast<Elem(*)[3]>(s))[e.TN] = e;
            },
            &elements);
    }

    KeyIndex m_keyMap;
    std::string m_key;  // key bytes of the row being read
    // The row being read was keyed by this integer (when m_keyIsInteger).
    int64_t m_keyNumber = 0;
    bool m_keyIsInteger = false;
    TextPool* m_pTextPool = nullptr;  // the pool of the text field being decoded
    DecodePlan m_plan;
};
