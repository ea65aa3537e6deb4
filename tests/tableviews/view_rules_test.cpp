// The rules of table windows that need no window: cell texts as shown, the
// automatic text colour, saved settings read back with their checks, the
// frame's default places and split, and the volume of a trade for the bar
// conversion.
#include "platform/Profile.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <climits>

namespace {

// ShownCellText is called directly with hand-made rules. A default CellTextRules only cuts the
// text; joining line breaks and hiding data are each switched on by its own member.
TEST(CellTexts, LongTextsAreCutAndLineBreaksJoinOnlyWhereAsked)
{
    const QString long300 = QString(300, QLatin1Char('x'));
    CellTextRules plain;
    EXPECT_EQ(ShownCellText(long300, plain).size(), 256);
    const QString twoLines = QStringLiteral("first\r\nsecond");
    EXPECT_EQ(ShownCellText(twoLines, plain), twoLines);
    CellTextRules messages;
    messages.joinLineBreaks = true;
    EXPECT_EQ(ShownCellText(twoLines, messages), QStringLiteral("first second"));
    // A line break that the cut would split is not joined into a blank after it.
    const QString edge = QString(255, QLatin1Char('a')) + QStringLiteral("\r\nb");
    // The cut runs before the join: the text has 258 units, the first 256 end in the carriage
    // return, and without its line feed that is no longer a pair to replace. Joining first would
    // give 255 letters, a blank and no carriage return.
    EXPECT_EQ(ShownCellText(edge, messages), QString(255, QLatin1Char('a')) + QLatin1Char('\r'));

    bool locked = true;
    CellTextRules lockView;
    // The rule is a callback, asked again on each call, so flipping the flag changes the very next
    // text without rebuilding the rules. It captures the flag by reference, so the flag must
    // outlive lockView.
    lockView.hideData = [&locked] { return locked; };
    EXPECT_EQ(ShownCellText(QStringLiteral("412.60"), lockView), QStringLiteral("- - -"));
    locked = false;
    EXPECT_EQ(ShownCellText(QStringLiteral("412.60"), lockView), QStringLiteral("412.60"));
}

TEST(CellTexts, AutomaticTextColourFollowsTheBackgroundsBrightness)
{
    struct Case {
        COLORREF background;
        COLORREF text;
    };
    // Dark backgrounds get a grey of brightness plus 144, capped at 255: 100 gives 244, while 120
    // would give 264 and stays at 255. At 128 the text turns black. Pure blue shows that the sum
    // uses the overall brightness and not each channel: 51 + 144 = 195 in all three.
    const Case cases[] = {
        {RGB(0, 0, 0), RGB(144, 144, 144)},
        {RGB(255, 255, 255), RGB(0, 0, 0)},
        {RGB(120, 120, 120), RGB(255, 255, 255)},   // brightness 120
        {RGB(111, 111, 111), RGB(255, 255, 255)},   // 111 + 144 = 255
        {RGB(100, 100, 100), RGB(244, 244, 244)},
        {RGB(128, 128, 128), RGB(0, 0, 0)},         // brightness 128
        {RGB(0, 0, 255), RGB(195, 195, 195)},       // brightness 51
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutomaticTextColour(c.background), c.text) << std::hex << c.background;
}

// The mode picks the result: 0 returns the fourth argument as it is, 1 multiplies it by the second
// and divides by the third, 2 returns the last, and an unlisted mode such as 5 gives 0.
TEST(TradeVolume, ModesAndALotDividerOfZero)
{
    EXPECT_EQ(TradeVolumeByMode(0, 10, 3, 7, 999), 7);
    // The multiplication has to come first: 7 / 3 * 10 in integers would be 20, not 23.
    EXPECT_EQ(TradeVolumeByMode(1, 10, 3, 7, 999), 23);     // 70 / 3 toward zero
    // Rounding toward zero keeps both signs symmetrical; rounding down would give -24 here.
    EXPECT_EQ(TradeVolumeByMode(1, 10, 3, -7, 999), -23);
    EXPECT_EQ(TradeVolumeByMode(1, 10, 0, 7, 999), 70);     // divides by 1
    EXPECT_EQ(TradeVolumeByMode(2, 10, 3, 7, 999), 999);
    EXPECT_EQ(TradeVolumeByMode(5, 10, 3, 7, 999), 0);
    // The product, about 1.1e18, still fits in 64 bits but would overflow any 32-bit step. The
    // cast before the shift matters too, as a plain int cannot be shifted by 40.
    EXPECT_EQ(TradeVolumeByMode(1, 1000000, 1, int64_t(1) << 40, 0), (int64_t(1) << 40) * 1000000);
}

TEST(FramePlaces, DefaultRectanglesBarsAndSplitShares)
{
    EXPECT_EQ(DefaultFrameRect(QStringLiteral("SECURITIES"), 7, 13), QRect(20, 40, 600, 340));
    // Sizes that follow the two numbers passed in are multiples of them: 147 = 21 * 7 and 338 = 26
    // * 13. The width of 600 and the SECURITIES height of 340 are not such multiples.
    EXPECT_EQ(DefaultFrameRect(QStringLiteral("ORDERBOOK"), 7, 13), QRect(0, 0, 147, 338));
    EXPECT_EQ(DefaultFrameRect(QStringLiteral("MARKETS"), 7, 13), QRect(20, 40, 385, 143));
    EXPECT_EQ(DefaultFrameRect(QStringLiteral("INDEXES"), 7, 13), QRect(20, 40, 600, 104));
    EXPECT_EQ(DefaultFrameRect(QStringLiteral("RISK_RATES"), 7, 13), QRect(20, 40, 600, 208));
    EXPECT_TRUE(DefaultBarShown(QStringLiteral("SECURITIES")));
    EXPECT_FALSE(DefaultBarShown(QStringLiteral("ORDERBOOK")));
    EXPECT_FALSE(DefaultBarShown(QStringLiteral("BCMESSAGES")));

    // Numbers are clamped to 0..100, while text that gives no usable number falls back to 10.
    // "nan" needs its own check, because it can parse as a double and then passes every range
    // comparison as false.
    const std::pair<const char*, double> shares[] = {{"150", 100.0}, {"-3", 0.0}, {"10", 10.0}, {"33.5", 33.5},
                                                     {"", 10.0},     {"abc", 10.0}, {"nan", 10.0}};
    for (const auto& [text, share] : shares)
        EXPECT_EQ(BottomShareFromText(QString::fromLatin1(text)), share) << text;
}

// Each test gets a new fixture, hence an empty profile in its own temporary directory, so a value
// stored by one test cannot reach another.
class SavedSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, which would otherwise
        // use a null m_profile.
        ASSERT_TRUE(m_dir.isValid());
        m_profile = std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("p.ini")));
        m_keys.windowRead = QStringLiteral("Documents\\07\\ORDERBOOK\\TQBRBRVK");
        m_keys.defaults = QStringLiteral("Documents\\07\\ORDERBOOK\\_Default");
        m_keys.table = QStringLiteral("Documents\\07\\ORDERBOOK");
        // The same section as windowRead, which is what lets the round-trip test read back what it
        // wrote.
        m_keys.windowWrite = QStringLiteral("Documents\\07\\ORDERBOOK\\TQBRBRVK");
    }
    // Builds a LOGFONT record by hand, little-endian: height at byte 0, weight at 16, face name
    // from 28 as up to 32 UTF-16 units, ending at byte 92. The zero fill terminates any shorter
    // name.
    static QByteArray LogFont(const QString& face, int height)
    {
        QByteArray record(kLogFontSize, '\0');
        auto* bytes = reinterpret_cast<uchar*>(record.data());
        qToLittleEndian<qint32>(height, bytes);
        qToLittleEndian<qint32>(700, bytes + 16);
        for (int i = 0; i < face.size() && i < 32; ++i)
            qToLittleEndian<char16_t>(face.at(i).unicode(), bytes + 28 + 2 * i);
        return record;
    }
    // Declared before m_profile so that it is destroyed after it: the profile is gone before its
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    ViewKeys m_keys;
};

