// Convert Data and the report commands: the conversion options of the slot
// (OK only with a ticker, stored in the slot and its profile section on OK
// alone), then the file dialogs that lead to the MetaExport workbook and the
// trade report, and the file choices they keep.
#include "controls/FileDialogEx.h"
#include "platform/Profile.h"
#include "support/DialogFixture.h"
#include "tables/rows/Trade.h"
#include "tableviews/export/dialogs/ConvertDataDlg.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace ExportDialogIds;
using dialogtest::DialogWindow;

// Covers the route from a table window to a converted workbook or a trade report, with real
// dialogs answered by handlers that are set up before the call that opens them. The fixture gives
// the slot known conversion options and two securities. The tests then compare three places: the
// slot's fields, the profile sections and the files written to the temporary folder. Options are
// filed under the slot number, file choices under the table name.
class ConvertData : public DialogWindow {
protected:
    ConvertData()
    {
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("Сбербанк"), 2}, {"TQBR", "GAZP", QStringLiteral("Газпром"), 2}});
        // These three values differ from the ones the first test enters (15, 2 and 0), so a store
        // on Cancel, or a missing store on OK, shows up.
        slot.m_nMinutesPerBar = 5;
        slot.m_nConvVolumeType = 0;
        slot.m_nConvertSelection = 1;
    }

    int ProfileInt(const QString& section, const char* key) const
    {
        // The default of -1 stands for a key that was never written; no option stored in these
        // tests has that value.
        return env.profile->GetProfileInt(section, QLatin1String(key), -1);
    }

    // Answers the file dialog of a report with a name and a file type.
    void AnswerFileDialog(const QString& name, int type, QString* proposed = nullptr)
    {
        // Captured by value, because the handler runs after this function has returned. The string
        // behind proposed must outlive the dialog.
        WhenModal<CFileDialogEx>([=, this](CFileDialogEx& d) {
            // The suggested name is read before selectFile replaces it.
            if (proposed)
                *proposed = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            // File types count from 1 and the filter list from 0, so type 2 picks
            // nameFilters()[1].
            d.selectNameFilter(d.nameFilters().value(type - 1));
            d.selectFile(env.dir.filePath(name));
            SaveScreenshot(&d, QStringLiteral("export_report_file_") + name);
            // QFileDialog declares accept as protected, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(&d, "accept");
        });
    }

    CTableExport exporter{view, host};
};

TEST_F(ConvertData, OkNeedsATickerAndStoresTheOptions)
{
    // Cancel goes first: after an OK pass the slot would hold 15, 2 and 0, and the profile keys
    // would exist, so neither the opening values nor the -1 checks would hold.
    for (const bool ok : {false, true}) {
        CConvertDataDlg d(3, nullptr);
        ASSERT_TRUE(d.OnInitDialog());
        d.show();   // its controls are clicked
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(Ctl<QLineEdit>(d, kMinutesPerBar)->text(), QStringLiteral("5")) << "the slot's options";
        EXPECT_TRUE(Ctl<QRadioButton>(d, kVolumeLots)->isChecked());
        EXPECT_TRUE(Ctl<QCheckBox>(d, kConvertSelection)->isChecked());
        auto* okButton = Ctl<QPushButton>(d, kOk);
        // The last ticker stays in the field and keeps OK enabled for the click further down.
        for (const char* ticker : {"", "   ", " SBER "}) {
            Ctl<QLineEdit>(d, kTicker)->setText(QString::fromLatin1(ticker));
            EXPECT_EQ(okButton->isEnabled(), QString::fromLatin1(ticker).trimmed().size() > 0) << '"' << ticker << '"';
        }
        Ctl<QLineEdit>(d, kMinutesPerBar)->setText(QStringLiteral("1"));
        auto* down = Ctl(d, kMinutesSpin)->findChild<QAbstractButton*>(QStringLiteral("down"));
        // Two clicks down from 1: the first reaches 0 and the second must stay there instead of
        // going to -1.
        ClickControl(down);
        ClickControl(down);
        EXPECT_EQ(Ctl<QLineEdit>(d, kMinutesPerBar)->text(), QStringLiteral("0"));
        Ctl<QLineEdit>(d, kMinutesPerBar)->setText(QStringLiteral("15"));
        CheckByClick(Ctl<QRadioButton>(d, kVolumeMoney));
        CheckByClick(Ctl<QCheckBox>(d, kConvertSelection), false);
        if (ok)
            SaveScreenshot(&d, QStringLiteral("export_convert_data"));
        ClickControl(Ctl<QPushButton>(d, ok ? kOk : kCancel));
        // Blanks are ignored when deciding whether OK is enabled, but the stored ticker keeps
        // them.
        EXPECT_EQ(d.m_strTicker, ok ? QStringLiteral(" SBER ") : QString());
        EXPECT_EQ(slot.m_nMinutesPerBar, ok ? 15 : 5);
        EXPECT_EQ(slot.m_nConvVolumeType, ok ? 2 : 0);
        EXPECT_EQ(slot.m_nConvertSelection, ok ? 0 : 1);
        // The slot number is written with two digits, so slot 3 gives section 03.
        const QString section = QStringLiteral("Metastock\\03");
        EXPECT_EQ(ProfileInt(section, "MinutesPerBar"), ok ? 15 : -1);
        EXPECT_EQ(ProfileInt(section, "ConvVolumeType"), ok ? 2 : -1);
        EXPECT_EQ(ProfileInt(section, "ConvertSelection"), ok ? 0 : -1);
    }
}

