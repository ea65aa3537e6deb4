// The Save Table dialog driven as a user would: the file dialog with its
// option panel, the file types and what they enable, OK writing the file or
// only applying the settings, the HTML options on a copy, and choices that
// are not taken (Cancel, a new gateway session meanwhile).
#include "support/DialogFixture.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tableviews/export/dialogs/ExportFileDialog.h"
#include "tableviews/export/dialogs/HtmlOptions.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace ExportDialogIds;
using dialogtest::DialogWindow;

// Opens a table of two securities with two columns and runs the modal save dialog on it through
// RunSaveTableDialog. That call blocks until the dialog closes, so a test first queues a WhenModal
// handler that works the controls and ends the dialog, then makes the call, then checks the
// exporter, the disk and the shell. Starting choices are set on the exporter and stored with
// SaveExportSettings before the dialog runs. Nested dialogs follow the same pattern, with the
// inner handler queued before the click that opens them.
class SaveTableDialog : public DialogWindow {
protected:
    SaveTableDialog()
    {
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("Сбербанк"), 2, 25050},
                        {"TQBR", "GAZP", QStringLiteral("Газпром"), 2, 16000}});
        Open(slot.m_SECURITIES);
        AddColumn("SECCODE", Code("SECURITIES", "SECCODE"), QStringLiteral("Code"));
        AddColumn("SHORTNAME", Code("SECURITIES", "SHORTNAME"), QStringLiteral("Name"));
        exporter.LoadExportSettings();
        // The dialog opens in the suite's folder.
        exporter.InitialDir = env.dir.path();
        // Stored as well as set, so that a later load of the settings finds the suite's folder
        // too.
        exporter.SaveExportSettings();
    }

    // Picks a file type as the user does, in the type list of the file dialog.
    static void ChooseType(CExportFileDialog& d, int type)
    {
        // File types count from 1 and combo items from 0, so type 1 is item 0. The combo and the
        // name edit are found by the object names Qt gives them in its own widget file dialog; a
        // native dialog would have neither.
        auto* combo = d.FileDialog()->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(combo, nullptr);
        QString why;
        EXPECT_TRUE(realinput::Pick(combo, combo->itemText(type - 1), &why)) << why.toStdString();
    }
    static void TypeName(CExportFileDialog& d, const QString& name)
    {
        auto* edit = d.FileDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A failed ASSERT leaves only this helper; the handler that called it goes on and still
        // closes the dialog.
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
    }
    static QPushButton* OkButton(CExportFileDialog& d) { return Ctl<QPushButton>(d, kOk); }
    // A left click at the middle of the control, through its window.
    static void ClickOn(QWidget* control)
    {
        QString why;
        EXPECT_TRUE(realinput::Click(control, QPoint(), Qt::LeftButton, Qt::NoModifier, &why)) << why.toStdString();
    }

    // Built after the base fixture, whose view and host it works on, and before the constructor
    // body that loads its settings.
    CTableExport exporter{view, host};
};