TEST_F(SavedSettings, BadStoredValuesReadAsTheirDefaults)
{
    m_profile->WriteProfileInt(m_keys.windowRead, QStringLiteral("GridlinesStyle"), 9);
    m_profile->WriteProfileInt(m_keys.windowRead, QStringLiteral("MaxSize"), -4);
    m_profile->WriteProfileBinary(m_keys.windowRead, QStringLiteral("LF"), QByteArray(60, 'x'));
    // 40 units are cut to 31, which leaves room for a terminating zero in a 32-unit name.
    m_profile->WriteProfileString(m_keys.windowRead, QStringLiteral("BottomFaceName"), QString(40, QLatin1Char('F')));
    ViewOptions options;
    CTableBase replica;
    ReadViewSettings(*m_profile, m_keys, QStringLiteral("ORDERBOOK"), false, options, replica);
    EXPECT_EQ(options.GridlinesStyle, 3);
    EXPECT_EQ(options.MaxSize, 20);
    EXPECT_TRUE(options.LF.isEmpty());
    EXPECT_EQ(options.BottomFaceName.size(), 31);
    // A fresh profile: grid lines on, header shown, the system font, order books hide the system menu.
    EXPECT_EQ(options.Grid, 1);
    EXPECT_EQ(options.Header, 1);
    EXPECT_EQ(options.UseSystemFont, 1);
    EXPECT_EQ(options.ShowSystemMenu, 0);
    EXPECT_EQ(replica.ColoredRows, 1);

    // Other tables have no depth limit; a bad one stays unlimited.
    ViewOptions securities;
    // The section still holds the MaxSize of -4 from above; only the table name differs, and that
    // alone turns the fallback from 20 into INT_MAX.
    ReadViewSettings(*m_profile, m_keys, QStringLiteral("SECURITIES"), false, securities, replica);
    EXPECT_EQ(securities.MaxSize, INT_MAX);
    EXPECT_EQ(securities.ShowSystemMenu, 1);
}

