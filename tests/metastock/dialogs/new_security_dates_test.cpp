// The dates of a new MetaStock security, as a trader makes one and as other
// programs read it. Charts > New Security: name and symbol typed, the first
// date set to 16 December 2026, two daily rows typed into the grid for the
// 14th and 15th, OK. The folder is then read by a reader of the published
// file layout written apart from ours (ms_folder_reader.py, standard Python
// only): MASTER and EMASTER name the first and last dates of the rows the
// data file holds, not the dialog's first date, which used to stand in the
// directory after its last one. Charts > Open MetaStock Data... then lists
// both dates in their own century; a first date after the last one (as such
// a directory has it) read as a century earlier showed 16.12.1926.
#include "support/MsDialogFixture.h"

#include "app/AppSettings.h"
#include "controls/GridCtrl.h"
#include "controls/ListCtrlEx.h"
#include "metastock/dialogs/LoadDataDlg.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "platform/Profile.h"
#include "tests/support/RealInput.h"

#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>

namespace {

using namespace MsDialogIds;
using namespace msfix;

const QString kSection = QStringLiteral("Dialogs\\NewMsSecurity");

// The folder as the independent reader prints it; an empty object (and a
// failed test) when it could not read it.
QJsonObject ReadIndependently(const QString& folder)
{
    QProcess reader;
    reader.start(QStringLiteral("python3"), {QStringLiteral(VL_MS_FOLDER_READER), folder});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        ADD_FAILURE() << "the reader failed: " << reader.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

class NewSecurityDates : public msdialogs::Fixture {
protected:
    void SetUp() override
    {
        msdialogs::Fixture::SetUp();
        // Daily rows with opening prices, kept from the last security.
        CProfile* p = AppProfile();
        p->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), m_target.Path());
        p->WriteProfileInt(kSection, QStringLiteral("Periodicity"), 1);
        p->WriteProfileInt(kSection, QStringLiteral("OpeneningPrices"), 1);
        p->WriteProfileInt(kSection, QStringLiteral("OpenInterest"), 0);
        WriteProfileDateTime(*p, kSection, QStringLiteral("FirstDate"), QDateTime(QDate(2026, 11, 2), QTime(0, 0)));
    }

    // Name, symbol and first date (16.12.2026) typed, then two daily rows
    // for the two days before it.
    static void FillIn(CNewMsSecurityDlg& d)
    {
        auto* name = DialogCtl<QLineEdit>(d, kName);
        auto* symbol = DialogCtl<QLineEdit>(d, kSymbol);
        auto* first = DialogCtl<QDateEdit>(d, kFirstDate);
        auto* grid = DialogCtl<CGridCtrl>(d, kGrid);
        ASSERT_TRUE(name && symbol && first && grid);
        ClickControl(name);
        realinput::Type(name, QStringLiteral("Brenvik Shipyards"));
        ClickControl(symbol);
        realinput::Type(symbol, QStringLiteral("BRVK"));
        ASSERT_EQ(name->text().toStdString(), "Brenvik Shipyards");
        ASSERT_EQ(symbol->text().toStdString(), "BRVK");
        // The first date: its day chosen by a double click, then the
        // digits, section by section.
        QString why;
        ASSERT_TRUE(realinput::DoubleClick(first, QPoint(6, first->height() / 2), &why)) << why.toStdString();
        realinput::Type(first, QStringLiteral("16122026"));
        ASSERT_EQ(first->date().toString(Qt::ISODate).toStdString(), "2026-12-16") << first->text().toStdString();

        // Rows for two days before it: the first date only proposes one.
        msdialogs::TypeIntoCell(*grid, 1, 1, QStringLiteral("14.12.2026"));
        int col = 2;
        for (const char* value : {"318.2", "320", "317.15", "319.5", "1500"})
            msdialogs::TypeIntoCell(*grid, 1, col++, QString::fromLatin1(value));
        msdialogs::TypeIntoCell(*grid, 2, 1, QStringLiteral("15.12.2026"));
        col = 2;
        for (const char* value : {"319.5", "321.25", "318", "320.75", "2500"})
            msdialogs::TypeIntoCell(*grid, 2, col++, QString::fromLatin1(value));
        ASSERT_EQ(d.m_database.GetRowCount(), 2);
        EXPECT_EQ(grid->GetItemText(1, 1).toStdString(), "14.12.26");
        EXPECT_EQ(grid->GetItemText(2, 1).toStdString(), "15.12.26");
        EXPECT_EQ(grid->GetItemText(1, 2).toStdString(), "318.2");
    }

