/*
 * Checks the grid's content, drawing, mouse and keyboard handling without opening real editors:
 * ObservedGrid overrides the methods that open one and writes down what it was asked for. Drawing
 * is read back through RecordingPaintDevice, which gives the texts in painting order with their
 * fonts, and the rectangles. Clicks aim at rectangles kept in the items and sections, so a test
 * calls Show first and PlaceRows again after the layout has changed. Item ids and section ids each
 * count up from 0 in the order of adding.
 */
#include "controls/PropertyGrid.h"

#include "support/RecordingPaintDevice.h"
#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <vector>

namespace {

// A grid that records which editor it was asked to open instead of opening one.
class ObservedGrid : public CPropertyGrid {
public:
    using CPropertyGrid::CPropertyGrid;
    std::vector<QString> opened;   // "inplace:<id>", "dropdown:<id>", "dialog:<id>"
    std::vector<int> changes;      // PropertyChanged ids
    // A child of the viewport, so Qt deletes it with the grid at the latest.
    QWidget* pretendEditor = nullptr;

    // Only this constructor connects the recorder. A grid built through an inherited constructor,
    // with a parent for example, would leave changes empty.
    ObservedGrid()
    {
        connect(this, &CPropertyGrid::PropertyChanged, this, [this](int id) { changes.push_back(id); });
    }
    // Leaves an editor open, as a drop-down list would be.
    void OpenFakeEditor()
    {
        pretendEditor = new QWidget(viewport());
        pretendEditor->show();
        // Makes the grid treat the plain widget as its open editor, so that the next press meets
        // one.
        SetActiveEditor(pretendEditor);
    }

protected:
    // ActiveEditor stays null after the recording, so the next press is not spent on closing an
    // editor and a test can click one row after another.
    void OpenInPlaceEditor(CPropertyGridItem& item, const QPoint&) override
    {
        opened.push_back(QStringLiteral("inplace:%1").arg(item.m_nId));
    }
    void OpenDropDown(CPropertyGridItem& item) override
    {
        opened.push_back(QStringLiteral("dropdown:%1").arg(item.m_nId));
    }
    // This method gets no item and works on the focused one, so the id comes from the focus.
    void EditInDialog() override { opened.push_back(QStringLiteral("dialog:%1").arg(GetFocusedItem())); }
};

// A move changes no button itself but still reports the left one as held, which makes it a drag.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& p)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(p), target->mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Click(QWidget* target, const QPoint& p)
{
    SendMouse(target, QEvent::MouseButtonPress, p);
    SendMouse(target, QEvent::MouseButtonRelease, p);
}

// Follows the order Qt uses for a real double-click: press, release, double-click, release. The
// second press arrives as the double-click event, so a handler sees one press but two releases.
void DoubleClick(QWidget* target, const QPoint& p)
{
    Click(target, p);
    SendMouse(target, QEvent::MouseButtonDblClick, p);
    SendMouse(target, QEvent::MouseButtonRelease, p);
}

// Sends the press alone, without a release. Character keys also pass their text, since a handler
// may read either the key or the text.
void Key(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
}

class PropertyGridTest : public WidgetTest {
protected:
    void SetUp() override
    {
        grid = std::make_unique<ObservedGrid>();
        grid->resize(320, 400);
    }
    void Show()
    {
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        grid->PlaceRows();
    }
    // The id must exist, as the result of FindItem is used unchecked, and the rectangle is the one
    // from the last PlaceRows.
    QPoint NameOf(int id) { return grid->FindItem(id)->m_rcName.center(); }
    QPoint ValueOf(int id) { return grid->FindItem(id)->m_rcValue.center(); }
    // Paints afresh on each call. Texts come in painting order, a name before its value, so
    // positions in the list show the order of rows.
    QStringList Drawn()
    {
        return RecordingPaintDevice::Render(grid.get())->TextList();
    }

