// Convert Data of All Trades, reached as a trader reaches it (Tables > All
// Trades, the filter bar's lists, the row's context menu): its save dialog
// opens in the program's data folder, then in the folder of the last file,
// never in the folder the program was started from, and the main window's
// status line names the file written.
// Pictures land under the screenshot folder's tableviews/.
#include "tests/support/DemoTerminal.h"

#include "controls/ComboBoxAuto.h"
#include "controls/FileDialogEx.h"
#include "controls/StatusBarPanes.h"
#include "platform/DataFolder.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/export/dialogs/ConvertDataDlg.h"
#include "tableviews/export/dialogs/DialogIds.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace {

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = demo::CDemoTerminal::Shot(widget, QStringLiteral("tableviews/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

std::string Canonical(const QString& folder)
{
    return QFileInfo(folder).canonicalFilePath().toStdString();
}

// A choice in one of the filter bar's lists: the box's arrow opens the list
// (a click on an editable box's text would only put the caret there).
void PickInFilter(QComboBox* combo, const QString& text)
{
    ASSERT_NE(combo, nullptr);
    QString why;
    if (combo->isEditable()) {
        ASSERT_TRUE(realinput::Click(combo, QPoint(combo->width() - 6, combo->height() / 2), Qt::LeftButton,
                                     Qt::NoModifier, &why))
            << why.toStdString();
    }
    ASSERT_TRUE(realinput::Pick(combo, text, &why)) << why.toStdString();
}

class ReportFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder the program is started from: one of its own, that no
        // save dialog of the program has a reason to open in.
        ASSERT_TRUE(m_startedFrom.isValid());
        m_oldCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_startedFrom.path()));
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }
    void TearDown() override { QDir::setCurrent(m_oldCurrent); }

    // Convert Data from the context menu of the window's first row, its
    // dialog answered with OK and the save dialog with the typed path; the
    // folder the save dialog opened in.
    QString ConvertTo(CMteView& view, const QString& file, const QString& shot)
    {
        QString openedIn;
        bool saveShown = false;
        WhenModalDialog<CConvertDataDlg>([&](CConvertDataDlg& d) {
            WhenModalDialog<CFileDialogEx>([&](CFileDialogEx& f) {
                saveShown = true;
                openedIn = f.directory().absolutePath();
                Shot(&f, shot);
                auto* name = f.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setFocus();
                realinput::Key(name, Qt::Key_A, Qt::ControlModifier);
                realinput::Type(name, file);
                realinput::Key(name, Qt::Key_Return);
            });
            // The ticker is the trader's own symbol of the security: typed
            // where the security has none yet.
            auto* ticker = DialogCtl<QLineEdit>(d, ExportDialogIds::kTicker);
            if (ticker && ticker->text().trimmed().isEmpty()) {
                realinput::Click(ticker);
                realinput::Type(ticker, QStringLiteral("BRVK"));
            }
            Shot(&d, QStringLiteral("convert_data_dialog_") + shot);
            auto* ok = DialogCtl<QPushButton>(d, ExportDialogIds::kOk);
            QString why;
            if (ok && !realinput::Click(ok, QPoint(), Qt::LeftButton, Qt::NoModifier, &why))
                ADD_FAILURE() << why.toStdString();
        });
        QTableView* list = view.List();
        const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
        const realinput::MenuResult menu = realinput::RightClickAndChoose(list->viewport(), row, {QStringLiteral("Convert Data")});
        EXPECT_TRUE(menu.chosen) << menu.why.toStdString();
        EXPECT_TRUE(saveShown) << "no save dialog";
        EXPECT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return QFileInfo::exists(file); }, 30000))
            << file.toStdString();
        return openedIn;
    }

    QString MessagePane() const { return m_demo.Frame().PaneBar()->GetPaneText(0); }

    QTemporaryDir m_startedFrom;
    QString m_oldCurrent;
    demo::CDemoTerminal m_demo;
};

TEST_F(ReportFolder, ConvertDataSavesFromTheDataFolderThenTheLastOneAndNamesTheFile)
{
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("Tables"),
                                                                          QStringLiteral("All Trades")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    CChildFrame* frame = m_demo.Newest<CChildFrame>();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->TableName(), QStringLiteral("ALL_TRADES"));
    CMteView& view = *frame->View();
    ASSERT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return view.Model()->rowCount() > 10; }));
    PickInFilter(frame->BoardFilter(), QStringLiteral("TQBR"));
    PickInFilter(frame->SecurityFilter(), QStringLiteral("Brenvik"));
    ASSERT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return view.Model()->rowCount() > 0; }));

    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    struct Round {
        const char* what;
        QString expectFolder;   // where the save dialog opens
        QString file;           // the path typed into it
        const char* shot;
    };
    const Round rounds[] = {
        {"the first report", AppDataFolder(), elsewhere.filePath(QStringLiteral("brenvik.xlsx")),
         "convert_data_save_in_data_folder"},
        {"the next report", elsewhere.path(), elsewhere.filePath(QStringLiteral("brenvik-again.xlsx")),
         "convert_data_save_in_last_folder"},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        const QString openedIn = ConvertTo(view, r.file, QString::fromLatin1(r.shot));
        EXPECT_EQ(Canonical(openedIn), Canonical(r.expectFolder));
        EXPECT_NE(Canonical(openedIn), Canonical(m_startedFrom.path())) << "the folder the program was started from";
        EXPECT_EQ(MessagePane().toStdString(), QStringLiteral("Saved %1").arg(r.file).toStdString()) << "the status line names the file";
    }
    Shot(&m_demo.Frame(), QStringLiteral("convert_data_saved_status_line"));
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace
