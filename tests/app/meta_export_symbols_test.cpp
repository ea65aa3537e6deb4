// The register of MetaStock securities attached to exchange symbols
// ("MetaExport\Symbols\000" to "015"), the databases the application keeps
// until exit, and the toolbar switch of a slot's live quote export.
#include "support/ShellFixture.h"

#include "app/VormlinkApp.h"
#include "metastock/MsDatabase.h"
#include "session/RequestSocket.h"

#include <QDir>
#include <QFile>

namespace {

// Each test starts the application and gets a folder of real securities in the fixture's
// directory, since attaching checks that the folder can be read and holds the symbol. Entries are
// then checked through the profile, where the register keeps them.
class MetaExportSymbols : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        ASSERT_TRUE(Start());
        // One folder of 17 daily securities, S0 to S16.
        m_folder = m_dir.filePath(QStringLiteral("ms"));
        QDir().mkpath(m_folder);
        const QDateTime day(QDate(2024, 1, 10), QTime(0, 0), Qt::UTC);
        // Both ends are included, which gives 17 securities: one for each of the 16 entries and
        // one more that has to be refused when they are all taken.
        for (int i = 0; i <= 16; ++i) {
            CMsDatabase db;
            // The folder is set first, then the records are created, and AddSecurity comes last to
            // put them into the folder.
            db.m_strFolder = m_folder;
            ASSERT_TRUE(db.CreateSecurityRecords(QStringLiteral("Security"), QStringLiteral("S%1").arg(i), 1, QString(),
                                                 day, day, day, true, false));
            ASSERT_TRUE(db.AddSecurity()) << db.m_strError.toStdString();
        }
    }
    // Builds a database that is not yet attached and belongs to the caller. Leaving the folder out
    // means the fixture's own folder.
    std::unique_ptr<CMsDatabase> Database(const QString& symbol, const QString& folder = QString())
    {
        auto db = std::make_unique<CMsDatabase>(symbol, folder.isEmpty() ? m_folder : folder, QStringLiteral("TQBR"),
                                                QStringLiteral("SBER"), 1);
        // These three fields are what an attached entry stores as TimeFrame, Period and Fields.
        db->m_cInterval = 'D';
        db->m_nTimeBase = 0;
        db->m_nFieldCount = 6;
        return db;
    }
    // The number is padded to three digits, so entry 5 becomes "005".
    static QString Section(int entry) { return QStringLiteral("MetaExport\\Symbols\\%1").arg(entry, 3, 10, QChar(u'0')); }
    QString Text(int entry, const char* key) const
    {
        // The default text tells a key that was never written from one that holds empty text,
        // which is what detaching leaves behind.
        return ReadProfile()->GetProfileString(Section(entry), QLatin1String(key), QStringLiteral("<none>"));
    }
    // Here -1 stands for a missing key: an unused entry gives -1 for Attached, a detached one
    // gives 0.
    int Int(int entry, const char* key) const { return ReadProfile()->GetProfileInt(Section(entry), QLatin1String(key), -1); }

    QString m_folder;
};