TEST_F(SaveTableDialog, OkWritesTheChosenTypeAndKeepsTheChoices)
{
    // Filled inside the handler and compared after the dialog has returned, so one check shows the
    // whole sequence of states.
    QStringList seen;
    WhenModal<CExportFileDialog>([&](CExportFileDialog& d) {
        seen << d.windowTitle() << OkButton(d)->text();
        // Read before a type is chosen, while the dialog still has its default, the workbook, for
        // which the HTML options are off.
        seen << QString::number(Ctl(d, kHtmlOptions)->isEnabled()) << QString::number(Ctl(d, kSaveCheckedBox)->isEnabled())
             << QString::number(Ctl(d, kSaveMarkedBox)->isEnabled()) << QString::number(Ctl(d, kAutoExportPeriod)->isEnabled());
        ChooseType(d, kFileHtml);
        seen << QString::number(Ctl(d, kHtmlOptions)->isEnabled());
        // Typed without an extension: the chosen type adds it, and the file becomes page.htm.
        TypeName(d, QStringLiteral("page"));
        ClickOn(Ctl<QCheckBox>(d, kSaveSelectionBox));
        ClickOn(Ctl<QCheckBox>(d, kFieldCaption));
        d.resize(760, 520);
        SaveScreenshot(&d, QStringLiteral("export_save_table"));
        QTest::mouseClick(OkButton(d), Qt::LeftButton);
    });
    // Rows count from 0, so this is GAZP. It is set before the dialog runs, because OK writes the
    // file before the call returns.
    view.selected = {1};
    ASSERT_TRUE(RunSaveTableDialog(exporter, 3, nullptr));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Demo: Save Table"), QStringLiteral("Save"), QStringLiteral("0"),
                                 QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}))
        << "Options.. only for the HTML page; Save Checked and Save Marked stay off; no period without auto export";

    const QString path = env.dir.filePath(QStringLiteral("page.htm"));
    EXPECT_EQ(exporter.PathName, path);
    EXPECT_EQ(exporter.FileName, QStringLiteral("page.htm"));
    EXPECT_EQ(exporter.FileExt, QStringLiteral("htm"));
    EXPECT_EQ(exporter.FilterIndex, kFileHtml);
    EXPECT_EQ(exporter.InitialDir, env.dir.path() + u'/');
    EXPECT_EQ(exporter.SaveSelection, 1);
    EXPECT_EQ(exporter.Html.FieldCaption, 0) << "the switch was on by default and clicked off";
    // The selected row only, headed by field names.
    const QString page = ReadText(path);
    EXPECT_TRUE(page.startsWith(QStringLiteral("<html>\r\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("<b>SECCODE</b>")));
    EXPECT_TRUE(page.contains(QStringLiteral(">GAZP<")));
    EXPECT_FALSE(page.contains(QStringLiteral(">SBER<")));
    EXPECT_EQ(host.waitCursors, 0);
    EXPECT_TRUE(registered.empty()) << "the dialog left the slot's window list";
    EXPECT_EQ(shell.statsUpdates, std::vector<int>{0}) << "the table statistics redraw";

    // The settings were stored: another window of the table reads them.
    CTableExport other(view, host);
    other.LoadExportSettings();
    // The casts compare the settings base alone, leaving out whatever else the two exporters hold.
    EXPECT_EQ(static_cast<const ExportSettings&>(other), static_cast<const ExportSettings&>(exporter));
}

TEST_F(SaveTableDialog, WithAutoExportOnOkOnlyAppliesAndThePeriodCounts)
{
    exporter.AutoExport = 1;
    exporter.AutoExportPeriod = 1;
    exporter.PathName = env.dir.filePath(QStringLiteral("auto.txt"));
    exporter.SaveExportSettings();
    // The host's clock reading at the time of OK, expected below as the last export time.
    host.tick = 777;
    QStringList seen;
    WhenModal<CExportFileDialog>([&](CExportFileDialog& d) {
        seen << OkButton(d)->text() << QString::number(Ctl(d, kAutoExportPeriod)->isEnabled());
        auto* spin = Ctl(d, kAutoExportSpin);
        auto* down = spin->findChild<QAbstractButton*>(QStringLiteral("down"));
        auto* up = spin->findChild<QAbstractButton*>(QStringLiteral("up"));
        // The period starts at 1: the first click brings it to 0, the second must leave it there.
        ClickOn(down);
        ClickOn(down);
        seen << Ctl<QLineEdit>(d, kAutoExportPeriod)->text();  // never below 0
        // The step counts from the text in the edit, so 29 and one click up give the 30 expected
        // after OK.
        Ctl<QLineEdit>(d, kAutoExportPeriod)->setText(QStringLiteral("29"));
        ClickOn(up);
        ChooseType(d, kFileText);
        TypeName(d, QStringLiteral("auto"));
        QTest::mouseClick(OkButton(d), Qt::LeftButton);
    });
    ASSERT_TRUE(RunSaveTableDialog(exporter, 3, nullptr));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Apply"), QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(exporter.AutoExportPeriod, 30);
    EXPECT_EQ(slot.m_SECURITIES.AutoExportPeriod, 30) << "the replica's copy for the statistics";
    EXPECT_EQ(exporter.FilterIndex, kFileText);
    EXPECT_FALSE(QFile::exists(env.dir.filePath(QStringLiteral("auto.txt")))) << "the next automatic run writes it";
    EXPECT_EQ(exporter.m_nLastExportTime, 777u) << "the period starts anew";

    // Switching automatic export off in the dialog: the period is greyed.
    WhenModal<CExportFileDialog>([&](CExportFileDialog& d) {
        // Automatic export is still on from the first run, so this click turns it off.
        ClickOn(Ctl<QCheckBox>(d, kAutoExport));
        EXPECT_FALSE(Ctl(d, kAutoExportPeriod)->isEnabled());
        EXPECT_FALSE(Ctl(d, kAutoExportSpin)->isEnabled());
        // Rejecting the inner file dialog ends the whole save dialog, and the call returns false.
        d.FileDialog()->reject();
    });
    EXPECT_FALSE(RunSaveTableDialog(exporter, 3, nullptr));
    EXPECT_EQ(exporter.AutoExport, 1) << "Cancel takes nothing";
}

TEST_F(SaveTableDialog, HtmlOptionsWorkOnACopyThatOnlyOkBringsBack)
{
    exporter.FilterIndex = kFileHtml;
    exporter.Html.HtmlHeading1Text = QStringLiteral("Board");
    exporter.SaveExportSettings();
    // Kept outside the handlers, so it ends up with the record the second options dialog opened
    // with. That one must again say "Board" with the caption on, although the first was edited
    // before its Cancel.
    HTML_OPTIONS shown;
    WhenModal<CExportFileDialog>([&](CExportFileDialog& d) {
        // First Cancel, then OK, in the options dialog.
        for (const bool ok : {false, true}) {
            bool answered = false;
            // Queued before the button is clicked, since that click does not return until the
            // options dialog has closed.
            WhenModal<CHtmlOptions>([&, ok](CHtmlOptions& o) {
                shown = o.m_options;
                QLineEdit* heading = Ctl<QLineEdit>(o, kHeadingText);
                QString why;
                EXPECT_TRUE(realinput::Click(heading, QPoint(), Qt::LeftButton, Qt::NoModifier, &why)) << why.toStdString();
                // Selects the old heading so that the keys replace it; otherwise "Quotes" would be
                // added to "Board".
                QTest::keyClick(heading, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(heading, QStringLiteral("Quotes"));
                EXPECT_TRUE(realinput::Click(Ctl<QCheckBox>(o, kHtmlFieldCaption), QPoint(), Qt::LeftButton,
                                             Qt::NoModifier, &why))
                    << why.toStdString();
                answered = realinput::Click(Ctl<QPushButton>(o, ok ? kOk : kCancel), QPoint(), Qt::LeftButton,
                                            Qt::NoModifier, &why);
                EXPECT_TRUE(answered) << why.toStdString();
            });
            // The dialog's own "HTML Options..." button, clicked.
            QString why;
            ASSERT_TRUE(realinput::Click(Ctl<QPushButton>(d, kHtmlOptions), QPoint(), Qt::LeftButton, Qt::NoModifier, &why))
                << why.toStdString();
            EXPECT_TRUE(answered) << "the options dialog ran inside the click";
            // After Cancel the save dialog's own copy is as before; after OK it has the typed
            // heading.
            EXPECT_EQ(d.m_html.HtmlHeading1Text, ok ? QStringLiteral("Quotes") : QStringLiteral("Board"));
            EXPECT_EQ(Ctl<QCheckBox>(d, kFieldCaption)->isChecked(), !ok) << "the caption switch follows the options' OK";
        }
        // The save dialog itself is cancelled, so the call returns false even though the options
        // were accepted inside it.
        d.FileDialog()->reject();
    });
    EXPECT_FALSE(RunSaveTableDialog(exporter, 3, nullptr));
    EXPECT_EQ(shown.HtmlHeading1Text, QStringLiteral("Board"));
    EXPECT_EQ(shown.FieldCaption, 1) << "taken from Full Field Caption";
    EXPECT_EQ(shell.currentSlot, 3) << "the options dialog makes its slot current";
    // One refill for each of the two options dialogs, the cancelled one included.
    EXPECT_EQ(shell.refills, 2);
}

TEST_F(SaveTableDialog, ChoicesOfAReplacedSessionAreNotTaken)
{
    // The session the dialog opens under; the handler moves it to 42 just before OK, so the two no
    // longer match.
    slot.m_nSessionID = 41;
    WhenModal<CExportFileDialog>([&](CExportFileDialog& d) {
        TypeName(d, QStringLiteral("late"));
        ChooseType(d, kFileCsv);
        slot.m_nSessionID = 42;  // the gateway began a new session meanwhile
        QTest::mouseClick(OkButton(d), Qt::LeftButton);
    });
    EXPECT_FALSE(RunSaveTableDialog(exporter, 3, nullptr));
    EXPECT_FALSE(QFile::exists(env.dir.filePath(QStringLiteral("late.csv"))));
    // The CSV choice was dropped along with the file: the exporter still has the type it started
    // with.
    EXPECT_EQ(exporter.FilterIndex, kFileWorkbook);

    // A slot without a session refuses the dialog: it does not open.
    EXPECT_FALSE(RunSaveTableDialog(exporter, 2, nullptr));
}

} // namespace
