/*
 * Fills the selector combos of a table window's frame and turns what is typed or chosen in them
 * into filter texts of the view's replica. AttachFilterSelectors connects the signals and does the
 * first fill. After that a change is stored in CTableBase, the rows are filtered again, and the
 * title and bottom pane follow; a board change also refills the security list in between. The
 * currency selector differs: it stores a code and only repaints the list. Fills block the combo's
 * signals, so that they are not taken for user input, and do nothing when the combo or the replica
 * is missing.
 */
#include "tableviews/FilterSelectors.h"

#include "controls/ComboBoxAuto.h"
#include "controls/WindowUtils.h"
#include "core/FilterList.h"
#include "core/iface/MicexCodes.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Clearing.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/ViewCommands.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// The item data role of an entry's key.
constexpr int kSelectorKeyRole = Qt::UserRole + 1;

bool Is(const QString& table, const char* name)
{
    return table == QLatin1String(name);
}

// The markets whose boards and securities a window offers; empty for all.
QString MarketList(const CRequestSocket& slot, const QString& table)
{
    // Only ORDERS, NEGDEALS and USTRADES are limited by markets; for other tables the result is
    // empty, which callers read as no limit. It is upper-cased because callers look for
    // upper-cased market codes in it.
    QString list;
    if (Is(table, "ORDERS"))
        list = slot.m_strOrderMarkets;
    else if (Is(table, "NEGDEALS") || Is(table, "USTRADES"))
        list = slot.m_strNegDealMarkets;
    return list.trimmed().toUpper();
}

// A board text test with the rule its wildcard switch picks; an empty text
// or "*" lets everything through.
class TextTest {
public:
    // The text is handed to the list matcher once, so one TextTest can be run over all rows of a
    // table. An empty text has to be caught by m_pass and not left to the matcher.
    TextTest(const QString& text, int wildcards)
        : m_pass(text.isEmpty() || text == QLatin1String("*")), m_list(text, wildcards != 0)
    {
    }
    bool operator()(const QString& value) const { return m_pass || m_list.Matches(value); }

private:
    bool m_pass;
    CompiledFilterList m_list;
};

// A name ends with a code when the code's first occurrence takes its last
// three characters.
bool EndsWithCode(const QString& name, const char* code)
{
    // "USD000UTSTOM" has 12 characters and TOM at 9, so it passes. "TOMTOM" fails, since the first
    // TOM is at 0 and not at 3. The test for at >= 0 matters for two-letter names, where a failed
    // search gives -1 and size - 3 is -1 as well.
    const qsizetype at = name.indexOf(QLatin1String(code));
    return at >= 0 && at == name.size() - 3;
}

// The switches add to each other: with both off nothing passes, with both on either kind does.
// FilterTOD takes names ending in TOD or TDS, FilterTOM those ending in TOM or TMS.
bool PassesSettlement(const CTableBase& t, const QString& shortName)
{
    const QString name = shortName.trimmed();
    return (t.FilterTOD && (EndsWithCode(name, "TOD") || EndsWithCode(name, "TDS")))
           || (t.FilterTOM && (EndsWithCode(name, "TOM") || EndsWithCode(name, "TMS")));
}

// Works by the start of the name and adds up as well: with FilterUSD and FilterEUR on, names
// beginning with USD or EUR pass, and with every currency switch off none does.
bool PassesCurrency(const CTableBase& t, const QString& shortName)
{
    const struct {
        int on;
        const char* code;
    } currencies[] = {
        {t.FilterUSD, "USD"}, {t.FilterEUR, "EUR"}, {t.FilterGBP, "GBP"}, {t.FilterCHF, "CHF"}, {t.FilterJPY, "JPY"},
        {t.FilterCNY, "CNY"}, {t.FilterHKD, "HKD"}, {t.FilterTRY, "TRY"}, {t.FilterUAH, "UAH"}, {t.FilterBYN, "BYN"},
        {t.FilterKZT, "KZT"}, {t.FilterGLD, "GLD"}, {t.FilterSLV, "SLV"},
    };
    for (const auto& c : currencies)
        if (c.on && shortName.startsWith(QLatin1String(c.code)))
            return true;
    return false;
}

