/*
 * Builds the settings a gateway starts with from built-in demo lists, a JSON text and command-line
 * options, and turns such settings back into JSON. The JSON readers share one rule: an absent key
 * leaves the target as it was, and a bad value sets the error text and returns false. Parsing
 * therefore lays a text over whatever scenario it is given, and ScenarioFromOptions uses that to
 * lay the file over the demo and the seed option over both. Empty lists of markets, boards,
 * securities or indexes stand for the demo lists, which ScenarioToJson writes out in full. After a
 * failure the scenario may be partly changed and must not be used.
 */
#include "tools/gateway/Scenario.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace gateway {

namespace {

// Names are decoded as UTF-8 because some hold Cyrillic letters; the board is plain ASCII.
// Decimals, step and the bond flag keep the defaults of SecuritySetup, so a caller that needs
// others sets them on the result, as Bond and the currencies in DemoSecurities do.
SecuritySetup Share(const char* code, const char* name, const char* shortName, double price, int lot, int volatility = 3,
                   const char* board = "TQBR")
{
    SecuritySetup s;
    s.board = QString::fromLatin1(board);
    s.code = QString::fromUtf8(code);
    s.name = QString::fromUtf8(name);
    s.shortName = QString::fromUtf8(shortName);
    s.price = price;
    s.lot = lot;
    s.volatility = volatility;
    return s;
}

// A bond is a share entry with a lot of 1 and the volatility of 1, put on the board TQOB. The step
// is set here rather than left to the default of SecuritySetup, so a change of that default does
// not move bond prices.
SecuritySetup Bond(const char* code, const char* name, const char* shortName, double price)
{
    SecuritySetup s = Share(code, name, shortName, price, 1, 1, "TQOB");
    s.bond = true;
    s.step = 0.01;
    return s;
}

// Keys of `object` that this reader does not know are errors: a misspelt key
// would otherwise be silently ignored.
bool CheckKeys(const QJsonObject& object, const QStringList& known, const QString& where, QString& error)
{
    // Stops at the first unknown key, so a text with several misspellings reports them one run at
    // a time.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key())) {
            // Both texts go in through a single arg call: a key that itself holds something like
            // %1 is then printed as written and not taken for a place to fill.
            error = QStringLiteral("%1: unknown key \"%2\"").arg(where, it.key());
            return false;
        }
    }
    return true;
}

// A JSON null is a value, not an absent key, so it is refused like any other value that is not a
// text. An empty text is accepted; callers that need one filled check it themselves.
bool ReadText(const QJsonObject& o, const char* key, QString& out, const QString& where, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isString()) {
        error = QStringLiteral("%1: \"%2\" must be a text").arg(where, QLatin1String(key));
        return false;
    }
    out = v.toString();
    return true;
}

// The range is checked on the double before the cast, so low and high must themselves fit T or the
// cast could overflow. For an integer T the fraction is dropped, not rounded: a lot of 10.7 is
// read as 10.
template <class T>
bool ReadNumber(const QJsonObject& o, const char* key, T& out, const QString& where, QString& error, double low,
                double high)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    // The test for a finite number comes on its own because NaN compares false with both bounds
    // and would otherwise pass the range check.
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < low || v.toDouble() > high) {
        error = QStringLiteral("%1: \"%2\" must be a number from %3 to %4").arg(where, QLatin1String(key)).arg(low).arg(high);
        return false;
    }
    out = T(v.toDouble());
    return true;
}

// Only true and false are accepted; 0, 1 and quoted words are errors.
bool ReadBool(const QJsonObject& o, const char* key, bool& out, const QString& where, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isBool()) {
        error = QStringLiteral("%1: \"%2\" must be true or false").arg(where, QLatin1String(key));
        return false;
    }
    out = v.toBool();
    return true;
}

bool ReadTextMap(const QJsonObject& o, const char* key, QMap<QString, QString>& out, const QString& where, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isObject()) {
        error = QStringLiteral("%1: \"%2\" must be an object of texts").arg(where, QLatin1String(key));
        return false;
    }
    const QJsonObject map = v.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().isString())
            out[it.key()] = it.value().toString();
        else if (it.value().isDouble())
            out[it.key()] = QString::number(qint64(it.value().toDouble()));
        else {
            error = QStringLiteral("%1: \"%2\".\"%3\" must be a text").arg(where, QLatin1String(key), it.key());
            return false;
        }
    }
    return true;
}

