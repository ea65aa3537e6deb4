// Where Charts > New Security puts a security, as a trader makes one: name,
// symbol and a daily row typed, OK clicked. A folder named that is not there
// yet is made, and the folder can still be chosen with "..." after rows are
// typed (a trader whose first save failed chose again instead of typing the
// rows anew; the picker used to be grey once a row existed). A folder
// another program wrote in small letters gets its new data file in small
// letters beside the others ("f2.dat", never an "F2.DAT" that program does
// not see), and Charts > Open MetaStock Data... lists what was made.
#include "support/MsDialogFixture.h"

#include "app/AppSettings.h"
#include "controls/ListCtrlEx.h"
#include "metastock/dialogs/LoadDataDlg.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "platform/Profile.h"
#include "tests/support/RealInput.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <functional>
#include <tuple>

namespace {

using namespace MsDialogIds;
using namespace msfix;

const QString kSection = QStringLiteral("Dialogs\\NewMsSecurity");

// The row typed: 11 January 2024, open 10.5, high 12, low 9.25, close 11,
// volume 1500.
const UNIDATA kTypedRow{1240111, 0, 10.5f, 12, 9.25f, 11, 1500, 0};

class NewSecurityFolder : public msdialogs::Fixture {
protected:
    void SetUp() override
    {
        msdialogs::Fixture::SetUp();
        // Daily rows with opening prices from 10 January 2024.
        CProfile* p = AppProfile();
        p->WriteProfileInt(kSection, QStringLiteral("Periodicity"), 1);
        p->WriteProfileInt(kSection, QStringLiteral("OpeneningPrices"), 1);
        p->WriteProfileInt(kSection, QStringLiteral("OpenInterest"), 0);
        WriteProfileDateTime(*p, kSection, QStringLiteral("FirstDate"), QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
    }
    static void StartIn(const QString& folder)
    {
        AppProfile()->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), folder);
    }

    // Name, symbol and the row typed into the dialog.
    static void FillIn(CNewMsSecurityDlg& d)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        for (const auto& [id, text] : {std::pair{kName, "Brenvik Shipyards"}, std::pair{kSymbol, "BRVK"}}) {
            auto* edit = DialogCtl<QLineEdit>(d, id);
            ASSERT_NE(edit, nullptr);
            ClickControl(edit);
            realinput::Type(edit, QString::fromLatin1(text));
        }
        auto* grid = DialogCtl<CGridCtrl>(d, kGrid);
        ASSERT_NE(grid, nullptr);
        msdialogs::TypeRow(*grid, 1, {"11.01.2024", "10.5", "12", "9.25", "11", "1500"});
        ASSERT_EQ(d.m_database.GetRowCount(), 1);
    }

    // Charts > New Security with `act` run in the dialog, which should close
    // it; one left open (a save that failed) fails the test and is closed.
    void NewSecurityFromTheMenu(const std::function<void(CNewMsSecurityDlg&)>& act)
    {
        bool done = false;
        WhenModalDialog<CNewMsSecurityDlg>([&](CNewMsSecurityDlg& d) {
            act(d);
            if (d.isVisible()) {
                ADD_FAILURE() << "the dialog stayed open: " << m_boxes.join(u'\n').toStdString();
                d.reject();
            }
            done = true;
        });
        QString why;
        ASSERT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(), {QStringLiteral("Charts"), QStringLiteral("New Security")},
                                                 realinput::By::Mouse, &why))
            << why.toStdString();
        ASSERT_TRUE(PumpUntil([&] { return done && !QApplication::activeModalWidget(); }));
    }

    // Charts > Open MetaStock Data...: the symbols and record counts listed.
    QStringList ListedByOpenMetaStockData(const QString& shot)
    {
        QStringList listed;
        bool done = false;
        WhenModalDialog<CLoadDataDlg>([&](CLoadDataDlg& load) {
            if (auto* list = DialogCtl<CListCtrlEx>(load, kLoadList))
                for (int row = 0; row < list->GetItemCount(); ++row)
                    listed << list->GetItemText(row, 2) + u' ' + list->GetItemText(row, 9);
            msdialogs::Shot(&load, shot);
            EscapeFrom(load);
            done = true;
        });
        QString why;
        EXPECT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(),
                                                 {QStringLiteral("Charts"), QStringLiteral("Open MetaStock Data...")},
                                                 realinput::By::Mouse, &why))
            << why.toStdString();
        EXPECT_TRUE(PumpUntil([&] { return done && !QApplication::activeModalWidget(); }));
        return listed;
    }

    static QStringList OnDisk(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    Folder m_target;
};