    std::unique_ptr<ObservedGrid> grid;
};

// --- content -----------------------------------------------------------------

TEST_F(PropertyGridTest, NamesAreUniqueWithinASectionOnly)
{
    const int a = grid->AddSection(QStringLiteral("A"));
    const int b = grid->AddSection(QStringLiteral("B"));
    EXPECT_EQ(grid->AddIntItem(a, QStringLiteral("Width"), 1), 0);
    // A refused add returns -1 and uses up no id: the next accepted item, in section B, gets 1.
    EXPECT_EQ(grid->AddIntItem(a, QStringLiteral("Width"), 2), -1);
    EXPECT_EQ(grid->GetItemCount(a), 1);
    // The refused add appends no option to anything.
    EXPECT_EQ(grid->FindItem(0)->m_options, QStringList{QString()});
    EXPECT_EQ(grid->AddIntItem(b, QStringLiteral("Width"), 3), 1);
    EXPECT_EQ(grid->AddIntItem(a, QStringLiteral("width"), 4), 2);   // names compare case-sensitively
    EXPECT_EQ(grid->AddIntItem(77, QStringLiteral("Lost"), 5), -1);  // no such section
}

TEST_F(PropertyGridTest, SectionsGoBeforeTheNamedOneOrLastAndIdsRestartAfterReset)
{
    const int first = grid->AddSection(QStringLiteral("first"));
    const int last = grid->AddSection(QStringLiteral("last"), false, -1);
    // The third argument names the section to go before, and -1 puts the new one last. The order
    // becomes front, first, last, while the ids are 2, 0, 1.
    const int front = grid->AddSection(QStringLiteral("front"), false, first);
    grid->SetDisplayMode(Unsorted);
    grid->AddBoolItem(front, QStringLiteral("f"), true);
    grid->AddBoolItem(first, QStringLiteral("m"), true);
    grid->AddBoolItem(last, QStringLiteral("l"), true);
    grid->SetFocusedRow(-1, 1);
    grid->ResetContents();
    EXPECT_EQ(grid->GetSectionCount(), 0);
    // A rebuild gets the same ids and keeps the same row focused.
    EXPECT_EQ(grid->AddSection(QStringLiteral("again")), 0);
    EXPECT_EQ(grid->AddStringItem(0, QStringLiteral("x"), QString()), 0);
    // The focus is kept as a bare id. It is still 1 here although the rebuilt grid holds only item
    // 0 so far, so an owner can refill the grid without restoring the focus.
    EXPECT_EQ(grid->GetFocusedItem(), 1);

    // The order of sections shows in the unsorted display.
    grid->ResetContents();
    const int s1 = grid->AddSection(QStringLiteral("S1"));
    // S0 is created second and its item is added last, yet it is placed before S1. Drawing zero
    // before one therefore proves that the place decides, not the id or the time of adding.
    const int s0 = grid->AddSection(QStringLiteral("S0"), false, s1);
    grid->AddBoolItem(s1, QStringLiteral("one"), true);
    grid->AddBoolItem(s0, QStringLiteral("zero"), true);
    Show();
    const QStringList texts = Drawn();
    EXPECT_LT(texts.indexOf(QStringLiteral("zero (S0)")), texts.indexOf(QStringLiteral("one (S1)")));
}

TEST_F(PropertyGridTest, GettersAnswerOnlyForDefinedItemsOfTheirTypes)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    // The index is not checked when it is stored: with two entries, 5 comes back as an integer but
    // has no text to give.
    const int combo = grid->AddComboItem(s, QStringLiteral("combo"), {QStringLiteral("a"), QStringLiteral("b")}, 5);
    const int text = grid->AddStringItem(s, QStringLiteral("text"), QStringLiteral("t"));
    // The last flag makes the item undefined, so the 7 given with it cannot be read until a setter
    // has defined the item.
    const int undefinedInt = grid->AddIntItem(s, QStringLiteral("n"), 7, QString(), true, true);

    QString str;
    int n = 0;
    EXPECT_FALSE(grid->GetItemText(combo, str));   // index outside the entries
    EXPECT_TRUE(grid->GetItemInt(combo, n));
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(grid->SetItemInt(text, 3));       // a string holds no integer
    EXPECT_TRUE(grid->GetItemText(text, str));
    EXPECT_EQ(str, QStringLiteral("t"));
    EXPECT_FALSE(grid->GetItemInt(undefinedInt, n));
    EXPECT_FALSE(grid->GetItemInt(999, n));

    // A setter defines the item; against its reference it now shows as changed.
    EXPECT_TRUE(grid->SetItemInt(undefinedInt, 8));
    ASSERT_TRUE(grid->GetItemInt(undefinedInt, n));
    EXPECT_EQ(n, 8);
    EXPECT_TRUE(grid->FindItem(undefinedInt)->IsModified());
    // Takes the present values as the new reference: the 8 stays and only the mark of a change
    // goes.
    grid->AcceptChanges();
    EXPECT_FALSE(grid->FindItem(undefinedInt)->IsModified());
    EXPECT_TRUE(grid->changes.empty());   // setters tell the owner nothing
}

TEST_F(PropertyGridTest, DeleteResetLeavesAnUndefinedUnchangedItem)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int id = grid->AddDoubleItem(s, QStringLiteral("d"), 2.5);
    grid->SetItemDouble(id, 3.5);
    CPropertyGridItem* item = grid->FindItem(id);
    ASSERT_TRUE(item->IsModified());
    // The change from 2.5 to 3.5 had marked the item. Making it undefined removes the mark
    // together with the value, and the AcceptChanges below does not define it again.
    item->SetUndefined();
    EXPECT_TRUE(item->m_bUndefined);
    EXPECT_FALSE(item->IsModified());
    double d = 0;
    EXPECT_FALSE(grid->GetItemDouble(id, d));
    grid->AcceptChanges();
    EXPECT_FALSE(item->IsModified());
    EXPECT_TRUE(item->m_bUndefined);
}

TEST_F(PropertyGridTest, IntAutoKeepsFormatAndAutomaticTextAsOneOption)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    // The automatic text is passed before the format but stored after it, with a line break
    // between them. Code that splits the option relies on the format coming first.
    const int id = grid->AddIntAutoItem(s, QStringLiteral("Depth"), -1, QStringLiteral("Automatic"),
                                        QStringLiteral("%d days"));
    EXPECT_EQ(grid->FindItem(id)->m_options, QStringList{QStringLiteral("%d days\nAutomatic")});
}

// --- what is drawn -----------------------------------------------------------

struct DisplayCase {
    const char* what;
    // Adds one item and returns its id, or -1 if the grid refused it.
    std::function<int(CPropertyGrid&, int section)> add;
    // Empty when no value text is to be drawn at all.
    QString shown;
};

TEST_F(PropertyGridTest, ItemsShowTheirValuesThroughTheirFormats)
{
    grid->SetUndefinedText(QStringLiteral("(mixed)"));
    const PropertyDate nullDate{PropertyDate::ZeroDate(), OleDateNull};
    const PropertyDate day{QDateTime(QDate(2024, 3, 9), QTime(14, 5, 0), Qt::UTC), OleDateValid};
    QFont font(QStringLiteral("Serif"));
    font.setPointSize(12);
    // An automatic item shows its text for -1 and its format otherwise. An int format with %s is
    // not applied, so 9 appears plainly. A line break of two characters becomes one mark, and the
    // six letters of secret become eight asterisks, so the mask does not give away the length. A
    // null date-time shows a word while a null date shows nothing, and the undefined flag wins
    // over a valid day.
    const std::vector<DisplayCase> cases = {
        {"automatic", [](CPropertyGrid& g, int s) { return g.AddIntAutoItem(s, "auto", -1, "Automatic", "%d days"); },
         "Automatic"},
        {"formatted automatic", [](CPropertyGrid& g, int s) { return g.AddIntAutoItem(s, "five", 5, "Automatic", "%d days"); },
         "5 days"},
        {"int default", [](CPropertyGrid& g, int s) { return g.AddIntItem(s, "int", -42); }, "-42"},
        {"int format", [](CPropertyGrid& g, int s) { return g.AddIntItem(s, "pct", 7, "%d%%"); }, "7%"},
        {"unsafe format", [](CPropertyGrid& g, int s) { return g.AddIntItem(s, "bad", 9, "%s"); }, "9"},
        {"double", [](CPropertyGrid& g, int s) { return g.AddDoubleItem(s, "dbl", 1.5, "%.2f"); }, "1.50"},
        {"double default", [](CPropertyGrid& g, int s) { return g.AddDoubleItem(s, "g", 0.25); }, "0.25"},
        {"text lines", [](CPropertyGrid& g, int s) { return g.AddTextItem(s, "lines", "one\r\ntwo"); },
         QStringLiteral("one\u00B6two")},
        {"hint", [](CPropertyGrid& g, int s) { return g.AddStringItemWithHint(s, "hint", "", "type here"); }, "type here"},
        {"combo", [](CPropertyGrid& g, int s) { return g.AddComboItem(s, "combo", {"x", "y"}, 1); }, "y"},
        {"bool", [](CPropertyGrid& g, int s) { return g.AddBoolItem(s, "flag", true); }, "True"},
        {"password", [](CPropertyGrid& g, int s) { return g.AddStringItem(s, "pw", "secret", true, true, -1, true); },
         "********"},
        {"null date-time", [&](CPropertyGrid& g, int s) { return g.AddDateTimeItem(s, "when", nullDate); }, "Undefined"},
        {"undefined date-time",
         [&](CPropertyGrid& g, int s) { return g.AddDateTimeItem(s, "mixed", day, QString(), true, true); }, "(mixed)"},
        {"date format", [&](CPropertyGrid& g, int s) { return g.AddDateItem(s, "day", day, "%d.%m.%Y"); }, "09.03.2024"},
        {"null date", [&](CPropertyGrid& g, int s) { return g.AddDateItem(s, "none", nullDate, "%d.%m.%Y"); }, ""},
        {"invalid date",
         [&](CPropertyGrid& g, int s) { return g.AddDateItem(s, "bad date", PropertyDate{day.value, OleDateInvalid}); },
         "Invalid DateTime"},
        {"colour", [](CPropertyGrid& g, int s) { return g.AddColorItem(s, "colour", RgbRef(1, 2, 3)); }, "1; 2; 3"},
        {"font", [&](CPropertyGrid& g, int s) { return g.AddFontItem(s, "font", font); }, "Serif; 12pt"},
        {"pair", [](CPropertyGrid& g, int s) { return g.AddPairItem(s, "pair", {3, 4}, "%d x %d"); }, "3 x 4"},
    };
    const int s = grid->AddSection(QStringLiteral("Values"));
    for (const DisplayCase& c : cases)
        ASSERT_GE(c.add(*grid, s), 0) << c.what;
    // The height grows with the number of cases, so that the later rows have room to be drawn.
    grid->resize(420, 30 * int(cases.size()));
    Show();
    const QStringList texts = Drawn();
    // Every value follows its name; an empty text draws nothing.
    for (const DisplayCase& c : cases) {
        // The position in cases serves as the item id. This holds because the grid starts empty
        // and each case adds exactly one item, so no case may add two or be refused.
        const QString name = grid->FindItem(int(&c - &cases[0]))->m_strName;
        const qsizetype at = texts.indexOf(name);
        ASSERT_GE(at, 0) << c.what;
        // With no value drawn, the next text has to be the next item's name: none is followed
        // directly by bad date.
        if (c.shown.isEmpty())
            EXPECT_TRUE(at + 1 == texts.size() || grid->FindItem(int(&c - &cases[0]) + 1)->m_strName == texts[at + 1])
                << c.what;
        else
            EXPECT_EQ(texts.value(at + 1), c.shown) << c.what;
    }
}