// The instrument-class switches on a classified security.
bool PassesClass(const CTableBase& t, const CLSecurity& s)
{
    // A security without a CONCODE passes whatever the switches say. The others are split by bit
    // 0x04 of FLAGS: clear means the futures and options switches decide, set means the standard
    // one does.
    if (s.CONCODE.trimmed().isEmpty())
        return true;
    const bool plain = (s.FLAGS & 0x04) == 0;
    const bool option = s.CALLPUT == 'P' || s.CALLPUT == 'C';
    if (t.FilterFutures && plain && !option)
        return true;
    if (t.FilterOptions && plain && option)
        return true;
    // A security with bit 0x04 clear gets here only when the switch of its own kind is off, so it
    // is refused even if FilterStandard is on.
    if (!t.FilterStandard || plain)
        return false;
    // FilterMainSpot narrows the standard securities and adds none: with both switches on, FLAGS
    // 0x0C passes and 0x04 does not.
    return !t.FilterMainSpot || (s.FLAGS & 0x08) != 0;
}

// A code cut before its first "-" unless the dash leads, trimmed.
QString CodeBeforeDash(const QString& code)
{
    // "ABC-1" gives "ABC". A code without a dash (-1) and one that starts with a dash (0) are kept
    // whole, because a cut at 0 would leave an empty code.
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    return (dash > 0 ? code.left(dash) : code).trimmed();
}

const CTableList& Rows(const CTableBase& t)
{
    return t;
}

// The filter text names the security whole: its code, as a choice in the
// list stores it, or its name as typed.
bool NamesSecurity(const QString& filter, const CLSecurity& s)
{
    // An empty filter names no security, so that "*" stays the selected entry. Case is ignored,
    // and a part of a code or name is not enough.
    const QString whole = filter.trimmed();
    return !whole.isEmpty()
           && (whole.compare(s.SECCODE.trimmed(), Qt::CaseInsensitive) == 0
               || whole.compare(s.GetDisplayName().trimmed(), Qt::CaseInsensitive) == 0);
}

// Distinct texts, in the order first met.
void AddDistinct(std::vector<SelectorEntry>& out, QSet<QString>& seen, const QString& text, const QString& selected)
{
    // The row stays null because one text may stand for many rows. Only the first occurrence is
    // added, and it is marked selected when it equals the stored filter exactly, case included.
    if (seen.contains(text))
        return;
    seen.insert(text);
    out.push_back({text, nullptr, text == selected, {}});
}

// This lookup and the four after it return null both when the view stands in no frame and when the
// frame lacks that combo, so every caller has to test the result.
CComboBoxAuto* BoardCombo(const CMteView& v)
{
    CChildFrame* f = FrameOf(v);
    return f ? f->BoardFilter() : nullptr;
}
CComboBoxAuto* SecurityCombo(const CMteView& v)
{
    CChildFrame* f = FrameOf(v);
    return f ? f->SecurityFilter() : nullptr;
}
CComboBoxAuto* BrokerRefCombo(const CMteView& v)
{
    CChildFrame* f = FrameOf(v);
    return f ? f->BrokerRefFilter() : nullptr;
}
CComboBoxAuto* CurrencyCombo(const CMteView& v)
{
    CChildFrame* f = FrameOf(v);
    return f ? f->CurrencySelector() : nullptr;
}
CComboBoxAuto* ShiftsCombo(const CMteView& v)
{
    CChildFrame* f = FrameOf(v);
    return f ? f->ShiftsFilter() : nullptr;
}

} // namespace

void FillSelector(QComboBox* combo, const std::vector<SelectorEntry>& entries, const QString& filter, bool star)
{
    // Clearing and selecting change the combo's text. With the signals let through,
    // editTextChanged would reach the selector's own handler, which would overwrite the stored
    // filter and re-filter in the middle of the fill.
    const QSignalBlocker block(combo);
    combo->clear();
    int selected = -1;
    // The star must be the first item: ChosenText takes index 0 as no filter. With an empty filter
    // it is also selected at once, and marks on later entries are then ignored.
    if (star) {
        combo->addItem(QStringLiteral("*"), ComboRowData(nullptr));
        if (filter.isEmpty())
            selected = 0;
    }
    for (const SelectorEntry& e : entries) {
        combo->addItem(e.text, ComboRowData(e.row));
        if (!e.key.isEmpty())
            combo->setItemData(combo->count() - 1, e.key, kSelectorKeyRole);
        // The first marked entry wins. Several can be marked, for instance when the same security
        // code occurs on more than one board.
        if (e.selected && selected < 0)
            selected = combo->count() - 1;
    }
    // Index -1 selects nothing and empties the edit field, so the filter is written back after it.
    // A typed text such as "GA*" that equals no entry thus survives a refill.
    combo->setCurrentIndex(selected);
    if (selected < 0 && combo->isEditable())
        combo->setEditText(filter);
}

