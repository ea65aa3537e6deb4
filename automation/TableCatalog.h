#pragma once
// The tables automation clients may bind, and of each table the fields it
// offers: name as clients send and receive it, FieldCode (what the row
// converter switches on) and the format text clients receive with the table's
// format. The catalogue is constant; a binding keeps its own copies of the
// fields it uses and writes the server's field types into those copies, so
// that two slots whose servers describe a field differently each convert by
// their own description.
#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

struct COMFIELD {
    const char* Name;
    int32_t FieldCode;
    const char* Format;   // "%d", "%s", "%f", "%t"; "%I64d" among the slot status fields
    int32_t FieldType;    // the server's type of the field; 0 until a binding resolves it
};

struct COMTABLE {
    int32_t TableCode;
    const char* Name;
    const COMFIELD* Fields;
    int32_t FieldCount;

    std::span<const COMFIELD> FieldList() const { return {Fields, size_t(FieldCount)}; }
};

// The 24 tables in catalogue order, TRDACC first, TESYSTIME last.
std::span<const COMTABLE> GetAutomationTableCatalog();
// The catalogue entry of exactly that name (case-sensitive), or null.
const COMTABLE* FindCatalogTable(const QString& name);
// 1-based position of the entry in the catalogue; 0 for null.
int CatalogPosition(const COMTABLE* entry);

// The ten status fields of a slot (ID, Caption, Server, Login, State, TotalIn,
// TotalOut, RealIn, RealOut, Connects), chosen from by slot status lists.
std::span<const COMFIELD> SlotStatusFields();

// The table names in catalogue order, as an array of texts from index 0.
// `out` is replaced; a null pointer changes nothing.
void FillTableNameList(Variant* out);

// The table's field names joined by "," in catalogue order.
QString CatalogFieldNames(const COMTABLE& table);

// The fields a field-list text names, in the order of its tokens. Tokens are
// separated by blank, ",", ";" or tab and trimmed; "*" stands for every
// definition in order; any other token adds the first definition whose name
// equals it without regard to case. Unknown and empty tokens add nothing; a
// field named twice is added twice.
void ParseFieldList(std::span<const COMFIELD> definitions, const QString& text, std::vector<COMFIELD>& out);
