#pragma once
// The column set of a table window: one descriptor per field the window can
// show, visible or not, built from the table's static default set and its
// interface description, with the user's saved layout laid over it. The
// array index of a descriptor is the column key every header item carries.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

// Header format bits.
inline constexpr int32_t HDF_LEFT = 0x0000;
inline constexpr int32_t HDF_RIGHT = 0x0001;
inline constexpr int32_t HDF_CENTER = 0x0002;
inline constexpr int32_t HDF_JUSTIFYMASK = 0x0003;
inline constexpr int32_t HDF_IMAGE = 0x0800;
inline constexpr int32_t HDF_STRING = 0x4000;

// A header text colour meaning "the system's button text".
inline constexpr uint32_t kAutoColour = 0xFF000000u;
// The system's button text colour that new descriptors start with.
inline constexpr uint32_t kButtonTextColour = 0x000000u;

// Flags of a default entry.
inline constexpr int32_t kColumnOwn = 0x1;
inline constexpr int32_t kColumnAlwaysLoaded = 0x2;
inline constexpr int32_t kColumnHiddenByDefault = 0x4;

// Bit 31 of a column id: the paired put column of the option board.
inline constexpr int64_t kPairedBit = 0x80000000LL;

// Ids of the columns the terminal computes itself, and of the program-side
// fields the default sets name; the exchange's dictionary has no names for
// most of them.
namespace OwnColumn {
inline constexpr int32_t SHORTNAME = 5;
inline constexpr int32_t BID = 14;
inline constexpr int32_t OFFER = 15;
inline constexpr int32_t MYORDERS = 47;
inline constexpr int32_t MYVOLUME = 48;
inline constexpr int32_t QUANTITYBUY = 49;
inline constexpr int32_t QUANTITYSELL = 50;
inline constexpr int32_t NETTO = 64;
inline constexpr int32_t CHANGEP = 1553;
inline constexpr int32_t AGGQUANTITY = 1673;
inline constexpr int32_t AGGBUYS = 1674;
inline constexpr int32_t AGGSELLS = 1675;
inline constexpr int32_t BUYSAVAIL = 1709;
inline constexpr int32_t SELLSAVAIL = 1710;
inline constexpr int32_t EXECTERM = 1811;
inline constexpr int32_t OPTPRICE = 1872;
inline constexpr int32_t DAYSTOEXEC = 1873;
inline constexpr int32_t VOLATILITY = 1874;
inline constexpr int32_t RCN1 = 2021;
inline constexpr int32_t RCN2 = 2022;
inline constexpr int32_t CHECKED = 4000;
inline constexpr int32_t ORDSTATE = 4001;
inline constexpr int32_t TRDSTATE = 4002;
inline constexpr int32_t EXPORT = 4004;
inline constexpr int32_t REPORTSTATE = 4005;
inline constexpr int32_t USTRADESTATE = 4006;
inline constexpr int32_t ISSUENUMBER = 5012;
} // namespace OwnColumn

// One column descriptor.
struct BASEFIELD {
    BASEFIELD() = default;

    int64_t id = 0;            // FieldCode or own id; bit 31 (sign-extended) marks a paired column
    int32_t width = 0;         // pixels
    int32_t headerIndex = 0;   // header index returned when last inserted
    int32_t order = 0;         // position among all columns, -1 none
    int32_t format = 0;        // HDF_* bits; bits 16-23 the header's auto-size flags
    int32_t image = 0;
    int32_t minWidth = 0;
    int32_t maxWidth = -1;
    uint32_t colour = kButtonTextColour;
    QString fieldName;         // described name or own name; the saved layout's sub-key
    QString caption;
    int32_t key = 0;
    int32_t visible = 0;
    int32_t loaded = 0;
    int32_t loadable = 0;
    int32_t own = 0;
    int32_t alwaysLoaded = 0;
    int32_t hiddenByDefault = 0;
    int32_t fieldType = -1;
    // The width came from the saved layout; a column without one is sized by
    // the window to the texts it shows.
    bool widthSaved = false;

    bool IsPaired() const { return (id & kPairedBit) != 0; }
    // The FieldCode without the paired mark.
    int32_t FieldId() const { return int32_t(id & 0x7FFFFFFF); }
};

// The growable array of descriptors each table model owns.
class CFieldArray : public std::vector<BASEFIELD> {
public:
    CFieldArray() = default;
    int GetCount() const { return int(size()); }
    // Null outside 0..count-1.
    BASEFIELD* At(int index) { return index >= 0 && index < GetCount() ? &(*this)[size_t(index)] : nullptr; }
    const BASEFIELD* At(int index) const
    {
        return index >= 0 && index < GetCount() ? &(*this)[size_t(index)] : nullptr;
    }
};

// One entry of a static default column set.
struct DEFAULTCOLUMN {
    int32_t id = 0;          // FieldCode or own id; bit 31 marks a paired column
    int32_t width = 0;       // characters; 0: the field's size plus 2
    int32_t format = 0;      // 0: never offered as a column
    int32_t image = 0;
    int32_t flags = 0;       // kColumn* bits
    QString name;            // own columns' name
    int32_t captionId = 0;   // own columns' caption string
    uint32_t colour = kAutoColour;
};

// Layouts of the tables with more than one default set.
enum class ColumnLayout {
    Standard,            // every table's only set; SECURITIES standard; ORDERBOOK three-column
    Alternate,           // SECURITIES option board
    ThreeColumnExtended, // ORDERBOOK
    TwoColumn,
    TwoColumnExtended,
};

// The default set of a table in a layout; empty when the table has none.
std::span<const DEFAULTCOLUMN> DefaultColumnSet(int32_t tableCode, ColumnLayout layout);
// The entry count the set is meant to have (for checking the data), 0 for none.
int DefaultColumnSetStatedCount(int32_t tableCode, ColumnLayout layout);
// Table codes that have a default set.
QList<int32_t> TablesWithDefaultColumns();
// "TABLE.NAME" of every entry name the field dictionary does not resolve in
// its table; such entries keep id 0 and so never match a described field.
QStringList UnresolvedDefaultColumnNames();