    Folder m_target;
};

TEST_F(NewSecurityDates, TheDirectoryNamesTheDatesOfTheRowsWrittenAndTheListReadsThemInTheirCentury)
{
    bool saved = false;
    WhenModalDialog<CNewMsSecurityDlg>([&](CNewMsSecurityDlg& d) {
        FillIn(d);
        // A step that failed leaves nothing open behind it.
        if (HasFatalFailure()) {
            d.reject();
            return;
        }
        msdialogs::Shot(&d, QStringLiteral("new_security_dates"));
        saved = true;
        ClickControl(DialogCtl<QPushButton>(d, kOk));
    });
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(), {QStringLiteral("Charts"), QStringLiteral("New Security")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return saved && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();

    // The folder as another program reads it.
    const QJsonObject folder = ReadIndependently(m_target.Path());
    const QJsonArray master = folder.value(QStringLiteral("master")).toArray();
    const QJsonArray emaster = folder.value(QStringLiteral("emaster")).toArray();
    ASSERT_EQ(master.size(), 1);
    ASSERT_EQ(emaster.size(), 1);
    const QJsonObject m = master[0].toObject(), e = emaster[0].toObject();
    EXPECT_EQ(m.value(QStringLiteral("symbol")).toString().toStdString(), "BRVK");
    EXPECT_EQ(e.value(QStringLiteral("symbol")).toString().toStdString(), "BRVK");
    const QJsonArray rows = folder.value(QStringLiteral("data")).toObject().value(
        QString::number(m.value(QStringLiteral("file")).toInt())).toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonArray firstRow = rows[0].toArray(), lastRow = rows[1].toArray();
    EXPECT_EQ(firstRow[0].toInt(), 20261214);
    EXPECT_EQ(lastRow[0].toInt(), 20261215);
    EXPECT_DOUBLE_EQ(firstRow[1].toDouble(), double(318.2f));
    EXPECT_EQ(lastRow[5].toDouble(), 2500.0);
    for (const QJsonObject& record : {m, e}) {
        EXPECT_EQ(record.value(QStringLiteral("first")).toInt(), firstRow[0].toInt()) << "the first row's date";
        EXPECT_EQ(record.value(QStringLiteral("last")).toInt(), lastRow[0].toInt()) << "the last row's date";
    }

    // Charts > Open MetaStock Data... lists the dates as written.
    QStringList listed;
    WhenModalDialog<CLoadDataDlg>([&](CLoadDataDlg& load) {
        auto* list = DialogCtl<CListCtrlEx>(load, kLoadList);
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 2) == QLatin1String("BRVK"))
                listed << list->GetItemText(row, 3) << list->GetItemText(row, 4);
        msdialogs::Shot(&load, QStringLiteral("new_security_dates_listed"));
        EscapeFrom(load);
    });
    ASSERT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(),
                                             {QStringLiteral("Charts"), QStringLiteral("Open MetaStock Data...")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !listed.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(listed.join(u' ').toStdString(), "14.12.2026 15.12.2026");
}

// A directory whose first date lies after its last one (another program's,
// or one this terminal wrote before) reads both in the century their
// digits name, in every column that shows them.
TEST_F(NewSecurityDates, OpenMetaStockDataReadsEveryDateInTheCenturyItsDigitsName)
{
    Security s;
    s.fileNumber = 1;
    s.symbol = "BRVK";
    s.name = "Brenvik Shipyards";
    s.firstDate = 1261216;
    s.lastDate = 1261215;
    m_target.Write(QStringLiteral("MASTER"), DirectoryFile(53, {MasterRecord(s)}));
    m_target.Write(QStringLiteral("EMASTER"), DirectoryFile(192, {EMasterRecord(s)}));
    AppProfile()->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), m_target.Path());

    QStringList listed;
    WhenModalDialog<CLoadDataDlg>([&](CLoadDataDlg& load) {
        auto* list = DialogCtl<CListCtrlEx>(load, kLoadList);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 1);
        listed << list->GetItemText(0, 3) << list->GetItemText(0, 4);
        msdialogs::Shot(&load, QStringLiteral("load_list_century"));
        EscapeFrom(load);
    });
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(),
                                             {QStringLiteral("Charts"), QStringLiteral("Open MetaStock Data...")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !listed.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(listed.join(u' ').toStdString(), "16.12.2026 15.12.2026");
}

} // namespace