TEST_F(PropertyGridTest, ChangedValuesAreBoldOnlyWhenAsked)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int changed = grid->AddIntItem(s, QStringLiteral("changed"), 1);
    grid->AddIntItem(s, QStringLiteral("same"), 2);
    // The value given at creation is the reference, so 10 against 1 counts as changed. The other
    // item keeps its 2 and shows that bold is not applied to the whole grid.
    grid->SetItemInt(changed, 10);
    Show();
    auto drawn = RecordingPaintDevice::Render(grid.get());
    ASSERT_TRUE(drawn->FindText(QStringLiteral("10")));
    EXPECT_FALSE(drawn->FindText(QStringLiteral("10"))->font.bold());

    grid->SetBoldModified(true);
    drawn = RecordingPaintDevice::Render(grid.get());
    EXPECT_TRUE(drawn->FindText(QStringLiteral("10"))->font.bold());
    EXPECT_FALSE(drawn->FindText(QStringLiteral("2"))->font.bold());
    EXPECT_TRUE(drawn->FindText(QStringLiteral("S"))->font.bold());   // section titles are always bold
}

TEST_F(PropertyGridTest, DisplayModesOrderAndLabelRows)
{
    const int s = grid->AddSection(QStringLiteral("Sec"));
    // The second argument makes the section start collapsed.
    const int t = grid->AddSection(QStringLiteral("Two"), true);
    grid->AddStringItem(s, QStringLiteral("b"), QStringLiteral("vb"));
    grid->AddStringItem(s, QStringLiteral("A"), QStringLiteral("vA"));
    grid->AddStringItem(t, QStringLiteral("c"), QStringLiteral("vc"));
    Show();

    // Categorized: titles, and a collapsed section shows its title only.
    QStringList texts = Drawn();
    EXPECT_EQ(texts, (QStringList{"Sec", "b", "vb", "A", "vA", "Two"}));

    // Sorting runs across the sections and drops their title rows, so each name carries its
    // section in brackets. The item c appears too, although its section is collapsed.
    grid->SetDisplayMode(Alphabetical);
    texts = Drawn();
    EXPECT_EQ(texts, (QStringList{"A (Sec)", "vA", "b (Sec)", "vb", "c (Two)", "vc"}));

    // Rows keep the order of adding within each section, so b comes before A again.
    grid->SetDisplayMode(Unsorted);
    texts = Drawn();
    EXPECT_EQ(texts, (QStringList{"b (Sec)", "vb", "A (Sec)", "vA", "c (Two)", "vc"}));
}

