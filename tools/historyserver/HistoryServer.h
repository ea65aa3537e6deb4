#pragma once
// The local history-data server: answers the terminal's history requests
// with the one-minute candles of past sessions from the local gateway's
// model of past days, so that charts show history without an outside
// service. It listens on 127.0.0.1 only; tests start it on a free port and
// switch on the faults of servers the client must survive.
//
// One request per connection: a gzip member holding
// "market|board:ticker|period|dd.mm.yyyy 00:00:00|dd.mm.yyyy 00:00:00|True|False|Korvane-Express",
// read to the end of the member (the client never half-closes). The answer
// is an 8-byte header block sent by itself (the body size, little-endian,
// and four unused bytes), then the body: one gzip member holding the
// candles' stream. A request that does not read as such is closed unanswered.
#include "tools/gateway/PastDays.h"
#include "tools/gateway/Scenario.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace historyserver {

// What the next replies do differently from a good one.
enum class Fault {
    None,
    CloseBeforeHeader,     // close once the request is read
    NoHeader,              // answer nothing and keep the connection open
    ShortHeader,           // a header block of four bytes, then nothing
    OneSegment,            // header and body in one send, then nothing more
    TruncatedBody,         // half the body, then close
    StalledBody,           // half the body, then nothing more
    NotGzip,               // a body of the declared size that is no gzip member
    EmptyGzip,             // a gzip member that inflates to nothing
    ObjectMember,          // a member of binary type 2 in the reply object
    MessageEndAfterArray,  // the stream ends after the array header
    CountAboveSent,        // the reply object names five candles more than sent
    KindBits,              // DateTimes marked UTC and local in turn
    LongString200,         // a string of 200 bytes (two-byte length)
    LongString20000,       // a string of 20,000 bytes (three-byte length)
};

struct HistoryRequest {
    QByteArray text;        // the inflated request
    int compressionFlags = -1;   // the gzip header's XFL byte (4: fastest deflate)
    int64_t extraBytes = 0; // bytes received after the gzip member
    bool valid = false;     // the text read as a request
    QByteArray market;
    QByteArray board;
    QByteArray ticker;
    int period = 0;
    QDate day;
};

// The candles of a day, in place of the gateway's model.
using DaySource = std::function<std::vector<gateway::PastCandle>(const QString& board, const QString& ticker,
                                                                 const QDate& day)>;

class CHistoryServer {
public:
    explicit CHistoryServer(const gateway::Scenario& scenario = gateway::Scenario::Demo());
    ~CHistoryServer();
    CHistoryServer(const CHistoryServer&) = delete;
    CHistoryServer& operator=(const CHistoryServer&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one). False with the reason
    // when it cannot.
    bool Start(uint16_t port = 0, QString* error = nullptr);
    // Closes the listener and every connection; returns once all its
    // threads ended.
    void Stop();
    uint16_t Port() const;
    // "127.0.0.1:<port>", as a history-server setting names it.
    QString Address() const;

    // The next `count` replies carry the fault (a negative count: every
    // reply until the fault is changed).
    void SetFault(Fault fault, int count = 1);
    // The candles come from here instead of the gateway's model.
    void SetDaySource(DaySource source);
    // The body waits until the client has read the header block, so that
    // the header arrives alone; where the kernel cannot tell, it waits this
    // pause instead: 100 ms by default.
    void SetHeaderPauseMs(int milliseconds);

    QList<HistoryRequest> Requests() const;
    // Connections accepted so far, and those still open.
    int Accepted() const;
    int OpenConnections() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Reads a request text; false when it is not one.
bool ParseHistoryRequest(const QByteArray& text, HistoryRequest& request);

} // namespace historyserver
