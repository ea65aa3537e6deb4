// Personal and hot lists read from the slot's profile sections into the rows
// a read has just created.
#include "support/Model.h"

#include "platform/Profile.h"
#include "tables/rows/BoardRows.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace model;
using testkit::BlockWriter;

namespace {

// Members are destroyed in reverse order, so the replica goes before the session and interface it
// points to; keep securities declared last.
class ProfileLists : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        profile = std::make_unique<CProfile>(dir.filePath(QStringLiteral("profile.ini")));
        // The application profile is a plain global pointer while the fixture owns the object, so
        // TearDown clears it before the profile is freed.
        SetAppProfile(profile.get());
        iface = LoadIface();
    }
    void TearDown() override { SetAppProfile(nullptr); }

    CLSecurity* LoadSecurity(int slot, const char* board, const char* code)
    {
        // The slot has to be set before the block is applied, because the row picks up its profile
        // values while it is being created.
        session.slot = slot;
        // Each call starts with an empty replica, so the row is new and reads the profile again.
        // Don't use a row from an earlier call after this point.
        securities = std::make_unique<CTableBase>();
        Bind(*securities, *iface, "SECURITIES", &session);
        BlockWriter w(Table(*iface, "SECURITIES"), false);
        w.FullRow({{"SECBOARD", board}, {"SECCODE", code}});
        EXPECT_EQ(Apply(*securities, w.Block(), true), 1);
        return static_cast<CLSecurity*>(securities->GetHead());
    }

    QTemporaryDir dir;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<CMicexIface> iface;
    FakeSession session;
    std::unique_ptr<CTableBase> securities;
};

TEST_F(ProfileLists, SecurityValuesAndTheirDefaults)
{
    // A section is named by list, table and two-digit slot. The key is the board followed by the
    // code, with a suffix for the further values.
    const QString sec03 = QStringLiteral("PersonalLists\\SECURITIES\\03");
    const QString hot03 = QStringLiteral("HotLists\\SECURITIES\\03");
    profile->WriteProfileInt(sec03, QStringLiteral("TQBRGAZP"), 0);
    profile->WriteProfileString(sec03, QStringLiteral("TQBRGAZP_Symbol"), QStringLiteral("GZ"));
    profile->WriteProfileInt(sec03, QStringLiteral("TQBRGAZP_Row"), 4);
    // A stored 7 is expected back as 1: a hot value counts as a flag, not as a number.
    profile->WriteProfileInt(hot03, QStringLiteral("TQBRGAZP"), 7);
    profile->WriteProfileString(sec03, QStringLiteral("TQBRLKOH_Symbol"), QStringLiteral("LK"));
    // An explicit 0 wins over the default that a symbol brings: LKOH has a symbol, yet its export
    // stays 0.
    profile->WriteProfileInt(sec03, QStringLiteral("TQBRLKOH_Export"), 0);

    struct Case {
        const char* code;
        int personal, hot;
        const char* symbol;
        int row, exported;
    };
    const Case cases[] = {
        {"SBER", 1, 0, "", -1, 0},   // never seen
        {"GAZP", 0, 1, "GZ", 4, 1},  // a symbol and no export value: exported
        {"LKOH", 1, 0, "LK", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const CLSecurity* s = LoadSecurity(3, "TQBR", c.code);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_bPersonal, c.personal);
        EXPECT_EQ(s->m_bHot, c.hot);
        EXPECT_EQ(s->PersonalSymbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(s->PersonalRow, c.row);
        EXPECT_EQ(s->PersonalExport, c.exported);
    }
}

TEST_F(ProfileLists, EachSlotReadsItsOwnSection)
{
    profile->WriteProfileInt(QStringLiteral("PersonalLists\\SECURITIES\\03"), QStringLiteral("TQBRSBER"), 0);
    profile->WriteProfileInt(QStringLiteral("HotLists\\SECURITIES\\12"), QStringLiteral("TQBRSBER"), 1);
    struct Case {
        int slot, personal, hot;
    };
    // Slot 3 finds only the personal 0. Slot 12 finds only the hot 1, so personal falls back to 1.
    // Slot 0 finds neither and shows both defaults.
    for (const Case& c : {Case{3, 0, 0}, Case{12, 1, 1}, Case{0, 1, 0}}) {
        const CLSecurity* s = LoadSecurity(c.slot, "TQBR", "SBER");
        EXPECT_EQ(s->m_bPersonal, c.personal) << c.slot;
        EXPECT_EQ(s->m_bHot, c.hot) << c.slot;
    }
}

TEST_F(ProfileLists, ValuesAreReadOnlyIntoNewRows)
{
    CLSecurity* s = LoadSecurity(1, "TQBR", "SBER");
    // Written after the row exists, so only a second read of the profile could bring this 0 into
    // it.
    profile->WriteProfileInt(QStringLiteral("PersonalLists\\SECURITIES\\01"), QStringLiteral("TQBRSBER"), 0);
    BlockWriter w(Table(*iface, "SECURITIES"), false);
    w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"SECID", 5}});
    ASSERT_EQ(Apply(*securities, w.Block()), 1);
    // The new SECID proves that the block reached this very row; without it an unchanged
    // m_bPersonal would prove nothing.
    EXPECT_EQ(s->SECID, 5);
    EXPECT_EQ(s->m_bPersonal, 1) << "an existing row keeps its value";
}

TEST_F(ProfileLists, IndexesArePersonalUnlessStoredOtherwise)
{
    session.slot = 2;
    // An index has no board, so its key is the INDEXCODE alone.
    profile->WriteProfileInt(QStringLiteral("PersonalLists\\INDEXES\\02"), QStringLiteral("RTSI"), 0);
    CTableBase t;
    Bind(t, *iface, "INDEXES", &session);
    BlockWriter w(Table(*iface, "INDEXES"), false);
    w.FullRow({{"INDEXCODE", "IMOEX"}}).FullRow({{"INDEXCODE", "RTSI"}});
    ASSERT_EQ(Apply(t, w.Block(), true), 1);
    EXPECT_EQ(t.FindRowByKey(QStringLiteral("IMOEX"))->m_bPersonal, 1);
    EXPECT_EQ(t.FindRowByKey(QStringLiteral("RTSI"))->m_bPersonal, 0);
}

} // namespace