TEST_F(PropertyGridTest, PicturesInThreeModesShowTheirItemsInOrder)
{
    grid->SetBoldModified(true);
    const int look = grid->AddSection(QStringLiteral("Appearance"));
    const int data = grid->AddSection(QStringLiteral("Data"));
    const int hidden = grid->AddSection(QStringLiteral("Advanced"), true);
    grid->AddColorItem(look, QStringLiteral("Line colour"), RgbRef(30, 90, 200));
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(9);
    grid->AddFontItem(look, QStringLiteral("Font"), font);
    const int grid3d = grid->AddBoolItem(look, QStringLiteral("Show grid"), true);
    const int style = grid->AddComboItem(look, QStringLiteral("Style"), {QStringLiteral("Bars"), QStringLiteral("Candles")}, 1);
    grid->AddIntAutoItem(data, QStringLiteral("Depth"), -1, QStringLiteral("Automatic"), QStringLiteral("%d rows"));
    const int period = grid->AddIntItem(data, QStringLiteral("Period"), 14);
    grid->AddDoubleItem(data, QStringLiteral("Factor"), 2.5, QStringLiteral("%.2f"));
    grid->AddFileItem(data, QStringLiteral("Export file"), QStringLiteral("/home/trader/exports/securities-2024.csv"));
    grid->AddDateTimeItem(data, QStringLiteral("Since"),
                          PropertyDate{QDateTime(QDate(2024, 3, 9), QTime(10, 0)), OleDateValid}, QStringLiteral("%d.%m.%Y %H:%M"));
    grid->AddStringItem(data, QStringLiteral("Account"), QStringLiteral("L01-00000F00"), false);
    grid->AddIntItem(hidden, QStringLiteral("Cache"), 64);
    grid->SetItemInt(period, 21);   // changed: drawn bold
    grid->resize(360, 300);
    Show();
    grid->setFocus();
    grid->SetFocusedRow(-1, style);
    EXPECT_FALSE(SaveScreenshot(grid.get(), QStringLiteral("property_grid_categorized")).isEmpty());
    // What each picture shows, read from the same paint: the sections with
    // their items in order, values as formatted, the changed one in bold,
    // the colour as a swatch.
    auto drawn = RecordingPaintDevice::Render(grid.get());
    QStringList texts = drawn->TextList();
    // Holds texts by reference, so it judges the latest picture each time texts is filled again. A
    // text that is missing gives -1 and makes the answer false rather than a false match.
    auto before = [&texts](const char* a, const char* b) {
        const qsizetype i = texts.indexOf(QString::fromUtf8(a)), j = texts.indexOf(QString::fromUtf8(b));
        return i >= 0 && j >= 0 && i < j;
    };
    for (const char* shown : {"Appearance", "Line colour", "Style", "Candles", "Data", "Depth", "Automatic", "Period", "21",
                              "Factor", "2.50", "Account", "L01-00000F00", "Advanced"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown << " in " << texts.join(u'|').toStdString();
    EXPECT_TRUE(before("Appearance", "Line colour") && before("Style", "Data") && before("Data", "Depth")
                && before("Period", "Factor"))
        << texts.join(u'|').toStdString();
    for (const DrawnText& t : drawn->Texts()) {
        if (t.text == QLatin1String("21")) {
            EXPECT_TRUE(t.font.bold()) << "the changed value";
        }
        if (t.text == QLatin1String("2.50") || t.text == QLatin1String("Candles")) {
            EXPECT_FALSE(t.font.bold()) << t.text.toStdString();
        }
    }
    // One rectangle filled with exactly the item's colour is enough, wherever it is drawn.
    bool swatch = false;
    for (const DrawnRect& r : drawn->Rects())
        swatch = swatch || r.brush == QColor(30, 90, 200);
    EXPECT_TRUE(swatch) << "the colour's swatch";

    grid->SetDisplayMode(Alphabetical);
    grid->SetFocusedRow(-1, grid3d);
    EXPECT_FALSE(SaveScreenshot(grid.get(), QStringLiteral("property_grid_alphabetical")).isEmpty());
    texts = Drawn();
    EXPECT_FALSE(texts.contains(QStringLiteral("Appearance"))) << "no section rows";
    // The sort mixes the sections: Factor of Data stands before Font of Appearance, although
    // Appearance was added first.
    EXPECT_TRUE(before("Account (Data)", "Depth (Data)") && before("Depth (Data)", "Factor (Data)")
                && before("Factor (Data)", "Font (Appearance)") && before("Font (Appearance)", "Line colour (Appearance)"))
        << texts.join(u'|').toStdString();

    grid->SetDisplayMode(Unsorted);
    grid->SetFocusedRow(-1, period);
    EXPECT_FALSE(SaveScreenshot(grid.get(), QStringLiteral("property_grid_unsorted")).isEmpty());
    texts = Drawn();
    EXPECT_TRUE(before("Line colour (Appearance)", "Depth (Data)") && before("Style (Appearance)", "Depth (Data)")
                && before("Period (Data)", "Factor (Data)"))
        << "the order they were added in: " << texts.join(u'|').toStdString();
}

TEST_F(PropertyGridTest, EmptyGridShowsOnlyItsEmptyText)
{
    Show();
    EXPECT_TRUE(Drawn().isEmpty());
    // The text is empty until it is set, which is why the first paint draws nothing.
    grid->SetEmptyText(QStringLiteral("Nothing selected"));
    auto drawn = RecordingPaintDevice::Render(grid.get());
    ASSERT_EQ(drawn->TextList(), QStringList{QStringLiteral("Nothing selected")});
    EXPECT_EQ(drawn->Texts()[0].color, QColor(Qt::black));
}

TEST_F(PropertyGridTest, ScrollBarShowsWhenContentFillsTheClient)
{
    const int rows = 10;
    const int s = grid->AddSection(QStringLiteral("S"));
    // Starts at 1 because the section title is a row as well: one title and nine items make ten.
    for (int i = 1; i < rows; ++i)
        grid->AddIntItem(s, QStringLiteral("i%1").arg(i), i);
    Show();
    // The height taken by the frame, added below so that the client area gets an exact number of
    // pixels.
    const int frame = grid->height() - grid->contentsRect().height();
    QScrollBar* bar = grid->findChild<QScrollBar*>(QStringLiteral("ctl1000"));
    ASSERT_EQ(bar, grid->GetScrollBar());

    // Equal heights already show the bar; a single pixel more, as tried next, hides it.
    grid->resize(320, rows * grid->RowHeight() + frame);   // exactly as high as the content
    grid->RecalcLayout();
    EXPECT_TRUE(grid->IsScrollBarShown());
    EXPECT_TRUE(bar->isVisible());

    grid->resize(320, rows * grid->RowHeight() + frame + 1);
    grid->RecalcLayout();
    EXPECT_FALSE(grid->IsScrollBarShown());

    // Owners keep the position through the bar itself.
    grid->resize(320, 4 * grid->RowHeight() + frame);
    grid->RecalcLayout();
    bar->setValue(2 * grid->RowHeight());
    EXPECT_EQ(grid->GetScrollPosition(), 2 * grid->RowHeight());
    // Item rectangles are in viewport coordinates and must be laid out again after scrolling.
    grid->PlaceRows();
    EXPECT_EQ(grid->FindItem(1)->m_rcName.top(), 0);   // title and first item scrolled off
}

// --- mouse ---------------------------------------------------------------------

TEST_F(PropertyGridTest, PressNearTheDividerDragsItFartherSelects)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int id = grid->AddStringItem(s, QStringLiteral("name"), QStringLiteral("value"));
    Show();
    const int gutter = grid->GetGutterWidth();
    ASSERT_EQ(gutter, grid->contentsRect().width() / 2);
    const int y = NameOf(id).y();
    struct Case {
        int offset;
        bool drags;
    };
    // The divider can be grabbed up to two pixels to either side; from three on, the press selects
    // the row. A drag moves the divider as far as the pointer went, not to the pointer: pressed at
    // gutter + 2 and moved to gutter + 32, it ends at gutter + 30.
    for (const Case c : {Case{0, true}, Case{2, true}, Case{-2, true}, Case{3, false}, Case{-3, false}}) {
        // Clears the focus left by the case before, so that -1 afterwards proves the drag selected
        // nothing.
        grid->SetFocusedRow(-1, -1);
        SendMouse(grid->viewport(), QEvent::MouseButtonPress, QPoint(gutter + c.offset, y));
        SendMouse(grid->viewport(), QEvent::MouseMove, QPoint(gutter + c.offset + 30, y));
        SendMouse(grid->viewport(), QEvent::MouseButtonRelease, QPoint(gutter + c.offset + 30, y));
        EXPECT_EQ(grid->GetGutterWidth(), c.drags ? gutter + 30 : gutter) << c.offset;
        EXPECT_EQ(grid->GetFocusedItem(), c.drags ? -1 : id) << c.offset;
        grid->SetGutterWidth(gutter);
    }
}

TEST_F(PropertyGridTest, TheFirstDividerWaitsForAWidthAndGivesNamesTheirRoom)
{
    // A grid in a dialog that lays it out only after it shows: it starts
    // with no width at all, and its names must not start at none.
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // It has no parent until addWidget gives it to the dialog, which then deletes it.
    auto* late = new CPropertyGrid;
    late->resize(0, 0);
    const int section = late->AddSection(QStringLiteral("Basic"));
    const QString longName = QStringLiteral("Enter new session automatically");
    const int item = late->AddBoolItem(section, longName, true);
    late->AddBoolItem(section, QStringLiteral("ID"), true);
    layout->addWidget(late);
    dialog.resize(420, 300);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const int full = late->viewport()->width();
    ASSERT_GT(full, 100);
    // The divider starts between half and three fifths of the width: with 400 pixels, between 200
    // and 240.
    EXPECT_GE(late->GetGutterWidth(), full / 2);
    EXPECT_LE(late->GetGutterWidth(), full * 3 / 5);
    // The long name gets its width as far as three fifths allow, less 30 pixels of tolerance. With
    // 400 pixels the divider must reach the name's width or 210, whichever is smaller.
    EXPECT_GE(late->GetGutterWidth(), std::min(late->fontMetrics().horizontalAdvance(longName), full * 3 / 5 - 30));
    // A tip of the item shows where the pointer rests on it.
    late->SetItemTip(item, QStringLiteral("No effect here"));
    late->PlaceRows();
    QHelpEvent help(QEvent::ToolTip, late->FindItem(item)->m_rcName.center(),
                    late->viewport()->mapToGlobal(late->FindItem(item)->m_rcName.center()));
    // Sending the event directly avoids waiting for the delay before a tip shows.
    QApplication::sendEvent(late->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("No effect here"));
    SaveScreenshot(&dialog, QStringLiteral("property_grid_names"));
}

TEST_F(PropertyGridTest, DividerStaysBetweenTwentyAndTheRightEdgeLessTen)
{
    grid->AddSection(QStringLiteral("S"));
    Show();
    const int gutter = grid->GetGutterWidth();
    // Both targets lie outside the allowed range: 5 is held at 20, and 2000 at ten pixels short of
    // the right edge.
    for (const auto& [to, expected] : std::vector<std::pair<int, int>>{{5, 20}, {2000, grid->contentsRect().width() - 10}}) {
        SendMouse(grid->viewport(), QEvent::MouseButtonPress, QPoint(gutter, 5));
        SendMouse(grid->viewport(), QEvent::MouseMove, QPoint(to, 5));
        SendMouse(grid->viewport(), QEvent::MouseButtonRelease, QPoint(to, 5));
        EXPECT_EQ(grid->GetGutterWidth(), expected);
        // The next round presses at the old position, so the divider has to be there again.
        grid->SetGutterWidth(gutter);
    }
}

TEST_F(PropertyGridTest, ReleaseOnTheValueOpensTheEditorOfTheItemsMode)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int str = grid->AddStringItem(s, QStringLiteral("string"), QStringLiteral("v"));
    const int combo = grid->AddComboItem(s, QStringLiteral("combo"), {QStringLiteral("a")}, 0);
    const int colour = grid->AddColorItem(s, QStringLiteral("colour"), 0);
    const int readOnly = grid->AddStringItem(s, QStringLiteral("fixed"), QStringLiteral("v"), false);
    Show();

    Click(grid->viewport(), ValueOf(str));
    Click(grid->viewport(), ValueOf(combo));
    // A dialog item opens from its button, once it is focused.
    Click(grid->viewport(), ValueOf(colour));
    // The button belongs to the focused row, so its rectangle is read after the layout has
    // followed the new focus.
    grid->PlaceRows();
    Click(grid->viewport(), grid->ButtonRect().center());
    // Read-only items open nothing, though they take the focus.
    Click(grid->viewport(), ValueOf(readOnly));
    EXPECT_EQ(grid->GetFocusedItem(), readOnly);
    EXPECT_EQ(grid->opened, (std::vector<QString>{QStringLiteral("inplace:%1").arg(str),
                                                  QStringLiteral("dropdown:%1").arg(combo),
                                                  QStringLiteral("dialog:%1").arg(colour)}));

    // Nor does anything open in a read-only grid.
    grid->opened.clear();
    grid->SetEditable(false);
    Click(grid->viewport(), ValueOf(str));
    // The second click meets a row that is already focused, which must open nothing either.
    Click(grid->viewport(), ValueOf(str));
    EXPECT_TRUE(grid->opened.empty());
}