// Reports through present whether the key was there, because an absent list keeps the current
// entries while an empty one clears them. When the key is absent, out still holds whatever it held
// before, so callers must look at present before they use it.
bool ReadArray(const QJsonObject& o, const char* key, QJsonArray& out, bool& present, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    present = !v.isUndefined();
    if (!present)
        return true;
    if (!v.isArray()) {
        error = QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key));
        return false;
    }
    out = v.toArray();
    return true;
}

// Bit numbers of the login's option word.
bool ReadRights(const QJsonObject& o, QList<int>& out, const QString& where, QString& error)
{
    const QJsonValue v = o.value(QLatin1String("rights"));
    if (v.isUndefined())
        return true;
    // One message serves a wrong type, a bad range and a fraction. The lambda returns false so
    // that each failed check can return its result directly.
    const auto bad = [&] {
        error = where + QStringLiteral(": \"rights\" must be a list of bit numbers from 0 to 62");
        return false;
    };
    if (!v.isArray())
        return bad();
    // A list in the text replaces the user's default rights instead of adding to them, so an empty
    // list takes all of them away.
    out.clear();
    for (const QJsonValue bit : v.toArray()) {
        // The fallback of -1 puts anything that is not a number below the range, and the trunc
        // comparison refuses a fraction such as 3.5. The limit of 62 keeps clear of bit 63, the
        // sign bit of a signed 64-bit word.
        const double n = bit.toDouble(-1);
        if (!bit.isDouble() || n < 0 || n > 62 || n != std::trunc(n))
            return bad();
        out.append(int(n));
    }
    return true;
}

// The limit is in whole currency units, while User keeps hundredths. At the limit that is 1e17
// hundredths, well below the 9.2e18 or so that an int64_t can hold, so the conversion in
// ParseScenario cannot overflow.
constexpr double kMaxMoney = 1e15;

} // namespace

// The ids here are what the boards of DemoBoards give as their market, so the two lists have to
// change together. RPST is both a market and a board.
QList<MarketSetup> DemoMarkets()
{
    return {{QStringLiteral("FOND"), QStringLiteral("Shares and bonds"), QStringLiteral("Фондовый рынок")},
            {QStringLiteral("RPS"), QStringLiteral("Negotiated deals"), QStringLiteral("Переговорные сделки")},
            {QStringLiteral("REPO"), QStringLiteral("Repo"), QStringLiteral("Рынок РЕПО")},
            {QStringLiteral("RPST"), QStringLiteral("Negotiated deals with the counterparty centre"),
             QStringLiteral("Переговорные сделки с ЦК")},
            {QStringLiteral("CURR"), QStringLiteral("Currency"), QStringLiteral("Валютный рынок")}};
}

// The third text is the id of the board's market and the local name comes last, unlike in
// DemoMarkets, where the local name is third. TQBR, TQOB and CETS carry the securities whose
// prices move; the other boards get copies of a few shares in DemoSecurities.
QList<BoardSetup> DemoBoards()
{
    return {{QStringLiteral("TQBR"), QStringLiteral("Shares"), QStringLiteral("FOND"), QStringLiteral("Акции")},
            {QStringLiteral("TQOB"), QStringLiteral("Bonds"), QStringLiteral("FOND"), QStringLiteral("Облигации")},
            {QStringLiteral("EQRP"), QStringLiteral("Repo with the counterparty centre"), QStringLiteral("FOND"),
             QStringLiteral("РЕПО с ЦК")},
            {QStringLiteral("PTEQ"), QStringLiteral("Negotiated deals in shares"), QStringLiteral("RPS"),
             QStringLiteral("Переговорные сделки: акции")},
            {QStringLiteral("RPMA"), QStringLiteral("Repo negotiated deals"), QStringLiteral("REPO"),
             QStringLiteral("Переговорные сделки РЕПО")},
            {QStringLiteral("RPST"), QStringLiteral("Negotiated deals via the centre"), QStringLiteral("RPST"),
             QStringLiteral("Переговорные сделки с ЦК")},
            {QStringLiteral("CETS"), QStringLiteral("Currency"), QStringLiteral("CURR"), QStringLiteral("Валюта")}};
}

