#include "support/ChartTest.h"

#include "tables/rows/Security.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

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
        static int argc = 1;
        static char name[] = "charts_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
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
    return widget && widget->grab().save(path) ? path : QString();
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
    SetSlotArray(nullptr);
    SetSystemColours(SystemColours());
}