TEST_F(PropertyGridTest, PressWhileAnEditorIsOpenOnlyClosesIt)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int a = grid->AddBoolItem(s, QStringLiteral("a"), true);
    const int b = grid->AddBoolItem(s, QStringLiteral("b"), true);
    Show();
    grid->SetFocusedRow(-1, a);
    grid->OpenFakeEditor();
    Click(grid->viewport(), NameOf(b));
    EXPECT_EQ(grid->ActiveEditor(), nullptr);
    EXPECT_EQ(grid->GetFocusedItem(), a);
    // The same click now moves the focus, which shows that the first one was used up by closing
    // the editor and did not simply miss the row.
    Click(grid->viewport(), NameOf(b));
    EXPECT_EQ(grid->GetFocusedItem(), b);
}

TEST_F(PropertyGridTest, DoubleClickFlipsBoolsAndCyclesCombosOnceEach)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int flag = grid->AddBoolItem(s, QStringLiteral("flag"), false);
    const int combo = grid->AddComboItem(s, QStringLiteral("combo"), {QStringLiteral("a"), QStringLiteral("b")}, 1);
    const int empty = grid->AddComboItem(s, QStringLiteral("empty"), {}, 0);
    const int fixed = grid->AddBoolItem(s, QStringLiteral("fixed"), false, false);
    const int undefined = grid->AddBoolItem(s, QStringLiteral("undefined"), false, true, true);
    Show();

    // One double-click must flip the value once: reacting to both of its clicks would bring it
    // back to false.
    DoubleClick(grid->viewport(), NameOf(flag));
    bool value = false;
    ASSERT_TRUE(grid->GetItemBool(flag, value));
    EXPECT_TRUE(value);
    EXPECT_EQ(grid->changes, std::vector<int>{flag});

    // Two entries with index 1 selected: the step to 2 is past the end and gives 0.
    DoubleClick(grid->viewport(), NameOf(combo));
    int index = -1;
    ASSERT_TRUE(grid->GetItemInt(combo, index));
    EXPECT_EQ(index, 0);   // wrapped past the last entry

    grid->changes.clear();
    // None of these has a value to step: the first has no entries, the second is read-only and the
    // third is undefined.
    for (int id : {empty, fixed, undefined})
        DoubleClick(grid->viewport(), NameOf(id));
    EXPECT_TRUE(grid->changes.empty());
    ASSERT_TRUE(grid->GetItemBool(fixed, value));
    EXPECT_FALSE(value);

    // On the value cell the first click's release opens the list, then the
    // double-click flips the value all the same.
    grid->opened.clear();
    DoubleClick(grid->viewport(), ValueOf(flag));
    EXPECT_EQ(grid->opened, std::vector<QString>{QStringLiteral("dropdown:%1").arg(flag)});
    ASSERT_TRUE(grid->GetItemBool(flag, value));
    EXPECT_FALSE(value);
    EXPECT_EQ(grid->changes, std::vector<int>{flag});
}