TEST_F(ConvertData, TheWorkbookOfTheFilteredSecurityUnderItsTicker)
{
    Open(slot.m_ALL_TRADES);
    AddColumn("SECCODE", Code("ALL_TRADES", "SECCODE"), QStringLiteral("Code"));
    // A symbol unlike the security code shows which of the two the dialog offers.
    Security("TQBR", "SBER")->PersonalSymbol = QStringLiteral("SBRF");
    for (int minute : {1, 3, 17})
        AddTrade<CLBaseTrade>(slot.m_ALL_TRADES, "TQBR", "SBER", "B", QTime(10, minute), 25000 + minute, 1, 0);
    slot.m_ALL_TRADES.RefreshView(true, false);
    slot.m_nConvertSelection = 0;

    // No security to filter on: nothing opens.
    EXPECT_FALSE(RunConvertDataDialog(exporter, 3, nullptr));

    slot.m_ALL_TRADES.FilterBoardID = QStringLiteral("TQBR");
    slot.m_ALL_TRADES.FilterSecCode = QStringLiteral("SBER");
    QString ticker, proposed;
    // The file dialog opens once this one has closed, so its handler is set up from inside this
    // one, after the OK click.
    WhenModal<CConvertDataDlg>([&](CConvertDataDlg& d) {
        ticker = Ctl<QLineEdit>(d, kTicker)->text();
        ClickControl(Ctl<QPushButton>(d, kOk));
        AnswerFileDialog(QStringLiteral("bars"), 1, &proposed);
    });
    ASSERT_TRUE(RunConvertDataDialog(exporter, 3, nullptr));
    EXPECT_EQ(ticker, QStringLiteral("SBRF")) << "the security's export symbol";
    // The suggested file name is the ticker in lower case.
    EXPECT_EQ(proposed, QStringLiteral("sbrf"));
    const QByteArray book = ReadAll(Path("bars.xlsx"));
    // An xlsx workbook is a ZIP archive, which begins with the letters PK. The name was given as
    // "bars", so the extension came from the chosen type.
    EXPECT_TRUE(book.startsWith("PK")) << "a workbook";
    const QString section = QStringLiteral("Metastock\\ALL_TRADES");
    EXPECT_EQ(env.profile->GetProfileString(section, QStringLiteral("FileExt"), QString()), QStringLiteral("xlsx"));
    EXPECT_EQ(env.profile->GetProfileString(section, QStringLiteral("InitialDir"), QString()), env.dir.path() + u'/');
    EXPECT_TRUE(registered.empty());
}

TEST_F(ConvertData, TheTradeReportGoesWhereItsFileTypeSays)
{
    // Only a TRADES window reports: elsewhere no file dialog opens.
    Open(slot.m_SECURITIES);
    EXPECT_FALSE(RunTradeReportDialog(exporter, 3, false, nullptr));
    // The same view is opened on another table next, so this one lets go of it first.
    slot.m_SECURITIES.DetachView();

    Open(slot.m_TRADES);
    AddColumn("SECCODE", Code("TRADES", "SECCODE"), QStringLiteral("Code"));
    // The amount is held in hundredths here: 123450 is written to the report as 1234.50.
    AddTrade<CLTrade>(slot.m_TRADES, "TQBR", "SBER", "B", QTime(10, 0), 25000, 10, 123450);
    slot.m_TRADES.RefreshView(true, false);

    QString proposed;
    AnswerFileDialog(QStringLiteral("report"), 2, &proposed);
    ASSERT_TRUE(RunTradeReportDialog(exporter, 3, false, nullptr));
    EXPECT_EQ(proposed, QStringLiteral("trades"));
    const QString text = ReadText(Path("report.csv"));
    // The window's one added column is titled Code, yet the report starts with a time heading: its
    // columns are its own, separated by semicolons.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Время;"))) << qPrintable(text.left(40));
    EXPECT_TRUE(text.contains(QStringLiteral("1234.50"))) << "the amount of the trade";
    EXPECT_EQ(env.profile->GetProfileInt(QStringLiteral("Reports\\TRADES"), QStringLiteral("FilterIndex"), 0), 2);
    EXPECT_EQ(env.profile->GetProfileString(QStringLiteral("Reports\\TRADES"), QStringLiteral("FileExt"), QString()),
              QStringLiteral("csv"));

    // Cancel writes nothing and keeps the stored choice.
    WhenModal<CFileDialogEx>([](CFileDialogEx& d) { d.reject(); });
    EXPECT_FALSE(RunTradeReportDialog(exporter, 3, false, nullptr));
    EXPECT_EQ(env.profile->GetProfileInt(QStringLiteral("Reports\\TRADES"), QStringLiteral("FilterIndex"), 0), 2);
}

} // namespace