// The list is built in stages whose order matters: the shares and bonds, then copies of four
// shares for four more boards, then the two currencies, and last the finer price steps, which must
// also reach the copies. That gives 24, 16 and 2 entries, 42 in all. The same code can stand on
// several boards, so only board and code together name an entry.
QList<SecuritySetup> DemoSecurities()
{
    QList<SecuritySetup> s = {
        Share("BRVK", "Brenvik Shipyards", "Brenvik", 412.60, 10),
        Share("KRLN", "Karelin Timber", "Karelin", 87.35, 100),
        Share("NRDS", "Nordsalt Mining", "Nordsalt", 1534.00, 1, 4),
        Share("VLTR", "Voltara Energy", "Voltara", 23.415, 1000, 3),
        Share("OKNA", "Okna Glassworks", "Okna", 318.20, 10),
        Share("SVPT", "Severport Logistics", "Severport", 56.78, 100),
        Share("TLMR", "Telemir Communications", "Telemir", 264.90, 10),
        Share("ZRNO", "Zernograd Agro", "Zernograd", 141.05, 10),
        Share("AMBR", "Amberline Retail", "Amberline", 2875.50, 1, 5),
        Share("KVRC", "Kvarc Semiconductors", "Kvarc", 968.40, 1, 5),
        Share("MRDN", "Meridan Bank", "Meridan", 31.245, 1000),
        Share("PLSK", "Polesk Steel", "Polesk", 174.80, 10),
        Share("GRNT", "Granitor Construction", "Granitor", 9.875, 1000, 2),
        Share("SLVF", "Silverfield Metals", "Silverfld", 4410.00, 1, 6),
        Share("AURX", "Aurex Pharmaceuticals", "Aurex", 736.15, 1),
        Share("FJRD", "Fjordline Ferries", "Fjordline", 48.62, 100),
        Share("TNDR", "Tundra Oil", "Tundra", 612.30, 10, 4),
        Share("KLVR", "Kolvar Chemicals", "Kolvar", 205.70, 10),
        // A short name in the exchange's own letters that holds a comma and
        // quotes, as real ones do: it names one security, never a list.
        Share("DRVA", "Dreva Paper Mills", "Древа,\"А\"", 12.34, 1000, 2),
        Share("ORBT", "Orbita Airlines", "Orbita", 77.90, 100),
        Bond("GVB26011", "Treasury loan 26011", "GovLn26011", 98.75),
        Bond("GVB29004", "Treasury loan 29004", "GovLn29004", 101.20),
        Bond("BRVKB01", "Brenvik Shipyards bond 01", "BrenvikB1", 100.40),
        Bond("MRDNB03", "Meridan Bank bond 03", "MeridanB3", 99.10),
    };
    // The same shares on the repo and negotiated-deal boards: they trade only
    // through the transactions of those boards.
    QList<SecuritySetup> extra;
    // The copies go to a list of their own, since appending to s while the inner loop walks it
    // would invalidate the loop's iterators and the base reference.
    for (const char* board : {"EQRP", "PTEQ", "RPMA", "RPST"}) {
        for (const SecuritySetup& base : s) {
            if (base.code == QLatin1String("BRVK") || base.code == QLatin1String("NRDS") ||
                base.code == QLatin1String("TLMR") || base.code == QLatin1String("MRDN")) {
                SecuritySetup copy = base;
                copy.board = QString::fromLatin1(board);
                // Zero volatility is the mark of a security that does not move by itself;
                // PastDayCandles, for one, returns no candles for it.
                copy.volatility = 0;
                extra.append(copy);
            }
        }
    }
    s += extra;
    // The currencies need four decimals for their step of 0.0025. In scaled units the step is 25
    // and the dollar's 91.2350 is 912350, exactly 36494 steps, so rounding the opening price to
    // the step leaves it unchanged.
    SecuritySetup usd = Share("USD000UTSTOM", "US dollar, next day", "USDRUB_TOM", 91.2350, 1000, 2, "CETS");
    usd.decimals = 4;
    usd.step = 0.0025;
    SecuritySetup eur = Share("EUR_RUB__TOM", "Euro, next day", "EURRUB_TOM", 98.6200, 1000, 2, "CETS");
    eur.decimals = 4;
    eur.step = 0.0025;
    s += {usd, eur};
    // Prices with three decimals need them.
    for (SecuritySetup& x : s) {
        // This goes by code alone and runs after the copies were added, so MRDN gets the same
        // decimals and step on all five of its boards. The opening prices lie on the step of
        // 0.005: 23.415 is 4683 steps.
        if (x.code == QLatin1String("VLTR") || x.code == QLatin1String("MRDN") || x.code == QLatin1String("GRNT")) {
            x.decimals = 3;
            x.step = 0.005;
        }
    }
    return s;
}

