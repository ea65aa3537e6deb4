#pragma once
// What a local gateway is: its users, what its login grants, and the market it
// runs (markets, boards, securities, indexes, money, seed, speed). A scenario
// is a JSON file (--scenario FILE) or the built-in demo; every name in the
// demo is made up.
//
// JSON form (every key optional; a missing list keeps the demo's):
//   { "seed": 1, "date": "2024-03-15", "speed": 4, "stepsPerRefresh": 0, "clockOffsetMinutes": 360,
//     "refreshDelay": 100, "chained": false,
//     "login": { "OrdersOffset": "0", "PrecisePositions": "0", "...": "..." },
//     "resources": { "Description": "...", "HomePage": "...", "Feedback": "...", "WebResources": "..." },
//     "markets": [ { "id": "FOND", "name": "Shares and bonds", "localName": "..." } ],
//     "boards": [ { "id": "TQBR", "name": "Shares", "market": "FOND", "localName": "..." } ],
//     "securities": [ { "board": "TQBR", "code": "BRVK", "name": "Brenvik Shipyards", "short": "Brenvik",
//                       "price": 123.45, "decimals": 2, "step": 0.01, "lot": 10, "bond": false,
//                       "volatility": 3 } ],
//     "indexes": [ { "code": "VLX", "name": "Vormlink composite", "members": ["BRVK", "..."] } ],
//     "users": [ { "login": "demo", "password": "demo", "client": 1, "firm": "MC0001",
//                  "account": "L01-00000F00", "money": 1000000.00,
//                  "holdings": { "BRVK": 100 }, "mustChangePassword": false,
//                  "rights": [15], "allClients": false } ] }
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace gateway {

struct User {
    QString login;
    QString password;
    bool mustChangePassword = false;
    int clientId = 1;
    int firmId = 1;
    QString firm = QStringLiteral("MC0001");          // the firm code in the tables
    QString account = QStringLiteral("L01-00000F00"); // trade account
    QString depoAccount = QStringLiteral("D01-00000F00");
    int64_t money = 100000000;                         // opening money, two implied decimals
    QMap<QString, int64_t> holdings;                   // security code -> opening position in lots
    // Login option bits this user gets beyond the scenario's (15: the user
    // may see every client's orders, stop orders and trades).
    QList<int> rights;
    // The gateway sends this login the rows of every client (a dealing
    // desk); which of them the terminal shows is the terminal's business.
    bool allClients = false;
};

// A market and a board have a Latin name (LATNAME) and may have a name in
// the exchange's own language (MARKETNAME, BOARDNAME); without one the
// Latin name stands for both.
struct MarketSetup {
    QString id;
    QString name;
    QString localName;
};

struct BoardSetup {
    QString id;
    QString name;
    QString market;
    QString localName;
};

struct SecuritySetup {
    QString board;
    QString code;
    QString name;
    QString shortName;
    double price = 100;      // opening price
    int decimals = 2;
    double step = 0.01;      // price step
    int lot = 1;
    bool bond = false;
    int volatility = 3;      // typical move per trade, in steps
};

struct IndexSetup {
    QString code;
    QString name;
    QStringList members;     // security codes on the first board that has them
};

QList<User> DefaultUsers();

// What the gateway is: its users, what its login grants, its market.
struct Scenario {
    // demo/demo with money and a few holdings.
    QList<User> users = DefaultUsers();
    // Option bits of an accepted login (10: requests may be compressed,
    // 11: replies may be compressed).
    int64_t optionBits = (1 << 10) | (1 << 11);
    // Header lines of an accepted login added to or replacing the defaults;
    // an empty value removes the line.
    QMap<QString, QString> loginHeaders;
    // Header lines of the keep-alive reply.
    QMap<QString, QString> pingHeaders;
    // The addresses the login and the keep-alive announce (Description,
    // HomePage, Feedback, WebResources); an empty map keeps the defaults.
    // The gateway serves no web-resources menu itself, so it announces that
    // address only when the scenario names one (a server the test runs).
    QMap<QString, QString> resources;
    uint32_t seed = 1;
    int maxConnections = 64;
    bool verbose = false;   // log lines also go to standard error

    // The market. Empty lists take the demo's.
    QList<MarketSetup> markets;
    QList<BoardSetup> boards;
    QList<SecuritySetup> securities;
    QList<IndexSetup> indexes;
    QDate date;              // the trading day; invalid: today
    // The exchange's clock against the machine's, in minutes (east of the
    // machine positive). Unset, the market's day opens at 10:00 of the
    // machine's clock whenever it starts; set, the exchange's clock reads the
    // machine's shifted by the offset and the market opens at that time
    // (on `date` when one is given).
    std::optional<int> clockOffsetMinutes;
    // Minutes of the day's session already traded when the gateway opens,
    // beyond the short warm-up every market has: the demo's charts then
    // have the day's bars to show. They end where the short warm-up begins
    // and never start before 06:00 of the exchange's day (without a clock
    // offset they follow the 10:00 opening).
    int warmupMinutes = 0;
    // Market steps per second of wall time (0: the clock does not drive
    // the market), and steps per refresh request (the deterministic mode).
    double speed = 0;
    int stepsPerRefresh = 1;
    // The day on the exchange's own clock starts on a whole minute, so that
    // two runs started at different moments group its trades into the same
    // minute bars (a walk and its replay). Not kept in scenario files.
    bool openOnWholeMinute = false;

    // The built-in demo that `make run` shows: the demo market driven by the
    // clock.
    static Scenario Demo();
};

// The exchange's clock now: the machine's shifted by the scenario's offset
// (the machine's own without one). Time values the exchange sends are its
// wall-clock time read as the machine's local time.
QDateTime ExchangeNow(const Scenario& scenario);
// The longest clock offset a scenario takes, in minutes either way.
inline constexpr int kMaxClockOffsetMinutes = 24 * 60;
// The longest early session a gateway trades before it opens.
inline constexpr int kMaxWarmupMinutes = 8 * 60;

// The offset of a --clock-offset option: hours east of the machine's clock
// (negative: west), whole or with a fraction ("5", "-7", "+5.5"). False with
// the reason when the text is no such offset.
bool ParseClockOffset(const QString& text, int& minutes, QString& error);

// Reads a scenario from JSON text into `scenario` (keys left out keep their
// value). False with the reason on a syntax error or a value of the wrong
// kind.
bool ParseScenario(const QByteArray& json, Scenario& scenario, QString& error);
bool LoadScenarioFile(const QString& path, Scenario& scenario, QString& error);
// The scenario a tool program is told to run: the file's (empty: the demo),
// its seed replaced by `seed` when that is not empty. False with the reason.
bool ScenarioFromOptions(const QString& file, const QString& seed, Scenario& scenario, QString& error);
// The JSON form of a scenario (the demo's is what --print-scenario writes).
QByteArray ScenarioToJson(const Scenario& scenario);

// The demo market's lists, used where a scenario leaves one empty.
QList<MarketSetup> DemoMarkets();
QList<BoardSetup> DemoBoards();
QList<SecuritySetup> DemoSecurities();
QList<IndexSetup> DemoIndexes();

} // namespace gateway