namespace {

// Step 3 of every reaction: the list anew, its title and bottom pane.
void Refilter(CMteView& view)
{
    if (CTableBase* t = view.Replica())
        t->RefreshView(true, true);
    view.UpdateTitle();
    view.UpdateBottomPane();
}

// Stored filters know one form of no filter, the empty text, so that tests such as
// filter.isEmpty() in FillSelector work.
QString StarIsEmpty(const QString& text)
{
    return text == QLatin1String("*") ? QString() : text;
}

// What the chosen item stores when it is past the first (its key, else its
// text), else empty.
QString ChosenText(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    if (index <= 0)
        return QString();
    // The security list shows a display name but has the code as its key, so the code is what gets
    // stored. Entries without a key, such as boards and shifts, store their text.
    const QString key = combo->itemData(index, kSelectorKeyRole).toString();
    return key.isEmpty() ? combo->itemText(index) : key;
}

// Refills the currency list whenever it is about to drop down.
class DropDownFiller : public QObject {
public:
    DropDownFiller(CMteView* view, QObject* parent) : QObject(parent), m_view(view) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The refill happens before the event goes on to the combo, so the list that drops down
        // already has the new entries. The event is not swallowed, otherwise the list would not
        // open.
        if (m_view && OpensList(*event))
            FillCurrencySelector(*m_view);
        return QObject::eventFilter(watched, event);
    }

private:
    // A click, or a key that drops a list without an edit field down.
    static bool OpensList(const QEvent& event)
    {
        const QEvent::Type t = event.type();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)
            return true;
        if (t != QEvent::KeyPress)
            return false;
        const auto& key = static_cast<const QKeyEvent&>(event);
        const bool alt = key.modifiers() & Qt::AltModifier;
        return key.key() == Qt::Key_F4 || key.key() == Qt::Key_Space
               || (alt && (key.key() == Qt::Key_Down || key.key() == Qt::Key_Up));
    }


    // The filter belongs to the combo, not to the view, so the view may be gone while events still
    // come in; the pointer is then null and the refill is skipped.
    QPointer<CMteView> m_view;
};

} // namespace

// Climbs the QObject parents, since the frame need not be the direct parent. The nearest
// CChildFrame wins.
CChildFrame* FrameOf(const CMteView& view)
{
    for (QObject* p = view.parent(); p; p = p->parent())
        if (auto* frame = qobject_cast<CChildFrame*>(p))
            return frame;
    return nullptr;
}

std::vector<SelectorEntry> BoardsFilterEntries(CRequestSocket& slot, const CTableBase& table, const QString& tableName)
{
    std::vector<SelectorEntry> out;
    const QString markets = MarketList(slot, tableName);
    // Cross rates have a board table of their own; every other table window picks from the common
    // one.
    const CTableBase& boards = Is(tableName, "CROSSRATES") ? slot.m_CROSSBOARDS : slot.m_BOARDS;
    for (qsizetype i = 0; i < Rows(boards).GetCount(); ++i) {
        const auto* b = dynamic_cast<const CLBoard*>(Rows(boards).GetAt(i));
        if (!b)
            continue;
        const QString market = b->MARKETID.trimmed().toUpper();
        // A substring test on the whole market text, so the way its codes are separated does not
        // matter: "FOND" is found in "FOND,CURR".
        if (!markets.isEmpty() && !markets.contains(market))
            continue;
        out.push_back({b->BOARDID, b, b->BOARDID == table.FilterBoardID, {}});
    }
    return out;
}

std::vector<SelectorEntry> SecCodeFilterEntries(CRequestSocket& slot, const CTableBase& table, const QString& tableName)
{
    // Gathers what the other overload needs, which then works without a session slot. The pointers
    // are borrowed from the slot and used only during the call.
    SecCodeSources sources;
    sources.securities = &slot.m_SECURITIES;
    sources.crossRates = &slot.m_CROSSRATES;
    sources.liquid = &slot.m_LIQUID_SECURITIES;
    sources.indRiskRates = &slot.m_IND_RISK_RATES;
    sources.markets = MarketList(slot, tableName);
    sources.currencyMarket = slot.MarketName() == QLatin1String("MICEX_CUR");
    return SecCodeFilterEntries(sources, table, tableName);
}

