/*
 * Builds the fixed surroundings the chart tests run in: pinned colours, one application object, a
 * session with securities and an open chart window. ChartTest::SetUp installs the colours and the
 * fixture's slot array through free functions, and TearDown undoes both. Securities rows are
 * filled in AddSecurityRow; ChartSlots::AddSecurity goes through it and hands back the row's key
 * instead of the row.
 */
#include "controls/LoopGuard.h"
#include "support/ChartTest.h"

#include "core/ProtocolValues.h"
#include "app/ShellRegistry.h"
#include "charts/ChartFrame.h"
#include "charts/ChartView2.h"
#include "tables/rows/Security.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QWidget>

#include <ctime>

SystemColours PinnedColours()
{
    SystemColours colours;
    colours.window = RGB(255, 255, 255);
    colours.windowText = RGB(0, 0, 0);
    colours.grayText = RGB(109, 109, 109);
    colours.scrollBar = RGB(200, 200, 200);
    return colours;
}

void EnsureChartApplication()
{
    if (!QApplication::instance()) {
        // Qt refers to argc and argv for as long as the application lives, so these are static;
        // locals would dangle once this function returned.
        static int argc = 1;
        static char name[] = "charts_test";
        static char* argv[] = {name, nullptr};
        new CGuardedApplication(argc, argv);
    }
}

QString ChartScreenshotPath(const QString& name)
{
    const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/charts");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

QString SaveChartScreenshot(QWidget* widget, const QString& name)
{
    const QString path = ChartScreenshotPath(name);
    // A null widget and a failed save both give the empty string, so the result doubles as the
    // success flag.
    return widget && widget->grab().save(path) ? path : QString();
}

int64_t LocalSeconds(const QDate& day, int hour, int minute)
{
    return LocalTimeOf(day.year(), day.month(), day.day(), hour, minute, 0);
}

QDate LocalDate(int64_t time)
{
    const std::time_t instant = std::time_t(time);
    std::tm local{};
    localtime_r(&instant, &local);
    // tm counts years from 1900 and months from 0: 18 March 2026 arrives as 126, 2, 18.
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

ChartSlots::ChartSlots() : m_session(std::make_unique<CRequestSocket>())
{
    m_session->m_nSlot = 1;
}

ChartSlots::~ChartSlots() = default;

CLSecurity* AddSecurityRow(CRequestSocket& session, const QString& board, const QString& code,
                           const QString& shortName, int decimals, int minStep)
{
    auto* row = new CLSecurity();
    row->SECBOARD = board;
    row->SECCODE = code;
    row->SHORTNAME = shortName;
    row->DECIMALS = decimals;
    row->MINSTEP = minStep;
    session.m_SECURITIES.AddTail(row);
    return row;
}

QString ChartSlots::AddSecurity(const QString& board, const QString& code, const QString& shortName, int decimals,
                                int minStep)
{
    return AddSecurityRow(*m_session, board, code, shortName, decimals, minStep)->GetKey();
}

void ChartTest::SetUp()
{
    SetSystemColours(PinnedColours());
    SetSlotArray(&m_slots);
}

void ChartTest::TearDown()
{
    // m_slots dies with the fixture, so the installed pointer is cleared while its target still
    // exists.
    SetSlotArray(nullptr);
    SetSystemColours(SystemColours());
}

CChartFrame* OpenChartWindow(QMdiArea& area, const QString& settingsName)
{
    PendingWindowParams params;
    params.kind = QString::fromLatin1(kKindRealTimeChart);
    params.settingsName = settingsName;
    auto* frame = new CChartFrame(-1, params);
    // The area takes ownership here; callers may use the returned frame but must not delete it.
    area.addSubWindow(frame);
    frame->resize(700, 420);
    frame->BuildClient();
    frame->show();
    // The window's first pane, as "New Pane" would add it.
    CChart& chart = frame->View()->Chart();
    chart.AddNewPage();
    chart.m_nCurrentPage = 0;
    return frame;
}