TEST_F(PropertyGridTest, ExpandBoxTogglesAndTitleDoubleClickToo)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    grid->AddIntItem(s, QStringLiteral("n"), 1);
    Show();
    const QRect box = grid->FindSection(s)->m_rcSign;
    Click(grid->viewport(), box.center());
    EXPECT_TRUE(grid->IsSectionCollapsed(s));
    EXPECT_EQ(grid->GetFocusedSection(), s);
    // Collapsing changed the rows, so the title's rectangle is laid out again before it is used.
    grid->PlaceRows();
    // A double-click starts with an ordinary click. If that toggled the section too, the two
    // toggles would cancel out and leave it collapsed.
    DoubleClick(grid->viewport(), grid->FindSection(s)->m_rcTitle.center());
    EXPECT_FALSE(grid->IsSectionCollapsed(s));
}

// --- keyboard ------------------------------------------------------------------

TEST_F(PropertyGridTest, UpAndDownWalkFocusableRowsAndWrap)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int closed = grid->AddSection(QStringLiteral("Closed"), true);
    const int b = grid->AddIntItem(s, QStringLiteral("b"), 1);
    const int a = grid->AddIntItem(s, QStringLiteral("a"), 2);
    const int hidden = grid->AddIntItem(closed, QStringLiteral("h"), 3);
    Show();
    using Row = std::pair<int, int>;
    // A row is either a section or an item, and the id of the other kind is -1.
    auto focus = [&] { return Row(grid->GetFocusedSection(), grid->GetFocusedItem()); };

    Key(grid.get(), Qt::Key_Up);
    EXPECT_EQ(focus(), Row(-1, -1));   // Up with nothing focused stays
    std::vector<Row> down;
    // Five presses for four rows: the title S, the items b and a, and the title Closed, then the
    // wrap to S.
    for (int i = 0; i < 5; ++i) {
        Key(grid.get(), Qt::Key_Down);
        down.push_back(focus());
    }
    // The collapsed section's items are skipped; past the last row comes the first.
    EXPECT_EQ(down, (std::vector<Row>{{s, -1}, {-1, b}, {-1, a}, {closed, -1}, {s, -1}}));
    Key(grid.get(), Qt::Key_Up);
    EXPECT_EQ(focus(), Row(closed, -1));

    // Alphabetical display: items only, in section order, not sorted.
    grid->ExpandAll(true);
    grid->SetDisplayMode(Alphabetical);
    grid->SetFocusedRow(-1, -1);
    std::vector<int> items;
    for (int i = 0; i < 4; ++i) {
        Key(grid.get(), Qt::Key_Down);
        items.push_back(grid->GetFocusedItem());
    }
    // The keys do not follow the picture here: the rows are drawn sorted, but b is still reached
    // before a.
    EXPECT_EQ(items, (std::vector<int>{b, a, hidden, b}));
}