// Members are bare security codes without a board. A code such as BRVK, which DemoSecurities lists
// on several boards, is therefore named once.
QList<IndexSetup> DemoIndexes()
{
    return {{QStringLiteral("VMX"), QStringLiteral("Vormlink market index"),
             {QStringLiteral("BRVK"), QStringLiteral("KRLN"), QStringLiteral("NRDS"), QStringLiteral("VLTR"),
              QStringLiteral("OKNA"), QStringLiteral("TLMR"), QStringLiteral("AMBR"), QStringLiteral("KVRC"),
              QStringLiteral("MRDN"), QStringLiteral("PLSK"), QStringLiteral("SLVF"), QStringLiteral("TNDR")}},
            {QStringLiteral("VMX10"), QStringLiteral("Blue chips"),
             {QStringLiteral("BRVK"), QStringLiteral("NRDS"), QStringLiteral("AMBR"), QStringLiteral("SLVF"),
              QStringLiteral("TNDR")}},
            {QStringLiteral("VMXBND"), QStringLiteral("Bond index"),
             {QStringLiteral("GVB26011"), QStringLiteral("GVB29004"), QStringLiteral("BRVKB01"),
              QStringLiteral("MRDNB03")}}};
}

// Holdings are counted in lots, not pieces: 50 lots of BRVK at 10 shares a lot are 500 shares.
// Whatever is not set here keeps the defaults of User.
QList<User> DefaultUsers()
{
    User demo;
    demo.login = demo.password = QStringLiteral("demo");
    demo.holdings = {{QStringLiteral("BRVK"), 50}, {QStringLiteral("NRDS"), 20}, {QStringLiteral("MRDN"), 30},
                     {QStringLiteral("GVB26011"), 100}};
    return {demo};
}

// The second user is added after those a new Scenario already holds, with a client, firm and
// accounts of its own so that the two can be told apart. ScenarioFromOptions starts from this
// result, so a file that leaves out the speed runs at 4 and not at the default of Scenario.
Scenario Scenario::Demo()
{
    Scenario s;
    User second;
    second.login = second.password = QStringLiteral("trader2");
    second.clientId = 2;
    second.firm = QStringLiteral("MC0002");
    second.firmId = 2;
    second.account = QStringLiteral("L01-00000F02");
    second.depoAccount = QStringLiteral("D01-00000F02");
    s.users.append(second);
    s.speed = 4;
    s.stepsPerRefresh = 0;
    return s;
}

