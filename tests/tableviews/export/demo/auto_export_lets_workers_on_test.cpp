// An automatic export lets messages through while it saves, the trader's
// clicks among them. What the slot's worker waits for (the gateway's answer
// to a table the trader opens meanwhile) is handled there too: a worker held
// until the export returns would hold every order the trader places
// meanwhile, and the order's OK would wait for that worker for good.
#include "tests/support/DemoTerminal.h"
#include "tests/tableviews/export/support/InsideAutoExport.h"

#include "app/MainFrame.h"
#include "app/ShellMessages.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/export/ExportHost.h"
#include "tableviews/export/ExportSettings.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <functional>

namespace {

using demo::CDemoTerminal;
using demo::CInsideAutoExport;
using demo::TableWindow;

TEST(AutoExportLetsWorkersOn, ATableOpenedWhileAnExportLetsMessagesThroughGetsItsRowsThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CDemoTerminal demo;
    QString error;
    ASSERT_TRUE(demo::StartWithAutoExports(demo, QDir(dir.path()), {QStringLiteral("SECURITIES")}, &error))
        << error.toStdString();
    const QString file = dir.filePath(QStringLiteral("securities.csv"));
    ASSERT_TRUE(demo.Choose({QStringLiteral("Tables"), QStringLiteral("Markets")}));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return TableWindow(demo, QStringLiteral("SECURITIES")) != nullptr; }));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return QFileInfo(file).size() > 0; })) << "the automatic export writes";
    ASSERT_EQ(TableWindow(demo, QStringLiteral("ALL_TRADES")), nullptr);

    // Inside the export's messages the trader opens All Trades and waits for
    // its rows there (the worker opens the table and waits for the terminal
    // to take the gateway's answer).
    bool chosen = false;
    bool rowsArrived = false;
    const CInsideAutoExport inside([&] {
        chosen = demo.Choose({QStringLiteral("Tables"), QStringLiteral("All Trades")});
        rowsArrived = CDemoTerminal::PumpUntil(
            [&] {
                const CChildFrame* trades = TableWindow(demo, QStringLiteral("ALL_TRADES"));
                return trades && trades->View()->Model()->rowCount() > 0;
            },
            15000);
        CDemoTerminal::Shot(&demo.Frame(), QStringLiteral("tableviews/auto_export_table_opened_inside"));
    });
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return inside.Ran(); })) << "an automatic export runs";
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(rowsArrived) << "the table's rows wait for the export that lets the trader's click through";
}

} // namespace
