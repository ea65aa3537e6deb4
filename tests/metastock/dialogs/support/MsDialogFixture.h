#pragma once
// What the MetaStock dialog suites share: a started shell with its own
// profile (message boxes answered by the fixture, the user's locale pinned
// to English (United Kingdom)), a MetaStock folder laid out byte by byte with
// a daily, a five-minute and an XMASTER security, the folder picker scripted.
// Controls and modal loops go through tests/support/ModalDialog.h.
#include "tests/metastock/support/MsFixtures.h"
#include "tests/app/support/ShellFixture.h"

#include "app/AppMessageBox.h"
#include "controls/GridCtrl.h"
#include "controls/WindowUtils.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include <QLocale>
#include <QTest>

namespace msdialogs {

using namespace msfix;

// The grab of a window under screenshots/metastock/; the file written.
inline QString Shot(QWidget* window, const QString& name)
{
    QDir().mkpath(QStringLiteral(VL_SCREENSHOT_DIR "/metastock"));
    const QString path = SaveScreenshot(window, QStringLiteral("metastock/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

// Clicks a cell of a grid, types into it and ends with Return, as a
// trader types a row's value.
inline void TypeIntoCell(CGridCtrl& grid, int row, int col, const QString& text)
{
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(row, col, &rect)) << row << "," << col;
    QString why;
    ASSERT_TRUE(realinput::Click(grid.viewport(), rect.center(), Qt::LeftButton, Qt::NoModifier, &why))
        << why.toStdString();
    realinput::Type(&grid, text);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
}

// A row typed as a trader types one: a click on its first cell, then each
// value followed by Return, the Right key moving on to the next cell.
inline void TypeRow(CGridCtrl& grid, int row, const QStringList& values)
{
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(row, 1, &rect)) << row;
    QString why;
    ASSERT_TRUE(realinput::Click(grid.viewport(), rect.center(), Qt::LeftButton, Qt::NoModifier, &why))
        << why.toStdString();
    ASSERT_EQ(grid.GetFocusCell(), CCellID(row, 1)) << "the click met another cell";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            realinput::Key(&grid, Qt::Key_Right);
        ASSERT_EQ(grid.GetFocusCell(), CCellID(row, int(i) + 1));
        realinput::Type(&grid, values[i]);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
    }
}

class Fixture : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetAppBoxHandler([this](QWidget*, const AppBox& box) {
            m_boxes << box.text;
            m_boxKinds.push_back(box.buttons);
            return m_answers.empty() ? m_nBoxAnswer : TakeAnswer();
        });
        Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0); });
        BeforeStart();
        ASSERT_TRUE(Start());
        m_oldPicker = SetFolderPicker([this](QWidget*, const QString& title, const QString&) {
            m_pickerTitles << title;
            return m_strPicked;
        });
        WriteFolder(m_folder);
    }
    void TearDown() override
    {
        SetFolderPicker(m_oldPicker);
        QLocale::setDefault(QLocale::c());
        CShellFixture::TearDown();
    }

    // What a suite writes into the profile before the shell starts.
    virtual void BeforeStart() {}

    int TakeAnswer()
    {
        const int answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    }

    // ABCD: daily, 6 fields, 3 rows. SBER: five minutes, 7 fields, no data
    // file. XSEC: XMASTER, 7 daily fields, 2 rows in F300.mwd.
    static void WriteFolder(const Folder& folder)
    {
        Security daily;
        daily.fileNumber = 1;
        daily.symbol = "ABCD";
        daily.name = "Abcd Inc";
        Security minutes;
        minutes.fileNumber = 2;
        minutes.symbol = "SBER";
        minutes.name = "Sberbank";
        minutes.interval = 'I';
        minutes.timeBase = 5;
        minutes.fields = 7;
        minutes.mask = 0xBF;
        Security x;
        x.fileNumber = 300;
        x.symbol = "XSEC";
        x.name = "Extended Security";
        x.mask = 0x7F;
        folder.Write(QStringLiteral("Master"), DirectoryFile(53, {MasterRecord(daily), MasterRecord(minutes)}));
        folder.Write(QStringLiteral("EMaster"), DirectoryFile(192, {EMasterRecord(daily), EMasterRecord(minutes)}));
        folder.Write(QStringLiteral("XMaster"), DirectoryFile(150, {XMasterRecord(x)}, true));
        folder.Write(QStringLiteral("F1.dat"), DataFile(0x3F, {{1240102, 0, 10, 11, 9, 10.5f, 100, 0},
                                                             {1240103, 0, 10.5f, 12, 10, 11, 200, 0},
                                                             {1240110, 0, 11, 11.5f, 10.5f, 11.25f, 300, 0}}));
        folder.Write(QStringLiteral("F300.mwd"), DataFile(0x7F, {{1240102, 0, 1, 2, 0.5f, 1.5f, 10, 7},
                                                               {1240103, 0, 1, 2, 0.5f, 1.5f, 10, 8}}));
    }

    Folder m_folder;
    QString m_strPicked;
    QStringList m_pickerTitles;
    std::vector<int> m_answers;
    std::vector<BoxButtons> m_boxKinds;
    FolderPicker m_oldPicker;
};

} // namespace msdialogs