TEST_F(NewSecurityFolder, AFolderNotThereIsMadeAndCanStillBeChosenAfterRowsAreTyped)
{
    const QString typed = m_target.File(QStringLiteral("Shares/daily"));
    const QString chosen = m_target.File(QStringLiteral("Exchange/shipyards"));
    StartIn(typed);
    NewSecurityFromTheMenu([&](CNewMsSecurityDlg& d) {
        FillIn(d);
        if (HasFatalFailure())
            return;
        // With a row typed the folder is still to be chosen.
        auto* browse = DialogCtl<QPushButton>(d, kBrowse);
        auto* folder = DialogCtl<QLineEdit>(d, kFolder);
        ASSERT_TRUE(browse && folder);
        EXPECT_EQ(folder->text(), typed);
        EXPECT_TRUE(browse->isEnabled()) << "the folder picker is grey once a row exists";
        EXPECT_FALSE(folder->isReadOnly());
        m_strPicked = chosen;
        ClickControl(browse);
        EXPECT_EQ(m_pickerTitles, QStringList{QStringLiteral("Select the folder that will contain the new security:")});
        EXPECT_EQ(folder->text(), chosen);
        msdialogs::Shot(&d, QStringLiteral("new_security_folder_chosen"));
        ClickControl(DialogCtl<QPushButton>(d, kOk));
    });
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    EXPECT_EQ(OnDisk(chosen), (QStringList{QStringLiteral("EMASTER"), QStringLiteral("F1.DAT"), QStringLiteral("MASTER")}));
    EXPECT_EQ(m_target.Read(QStringLiteral("Exchange/shipyards/F1.DAT")), DataFile(0x3F, {kTypedRow}));
    EXPECT_FALSE(QFileInfo::exists(typed)) << "the folder first typed was left";
    EXPECT_EQ(ListedByOpenMetaStockData(QStringLiteral("new_security_folder_listed")),
              QStringList{QStringLiteral("BRVK 1")});

    // Typed and never picked: made at OK all the same.
    const QString deeper = m_target.File(QStringLiteral("Exchange/more/daily"));
    StartIn(deeper);
    NewSecurityFromTheMenu([&](CNewMsSecurityDlg& d) {
        FillIn(d);
        if (!HasFatalFailure())
            ClickControl(DialogCtl<QPushButton>(d, kOk));
    });
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    EXPECT_EQ(OnDisk(deeper), (QStringList{QStringLiteral("EMASTER"), QStringLiteral("F1.DAT"), QStringLiteral("MASTER")}));
}

TEST_F(NewSecurityFolder, AFolderInSmallLettersGetsItsNewDataFileInSmallLetters)
{
    Security abcd;
    abcd.fileNumber = 1;
    const QByteArray master = DirectoryFile(53, {MasterRecord(abcd)});
    const QByteArray emaster = DirectoryFile(192, {EMasterRecord(abcd)});
    const QByteArray data = DataFile(0x3F, {{1240102, 0, 10, 11, 9, 10.5f, 100, 0}});
    m_target.Write(QStringLiteral("master"), master);
    m_target.Write(QStringLiteral("emaster"), emaster);
    m_target.Write(QStringLiteral("f1.dat"), data);
    StartIn(m_target.Path());

    NewSecurityFromTheMenu([&](CNewMsSecurityDlg& d) {
        FillIn(d);
        if (!HasFatalFailure())
            ClickControl(DialogCtl<QPushButton>(d, kOk));
    });
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    EXPECT_EQ(OnDisk(m_target.Path()), (QStringList{QStringLiteral("emaster"), QStringLiteral("f1.dat"),
                                                    QStringLiteral("f2.dat"), QStringLiteral("master")}));
    // The files as their formats have them: the new data file with the typed
    // row, each directory with its count raised and the new record after the
    // old one, which stays as it was.
    EXPECT_EQ(m_target.Read(QStringLiteral("f2.dat")), DataFile(0x3F, {kTypedRow}));
    EXPECT_EQ(m_target.Read(QStringLiteral("f1.dat")), data);
    for (const auto& [name, before, size] : {std::tuple{"master", master, 53}, std::tuple{"emaster", emaster, 192}}) {
        const QByteArray now = m_target.Read(QString::fromLatin1(name));
        ASSERT_EQ(now.size(), 3 * size) << name;
        EXPECT_EQ(Word(now, 0), 2) << name;
        EXPECT_EQ(now.mid(2, size - 2), before.mid(2, size - 2)) << name << ": the header's other bytes";
        EXPECT_EQ(now.mid(size, size), before.mid(size, size)) << name << ": the old record";
    }
    EXPECT_EQ(uint8_t(m_target.Read(QStringLiteral("master"))[2 * 53]), 2) << "MASTER: the file number";
    EXPECT_EQ(uint8_t(m_target.Read(QStringLiteral("emaster"))[2 * 192 + 2]), 2) << "EMASTER: the file number";
    EXPECT_EQ(ListedByOpenMetaStockData(QStringLiteral("new_security_small_letters_listed")),
              (QStringList{QStringLiteral("ABCD 1"), QStringLiteral("BRVK 1")}));
}

} // namespace
