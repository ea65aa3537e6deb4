#pragma once
// What a local gateway is: its users, what its login grants, and the market it
// runs (markets, boards, securities, indexes, money, seed, speed). A scenario
// is a JSON file (--scenario FILE) or the built-in demo; every name in the
// demo is made up.
//
// JSON form (every key optional; a missing list keeps the demo's):
//   { "seed": 1, "date": "2024-03-15", "speed": 4, "stepsPerRefresh": 0,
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
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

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
    // Market steps per second of wall time (0: the clock does not drive
    // the market), and steps per refresh request (the deterministic mode).
    double speed = 0;
    int stepsPerRefresh = 1;

    // The built-in demo that `make run` shows: the demo market driven by the
    // clock.
    static Scenario Demo();
};

// Reads a scenario from JSON text into `scenario` (keys left out keep their
// value). False with the reason on a syntax error or a value of the wrong
// kind.
bool ParseScenario(const QByteArray& json, Scenario& scenario, QString& error);
bool LoadScenarioFile(const QString& path, Scenario& scenario, QString& error);
// The JSON form of a scenario (the demo's is what --print-scenario writes).
QByteArray ScenarioToJson(const Scenario& scenario);

// The demo market's lists, used where a scenario leaves one empty.
QList<MarketSetup> DemoMarkets();
QList<BoardSetup> DemoBoards();
QList<SecuritySetup> DemoSecurities();
QList<IndexSetup> DemoIndexes();

} // namespace gateway