// Works key by key on the scenario passed in. Single values overwrite, the login and resources
// maps merge, and each list that is present replaces the old one entirely. The work is done in
// place with no rollback, so on false some settings may already be the new ones.
bool ParseScenario(const QByteArray& json, Scenario& s, QString& error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) {
        error = QStringLiteral("scenario: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    // A list at the top level is valid JSON and gets past the parse check, so it has to be refused
    // here.
    if (!doc.isObject()) {
        error = QStringLiteral("scenario: the top level must be an object");
        return false;
    }
    const QJsonObject o = doc.object();
    const QString top = QStringLiteral("scenario");
    // Runs before any value is stored, so a misspelt top-level key leaves the scenario untouched.
    // A new setting must be added to this list as well as read below, or every file that uses it
    // is refused.
    if (!CheckKeys(o, {QStringLiteral("seed"), QStringLiteral("date"), QStringLiteral("speed"), QStringLiteral("stepsPerRefresh"),
                       QStringLiteral("refreshDelay"), QStringLiteral("chained"), QStringLiteral("login"),
                       QStringLiteral("resources"), QStringLiteral("markets"), QStringLiteral("boards"),
                       QStringLiteral("securities"), QStringLiteral("indexes"), QStringLiteral("users"),
                       QStringLiteral("maxConnections"), QStringLiteral("compression"),
                       QStringLiteral("clockOffsetMinutes")},
                   top, error))
        return false;
    // The upper limit of the seed is the largest unsigned 32-bit number, the same range the seed
    // option accepts. The calls are chained so that the first failure ends the reading and its
    // error text stays.
    if (!ReadNumber(o, "seed", s.seed, top, error, 0, 4294967295.0) ||
        !ReadNumber(o, "speed", s.speed, top, error, 0, 100000) ||
        !ReadNumber(o, "stepsPerRefresh", s.stepsPerRefresh, top, error, 0, 10000) ||
        !ReadNumber(o, "maxConnections", s.maxConnections, top, error, 1, 1024) ||
        !ReadTextMap(o, "login", s.loginHeaders, top, error) || !ReadTextMap(o, "resources", s.resources, top, error))
        return false;
    // The offset is optional, and it is assigned only when the key is there, so that a scenario
    // without one stays distinct from one whose offset is 0.
    if (o.contains(QLatin1String("clockOffsetMinutes"))) {
        int minutes = 0;
        if (!ReadNumber(o, "clockOffsetMinutes", minutes, top, error, -kMaxClockOffsetMinutes, kMaxClockOffsetMinutes))
            return false;
        s.clockOffsetMinutes = minutes;
    }
    QString date;
    if (!ReadText(o, "date", date, top, error))
        return false;
    // An empty date counts as no date and leaves the scenario's own in place.
    if (!date.isEmpty()) {
        s.date = QDate::fromString(date, Qt::ISODate);
        if (!s.date.isValid()) {
            error = QStringLiteral("scenario: \"date\" must be YYYY-MM-DD");
            return false;
        }
    }
    // The start value of -1 lies outside the accepted range and so tells an absent key from a
    // delay of 0.
    int refreshDelay = -1;
    if (!ReadNumber(o, "refreshDelay", refreshDelay, top, error, 0, 60000))
        return false;
    // This is stored after the login map was read, so it wins over a RefreshDelay given there:
    // with "500" in login and 1000 here, the header becomes "1000".
    if (refreshDelay >= 0)
        s.loginHeaders[QStringLiteral("RefreshDelay")] = QString::number(refreshDelay);
    bool chained = false;
    // Without this check an absent key would write "0" over a ChainedUpdates header that came from
    // the login map or the defaults.
    if (o.contains(QLatin1String("chained"))) {
        if (!ReadBool(o, "chained", chained, top, error))
            return false;
        s.loginHeaders[QStringLiteral("ChainedUpdates")] = chained ? QStringLiteral("1") : QStringLiteral("0");
    }
    bool compression = true;
    // Bits 10 and 11 of the option word are switched together, a mask of 1024 + 2048 = 3072, and
    // the other bits are kept. With the key absent both stay as they were.
    if (o.contains(QLatin1String("compression"))) {
        if (!ReadBool(o, "compression", compression, top, error))
            return false;
        if (compression)
            s.optionBits |= (1 << 10) | (1 << 11);
        else
            s.optionBits &= ~int64_t((1 << 10) | (1 << 11));
    }

    // These two are reused for every list below. ReadArray sets present on each call but fills
    // list only when the key exists, so each block must test present first or it would read the
    // entries of the list before it.
    QJsonArray list;
    bool present = false;
    if (!ReadArray(o, "markets", list, present, error))
        return false;
    if (present) {
        // Clearing first makes the list a replacement. An empty list in the text thus leaves none
        // here, which is read elsewhere as a request for the demo markets; boards, securities and
        // indexes behave alike.
        s.markets.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("markets[%1]").arg(i);
            const QJsonObject m = list.at(i).toObject();
            MarketSetup setup;
            if (!CheckKeys(m, {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("localName")}, where, error) ||
                !ReadText(m, "id", setup.id, where, error) || !ReadText(m, "name", setup.name, where, error) ||
                !ReadText(m, "localName", setup.localName, where, error))
                return false;
            if (setup.id.isEmpty() || setup.id.size() > 4) {
                error = where + QStringLiteral(": \"id\" must be 1 to 4 characters");
                return false;
            }
            s.markets.append(setup);
        }
    }
    if (!ReadArray(o, "boards", list, present, error))
        return false;
    if (present) {
        s.boards.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("boards[%1]").arg(i);
            const QJsonObject b = list.at(i).toObject();
            BoardSetup setup;
            if (!CheckKeys(b, {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("market"), QStringLiteral("localName")},
                           where, error) ||
                !ReadText(b, "id", setup.id, where, error) || !ReadText(b, "name", setup.name, where, error) ||
                !ReadText(b, "market", setup.market, where, error) || !ReadText(b, "localName", setup.localName, where, error))
                return false;
            if (setup.id.isEmpty() || setup.id.size() > 4) {
                error = where + QStringLiteral(": \"id\" must be 1 to 4 characters");
                return false;
            }
            s.boards.append(setup);
        }
    }
    if (!ReadArray(o, "securities", list, present, error))
        return false;
    if (present) {
        // The order of the entries is kept. Where a board and code pair occurs twice, the lookup
        // behind PastDayCandles uses the first.
        s.securities.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("securities[%1]").arg(i);
            const QJsonObject x = list.at(i).toObject();
            SecuritySetup setup;
            if (!CheckKeys(x, {QStringLiteral("board"), QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("short"),
                               QStringLiteral("price"), QStringLiteral("decimals"), QStringLiteral("step"),
                               QStringLiteral("lot"), QStringLiteral("bond"), QStringLiteral("volatility")},
                           where, error) ||
                !ReadText(x, "board", setup.board, where, error) || !ReadText(x, "code", setup.code, where, error) ||
                !ReadText(x, "name", setup.name, where, error) || !ReadText(x, "short", setup.shortName, where, error) ||
                !ReadNumber(x, "price", setup.price, where, error, 0.0001, 1e7) ||
                !ReadNumber(x, "decimals", setup.decimals, where, error, 0, 6) ||
                !ReadNumber(x, "step", setup.step, where, error, 1e-6, 1e6) ||
                !ReadNumber(x, "lot", setup.lot, where, error, 1, 1e6) || !ReadBool(x, "bond", setup.bond, where, error) ||
                !ReadNumber(x, "volatility", setup.volatility, where, error, 0, 100))
                return false;
            if (setup.code.isEmpty() || setup.code.size() > 12 || setup.board.isEmpty() || setup.board.size() > 4) {
                error = where + QStringLiteral(": \"board\" (1 to 4 characters) and \"code\" (1 to 12) are required");
                return false;
            }
            // The short name must be filled before the name, which falls back on it. An entry with
            // only the code ABCD ends up with ABCD for both; in the opposite order its name would
            // stay empty.
            if (setup.shortName.isEmpty())
                setup.shortName = setup.code;
            if (setup.name.isEmpty())
                setup.name = setup.shortName;
            s.securities.append(setup);
        }
    }
    if (!ReadArray(o, "indexes", list, present, error))
        return false;
    if (present) {
        s.indexes.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("indexes[%1]").arg(i);
            const QJsonObject x = list.at(i).toObject();
            IndexSetup setup;
            if (!CheckKeys(x, {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("members")}, where, error) ||
                !ReadText(x, "code", setup.code, where, error) || !ReadText(x, "name", setup.name, where, error))
                return false;
            for (const QJsonValue& m : x.value(QLatin1String("members")).toArray())
                setup.members.append(m.toString());
            if (setup.code.isEmpty() || setup.code.size() > 12) {
                error = where + QStringLiteral(": \"code\" must be 1 to 12 characters");
                return false;
            }
            s.indexes.append(setup);
        }
    }
    if (!ReadArray(o, "users", list, present, error))
        return false;
    if (present) {
        s.users.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("users[%1]").arg(i);
            const QJsonObject x = list.at(i).toObject();
            User u;
            // Client and firm numbers follow the position in the list unless the text gives them:
            // the first user gets 1 and 1, the third 3 and 3.
            u.clientId = int(i) + 1;
            u.firmId = int(i) + 1;
            // Money is in whole units in the text and in hundredths in User. The default is
            // converted first so that a user without the key gets it back unchanged below.
            double money = double(u.money) / 100;
            if (!CheckKeys(x, {QStringLiteral("login"), QStringLiteral("password"), QStringLiteral("client"),
                               QStringLiteral("firm"), QStringLiteral("firmId"), QStringLiteral("account"),
                               QStringLiteral("depoAccount"), QStringLiteral("money"), QStringLiteral("holdings"),
                               QStringLiteral("mustChangePassword"), QStringLiteral("rights"), QStringLiteral("allClients")},
                           where, error) ||
                !ReadText(x, "login", u.login, where, error) || !ReadText(x, "password", u.password, where, error) ||
                !ReadNumber(x, "client", u.clientId, where, error, 1, 2147483647.0) ||
                !ReadNumber(x, "firmId", u.firmId, where, error, 1, 2147483647.0) ||
                !ReadText(x, "firm", u.firm, where, error) || !ReadText(x, "account", u.account, where, error) ||
                !ReadText(x, "depoAccount", u.depoAccount, where, error) ||
                !ReadNumber(x, "money", money, where, error, 0, kMaxMoney) ||
                !ReadBool(x, "mustChangePassword", u.mustChangePassword, where, error) ||
                !ReadBool(x, "allClients", u.allClients, where, error) || !ReadRights(x, u.rights, where, error))
                return false;
            // Rounding is needed because the product can fall just short: 0.29 * 100 is
            // 28.999999999999996 in a double, which a plain cast would turn into 28 hundredths.
            u.money = int64_t(std::llround(money * 100));
            const QJsonObject holdings = x.value(QLatin1String("holdings")).toObject();
            for (auto it = holdings.begin(); it != holdings.end(); ++it) {
                if (!it.value().isDouble() || it.value().toDouble() < 0 || it.value().toDouble() > 1e12) {
                    error = where + QStringLiteral(": holding \"%1\" must be a number of lots").arg(it.key());
                    return false;
                }
                // A fraction of a lot is dropped, so 2.5 becomes 2. The range check above keeps
                // the value far inside what an int64_t can hold.
                u.holdings[it.key()] = int64_t(it.value().toDouble());
            }
            if (u.login.isEmpty()) {
                error = where + QStringLiteral(": \"login\" is required");
                return false;
            }
            s.users.append(u);
        }
    }
    return true;
}

