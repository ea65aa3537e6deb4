#pragma once
// The content of the slot collection editor: which slot settings its
// property grid shows (sections, order, types, display formats), how a value
// is read from and written into a working copy, and for Apply how each
// setting goes from a working copy into its slot: the profile key and
// section, the effect on the running slot, and whether the change closes the
// slot's session.
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

class CProfile;
class CRequestSocket;

// A setting's value as the grid exchanges it: integers (bools and combo
// entries included), texts, and time values (seconds since 1970, 0 = none).
using SlotValue = std::variant<int, QString, int64_t>;

enum class SlotPropertyKind { ReadOnlyInt, Int, Text, Bool, Combo, File, DateTime };

// Sections of the editor, by position: Basic, one unused, Orders, Trades,
// All Trades, News, Filters, History.
inline constexpr int kSlotPropertySections = 8;
inline constexpr int kSlotSectionNameIds[kSlotPropertySections] = {4173, 0, 4256, 4317, 4318, 4319, 4086, 4216};

struct SlotProperty {
    int section;              // position in the sections above
    int nameId;               // string id of the item's name
    SlotPropertyKind kind;
    const char* format;       // display format; empty for the grid's own
    QStringList entries;      // combo entries
    SlotValue (*get)(const CRequestSocket& slot);
    void (*set)(CRequestSocket& slot, const SlotValue& value);
};

// The grid's items in order.
const std::vector<SlotProperty>& SlotProperties();
// The file filter of "Public Key".
QString PublicKeyFilter();

// Profile sections of a slot's settings.
enum class SlotSection { None, Initialization, Timer, Filters };

// One row of the apply table.
struct SlotApplyStep {
    int order;
    const char* key;          // null for a setting without a key
    SlotSection section;
    bool closes;              // a change closes the slot's session
    // Run on the working copy before the comparison (null: nothing).
    void (*prepare)(CRequestSocket& copy, int slotCount);
    bool (*differs)(const CRequestSocket& copy, const CRequestSocket& slot);
    // The slot takes the working copy's value (the copy may be adjusted first).
    void (*take)(CRequestSocket& copy, CRequestSocket& slot);
    // Writes the slot's value under its key(s) (null: no key).
    void (*write)(const CRequestSocket& slot, CProfile& profile, const QString& section, const char* key);
    // The effect on the running slot (null: none).
    void (*effect)(CRequestSocket& slot);
};

// The 49 steps in their order.
const std::vector<SlotApplyStep>& SlotApplySteps();

// Carries the changed settings of a working copy into its slot, step by
// step: the slot takes the value, the key is written, the effect follows.
// Returns how many changed settings close the session.
int ApplySlotSettings(CRequestSocket& copy, CRequestSocket& slot, int slotCount);

// The Initial Order Type entry of a slot, and the two settings it stands for.
int InitialOrderKind(int mktLimit, int orderType);
void SetInitialOrderKind(CRequestSocket& slot, int entry);