TEST_F(SavedSettings, OrderBooksTakeTheirDefaultsFromTheDefaultKey)
{
    // The window's own section stays empty, so these values can only arrive through the defaults
    // key; 7 also differs from the built-in depth of 20.
    m_profile->WriteProfileInt(m_keys.defaults, QStringLiteral("MaxSize"), 7);
    m_profile->WriteProfileInt(m_keys.defaults, QStringLiteral("TurnOver"), 1);
    m_profile->WriteProfileInt(m_keys.defaults, QStringLiteral("GridlinesStyle"), 1);
    ViewOptions options;
    CTableBase replica;
    ReadViewSettings(*m_profile, m_keys, QStringLiteral("ORDERBOOK"), false, options, replica);
    EXPECT_EQ(options.MaxSize, 7);
    EXPECT_EQ(options.TurnOver, 1);
    EXPECT_EQ(options.GridlinesStyle, 1);
}

TEST_F(SavedSettings, WrittenValuesReadBackAlike)
{
    ViewOptions options;
    options.TechDetail = 1;
    options.TurnOver = 1;
    // This and the next value, like UseSystemFont below, differ from what a fresh profile or a bad
    // value reads as, so a setting lost on the way would show up.
    options.MaxSize = 12;
    options.GridlinesStyle = 2;
    options.TextColor = RGB(1, 2, 3);
    options.BkgColor = kAutomaticColour;
    options.UseSystemFont = 0;
    options.LF = LogFont(QStringLiteral("Sans"), -15);
    CTableBase replica;
    replica.FilterBoardID = QStringLiteral("TQBR");
    replica.FilterChecked = 1;
    replica.FindBestBuy = 1;
    replica.Extended = 1;
    WriteViewSettings(*m_profile, m_keys, QStringLiteral("ORDERBOOK"), false, options, replica);

    // Fresh objects, so that every value compared below has to come from the profile.
    ViewOptions read;
    CTableBase back;
    ReadViewSettings(*m_profile, m_keys, QStringLiteral("ORDERBOOK"), false, read, back);
    EXPECT_EQ(read.TechDetail, 1);
    EXPECT_EQ(read.TurnOver, 1);
    EXPECT_EQ(read.MaxSize, 12);
    EXPECT_EQ(read.GridlinesStyle, 2);
    EXPECT_EQ(read.TextColor, RGB(1, 2, 3));
    EXPECT_EQ(read.BkgColor, kAutomaticColour);
    EXPECT_EQ(read.UseSystemFont, 0);
    EXPECT_EQ(read.LF, options.LF);
    EXPECT_EQ(back.FilterBoardID, QStringLiteral("TQBR"));
    EXPECT_EQ(back.FilterChecked, 1);
    EXPECT_EQ(back.FindBestBuy, 1);
    EXPECT_EQ(back.Extended, 1);
}