std::vector<SelectorEntry> SecCodeFilterEntries(const SecCodeSources& src, const CTableBase& t,
                                                const QString& tableName)
{
    std::vector<SelectorEntry> out;
    const QString& markets = src.markets;
    // This is how the board selector narrows the security list. The list therefore has to be
    // refilled whenever FilterBoardID changes, as StoreSelectorText does.
    const TextTest board(t.FilterBoardID, t.FilterBoardsWc);
    if (Is(tableName, "CROSSRATES")) {
        if (!src.crossRates)
            return out;
        const CTableBase& rates = *src.crossRates;
        for (qsizetype i = 0; i < Rows(rates).GetCount(); ++i) {
            const auto* s = dynamic_cast<const CLSecurity*>(Rows(rates).GetAt(i));
            if (!s || !s->IsVisible())
                continue;
            if (t.FilterNonZero && s->NUMTRADES < 1)
                continue;
            // All three tests must pass. "USDRUB_TOM" is listed with FilterUSD and FilterTOM on
            // and a matching board; with FilterTOD on in place of FilterTOM it is left out.
            if (!PassesCurrency(t, s->SHORTNAME) || !PassesSettlement(t, s->SHORTNAME) || !board(s->SECBOARD))
                continue;
            out.push_back({s->SHORTNAME, s, NamesSecurity(t.FilterSecCode, *s), s->SECCODE.trimmed()});
        }
        return out;
    }
    if (Is(tableName, "LIQUID_SECURITIES")) {
        if (!src.liquid)
            return out;
        const CTableBase& liquid = *src.liquid;
        for (qsizetype i = 0; i < Rows(liquid).GetCount(); ++i) {
            const auto* s = dynamic_cast<const CLLegalSecurity*>(Rows(liquid).GetAt(i));
            // Neither the board nor any switch narrows this list. The code is both shown and
            // stored, so the entry needs no key.
            if (s)
                out.push_back({s->SECCODE, s, s->SECCODE == t.FilterSecCode, {}});
        }
        return out;
    }
    QSet<QString> seen;
    // Every table handled from here on reads the securities except IND_RISK_RATES, which has its
    // own source. This test is what allows *src.securities to be dereferenced further down.
    if (!src.securities && !Is(tableName, "IND_RISK_RATES"))
        return out;
    if (Is(tableName, "CLR_POSITIONS") || Is(tableName, "RISK_RATES") || Is(tableName, "TRANSFERS")) {
        const CTableBase& secs = *src.securities;
        for (qsizetype i = 0; i < Rows(secs).GetCount(); ++i) {
            const auto* s = dynamic_cast<const CLSecurity*>(Rows(secs).GetAt(i));
            // Codes are cut at the dash, so "ABC-1" and "ABC-2" become the single entry "ABC".
            // Visibility and the class switches play no part for these tables.
            if (s && board(s->SECBOARD))
                AddDistinct(out, seen, CodeBeforeDash(s->SECCODE), t.FilterSecCode);
        }
        return out;
    }
    if (Is(tableName, "IND_RISK_RATES")) {
        if (!src.indRiskRates)
            return out;
        const CTableBase& rates = *src.indRiskRates;
        for (qsizetype i = 0; i < Rows(rates).GetCount(); ++i) {
            const auto* r = dynamic_cast<const CLIndRiskRates*>(Rows(rates).GetAt(i));
            if (!r)
                continue;
            const QString market = r->MARKETID.trimmed();
            // Each switch admits one market, so rows of any other market are left out whatever is
            // set, and with all three off the list is empty.
            const bool kept = (t.FilterShares && market == QLatin1String("FOND"))
                              || (t.FilterCurrency && market == QLatin1String("CURR"))
                              || (t.FilterFutures && market == QLatin1String("FUTS"));
            // The non-zero switch drops a row only if all three discounts are 0; a single one that
            // differs keeps it.
            if (!kept || (t.FilterNonZero && r->DISCOUNT_L == 0.0 && r->DISCOUNT_H == 0.0 && r->DISCOUNT_SYM == 0.0))
                continue;
            AddDistinct(out, seen, CodeBeforeDash(r->SECCODE), t.FilterSecCode);
        }
        return out;
    }
    const bool currencyMarket = src.currencyMarket;
    const bool securities = Is(tableName, "SECURITIES");
    const CTableBase& secs = *src.securities;
    out.reserve(size_t(Rows(secs).GetCount()));
    for (qsizetype i = 0; i < Rows(secs).GetCount(); ++i) {
        const auto* s = dynamic_cast<const CLSecurity*>(Rows(secs).GetAt(i));
        if (!s || !s->IsVisible())
            continue;
        if (!markets.isEmpty() && !markets.contains(s->MARKETCODE.trimmed().toUpper()))
            continue;
        // The settlement switches count only in the currency market. Applied elsewhere they would
        // drop every security whose short name ends in none of the four codes.
        if (currencyMarket && !PassesSettlement(t, s->SHORTNAME))
            continue;
        // The trade count matters in the SECURITIES window alone. Other windows can have the same
        // switch set, but their security list is not shortened by it.
        if (securities && t.FilterNonZero && s->NUMTRADES < 1)
            continue;
        if (!board(s->SECBOARD) || !PassesClass(t, *s))
            continue;
        QString text = s->GetDisplayName();
        if (s->PersonalExport != 0)
            text += QStringLiteral(" [exp]");
        // The shown text may end in " [exp]", which matches neither code nor name. The key
        // therefore carries the bare code, and the selection is decided by NamesSecurity and not
        // by the text.
        out.push_back({text, s, NamesSecurity(t.FilterSecCode, *s), s->SECCODE.trimmed()});
    }
    return out;
}

std::vector<SelectorEntry> CurrencySelectorEntries(CRequestSocket& slot, const CTableBase& t)
{
    std::vector<SelectorEntry> out;
    const QString own = slot.m_strBaseCurrCode.trimmed();
    // The first entry stands for an empty CurrCode. With the own currency USD it reads "*USD
    // (default)*"; OnCurrencySelEndOk relies both on its place at index 0 and on the leading star
    // to store the empty text.
    out.push_back({own.isEmpty() ? QStringLiteral("(default)") : QStringLiteral("*%1 (default)*").arg(own), nullptr,
                   t.CurrCode.isEmpty(), {}});
    if (own != QLatin1String("RUB"))
        out.push_back({QStringLiteral("RUB"), nullptr, t.CurrCode == QLatin1String("RUB"), {}});
    QSet<QString> seen;
    // The cast gives both branches the common type CTableBase, so that one loop can read either
    // table.
    const CTableBase& secs = slot.MarketName() == QLatin1String("MICEX_CUR") ? static_cast<const CTableBase&>(slot.m_SECURITIES)
                                                                          : slot.m_CROSSRATES;
    for (qsizetype i = 0; i < Rows(secs).GetCount(); ++i) {
        const auto* s = dynamic_cast<const CLSecurity*>(Rows(secs).GetAt(i));
        // A security carries a currency when its face unit is named.
        if (!s || !s->IsVisible() || s->FACEUNIT.trimmed().isEmpty())
            continue;
        AddDistinct(out, seen, s->FACEUNIT.trimmed(), t.CurrCode);
    }
    return out;
}

void FillBoardsFilter(CMteView& view)
{
    CComboBoxAuto* combo = BoardCombo(view);
    CRequestSocket* slot = view.Slot();
    CTableBase* t = view.Replica();
    if (!combo || !slot || !t)
        return;
    FillSelector(combo, BoardsFilterEntries(*slot, *t, view.TableName()), t->FilterBoardID, true);
}

void FillSecCodeFilter(CMteView& view)
{
    CComboBoxAuto* combo = SecurityCombo(view);
    CRequestSocket* slot = view.Slot();
    CTableBase* t = view.Replica();
    if (!combo || !slot || !t)
        return;
    FillSelector(combo, SecCodeFilterEntries(*slot, *t, view.TableName()), t->FilterSecCode, true);
}

std::vector<SelectorEntry> ShiftsFilterEntries(const CTableBase& table)
{
    std::vector<SelectorEntry> out;
    for (const char* shift : {"m1", "0", "1", "2", "3"}) {
        const QString text = QString::fromLatin1(shift);
        out.push_back({text, nullptr, text == table.m_strShiftFilter, {}});
    }
    return out;
}

void FillShiftsFilter(CMteView& view)
{
    CComboBoxAuto* combo = ShiftsCombo(view);
    CTableBase* t = view.Replica();
    if (!combo || !t)
        return;
    FillSelector(combo, ShiftsFilterEntries(*t), t->m_strShiftFilter, true);
}

