#pragma once
// What the history chart suites share: a started shell on a 1680 x 1050
// screen with its own profile, a settings store that records what the view
// asks of it (and can give a chart the settings a new chart starts with),
// MetaStock folders written byte by byte with an MBF encoder of the suite's
// own, a slot's replicas filled by hand, and the openers of both kinds of
// window.
#include "tests/app/support/ShellFixture.h"

#include "controls/ToolBarEx.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "tests/support/Screenshot.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

class CLBaseTrade;
class CLSecurity;
class CRequestSocket;

namespace chartfix {

// --- MetaStock bytes -------------------------------------------------------------------------------------

// An IEEE single as a Microsoft Binary Format single: exponent byte (bias
// 129) on top, then the sign and the 23 mantissa bits; zero stays zero.
uint32_t Mbf(float value);

// One data row's fields in row order (date CYYMMDD, time HHMMSS, open,
// high, low, close, volume, open interest): those of the mask are written.
struct Row {
    float date = 0, time = 0, open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
};
// A data file: the header row (count of rows + 1 in its second word, or
// `headerCount` when given), then the rows' masked fields as MBF.
QByteArray DataFile(uint8_t mask, const std::vector<Row>& rows, int headerCount = -1);
// A daily row of a date.
Row DailyRow(const QDate& date, float open, float high, float low, float close, float volume);
// Business days from `first` on, with prices that wander.
std::vector<Row> DailyRows(const QDate& first, int count);

// A folder of the suite: files written as bytes.
class Folder {
public:
    QString Path() const { return m_dir.path(); }
    void Write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

// A folder of one daily security, "BRVK" "Brenvik Shipyards", with `rows`
// business days from 8 January 2024; its directory record.
master_record WriteDailySecurity(const Folder& folder, int rows);

// --- The settings store -----------------------------------------------------------------------------------

class CRecordingStore : public IChartSettingsStore {
public:
    void LoadSettings(CChartView& view) override;
    void SaveSettings(CChartView& view) override { m_calls.push_back("SaveSettings"); (void)view; }
    void LoadChartObjects(CChartView& view) override { m_calls.push_back("LoadChartObjects"); (void)view; }
    void SaveChartObjects(CChartView& view) override { m_calls.push_back("SaveChartObjects"); (void)view; }
    void AnchorChartObjects(CChartView& view) override { m_calls.push_back("AnchorChartObjects"); (void)view; }

    std::vector<std::string> m_calls;
    // Loading gives the view the settings of a chart never stored: zoom
    // code 3, period 3, X-scaling to the data, candlesticks.
    bool m_bNewChartSettings = false;
};

// --- The shell ----------------------------------------------------------------------------------------------

// The grab of a window under screenshots/historychart/.
void Shot(QWidget* window, const QString& name);

// A shell suite's fixture (CShellFixture, CShellGatewayFixture) with the
// store installed while it runs and the openers of both kinds of window.
template <class Shell>
class CChartFixtureOf : public Shell {
protected:
    void SetUp() override
    {
        Shell::SetUp();
        this->m_options.screen = QRect(0, 0, 1680, 1050);
        this->Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0); });
        m_pOldStore = SetChartSettingsStore(&m_store);
    }
    void TearDown() override
    {
        // The windows go with the shell; the store stays until they have.
        Shell::TearDown();
        SetChartSettingsStore(m_pOldStore);
    }

    // Opens a "CHART" window of the folder's security as "Open MetaStock
    // Data..." does; null when none opened.
    CHistoryChartFrame* OpenMetaStock(const QString& folder, const master_record& record)
    {
        this->App().m_masterRecord = record;
        this->App().m_strMetastockFolder = folder;
        this->App().m_bMetastock = 1;
        const qsizetype before = ChildFrames().size();
        this->App().OpenHistoryChartWindow();
        return ChildFrames().size() > before ? qobject_cast<CHistoryChartFrame*>(ChildFrames().back()) : nullptr;
    }
    // Opens a "PLOT" window of the slot's security as the session's opener
    // does; null when none opened.
    CHistoryChartFrame* OpenPlot(const QString& board, const QString& code, int slot = 0)
    {
        const qsizetype before = ChildFrames().size();
        this->Frame().OpenSecurityWindow(slot, QStringLiteral("PLOT"), board, code, false, QPoint(), 1);
        return ChildFrames().size() > before ? qobject_cast<CHistoryChartFrame*>(ChildFrames().back()) : nullptr;
    }

    CRecordingStore m_store;
    IChartSettingsStore* m_pOldStore = nullptr;
};

using CChartFixture = CChartFixtureOf<CShellFixture>;

// --- A slot's replicas by hand ---------------------------------------------------------------------------------

CLSecurity* AddSecurity(CRequestSocket& s, const QString& board, const QString& code, const QString& shortName,
                        int decimals = 2, int trades = 1);
void AddBoard(CRequestSocket& s, const QString& board);
// An ALL_TRADES row: number, time, board, code, price (scaled), quantity, kind.
CLBaseTrade* AddTrade(CRequestSocket& s, int64_t number, int64_t time, const QString& board, const QString& code,
                      int32_t price, int64_t quantity, uint8_t kind = 'T');

} // namespace chartfix
