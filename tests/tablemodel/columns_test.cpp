// Column sets: built from the default set and the description, laid over
// with the saved layout, shown in the header, saved back.
#include "core/iface/CodeDictionary.h"
#include "support/Header.h"
#include "tablemodel/Columns.h"

#include <gtest/gtest.h>

namespace {

using model::HeaderSink;
using testkit::F;

// Checks how CTableBase builds, shows, saves and restores its columns, with a written table
// description, a pinned profile and a header sink in place of a window. Each fixture test opens
// one table by name, which binds it to the description and the session and attaches the sink.
// Loading then fills m_fields, and reloading fills the header as well. The tests change the
// profile, the layout switches or the header, and read the result from the other places. The
// profile lasts for the whole test, so one table can save a layout that a second one reads back.
class ColumnSession : public model::FakeSession {
public:
    // Answers yes for the one table code the column code is tested with, so flipping
    // issuesAvailable changes a single answer.
    bool IsTableAvailable(int tableCode) const override { return tableCode == TableCode::ISSUES && issuesAvailable; }
    bool SaveOnClose() const override { return saveOnClose; }
    bool issuesAvailable = false;
    bool saveOnClose = true;
};

// A description of SECURITIES with every offered field of its standard and
// alternate sets, plus REVID (never offered) and SECNAME (offered by no set).
std::unique_ptr<CMicexIface> ColumnIface()
{
    // The securities are collected apart from the other tables because their list is built in a
    // loop and then extended.
    std::vector<testkit::FieldDescription> securities;
    // The offered names as the dictionary knows them.
    const char* offered[] = {"SHORTNAME", "SECBOARD", "SECCODE", "LISTLEVEL", "COMPLEXPRODUCT", "LOTSIZE", "LOTDIVIDER",
                             "DECIMALS", "PREVLEGALCLOSEPRICE", "OPTPRICE", "BID", "OFFER", "OPEN", "HIGH", "LOW", "LAST",
                             "CHANGE", "QUANTITY", "NUMTRADES", "VALUE", "VOLTODAY", "VALTODAY", "CLOSEPRICE", "WAPRICE",
                             "PREVWAPRICE", "BUYDEPOSIT", "TRADINGSTATUS", "FUTCODE", "FUTPRICE", "EXECTERM", "VOLATILITY",
                             "STRIKE"};
    // Each name gets size 10, and SECBOARD alone is marked as a key. The default set test relies
    // on both: a width of 10 + 2 characters and a key of 1.
    for (const char* name : offered)
        securities.push_back(F(name, 10, 26, QLatin1String(name) == QLatin1String("SECBOARD")));
    securities.push_back(F("REVID", 8, 19));
    // The size of 60 is above the 40 characters that a default width takes from it, so the cap
    // shows in the test of the default set.
    securities.push_back(F("SECNAME", 60, 26));
    testkit::IfaceDescription d;
    d.name = QStringLiteral("MTE Structure");
    // ORDERS describes neither SHORTNAME nor ISSUENUMBER, so those columns can only come from the
    // table's own set. TESYSTIME is described but has no set, which gives the case of a table
    // without columns.
    d.tables = {
        {QStringLiteral("SECURITIES"), {}, 0, {}, securities},
        {QStringLiteral("USERS"), {}, 0, {},
         {F("USERID", 12, 26, true), F("USERNAME", 20, 26), F("FIRMID", 12, 26), F("STATUS", 1, 26)}},
        {QStringLiteral("ORDERBOOK"), {}, 0, {}, {F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECCODE", 12, 26)}},
        {QStringLiteral("ORDERS"), {}, 0, {},
         {F("ORDERNO", 8, 19, true), F("SECCODE", 12, 26), F("PRICE", 4, 18), F("QUANTITY", 8, 19)}},
        {QStringLiteral("TESYSTIME"), {}, 0, {}, {F("TIME", 4, 18)}},
    };
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    // Load takes the first byte and the end of the buffer. The buffer is gone when this function
    // returns, while the interface lives on in the fixture.
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

class Columns : public ::testing::Test {
protected:
    Columns() : iface(ColumnIface()) {}
    ~Columns() override
    {
        // The view and the session are let go here, in the body, while all members still exist.
        table.DetachView();
        table.SetSession(nullptr);
    }

    void Open(const char* name)
    {
        // No columns are loaded here, because a test may first have to set the layout switches or
        // write a saved layout that loading reads.
        model::Bind(table, *iface, name, &session);
        table.AttachView(&sink);
    }
    // Finds the first column of that name, shown or hidden, or null if the table does not offer
    // it. The pointer goes into m_fields, so it must be fetched again after a reload. On the
    // option board one name can occur twice, and this finds only one of the two.
    const BASEFIELD* Field(const char* name) const
    {
        for (const BASEFIELD& f : table.m_fields)
            if (f.fieldName == QLatin1String(name))
                return &f;
        return nullptr;
    }
    CProfile& Profile() { return *env.profile; }

    // The order of these members matters: the profile environment is made first and goes last, and
    // the table goes first, before the sink, session and interface it was bound to.
    model::PinnedEnvironment env;
    std::unique_ptr<CMicexIface> iface;
    ColumnSession session;
    HeaderSink sink;
    CTableBase table;
};

TEST_F(Columns, FreshProfileGivesTheDefaultSet)
{
    Open("SECURITIES");
    // An argument of 0 lets a saved layout take part. Nothing has been saved yet, so the defaults
    // come through.
    table.ReloadColumns(0);
    // Thirty offered columns, in the set's order, the state columns first.
    ASSERT_EQ(sink.HeaderColumnCount(), 30);
    const QStringList captions = sink.VisualCaptions();
    EXPECT_EQ(captions.front(), QStringLiteral("Checked Rows"));
    EXPECT_EQ(captions.back(), QStringLiteral("Export to Excel"));
    EXPECT_EQ(captions.indexOf(QStringLiteral("%Change")), 18);

    // Widths are counted in the sink's character width, so the expected numbers are characters and
    // not pixels.
    const int w = sink.characterWidth;
    EXPECT_EQ(Field("CHECKED")->width, 2 * w);
    EXPECT_EQ(Field("BID")->width, 7 * w) << "the set's width in characters";
    EXPECT_EQ(Field("SECBOARD")->width, (10 + 2) * w) << "the field's size plus 2";
    EXPECT_EQ(Field("SECBOARD")->key, 1);
    EXPECT_EQ(Field("BID")->format, HDF_STRING | HDF_LEFT) << "a text field, left";
    EXPECT_EQ(Field("CHANGEP")->format, HDF_STRING | HDF_RIGHT);

    // A described field outside the set follows, hidden; REVID never comes.
    const BASEFIELD* name = Field("SECNAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->visible, 0);
    // The described size is 60, but only 40 of it count, plus the usual 2.
    EXPECT_EQ(name->width, (40 + 2) * w);
    // After the thirty of the set and the five option-board fields described before it.
    EXPECT_EQ(name->order, 35);
    EXPECT_EQ(Field("REVID"), nullptr);
    // Every column has its own position.
    std::vector<int> orders;
    for (const BASEFIELD& f : table.m_fields)
        orders.push_back(f.order);
    // Once sorted, each order must equal its index. A duplicate or a gap breaks that: 0, 1, 1, 3
    // fails at index 2.
    std::sort(orders.begin(), orders.end());
    for (size_t i = 0; i < orders.size(); ++i)
        EXPECT_EQ(orders[i], int(i));
}

TEST_F(Columns, SavedOrdersAreNormalised)
{
    Open("USERS");
    const QString key = table.ColumnsKey(true);
    EXPECT_EQ(key, QStringLiteral("Documents\\00\\USERS\\Columns"));
    // Saved orders only rank the columns, which are then numbered from 0. The tie at 5 leaves
    // USERID before USERNAME as described, 70 closes up to 2, and -1, the order saved for a hidden
    // column, goes last as 3.
    Profile().WriteProfileInt(key + QStringLiteral("\\USERID"), QStringLiteral("Order"), 5);
    Profile().WriteProfileInt(key + QStringLiteral("\\USERNAME"), QStringLiteral("Order"), 5);
    Profile().WriteProfileInt(key + QStringLiteral("\\FIRMID"), QStringLiteral("Order"), 70);
    Profile().WriteProfileInt(key + QStringLiteral("\\STATUS"), QStringLiteral("Order"), -1);
    ASSERT_TRUE(table.LoadColumns(0));
    EXPECT_EQ(Field("USERID")->order, 0);
    EXPECT_EQ(Field("USERNAME")->order, 1);
    EXPECT_EQ(Field("FIRMID")->order, 2);
    EXPECT_EQ(Field("STATUS")->order, 3);
    // The switch that restores the defaults ignores what was saved.
    ASSERT_TRUE(table.LoadColumns(1));
    EXPECT_EQ(Field("FIRMID")->order, 2);
    EXPECT_EQ(Field("STATUS")->order, 3);
    EXPECT_EQ(Field("USERID")->order, 0);
}

TEST_F(Columns, OrderBookLayoutsHaveKeysAndSetsOfTheirOwn)
{
    Open("ORDERBOOK");
    // The blanks around the parameters do not reach the key, which holds TQBRSBER alone.
    table.m_strParams = QStringLiteral(" TQBRSBER ");
    table.Extended = 1;
    table.ExtendedMode = 2;
    // The end of the key names the layout, so widths and orders saved for one layout are not laid
    // over another.
    EXPECT_EQ(table.ColumnsKey(true), QStringLiteral("Documents\\00\\ORDERBOOK\\TQBRSBER\\Columns\\1"));
    ASSERT_TRUE(table.LoadColumns(0));
    EXPECT_EQ(Field("MYVOLUME"), nullptr);
    EXPECT_EQ(Field("MYORDERS"), nullptr);
    EXPECT_NE(Field("QUANTITYBUY"), nullptr);
    EXPECT_EQ(Field("AGGBUYS")->visible, 0) << "hidden by default";

    // Only the mode changes while Extended stays 1. The key and the set both follow it, and the
    // two columns of own volume and orders appear.
    table.ExtendedMode = 0;
    EXPECT_EQ(table.ColumnsKey(true), QStringLiteral("Documents\\00\\ORDERBOOK\\TQBRSBER\\Columns\\1_EXT"));
    ASSERT_TRUE(table.LoadColumns(0));
    EXPECT_NE(Field("MYVOLUME"), nullptr);
    EXPECT_NE(Field("MYORDERS"), nullptr);

    // TechDetail without Extended is a third layout. Loading replaces the earlier columns, so
    // QUANTITYBUY must be gone.
    table.TechDetail = 1;
    table.Extended = 0;
    EXPECT_EQ(table.ColumnsKey(true), QStringLiteral("Documents\\00\\ORDERBOOK\\TQBRSBER\\Columns\\2"));
    ASSERT_TRUE(table.LoadColumns(0));
    EXPECT_NE(Field("AGGQUANTITY"), nullptr);
    EXPECT_EQ(Field("QUANTITYBUY"), nullptr);
}

TEST_F(Columns, OptionBoardSavesPairedColumnsApart)
{
    Open("SECURITIES");
    // The switch is set before the reload because the set is chosen while the columns are built.
    table.Alternate = 1;
    table.ReloadColumns(0);
    const BASEFIELD* call = nullptr;
    const BASEFIELD* put = nullptr;
    // Both columns carry the name OPTPRICE, so only IsPaired tells the put's from the call's.
    for (const BASEFIELD& f : table.m_fields)
        if (f.fieldName == QLatin1String("OPTPRICE"))
            (f.IsPaired() ? put : call) = &f;
    ASSERT_NE(call, nullptr);
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->caption, QStringLiteral("Opt. Price"));
    EXPECT_EQ(put->colour, 0x0000C0u);
    EXPECT_LT(put->id, 0) << "bit 31 sign-extends";

    table.SaveColumns();
    const QString key = QStringLiteral("Documents\\00\\SECURITIES\\Columns_Alternate");
    // The paired column is saved under its name with 31 added, which keeps it from overwriting the
    // call's entry. The default of -7 is no value saved here, so a missing entry cannot pass for a
    // saved one.
    EXPECT_EQ(Profile().GetProfileInt(key + QStringLiteral("\\OPTPRICE31"), QStringLiteral("Visible"), -7), 1);
    EXPECT_EQ(Profile().GetProfileInt(key + QStringLiteral("\\OPTPRICE"), QStringLiteral("Visible"), -7), 1);
    EXPECT_NE(Profile().GetProfileInt(key + QStringLiteral("\\OPTPRICE31"), QStringLiteral("Order"), -7),
              Profile().GetProfileInt(key + QStringLiteral("\\OPTPRICE"), QStringLiteral("Order"), -7));
    // The standard layout has a key of its own and must stay untouched by a save of the option
    // board.
    EXPECT_FALSE(Profile().HasEntry(QStringLiteral("Documents\\00\\SECURITIES\\Columns\\OPTPRICE"), QStringLiteral("Visible")));
}

TEST_F(Columns, SavedLayoutComesBackAndHiddenColumnsKeepTheirWidth)
{
    Open("SECURITIES");
    table.ReloadColumns(0);
    const int bid = table.FindColumnByName(QStringLiteral("BID"));
    // The position becomes an index into the sink's header on the next line, where -1 would turn
    // into a huge number.
    ASSERT_GE(bid, 0);
    sink.header[size_t(bid)].item.width = 123;  // the user widened it
    const int before = sink.HeaderColumnCount();
    // Positions are looked up by name each time, since hiding a column moves those to its right.
    ASSERT_TRUE(table.HideColumn(table.FindColumnByName(QStringLiteral("OFFER"))));
    // The user dragged LAST to the front.
    sink.SetHeaderColumnOrder(table.FindColumnByName(QStringLiteral("LAST")), 0);
    table.SetSort(table.FindColumnByName(QStringLiteral("BID")), -1);
    table.SaveColumns();

    const QString key = QStringLiteral("Documents\\00\\SECURITIES\\Columns");
    // A hidden column is saved as not visible and with order -1, but without a width, so a width
    // saved earlier is not overwritten.
    EXPECT_FALSE(Profile().HasEntry(key + QStringLiteral("\\OFFER"), QStringLiteral("Width")));
    EXPECT_EQ(Profile().GetProfileInt(key + QStringLiteral("\\OFFER"), QStringLiteral("Visible"), -7), 0);
    EXPECT_EQ(Profile().GetProfileInt(key + QStringLiteral("\\OFFER"), QStringLiteral("Order"), -7), -1);
    // The sort column is saved by field name, because its header position can differ in the next
    // window.
    EXPECT_EQ(Profile().GetProfileString(key, QStringLiteral("FieldName")), QStringLiteral("BID"));

    // A new window of the table.
    CTableBase again;
    HeaderSink view;
    model::Bind(again, *iface, "SECURITIES", &session);
    again.AttachView(&view);
    again.ReloadColumns(0);
    // Thirty columns were shown before OFFER was hidden, so the new window shows 29.
    EXPECT_EQ(view.HeaderColumnCount(), before - 1);
    EXPECT_EQ(view.VisualCaptions().front(), QStringLiteral("LAST"));
    const int againBid = again.FindColumnByName(QStringLiteral("BID"));
    EXPECT_EQ(view.HeaderColumnWidth(againBid), 123);
    EXPECT_EQ(again.m_nSortColumn, againBid);
    EXPECT_EQ(again.m_nSortDir, -1);
    EXPECT_EQ(view.arrowColumn, againBid);
    EXPECT_FALSE(view.arrowUp);
    // The local view is destroyed before the table, being declared after it, so the table must let
    // go of it first.
    again.DetachView();
    again.SetSession(nullptr);
}

TEST_F(Columns, SaveOnCloseOffSavesNothingButAClosingWindowWritesItsLayout)
{
    Open("USERS");
    table.ReloadColumns(0);
    session.saveOnClose = false;
    // SaveColumns asks the session's switch, while WriteColumns does not. The check for a missing
    // entry has to come first, as WriteColumns then creates it.
    table.SaveColumns();
    EXPECT_FALSE(Profile().HasEntry(QStringLiteral("Documents\\00\\USERS\\Columns\\USERID"), QStringLiteral("Visible")));
    // A closing window writes its layout all the same.
    table.WriteColumns();
    EXPECT_TRUE(Profile().HasEntry(QStringLiteral("Documents\\00\\USERS\\Columns\\USERID"), QStringLiteral("Visible")));
}

TEST_F(Columns, ShowingAndHidingMoveTheSortColumnWithItsField)
{
    Open("SECURITIES");
    table.ReloadColumns(1);
    const int offer = table.FindColumnByName(QStringLiteral("OFFER"));
    table.SetSort(offer, 1);
    // Hiding a column left of the sort column keeps the same field sorted.
    ASSERT_TRUE(table.HideColumn(table.FindColumnByName(QStringLiteral("SECBOARD"))));
    // SECBOARD stood to the left of OFFER, so OFFER's position drops by one, and m_nSortColumn and
    // the arrow must drop with it.
    EXPECT_EQ(table.GetColumnName(table.m_nSortColumn), QStringLiteral("OFFER"));
    EXPECT_EQ(table.m_nSortDir, 1);
    EXPECT_EQ(sink.arrowColumn, table.m_nSortColumn);
    // Hiding the sort column ends the sort.
    ASSERT_TRUE(table.HideColumn(table.m_nSortColumn));
    EXPECT_EQ(table.m_nSortDir, 0);
    EXPECT_EQ(table.m_nSortColumn, -1);
    EXPECT_EQ(sink.arrowColumn, -1);

    // Showing puts the column at the header order asked for.
    int secname = -1;
    // A hidden field has no header position, so it is searched for in m_fields. ShowColumn takes
    // this field index, whereas HideColumn takes a header position.
    for (int i = 0; i < table.m_fields.GetCount(); ++i)
        if (table.m_fields[size_t(i)].fieldName == QLatin1String("SECNAME"))
            secname = i;
    const int index = table.ShowColumn(secname, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(sink.HeaderColumnOrder(index), 0);
    EXPECT_EQ(table.m_fields[size_t(secname)].visible, 1);
    EXPECT_EQ(table.ShowColumn(secname, 3), -1) << "already shown";
    // Positions count from 0, so the column count is the first one out of range.
    EXPECT_FALSE(table.HideColumn(sink.HeaderColumnCount())) << "no such header position";
}

TEST_F(Columns, TheLastColumnStays)
{
    Open("USERS");
    table.ReloadColumns(1);
    // Each success removes one column, which ends the loop. A refused hide fails the assertion and
    // leaves the test instead of looping on.
    while (sink.HeaderColumnCount() > 1)
        ASSERT_TRUE(table.HideColumn(0));
    EXPECT_FALSE(table.HideColumn(0));
    EXPECT_EQ(sink.HeaderColumnCount(), 1);
}

TEST_F(Columns, RequestedFieldsNameKeysAndLoadableColumns)
{
    Open("SECURITIES");
    const auto column = [](int64_t id, int key, int loadable) {
        BASEFIELD f;
        f.id = id;
        f.key = key;
        f.loadable = loadable;
        return f;
    };
    // SHORTNAME loadable, SECBOARD a key, SECCODE neither: "5,1".
    table.m_fields.assign({column(5, 0, 1), column(1, 1, 0), column(2, 0, 0), column(OwnColumn::CHECKED, 0, 1),
                           column(int64_t(int32_t(OwnColumn::OPTPRICE | INT32_MIN)), 0, 1)});
    // The list follows the order of m_fields, not of the numbers. A key is asked for even when it
    // is not loadable. The checked column and the paired price are left out although they are
    // loadable, because the described fields do not include them.
    table.BuildFieldList();
    EXPECT_EQ(table.m_strFields, QStringLiteral("5,1"));
    // Every described column asked for: all fields, said by an empty text.
    table.m_fields[2].loadable = 1;
    table.BuildFieldList();
    EXPECT_EQ(table.m_strFields, QString());
    table.m_fields.clear();
    // Without columns the text is empty too, so an empty text alone does not tell whether there
    // are any.
    table.BuildFieldList();
    EXPECT_EQ(table.m_strFields, QString());
}

TEST_F(Columns, IssueNumberOnlyWithIssues)
{
    Open("ORDERS");
    ASSERT_TRUE(table.LoadColumns(1));
    EXPECT_EQ(Field("ISSUENUMBER"), nullptr);
    // Availability is read while the columns are loaded, so the change takes effect only with the
    // next load.
    session.issuesAvailable = true;
    ASSERT_TRUE(table.LoadColumns(1));
    ASSERT_NE(Field("ISSUENUMBER"), nullptr);
    EXPECT_EQ(Field("ISSUENUMBER")->caption, QStringLiteral("Issue Number"));
    EXPECT_EQ(Field("SHORTNAME")->caption, QStringLiteral("Short Name")) << "an own column's caption";
}

TEST_F(Columns, TableWithoutASetGetsNoColumns)
{
    Open("TESYSTIME");
    EXPECT_FALSE(table.LoadColumns(0));
    // A reload that finds no set leaves both the header and m_fields empty instead of failing.
    table.ReloadColumns(0);
    EXPECT_EQ(sink.HeaderColumnCount(), 0);
    EXPECT_TRUE(table.m_fields.empty());
    // Lookups by header position answer "none".
    EXPECT_EQ(table.GetColumnField(0), nullptr);
    EXPECT_EQ(table.GetColumnFieldId(0), 0);
    EXPECT_EQ(table.GetColumnName(-1), QString());
    // TIME is a described field, but the search covers shown columns only.
    EXPECT_EQ(table.FindColumnByName(QStringLiteral("TIME")), -1);
}

} // namespace