// The size is checked before the content is read, so a huge file never gets into memory; exactly
// 16 MB is still accepted. Each error starts with the path, including those that come from
// ParseScenario. The scenario is changed in place under the same rule as there.
bool LoadScenarioFile(const QString& path, Scenario& scenario, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // A scenario is a small text; a huge file is a mistake, not a market.
    if (file.size() > 16 * 1024 * 1024) {
        error = QStringLiteral("%1: larger than 16 MB").arg(path);
        return false;
    }
    if (!ParseScenario(file.readAll(), scenario, error)) {
        error = QStringLiteral("%1: %2").arg(path, error);
        return false;
    }
    return true;
}

// The offset moves the moment, not the time zone, and that can change the date too: at 23:30 an
// offset of 60 minutes gives 00:30 of the next day, which MarketDay then takes as the market's day
// when the scenario has no date. Minutes are widened to 64 bits before they become seconds.
QDateTime ExchangeNow(const Scenario& scenario)
{
    const QDateTime now = QDateTime::currentDateTime();
    return scenario.clockOffsetMinutes ? now.addSecs(int64_t(*scenario.clockOffsetMinutes) * 60) : now;
}

// The option is given in hours with a decimal point, while the scenario keeps minutes: 5.5 gives
// 330 and -3.25 gives -195. On failure minutes is left alone.
bool ParseClockOffset(const QString& text, int& minutes, QString& error)
{
    bool ok = false;
    const double hours = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(hours) || std::fabs(hours) * 60 > kMaxClockOffsetMinutes) {
        error = QStringLiteral("bad --clock-offset '%1' (hours from -24 to 24)").arg(text);
        return false;
    }
    // Rounds to the nearest minute, so 0.33 hours, which is 19.8 minutes, becomes 20 and not 19.
    minutes = int(std::lround(hours * 60));
    return true;
}

