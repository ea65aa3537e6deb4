// Table windows that export themselves after every round of the gateway's
// data. An export lets messages through, the trader's clicks among them: a
// click that ends the slot's windows meanwhile (File > Disconnect here; a
// new session of the gateway ends them the same way) ends the exporting
// window under its export. Neither that export nor the round of exports it
// belongs to touches an ended window again.
#include "tests/support/DemoTerminal.h"
#include "tests/tableviews/export/support/InsideAutoExport.h"

#include "app/MainFrame.h"
#include "app/ShellMessages.h"
#include "controls/StatusBarPanes.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/export/ExportHost.h"
#include "tableviews/export/ExportSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

namespace {

using demo::CDemoTerminal;
using demo::CInsideAutoExport;
using demo::TableWindow;

TEST(AutoExportWindowEnds, ADisconnectionChosenWhileAnExportLetsMessagesThroughEndsTheWindowsAndTheExportsStop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CDemoTerminal demo;
    QString error;
    // The markets and the securities each saved at every round.
    const QStringList tables{QStringLiteral("MARKETS"), QStringLiteral("SECURITIES")};
    ASSERT_TRUE(demo::StartWithAutoExports(demo, QDir(dir.path()), tables, &error)) << error.toStdString();
    ASSERT_TRUE(demo.Choose({QStringLiteral("Tables"), QStringLiteral("Markets")}));
    ASSERT_TRUE(
        CDemoTerminal::PumpUntil([&] { return TableWindow(demo, tables[0]) && TableWindow(demo, tables[1]); }));
    const QPointer<CChildFrame> markets(TableWindow(demo, tables[0]));
    const QPointer<CChildFrame> securities(TableWindow(demo, tables[1]));
    for (const QString& table : tables)
        EXPECT_TRUE(CDemoTerminal::PumpUntil(
            [&] { return QFileInfo(dir.filePath(table.toLower() + QStringLiteral(".csv"))).size() > 0; }))
            << "the automatic export writes " << table.toStdString();
    CDemoTerminal::Shot(&demo.Frame(), QStringLiteral("tableviews/auto_export_before_disconnect"));

    bool chosen = false;
    const CInsideAutoExport click(
        [&] { chosen = demo.Choose({QStringLiteral("File"), QStringLiteral("Disconnect")}); });
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return click.Ran(); })) << "an automatic export runs";
    EXPECT_TRUE(chosen) << "File > Disconnect is chosen while the export lets messages through";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return markets.isNull() && securities.isNull(); }))
        << "the disconnection ends the slot's windows";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return !demo.Slot().m_bLoggedIn.load(); }));
    // The rounds still waiting find no window to export.
    CDemoTerminal::PumpFor(1000);
    // The stopped export does not go on saying it runs.
    CPaneStatusBar* bar = demo.Frame().PaneBar();
    auto says = [bar](const QString& text) {
        for (int i = 0; i < bar->GetCount(); ++i)
            if (bar->GetPaneText(i) == text)
                return true;
        return false;
    };
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return !says(QStringLiteral("Exporting...")); }))
        << "the status bar still says the stopped export runs";
    EXPECT_TRUE(says(QStringLiteral("Auto Export failed")));
    CDemoTerminal::Shot(&demo.Frame(), QStringLiteral("tableviews/auto_export_after_disconnect"));
}

} // namespace