TEST(StoredFonts, FaceNamesStayWithinTheirThirtyTwoUnits)
{
    QByteArray record(kLogFontSize, '\0');
    auto* bytes = reinterpret_cast<uchar*>(record.data());
    qToLittleEndian<qint32>(-13, bytes);
    // 32 units of face name and no terminating zero: the record ends there.
    for (int i = 0; i < 32; ++i)
        qToLittleEndian<char16_t>(u'A' + (i % 26), bytes + 28 + 2 * i);
    QFont font;
    ASSERT_TRUE(FontFromLogFont(record, font));
    EXPECT_EQ(font.family().size(), 32);
    EXPECT_EQ(font.pixelSize(), 13);
    // One byte short of the full record is enough to be refused.
    EXPECT_FALSE(FontFromLogFont(record.left(91), font));
    EXPECT_FALSE(FontFromLogFont(QByteArray(kLogFontSize, '\0'), font));   // no face
}

// A record read as a font is written back as one that reads as a font
// again; a face that names no family is no font, and leaves the font the
// caller had.
TEST(StoredFonts, AFaceReadsAsAFontOnlyWhenItNamesAFamily)
{
    // Blanks around a name and a list of names are accepted; blanks, a line break, a comma or
    // quotes alone leave no family.
    const struct {
        QString face;
        bool font;
    } cases[] = {
        {QStringLiteral("Sans"), true},
        {QStringLiteral(" Sans Mono "), true},
        {QStringLiteral("Sans,Serif"), true},
        {QStringLiteral("\n"), false},
        {QStringLiteral("  "), false},
        {QStringLiteral(","), false},
        {QStringLiteral("\"\""), false},
    };
    for (const auto& c : cases) {
        QByteArray record(kLogFontSize, '\0');
        auto* bytes = reinterpret_cast<uchar*>(record.data());
        qToLittleEndian<qint32>(-15, bytes);
        // No bound is needed while every face fits in 32 units (the longest here has 11); a longer
        // case would write past the record.
        for (int i = 0; i < c.face.size(); ++i)
            qToLittleEndian<char16_t>(c.face.at(i).unicode(), bytes + 28 + 2 * i);
        // A recognisable family, so that a refused record that still touched the caller's font
        // would be noticed.
        QFont font(QStringLiteral("Kept"));
        EXPECT_EQ(FontFromLogFont(record, font), c.font) << c.face.toStdString();
        if (!c.font) {
            EXPECT_EQ(font.family(), QStringLiteral("Kept")) << c.face.toStdString();
            continue;
        }
        QFont again;
        ASSERT_TRUE(FontFromLogFont(LogFontFromFont(font), again)) << c.face.toStdString();
        // Compared with the first reading and not with the stored face, since reading may tidy the
        // name, as with the blanks around "Sans Mono".
        EXPECT_EQ(again.family(), font.family());
        EXPECT_EQ(again.pixelSize(), 15);
    }
}

} // namespace
