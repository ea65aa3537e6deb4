// The "MetaStock Instrument" item of a property grid: its text for an unset,
// a daily and an intraday security, bold while it differs from the value
// accepted last (also when only its defined flag does), and the owner told
// when it is made undefined.
#include "support/MsDialogFixture.h"

#include "metastock/dialogs/MetaStockDataItem.h"

#include <QPainter>
#include <QSignalSpy>

namespace {

// Records are built in memory and the item is painted off screen, so its texts and look can be
// checked without a grid. The last test alone puts the item into a real grid, to see what the
// grid's owner is told.
class DataItem : public msdialogs::Fixture {
protected:
    static master_record Record(const char* symbol, char interval, uint16_t timeBase)
    {
        master_record r;
        r.SetSymbol(QString::fromLatin1(symbol));
        r.interval = interval;
        r.timeBase = timeBase;
        // An intraday record has one more field than a daily one: 0x3F has six bits set, and 0xBF
        // is the same six plus 0x80.
        r.fieldMask = interval == 'I' ? 0xBF : 0x3F;
        return r;
    }
    // The item drawn into a cell of its own.
    static QImage Drawn(CMetaStockDataItem& item)
    {
        QImage image(320, 22, QImage::Format_RGB32);
        // A new QImage holds undefined pixels. Filling it the same way each time leaves the item's
        // own drawing as the one possible difference between two images.
        image.fill(Qt::white);
        QPainter dc(&image);
        item.Draw(dc, image.rect(), false);
        return image;
    }
};

TEST_F(DataItem, TextsOfTheSource)
{
    CMetaStockDataItem item;
    EXPECT_EQ(item.DisplayText(), QStringLiteral("Undefined"));
    EXPECT_EQ(item.GetSymbolText(), QString());
    EXPECT_EQ(item.GetIntervalText(), QString());
    EXPECT_EQ(item.GetEditMode(), PropertyEditMode::Dialog);
    EXPECT_FALSE(item.OnLButtonDown(QRect(), QPoint()));
    EXPECT_TRUE(item.GetStringValue().isEmpty());
    EXPECT_FALSE(item.SetStringValue(QStringLiteral("SBER")));

    item.SetSource(MakeMsDataSource(QStringLiteral("/data/ms"), Record("ABCD", 'D', 0)));
    EXPECT_EQ(item.DisplayText(), QStringLiteral("ABCD (D) from /data/ms"));
    EXPECT_EQ(item.GetIntervalText(), QStringLiteral("D"));
    // The time base is appended for the intraday record, giving I5, while the daily one with time
    // base 0 shows a bare D.
    item.SetSource(MakeMsDataSource(QStringLiteral("/data/ms"), Record("ABCD", 'I', 5)));
    EXPECT_EQ(item.DisplayText(), QStringLiteral("ABCD (I5) from /data/ms"));
    EXPECT_EQ(item.GetSymbolText(), QStringLiteral("ABCD"));
    // The source is still set here, so this state differs from "Undefined" above: the text is
    // empty.
    item.m_bDefined = false;
    EXPECT_EQ(item.DisplayText(), QString()) << "objects of different values: nothing shown";
}

TEST_F(DataItem, BoldWhileItDiffersFromTheAcceptedValue)
{
    CMetaStockDataItem item;
    item.SetSource(MakeMsDataSource(QStringLiteral("/data/ms"), Record("ABCD", 'D', 0)));
    EXPECT_TRUE(item.IsChanged());
    const QImage bold = Drawn(item);
    item.OnAcceptChanges();
    EXPECT_FALSE(item.IsChanged());
    const QImage normal = Drawn(item);
    EXPECT_NE(bold, normal) << "the same text, once bold";

    // Only the defined flag changes.
    item.m_bDefined = false;
    EXPECT_TRUE(item.IsChanged());
    item.OnAcceptChanges();
    EXPECT_FALSE(item.IsChanged());
    item.m_bDefined = true;
    // Accepting stored the cleared flag as well, so putting it back to true is again a difference.
    EXPECT_TRUE(item.IsChanged());
    EXPECT_EQ(Drawn(item), bold);
}

TEST_F(DataItem, UndefiningTellsTheGridsOwner)
{
    CPropertyGrid grid(&Frame());
    CMetaStockDataItem item;
    const int section = grid.AddSection(QStringLiteral("MetaStock"));
    grid.AddStringItem(section, QStringLiteral("Exchange ID"), QStringLiteral("<Automatic>"));
    const int id = grid.AddCustomItem(section, QStringLiteral("MetaStock Instrument"), &item);
    item.SetSource(MakeMsDataSource(m_folder.Path(), Record("SBER", 'I', 5)));
    grid.resize(420, 120);
    grid.show();
    msdialogs::Shot(&grid, QStringLiteral("data_item"));

    // Attached after SetSource, so the single signal counted below comes from OnSetUndefined.
    QSignalSpy changed(&grid, &CPropertyGrid::PropertyChanged);
    item.OnSetUndefined();
    ASSERT_EQ(changed.count(), 1) << "UM_PROPERTY_CHANGED (1510)";
    EXPECT_EQ(changed[0][0].toInt(), id);
    // The second argument carries the address of the item's own source as an integer, not a copy
    // of the source.
    EXPECT_EQ(reinterpret_cast<const CMsDataSource*>(changed[0][1].toLongLong()), &item.Source());
    EXPECT_EQ(item.DisplayText(), QStringLiteral("Undefined"));
    EXPECT_FALSE(item.Source().m_bSet);
}

} // namespace
