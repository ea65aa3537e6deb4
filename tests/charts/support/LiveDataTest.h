#pragma once
// What the live-data suites share: slots that are connected and in their
// first session, whose replicas the tests fill row by row as the table model
// would leave them; a chart whose host view runs the chart's data pass; and
// a session host that keeps what the charts post to the main window.
#include "charts/ChartHost.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "tests/support/StandInSessionHost.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class CChart;
class CChartPage;
class CGraph;
struct CBar;
class CLBar;
class CLBaseTrade;
class CLOrder;
class CLSecurity;
class CLTrade;

// Local calendar time (the zone the suite pinned), seconds since 1970.
int64_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

class LiveSlots : public ISlotArray {
public:
    explicit LiveSlots(int count = 3);
    ~LiveSlots() override;
    int SlotCount() const override { return int(m_slots.size()); }
    CRequestSocket* GetSlot(int slot) const override
    {
        return slot >= 0 && slot < SlotCount() ? m_slots[size_t(slot)].get() : nullptr;
    }
    CRequestSocket& Slot(int slot) { return *m_slots[size_t(slot)]; }

    CLSecurity* AddSecurity(int slot, const QString& board, const QString& code, int decimals, int minStep);
    // A trade of the market (type "T"); the price in units of the decimals.
    CLBaseTrade* AddTrade(int slot, CLSecurity* security, int64_t time, int32_t price, int64_t quantity);
    CLTrade* AddOwnTrade(int slot, CLSecurity* security, int64_t tradeNo, int64_t time, int32_t price,
                         int64_t quantity, bool sell);
    // A HISTORY row, or a HISTORY_DAILY row when daily.
    CLBar* AddBarRow(int slot, CLSecurity* security, int64_t time, double open, double high, double low, double close,
                     double volume, bool daily = false);
    // An active own order ("O").
    CLOrder* AddOrder(int slot, CLSecurity* security, int64_t number, int32_t price, int64_t quantity,
                      int64_t balance, bool sell);
    // A field of a row of the replica changed, as a block would stamp it.
    static void Changed(CTableBase& replica) { ++replica.m_nFieldSeq; }
    // The slot reconnected: a new session whose replicas start empty.
    void NewSession(int slot);

private:
    std::vector<std::unique_ptr<CRequestSocket>> m_slots;
};

// A host view: runs the chart's data pass when the chart asks for it.
class PassHost : public QWidget, public IChartHost {
public:
    void RefreshLiveData() override;
    void SetDocumentTitle(const QString&) override {}

    CChart* m_pChart = nullptr;
    int m_nPasses = 0;
};

// A main window as the charts see it: keeps the slot messages posted to it,
// and hands the session's notices to the one chart window it has, if any.
class PostedMessages : public QObject, public StandInSessionHost {
public:
    struct Message {
        int id = 0;
        int slot = 0;
        int64_t value = 0;
    };
    PostedMessages();
    ~PostedMessages() override;
    bool event(QEvent* e) override;
    QObject* MessageTarget() override { return this; }
    int CurrentSlot() const override { return 0; }
    std::vector<SlotWindowInfo> AllWindows() const override;
    void NotifyWindowChart(quintptr id, ChartNotice notice, int slot) override;
    // The messages posted so far (the event loop delivers them).
    std::vector<Message> Delivered();

    CChart* m_pChart = nullptr;

private:
    std::vector<Message> m_messages;
};

// A graph of the slot and key on the page, bound to the page's period.
CGraph* AddLiveGraph(CChartPage& page, int slot, const QString& key);

// Both bar axes sorted with each start once, every graph bar referring to
// the page bar of its own period.
::testing::AssertionResult AxisHolds(const CChartPage& page);

// The graph's bars before `opening` against its candles: `expected` of
// them, each its candle's, once.
::testing::AssertionResult HistoryBarsAreTheCandles(const CGraph& graph, int64_t opening, size_t expected);

// The bar's open, high, low, close and volume (to 1e-9 of their size).
::testing::AssertionResult BarIs(const CBar& bar, double open, double high, double low, double close, double volume);