void FillBrokerRefsFilter(CMteView& view)
{
    CComboBoxAuto* combo = BrokerRefCombo(view);
    CTableBase* t = view.Replica();
    if (!combo || !t)
        return;
    // An empty filter and a stored "*" both mean no filter here, because the handlers of this
    // selector store the star as it is. The list offers nothing but the star; any other value is
    // typed and put back as edit text.
    const QString filter = t->m_strClientFilter.isEmpty() ? QStringLiteral("*") : t->m_strClientFilter;
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(QStringLiteral("*"), ComboRowData(nullptr));
    if (filter == QLatin1String("*"))
        combo->setCurrentIndex(0);
    else
        combo->setEditText(filter);
}

void FillCurrencySelector(CMteView& view)
{
    CComboBoxAuto* combo = CurrencyCombo(view);
    CRequestSocket* slot = view.Slot();
    CTableBase* t = view.Replica();
    if (!combo || !slot || !t)
        return;
    // No star is added, since the default entry already takes index 0.
    FillSelector(combo, CurrencySelectorEntries(*slot, *t), t->CurrCode, false);
}

void UpdateFilterSelectors(CMteView& view)
{
    CChildFrame* f = FrameOf(view);
    if (!f)
        return;
    const CTableBase* t = view.Replica();
    const bool enabled = t && !t->ShowAll;
    // The currency selector is left out: it does not filter rows, so it stays usable while No
    // Filter is on. A frame need not have all of these combos, hence the null test.
    for (QComboBox* combo : {static_cast<QComboBox*>(f->BoardFilter()), static_cast<QComboBox*>(f->SecurityFilter()),
                             static_cast<QComboBox*>(f->BrokerRefFilter()), static_cast<QComboBox*>(f->ShiftsFilter())})
        if (combo)
            combo->setEnabled(enabled);
}

namespace {

// Typing (`chosen` false) or choosing in a text selector stores its text,
// "*" as the empty one; the boards also narrow the security list.
void StoreSelectorText(CMteView& view, CComboBoxAuto* combo, QString CTableBase::*field, bool chosen)
{
    CTableBase* t = view.Replica();
    if (!combo || !t)
        return;
    // A choice is read by index so that its key can be stored, typing by the text in the field. In
    // both cases "*" ends up as the empty text.
    t->*field = StarIsEmpty(chosen ? ChosenText(combo) : combo->currentText());
    // Must come between storing and re-filtering: the security list is built from the board text
    // just stored. The other fields have no list that depends on them.
    if (field == &CTableBase::FilterBoardID)
        FillSecCodeFilter(view);
    Refilter(view);
}

} // namespace

void OnBoardsFilterEditChange(CMteView& view)
{
    StoreSelectorText(view, BoardCombo(view), &CTableBase::FilterBoardID, false);
}

void OnBoardsFilterSelEndOk(CMteView& view)
{
    StoreSelectorText(view, BoardCombo(view), &CTableBase::FilterBoardID, true);
}

void OnSecCodesFilterEditChange(CMteView& view)
{
    StoreSelectorText(view, SecurityCombo(view), &CTableBase::FilterSecCode, false);
}

// In an editable combo a choice changes the edit text first, so the edit handler may already have
// stored the display name. This call then replaces it with the security's code.
void OnSecCodesFilterSelEndOk(CMteView& view)
{
    StoreSelectorText(view, SecurityCombo(view), &CTableBase::FilterSecCode, true);
}

void OnShiftsFilterEditChange(CMteView& view)
{
    StoreSelectorText(view, ShiftsCombo(view), &CTableBase::m_strShiftFilter, false);
}

void OnShiftsFilterSelEndOk(CMteView& view)
{
    StoreSelectorText(view, ShiftsCombo(view), &CTableBase::m_strShiftFilter, true);
}

void OnBrokerRefsFilterEditChange(CMteView& view)
{
    CComboBoxAuto* combo = BrokerRefCombo(view);
    CTableBase* t = view.Replica();
    if (!combo || !t)
        return;
    // Stored as typed, a star included, unlike in the selectors that go through StoreSelectorText.
    t->m_strClientFilter = combo->currentText();
    Refilter(view);
}