// The order sets the priority: the demo first, then the file, then the seed, so a seed given as an
// option overrides the one in the file. An empty text means the option was not given. What the
// caller had in scenario is discarded.
bool ScenarioFromOptions(const QString& file, const QString& seed, Scenario& scenario, QString& error)
{
    scenario = Scenario::Demo();
    if (!file.isEmpty() && !LoadScenarioFile(file, scenario, error))
        return false;
    if (!seed.isEmpty()) {
        bool ok = false;
        // toUInt returns 0 for text it cannot read, and for negative or too large numbers, so only
        // ok tells a bad seed from a real 0.
        scenario.seed = seed.toUInt(&ok);
        if (!ok) {
            error = QStringLiteral("bad --seed");
            return false;
        }
    }
    return true;
}

namespace {
QJsonArray RightsArray(const QList<int>& bits)
{
    QJsonArray out;
    for (int bit : bits)
        out.append(bit);
    return out;
}
} // namespace

// Writes keys that ParseScenario knows, so the text can be edited and loaded again. The demo lists
// appear with all their entries in place of empty ones, while the users are written just as the
// scenario has them.
QByteArray ScenarioToJson(const Scenario& s)
{
    QJsonObject o;
    // A double holds every 32-bit number exactly, so the seed comes back the same.
    o[QStringLiteral("seed")] = double(s.seed);
    if (s.date.isValid())
        o[QStringLiteral("date")] = s.date.toString(Qt::ISODate);
    // Tests whether an offset is set, not whether it differs from 0, so an explicit 0 is written
    // too.
    if (s.clockOffsetMinutes)
        o[QStringLiteral("clockOffsetMinutes")] = *s.clockOffsetMinutes;
    o[QStringLiteral("speed")] = s.speed;
    o[QStringLiteral("stepsPerRefresh")] = s.stepsPerRefresh;
    QJsonObject login;
    // Values that came in through refreshDelay and chained are kept as login headers and so come
    // out here, under login, and not under their own keys.
    for (auto it = s.loginHeaders.begin(); it != s.loginHeaders.end(); ++it)
        login[it.key()] = it.value();
    o[QStringLiteral("login")] = login;
    QJsonObject resources;
    for (auto it = s.resources.begin(); it != s.resources.end(); ++it)
        resources[it.key()] = it.value();
    o[QStringLiteral("resources")] = resources;
    QJsonArray markets;
    // Both branches give a list by value, and the range-for keeps that temporary alive until the
    // loop ends. The later lists rely on the same.
    for (const MarketSetup& m : s.markets.isEmpty() ? DemoMarkets() : s.markets)
        markets.append(QJsonObject{{QStringLiteral("id"), m.id}, {QStringLiteral("name"), m.name},
                                   {QStringLiteral("localName"), m.localName}});
    o[QStringLiteral("markets")] = markets;
    QJsonArray boards;
    for (const BoardSetup& b : s.boards.isEmpty() ? DemoBoards() : s.boards)
        boards.append(QJsonObject{{QStringLiteral("id"), b.id}, {QStringLiteral("name"), b.name}, {QStringLiteral("market"), b.market},
                                  {QStringLiteral("localName"), b.localName}});
    o[QStringLiteral("boards")] = boards;
    QJsonArray securities;
    for (const SecuritySetup& x : s.securities.isEmpty() ? DemoSecurities() : s.securities)
        securities.append(QJsonObject{{QStringLiteral("board"), x.board}, {QStringLiteral("code"), x.code},
                                      {QStringLiteral("name"), x.name}, {QStringLiteral("short"), x.shortName},
                                      {QStringLiteral("price"), x.price}, {QStringLiteral("decimals"), x.decimals},
                                      {QStringLiteral("step"), x.step}, {QStringLiteral("lot"), x.lot},
                                      {QStringLiteral("bond"), x.bond}, {QStringLiteral("volatility"), x.volatility}});
    o[QStringLiteral("securities")] = securities;
    QJsonArray indexes;
    for (const IndexSetup& x : s.indexes.isEmpty() ? DemoIndexes() : s.indexes)
        indexes.append(QJsonObject{{QStringLiteral("code"), x.code}, {QStringLiteral("name"), x.name},
                                   {QStringLiteral("members"), QJsonArray::fromStringList(x.members)}});
    o[QStringLiteral("indexes")] = indexes;
    QJsonArray users;
    for (const User& u : s.users) {
        QJsonObject holdings;
        // JSON numbers are doubles, exact for whole numbers up to 2^53. The 1e12 lots that
        // ParseScenario accepts at most are far below that.
        for (auto it = u.holdings.begin(); it != u.holdings.end(); ++it)
            holdings[it.key()] = double(it.value());
        // Money is divided back into whole units, the reverse of the conversion in ParseScenario:
        // 12345 hundredths are written as 123.45 and rounded to 12345 again on reading.
        users.append(QJsonObject{{QStringLiteral("login"), u.login}, {QStringLiteral("password"), u.password},
                                 {QStringLiteral("client"), u.clientId}, {QStringLiteral("firm"), u.firm},
                                 {QStringLiteral("firmId"), u.firmId}, {QStringLiteral("account"), u.account},
                                 {QStringLiteral("depoAccount"), u.depoAccount},
                                 {QStringLiteral("money"), double(u.money) / 100}, {QStringLiteral("holdings"), holdings},
                                 {QStringLiteral("mustChangePassword"), u.mustChangePassword},
                                 {QStringLiteral("rights"), RightsArray(u.rights)}, {QStringLiteral("allClients"), u.allClients}});
    }
    o[QStringLiteral("users")] = users;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace gateway