TEST_F(PropertyGridTest, DownScrollsTheFocusedRowIntoView)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    for (int i = 0; i < 30; ++i)
        grid->AddIntItem(s, QStringLiteral("i%1").arg(i), i);
    grid->resize(320, 5 * grid->RowHeight() + (grid->height() - grid->contentsRect().height()));
    Show();
    // The first press focuses the title, so the eighth reaches i6, which is the eighth row in a
    // view five rows high. It can be seen only if the grid has scrolled.
    for (int i = 0; i < 8; ++i)
        Key(grid.get(), Qt::Key_Down);
    grid->PlaceRows();
    const QRect row = grid->FindItem(grid->GetFocusedItem())->m_rcName;
    EXPECT_TRUE(grid->viewport()->rect().contains(row)) << row.top();
    EXPECT_GT(grid->GetScrollPosition(), 0);
}

TEST_F(PropertyGridTest, DeleteShowsTheUndefinedTextWithoutTellingTheOwner)
{
    grid->SetUndefinedText(QStringLiteral("<none>"));
    const int s = grid->AddSection(QStringLiteral("S"));
    const int editable = grid->AddStringItem(s, QStringLiteral("e"), QStringLiteral("text"));
    const int fixed = grid->AddStringItem(s, QStringLiteral("f"), QStringLiteral("kept"), false);
    Show();
    grid->SetFocusedRow(-1, fixed);
    // A read-only item ignores the key, so kept must still be drawn below.
    Key(grid.get(), Qt::Key_Delete);
    grid->SetFocusedRow(-1, editable);
    Key(grid.get(), Qt::Key_Delete);
    const QStringList texts = Drawn();
    EXPECT_TRUE(texts.contains(QStringLiteral("<none>")));
    EXPECT_TRUE(texts.contains(QStringLiteral("kept")));
    EXPECT_FALSE(texts.contains(QStringLiteral("text")));
    // Delete sends no PropertyChanged, unlike a flip by Space or a double-click.
    EXPECT_TRUE(grid->changes.empty());
}

TEST_F(PropertyGridTest, SectionKeysActOnSectionsOnly)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int t = grid->AddSection(QStringLiteral("T"));
    const int n = grid->AddIntItem(s, QStringLiteral("n"), 1);
    Show();
    grid->SetFocusedRow(s, -1);
    Key(grid.get(), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(grid->IsSectionCollapsed(s));
    Key(grid.get(), Qt::Key_Plus, QStringLiteral("+"));
    EXPECT_FALSE(grid->IsSectionCollapsed(s));
    Key(grid.get(), Qt::Key_Left);
    EXPECT_TRUE(grid->IsSectionCollapsed(s));
    Key(grid.get(), Qt::Key_Right);
    EXPECT_FALSE(grid->IsSectionCollapsed(s));

    grid->SetFocusedRow(-1, n);
    // With an item focused, the key leaves its section open.
    Key(grid.get(), Qt::Key_Minus, QStringLiteral("-"));
    EXPECT_FALSE(grid->IsSectionCollapsed(s));
    // Slash and asterisk act on all sections at once, whichever row is focused.
    Key(grid.get(), Qt::Key_Slash, QStringLiteral("/"));
    EXPECT_TRUE(grid->IsSectionCollapsed(s) && grid->IsSectionCollapsed(t));
    Key(grid.get(), Qt::Key_Asterisk, QStringLiteral("*"));
    EXPECT_FALSE(grid->IsSectionCollapsed(s) || grid->IsSectionCollapsed(t));
}

TEST_F(PropertyGridTest, SpaceAndRightEditTheFocusedItem)
{
    const int s = grid->AddSection(QStringLiteral("S"));
    const int flag = grid->AddBoolItem(s, QStringLiteral("flag"), false);
    const int str = grid->AddStringItem(s, QStringLiteral("str"), QStringLiteral("x"));
    const int fixed = grid->AddBoolItem(s, QStringLiteral("fixed"), false, false);
    Show();
    grid->SetFocusedRow(-1, flag);
    Key(grid.get(), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(grid->changes, std::vector<int>{flag});
    grid->SetFocusedRow(-1, str);
    Key(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->opened, std::vector<QString>{QStringLiteral("inplace:%1").arg(str)});
    grid->SetFocusedRow(-1, fixed);
    // Neither key does anything on a read-only item, so both lists keep the single entry made
    // above.
    Key(grid.get(), Qt::Key_Space, QStringLiteral(" "));
    Key(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->changes.size(), 1u);
    EXPECT_EQ(grid->opened.size(), 1u);
}

} // namespace