void OnBrokerRefsFilterSelEndOk(CMteView& view)
{
    CComboBoxAuto* combo = BrokerRefCombo(view);
    CTableBase* t = view.Replica();
    if (!combo || !t)
        return;
    const int index = combo->currentIndex();
    t->m_strClientFilter = index >= 0 ? combo->itemText(index) : QStringLiteral("*");
    Refilter(view);
}

void OnCurrencySelEndOk(CMteView& view)
{
    CComboBoxAuto* combo = CurrencyCombo(view);
    CTableBase* t = view.Replica();
    if (!combo || !t)
        return;
    const int index = combo->currentIndex();
    // Index 0 is the default entry and gives the empty code, a later index gives the text of its
    // item, and -1 means that nothing is selected, so the combo's text is used.
    const QString text = index > 0 ? combo->itemText(index) : index == 0 ? QString() : combo->currentText();
    t->CurrCode = text.startsWith(QLatin1Char('*')) ? QString() : text;
    // The currency changes no row set, so a repaint of the visible cells is enough and nothing is
    // re-filtered. The focus goes back to the list so that keys reach the table again.
    if (QTableView* list = view.List()) {
        list->setFocus();
        list->viewport()->update();
    }
}

// Meant to run once per view: a second call would connect each handler again, and one change would
// then be stored and filtered twice.
void AttachFilterSelectors(CMteView& view)
{
    CChildFrame* f = FrameOf(view);
    if (!f)
        return;
    // The view is the context object of each connection, so Qt drops the connections when it is
    // destroyed and the captured pointer is not used after that.
    CMteView* v = &view;
    if (CComboBoxAuto* c = f->BoardFilter()) {
        QObject::connect(c, &QComboBox::editTextChanged, v, [v] { OnBoardsFilterEditChange(*v); });
        QObject::connect(c, &QComboBox::activated, v, [v] { OnBoardsFilterSelEndOk(*v); });
    }
    if (CComboBoxAuto* c = f->SecurityFilter()) {
        QObject::connect(c, &QComboBox::editTextChanged, v, [v] { OnSecCodesFilterEditChange(*v); });
        QObject::connect(c, &QComboBox::activated, v, [v] { OnSecCodesFilterSelEndOk(*v); });
    }
    if (CComboBoxAuto* c = f->BrokerRefFilter()) {
        QObject::connect(c, &QComboBox::editTextChanged, v, [v] { OnBrokerRefsFilterEditChange(*v); });
        QObject::connect(c, &QComboBox::activated, v, [v] { OnBrokerRefsFilterSelEndOk(*v); });
    }
    if (CComboBoxAuto* c = f->ShiftsFilter()) {
        QObject::connect(c, &QComboBox::editTextChanged, v, [v] { OnShiftsFilterEditChange(*v); });
        QObject::connect(c, &QComboBox::activated, v, [v] { OnShiftsFilterSelEndOk(*v); });
    }
    if (CComboBoxAuto* c = f->CurrencySelector()) {
        QObject::connect(c, &QComboBox::activated, v, [v] { OnCurrencySelEndOk(*v); });
        // The combo is the parent of the filler and deletes it. There is no editTextChanged
        // connection here, so a currency takes effect only when an item is activated.
        c->installEventFilter(new DropDownFiller(v, c));
    }
    // Filling after connecting stores nothing back, because the fills block the combos' signals.
    // The enabled state is set last from ShowAll.
    FillBoardsFilter(view);
    FillSecCodeFilter(view);
    FillBrokerRefsFilter(view);
    FillShiftsFilter(view);
    FillCurrencySelector(view);
    UpdateFilterSelectors(view);
}

namespace {

// The selectors' own commands run their edit-change handling.
void FilterComboState(CMteView& view, bool& enabled, bool& checked)
{
    // The same condition as in UpdateFilterSelectors, so the commands and the combos are greyed
    // together.
    enabled = view.Replica() && !view.Replica()->ShowAll;
    checked = false;
}

// Registered during static initialization, like the switches. Running 34013 or 34014 takes the
// text now in the combo, stores it again and re-filters.
const bool registered = [] {
    RegisterViewCommand(34013, [](CMteView& v) { OnBoardsFilterEditChange(v); }, FilterComboState);
    RegisterViewCommand(34014, [](CMteView& v) { OnSecCodesFilterEditChange(v); }, FilterComboState);
    // The futures-codes selector takes input and filters nothing.
    RegisterViewCommand(kFuturesCodesFilter, [](CMteView&) {}, FilterComboState);
    return true;
}();

} // namespace
