// The workbook chooser of the live quote export: a new name is created as an
// empty workbook once the user agrees, an existing workbook is left as it
// is, the chosen folder and file type are remembered, and a cancel or a
// failed creation remembers nothing. The Export page's "..." shows the
// chosen file.
#include "support/ModalScript.h"
#include "support/ShellFixture.h"

#include "app/AppMessageBox.h"
#include "app/Options.h"
#include "app/OptionsPageMetastock.h"
#include "session/RequestSocket.h"
#include "tests/support/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

constexpr char kSection[] = "Metastock";

class MetaExportWorkbook : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        ASSERT_TRUE(Start());
    }
    QString Folder() const { return m_dir.filePath(QStringLiteral("books")); }

    // Answers the file dialog once it shows: picks `file` (typed into the
    // dialog as a user would), or cancels when it is empty; a grab is saved.
    void AnswerDialog(const QString& file, const QString& screenshot = QString())
    {
        WhenModal([this, file, screenshot](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The dialog lists its folder in the background: it is answered
            // once the listing is in, as a user would.
            auto* model = dialog->findChild<QFileSystemModel*>();
            auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            const QString folder = dialog->directory().absolutePath();
            const auto entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
            EXPECT_TRUE(PumpUntil([&] { return !model || model->rowCount(model->index(folder)) >= entries; }));
            m_seenFolder = dialog->directory().absolutePath();
            m_seenFilter = dialog->selectedNameFilter();
            if (nameEdit)
                m_seenName = nameEdit->text();
            if (!screenshot.isEmpty())
                SaveScreenshot(dialog, screenshot);
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed: once the name field has the focus, the dialog leaves
            // its text to the user.
            if (nameEdit)
                nameEdit->setText(file);
            else
                dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
            // A create prompt answered No leaves the dialog open.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    QString Stored(const char* key) const
    {
        return ReadProfile()->GetProfileString(QString::fromLatin1(kSection), QString::fromLatin1(key),
                                               QStringLiteral("<none>"));
    }

    QString m_seenFolder;
    QString m_seenFilter;
    QString m_seenName;
};

TEST_F(MetaExportWorkbook, ANewNameBecomesAnEmptyWorkbookAndItsFolderIsRemembered)
{
    const QString path = Folder() + QStringLiteral("/Quotes.xlsx");
    m_nBoxAnswer = kAnswerYes;
    AnswerDialog(path, QStringLiteral("app_meta_export_workbook_dialog"));
    QString chosen = QStringLiteral("Export00.xls");
    ASSERT_TRUE(App().ChooseMetaExportWorkbook(chosen));
    EXPECT_EQ(chosen, path);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].contains(QStringLiteral("Quotes.xlsx\nThis file does not exist.\nDo you want to create it?")))
        << m_boxes[0].toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(2) == "PK") << "an Office Open workbook is a zip archive";
    EXPECT_EQ(Stored("InitialDir"), Folder());
    EXPECT_EQ(Stored("FilterIndex"), QStringLiteral("1"));
    // The relative default folder is the data folder, where relative export
    // files live; the type offered first names no program.
    EXPECT_EQ(m_seenFilter, QStringLiteral("Workbooks (*.xlsx)"));
    // The stored name is proposed in its own case, as the workbook the
    // export writes for it.
    EXPECT_EQ(m_seenName, QStringLiteral("Export00.xlsx"));
    EXPECT_EQ(QDir(m_seenFolder).canonicalPath(), QDir(m_dir.filePath(QStringLiteral("data"))).canonicalPath());

    // The name without its type gets ".xlsx"; the dialog opens in the folder remembered.
    m_boxes.clear();
    AnswerDialog(Folder() + QStringLiteral("/Second"));
    ASSERT_TRUE(App().ChooseMetaExportWorkbook(chosen));
    EXPECT_EQ(chosen, Folder() + QStringLiteral("/Second.xlsx"));
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(m_seenFolder, Folder());
}

TEST_F(MetaExportWorkbook, AnExistingWorkbookIsLeftAsItIs)
{
    const QString path = Folder() + QStringLiteral("/Kept.xlsx");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not touched");
    }
    AnswerDialog(path);
    QString chosen;
    ASSERT_TRUE(App().ChooseMetaExportWorkbook(chosen));
    EXPECT_EQ(chosen, path);
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not touched"));
    EXPECT_EQ(Stored("InitialDir"), Folder());
}

TEST_F(MetaExportWorkbook, CancelDeclinedCreationAndAFailedCreationRememberNothing)
{
    struct Case {
        const char* name;
        QString file;
        int answer;
        const char* box;   // the last box shown
    };
    const Case cases[] = {
        {"cancel", QString(), kAnswerYes, nullptr},
        {"creation declined", Folder() + QStringLiteral("/Declined.xlsx"), kAnswerNo, "This file does not exist."},
        // A link into a folder that does not exist: the name is free, but
        // nothing can be written there (whoever runs the test).
        {"creation failed", Folder() + QStringLiteral("/Broken.xlsx"), kAnswerYes,
         "COleException|COleException. SCODE: 80004005."},
    };
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("missing/Broken.xlsx")), Folder() + QStringLiteral("/Broken.xlsx")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        m_nBoxAnswer = c.answer;
        AnswerDialog(c.file);
        QString chosen = QStringLiteral("Export00.xls");
        EXPECT_FALSE(App().ChooseMetaExportWorkbook(chosen));
        if (c.box) {
            ASSERT_FALSE(m_boxes.isEmpty());
            EXPECT_TRUE(m_boxes.last().contains(QString::fromLatin1(c.box))) << m_boxes.last().toStdString();
        } else {
            EXPECT_TRUE(m_boxes.isEmpty());
        }
        EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("/Declined.xlsx")));
        EXPECT_EQ(Stored("InitialDir"), QStringLiteral("<none>"));
        EXPECT_EQ(Stored("FilterIndex"), QStringLiteral("<none>"));
    }
}

TEST_F(MetaExportWorkbook, TheExportPageShowsTheChosenWorkbook)
{
    COptions sheet(0, 2008, &Frame(), 4);
    sheet.show();
    auto* page = qobject_cast<COptionsPageMetastock*>(sheet.Page(4));
    ASSERT_NE(page, nullptr);
    auto* file = Ctl<QLineEdit>(page, COptionsPageMetastock::IDC_FILE);
    EXPECT_EQ(file->text(), QStringLiteral("Export00.xls"));
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    const QString path = Folder() + QStringLiteral("/Page.xlsx");
    m_nBoxAnswer = kAnswerYes;
    AnswerDialog(path);
    QTest::mouseClick(Ctl<QPushButton>(page, COptionsPageMetastock::IDC_BROWSE), Qt::LeftButton);
    EXPECT_EQ(file->text(), path);
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(App().GetSlot(0)->m_strExcelFile, path);
    EXPECT_EQ(ReadProfile()->GetProfileString(QStringLiteral("Metastock\\00"), QStringLiteral("ExcelFile")), path);
}

} // namespace