TEST_F(MetaExportSymbols, EntriesFillInOrderAndRefuseWhatCannotBeAttached)
{
    std::unique_ptr<CMsDatabase> none;
    // The pointer is passed by reference and is emptied only on success, so after a refusal the
    // caller still owns the database. An empty pointer is refused as well.
    EXPECT_FALSE(App().AttachMetaExportSymbol(none));
    auto missing = Database(QStringLiteral("S0"), m_dir.filePath(QStringLiteral("nowhere")));
    EXPECT_FALSE(App().AttachMetaExportSymbol(missing)) << "an unreadable folder";
    EXPECT_TRUE(missing) << "the caller keeps what was refused";
    auto unknown = Database(QStringLiteral("NOPE"));
    EXPECT_FALSE(App().AttachMetaExportSymbol(unknown)) << "a security the folder lacks";

    auto first = Database(QStringLiteral("S0"));
    // The plain address is noted before ownership moves, to prove that the application keeps this
    // very object and not a copy.
    const CMsDatabase* kept = first.get();
    ASSERT_TRUE(App().AttachMetaExportSymbol(first));
    EXPECT_FALSE(first);
    ASSERT_EQ(App().MetaExportDatabases().size(), 1u);
    EXPECT_EQ(App().MetaExportDatabases()[0].get(), kept);
    EXPECT_EQ(Text(0, "MasterDir"), m_folder);
    EXPECT_EQ(Text(0, "Symbol"), QStringLiteral("S0"));
    EXPECT_EQ(Int(0, "TimeFrame"), int('D'));
    EXPECT_EQ(Int(0, "Period"), 0);
    EXPECT_EQ(Int(0, "Fields"), 6);
    EXPECT_EQ(Text(0, "SecBoard"), QStringLiteral("TQBR"));
    EXPECT_EQ(Text(0, "SecCode"), QStringLiteral("SBER"));
    EXPECT_EQ(Int(0, "Active"), 1);
    EXPECT_EQ(Int(0, "Attached"), 1);

    // The same symbol and folder in other letters: attached already.
    AppProfile()->WriteProfileString(Section(0), QStringLiteral("MasterDir"), m_folder.toUpper());
    AppProfile()->WriteProfileString(Section(0), QStringLiteral("Symbol"), QStringLiteral("s0"));
    auto twice = Database(QStringLiteral("S0"));
    EXPECT_FALSE(App().AttachMetaExportSymbol(twice));
    EXPECT_EQ(Int(1, "Attached"), -1) << "no second entry";
    // The original spelling is put back so that entry 0 is as it was attached.
    AppProfile()->WriteProfileString(Section(0), QStringLiteral("MasterDir"), m_folder);
    AppProfile()->WriteProfileString(Section(0), QStringLiteral("Symbol"), QStringLiteral("S0"));

    // Entries 1 to 15, then none left.
    for (int i = 1; i < 16; ++i) {
        auto db = Database(QStringLiteral("S%1").arg(i));
        ASSERT_TRUE(App().AttachMetaExportSymbol(db)) << i;
    }
    EXPECT_EQ(Text(15, "Symbol"), QStringLiteral("S15"));
    auto seventeenth = Database(QStringLiteral("S16"));
    EXPECT_FALSE(App().AttachMetaExportSymbol(seventeenth));
    // The refused database stays with the caller and is offered again once an entry is free.
    EXPECT_TRUE(seventeenth);

    // Detaching entry 5 empties it; the next attachment takes it.
    App().DetachMetaExportSymbol(5);
    EXPECT_EQ(Text(5, "Symbol"), QString());
    EXPECT_EQ(Text(5, "MasterDir"), QString());
    EXPECT_EQ(Int(5, "Attached"), 0);
    EXPECT_EQ(Int(5, "TimeFrame"), 0);
    ASSERT_TRUE(App().AttachMetaExportSymbol(seventeenth));
    EXPECT_EQ(Text(5, "Symbol"), QStringLiteral("S16"));
    // One from entry 0, fifteen from the loop and S16 make 17, though there are only 16 entries.
    // Detaching clears the entry in the profile but does not release its database.
    EXPECT_EQ(App().MetaExportDatabases().size(), 17u) << "a detached entry's database stays until exit";

    // At exit every database is let go.
    Stop();
    EXPECT_TRUE(App().MetaExportDatabases().empty());
}

TEST_F(MetaExportSymbols, TheExportSwitchTogglesTheSlotsQuoteExport)
{
    CRequestSocket* slot = App().GetSlot(0);
    // The export needs a file to write to, and a path in the test's own directory lets the test
    // check that it appears.
    slot->m_strExcelFile = m_dir.filePath(QStringLiteral("quotes.xlsx"));
    ASSERT_EQ(slot->m_nMetastock, 0);
    const CmdState off = App().Commands().State(32875);
    EXPECT_TRUE(off.enabled) << "always enabled";
    EXPECT_FALSE(off.checked);

    // The same command works both ways: the first run turns m_nMetastock from 0 to 1, and the
    // second run below turns it back. The check mark follows the slot's value each time.
    ASSERT_TRUE(App().Commands().Execute(32875));
    EXPECT_EQ(slot->m_nMetastock, 1);
    EXPECT_TRUE(QFile::exists(slot->m_strExcelFile)) << "the export started: its workbook is written";
    EXPECT_TRUE(App().Commands().State(32875).checked);

    ASSERT_TRUE(App().Commands().Execute(32875));
    EXPECT_EQ(slot->m_nMetastock, 0);
    EXPECT_FALSE(App().Commands().State(32875).checked);
    EXPECT_TRUE(App().Commands().State(32875).enabled);
}

} // namespace
