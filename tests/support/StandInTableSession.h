/*
 * Supplies the table model with constant answers in place of a live session. Lookups return null,
 * texts are mostly empty, and notices are dropped. The class has no fields, so what the model
 * reports through one method never shows up in another. A test that needs a security found or a
 * notice counted overrides that method and keeps the data itself.
 */
#pragma once
// A made-up session for tests and benchmarks of the table model: every
// question gets the answer of a slot that knows nothing (no login, no
// reference rows, no settings). A test overrides what its case is about.
#include "tablemodel/TableSession.h"

class StandInTableSession : public ITableSession {
public:
    int SlotNumber() const override { return 0; }
    // Connected, and with a socket object below, though the server address is empty and the port
    // 0: code that asks only whether the slot is connected goes on as if online.
    bool IsConnected() const override { return true; }
    QString ServerAddress() const override { return QString(); }
    int ServerPort() const override { return 0; }
    TableSessionSettings Settings() const override { return {}; }
    bool LogErrors() const override { return false; }
    void Log(const QString&) override {}
    IRowNotices* RowNotices() override { return nullptr; }
    void NotifyDataLoaded(int, int) override {}
    void ReferenceRowsRemoving(CTableBase&) override {}
    void ReferenceRowsLoaded(CTableBase&) override {}
    // A miss whatever the arguments, the flag included, as in the other Find methods; code under
    // test must handle null or the test must override the lookup.
    CLSecurity* FindSecurity(const QString&, const QString&, bool) override { return nullptr; }
    CLSecurity* FindSecurityById(int64_t, bool) override { return nullptr; }
    CLSecurity* FindSecurityByCode(const QString&, bool) override { return nullptr; }
    CLSecurity* FindSecurityByName(const QString&, bool) override { return nullptr; }
    CLSecurity* FindCrossRate(const QString&, const QString&) override { return nullptr; }
    CLBoard* FindBoard(const QString&) override { return nullptr; }
    CLBoard* FindCrossBoard(const QString&) override { return nullptr; }
    QString IssueNumberOf(const QString&) override { return QString(); }
    QString BrokerRef() const override { return QString(); }
    QString BaseBoards() const override { return QString(); }
    int MarketNumber() const override { return 0; }
    bool SeesOtherPositions() const override { return false; }
    // Stores nothing, so BaseBoards() stays empty after a mapping.
    void MapBaseBoard(const QString&, const QString&) override {}
    void IndexOption(CLSecurity*) override {}
    void LoadUserVolatility(CLSecurity*) override {}
    void LoadFixedAmount(CLSecurity*) override {}
    TableTimeSettings TimeSettings() const override { return {}; }
    int64_t OrdersOffset() const override { return 0; }
    bool HasSocketObject() const override { return true; }
    CLSecurity* FindOption(const CLSecurity*, QChar) override { return nullptr; }
    // A rate of 1 leaves amounts unchanged for any currency: 250 converts to 250, where a rate of
    // 0 would wipe them out.
    double GetCurrencyRate(const QString&) const override { return 1.0; }
    // -1 cannot be a number of lots, so it stays distinct from 0, which would say that none can be
    // traded.
    int64_t GetMaxLotsByMoney(const CLHolding*) override { return -1; }
    int64_t GetMaxLotsByMargin(const CLHolding*) override { return -1; }
    QString Language() const override { return QStringLiteral("ENU"); }
    void PostNewTextRow(int) override {}
    QString StartDocumentSection() const override { return DocumentSection(); }
    bool SaveOnClose() const override { return true; }
    // No table is available although IsConnected() is true; a test of code that depends on another
    // table must override this.
    bool IsTableAvailable(int) const override { return false; }
    const IntegerRowMap* ActiveOrders() const override { return nullptr; }
    QString BrokerId() const override { return QString(); }
    QString MarketName() const override { return QString(); }
    bool SeesOtherClients() const override { return false; }
    bool IssuesInUse() const override { return false; }
    // Not empty, unlike BaseBoards(): two board codes separated by a comma without a space.
    QString CcpNegDealBoards() const override { return QStringLiteral("PSRP,TADM"); }
    uint32_t BkgUserVolatility() const override { return 0xFF000000u; }
    bool AutoCheckForUpdates() const override { return false; }
    QString ProgramBuildText() const override { return QString(); }
    void PostCheckUpdates() override {}
};
