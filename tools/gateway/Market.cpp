#include "tools/gateway/Market.h"

#include "core/Cp1251.h"
#include "core/iface/MicexIface.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace gateway {

namespace {

using testkit::FieldDescription;
using testkit::TableDescription;
using testkit::TransactionDescription;

enum Type { Text = 0, Int = 1, Dec = 3 };

FieldDescription Field(const char* name, int size, int type = Text, bool key = false)
{
    FieldDescription f;
    f.name = QString::fromLatin1(name);
    f.caption = f.name;
    f.size = size;
    f.type = type;
    f.attributes = key ? testkit::FieldKey : 0;
    return f;
}

TableDescription Table(const char* name, int attributes, std::vector<FieldDescription> input,
                       std::vector<FieldDescription> output)
{
    TableDescription t;
    t.name = QString::fromLatin1(name);
    t.caption = t.name;
    t.attributes = attributes;
    t.input = std::move(input);
    t.output = std::move(output);
    return t;
}

TransactionDescription Transaction(const char* name, std::vector<FieldDescription> input)
{
    TransactionDescription t;
    t.name = QString::fromLatin1(name);
    t.caption = t.name;
    t.input = std::move(input);
    return t;
}

// The tables of both descriptions. Field names are those the terminal's
// dictionary knows in each table; widths are the gateway's own choice.
std::vector<TableDescription> Tables()
{
    std::vector<TableDescription> t;
    t.push_back(Table("TRDACC", 0, {},
                      {Field("TRDACCID", 12, Text, true), Field("FIRMID", 12), Field("DESCRIPTION", 30)}));
    t.push_back(Table("FIRMS", 0, {}, {Field("FIRMID", 12, Text, true), Field("FIRMNAME", 30), Field("STATUS", 1)}));
    t.push_back(Table("MARKETS", 0, {},
                      {Field("MARKETID", 4, Text, true), Field("MARKETNAME", 30), Field("STATUS", 1)}));
    t.push_back(Table("BOARDS", 0, {},
                      {Field("BOARDID", 4, Text, true), Field("BOARDNAME", 30), Field("MARKETID", 4), Field("STATUS", 1)}));
    t.push_back(Table("SECURITIES", 0, {Field("MARKETID", 4), Field("BOARDID", 4)},
                      {Field("SECBOARD", 4, Text, true), Field("SECCODE", 12, Text, true), Field("SHORTNAME", 10),
                       Field("SECNAME", 30), Field("STATUS", 1), Field("LOTSIZE", 10, Int), Field("DECIMALS", 1, Int),
                       Field("MINSTEP", 10, Dec), Field("BID", 10, Dec), Field("OFFER", 10, Dec), Field("LAST", 10, Dec),
                       Field("OPEN", 10, Dec), Field("HIGH", 10, Dec), Field("LOW", 10, Dec),
                       Field("NUMTRADES", 10, Int), Field("VOLTODAY", 12, Int), Field("TIME", 6, Int)}));
    t.push_back(Table("ORDERS", 0, {},
                      {Field("ORDERNO", 12, Int, true), Field("ORDERTIME", 6, Int), Field("STATUS", 1),
                       Field("BUYSELL", 1), Field("SECBOARD", 4), Field("SECCODE", 12), Field("PRICE", 10, Dec),
                       Field("QUANTITY", 10, Int), Field("BALANCE", 10, Int), Field("ACCOUNT", 12), Field("FIRMID", 12),
                       Field("BROKERREF", 20)}));
    t.push_back(Table("TRADES", 0, {Field("TRADENO", 19, Int), Field("SESSIONID", 10, Int)},
                      {Field("TRADENO", 12, Int, true), Field("BUYSELL", 1, Text, true), Field("ORDERNO", 12, Int),
                       Field("TRADETIME", 6, Int), Field("SECBOARD", 4), Field("SECCODE", 12),
                       Field("PRICE", 10, Dec), Field("QUANTITY", 10, Int), Field("ACCOUNT", 12), Field("FIRMID", 12)}));
    t.push_back(Table("ALL_TRADES", 0, {Field("TRADENO", 19, Int)},
                      {Field("TRADENO", 12, Int, true), Field("TRADETIME", 6, Int), Field("SECBOARD", 4),
                       Field("SECCODE", 12), Field("PRICE", 10, Dec), Field("QUANTITY", 10, Int), Field("BUYSELL", 1)}));
    t.push_back(Table("ORDERBOOK", testkit::TableWhole | testkit::TableClearable,
                      {Field("SECBOARD", 4), Field("SECCODE", 12)},
                      {Field("BUYSELL", 1, Text, true), Field("PRICE", 10, Dec, true), Field("QUANTITY", 10, Int)}));
    t.push_back(Table("TESYSTIME", 0, {}, {Field("TIME", 6, Int), Field("DATE", 8, Int)}));
    return t;
}

std::vector<TransactionDescription> Transactions()
{
    const std::vector<FieldDescription> order = {
        Field("ACCOUNT", 12), Field("BUYSELL", 1), Field("MKTLIMIT", 1), Field("SPLITFLAG", 1), Field("IMMCANCEL", 1),
        Field("SECBOARD", 4), Field("SECCODE", 12), Field("PRICE", 10, Dec), Field("QUANTITY", 10, Int),
        Field("HIDDEN", 10, Int), Field("BROKERREF", 20), Field("EXTREF", 12)};
    std::vector<TransactionDescription> t;
    t.push_back(Transaction("PING", {}));
    t.push_back(Transaction("ORDER", order));
    t.push_back(Transaction("WD_ORDER_BY_NUMBER", {Field("ORDERNO", 12, Int)}));
    t.push_back(Transaction("WD_ORDERS", {Field("BUYSELL", 1), Field("SECBOARD", 4), Field("SECCODE", 12)}));
    t.push_back(Transaction("STOPORDER", {Field("ACCOUNT", 12), Field("BUYSELL", 1), Field("SECBOARD", 4),
                                          Field("SECCODE", 12), Field("PRICE", 10, Dec), Field("ALERTPRICE", 10, Dec),
                                          Field("QUANTITY", 10, Int), Field("STOPTYPE", 1)}));
    t.push_back(Transaction("WD_STOPORDER_BY_NUMBER", {Field("ORDERNO", 12, Int)}));
    t.push_back(Transaction("WD_STOPORDERS", {Field("BUYSELL", 1), Field("SECBOARD", 4), Field("SECCODE", 12)}));
    t.push_back(Transaction("MESSAGE_SEND", {Field("URGENCY", 1), Field("FIRMIDTO", 12, Int),
                                             Field("USERIDTO", 12, Int), Field("MESSAGE", 256)}));
    return t;
}

// A field's text in its width: numbers right-aligned, texts left-aligned.
QByteArray FitField(const FieldDescription& field, const QString& value)
{
    QByteArray bytes = WideToCp1251(value);
    if (bytes.size() > field.size) {
        if (field.type == Int || field.type == Dec)
            return QByteArray(field.size, '#');
        bytes.truncate(field.size);
    }
    const QByteArray pad(field.size - bytes.size(), ' ');
    return (field.type == Int || field.type == Dec) ? pad + bytes : bytes + pad;
}

struct Row {
    QStringList values;   // by output field
    uint64_t version = 0;
};

struct TableData {
    TableDescription description;
    std::vector<Row> rows;
    QHash<QString, int> keys;   // key text -> row index
};

struct Book {
    std::map<int64_t, int64_t> bids;   // price -> quantity
    std::map<int64_t, int64_t> offers;
    uint64_t version = 0;
};

struct Security {
    QString board;
    QString code;
    int decimals = 2;
    int64_t step = 1;
    int64_t last = 0;
};

QString TimeText(int64_t secondsOfDay)
{
    return QStringLiteral("%1%2%3")
        .arg(secondsOfDay / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(secondsOfDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secondsOfDay % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

struct CMarket::Impl {
    std::mt19937 random;
    CMicexIface iface;   // the broker-server description, for writing blocks
    uint64_t version = 1;
    QByteArray mte;
    QByteArray cli;
    std::map<QString, TableData> tables;
    std::vector<Security> securities;
    std::map<QString, Book> books;   // by security key
    int64_t nextOrderNo = 1000;
    int64_t nextTradeNo = 500000;
    int64_t clock = 10 * 3600;       // market time of day in seconds

    explicit Impl(uint32_t seed) : random(seed) {}

    int64_t Uniform(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); }

    TableData* Find(const QString& name)
    {
        const auto it = tables.find(name);
        return it == tables.end() ? nullptr : &it->second;
    }

    static int Column(const TableData& table, const char* name)
    {
        for (size_t i = 0; i < table.description.output.size(); ++i)
            if (table.description.output[i].name == QLatin1String(name))
                return int(i);
        return -1;
    }

    QString KeyOf(const TableData& table, const QStringList& values) const
    {
        QString key;
        for (size_t i = 0; i < table.description.output.size(); ++i)
            if (table.description.output[i].attributes & testkit::FieldKey)
                key += values.value(int(i)) + QLatin1Char('\x1F');
        return key;
    }

    // Inserts or replaces a row by its key and stamps it with a new version.
    void Put(const QString& name, const QMap<QString, QString>& fields)
    {
        TableData* table = Find(name);
        if (!table)
            return;
        QStringList values;
        for (const FieldDescription& f : table->description.output)
            values.append(fields.value(f.name));
        const QString key = KeyOf(*table, values);
        const auto it = table->keys.constFind(key);
        Row* row;
        if (it == table->keys.constEnd()) {
            table->keys.insert(key, int(table->rows.size()));
            table->rows.push_back(Row{values, 0});
            row = &table->rows.back();
        } else {
            row = &table->rows[size_t(it.value())];
            for (int i = 0; i < values.size(); ++i)
                if (fields.contains(table->description.output[size_t(i)].name))
                    row->values[i] = values[i];
        }
        row->version = ++version;
    }

    void Set(const QString& name, int rowIndex, const char* field, const QString& value)
    {
        TableData* table = Find(name);
        const int column = table ? Column(*table, field) : -1;
        if (column < 0 || rowIndex < 0 || size_t(rowIndex) >= table->rows.size())
            return;
        table->rows[size_t(rowIndex)].values[column] = value;
        table->rows[size_t(rowIndex)].version = ++version;
    }

    // A block of whole rows in the binary form of the broker-server
    // interface (the form the session's replicas read).
    QByteArray MakeBlock(const QString& name, int32_t reference, const std::vector<const QStringList*>& rows,
                         bool clearFirst) const
    {
        const CMicexMessage* message = iface.FindTable(name);
        const TableData* table = tables.count(name) ? &tables.at(name) : nullptr;
        if (!message || !table)
            return {};
        testkit::BlockWriter writer(*message, false);
        for (const QStringList* values : rows) {
            testkit::RowValues row;
            for (size_t i = 0; i < table->description.output.size(); ++i) {
                const FieldDescription& f = table->description.output[i];
                row.emplace_back(f.name, testkit::BlockValue(QString::fromLatin1(FitField(f, values->value(int(i))))));
            }
            writer.FullRow(row);
        }
        return writer.Block(clearFirst, uint32_t(reference));
    }

    void BookBlock(const QString& key, int32_t reference, QByteArray& out)
    {
        const Book& book = books[key];
        std::vector<QStringList> rows;
        for (auto it = book.offers.rbegin(); it != book.offers.rend(); ++it)
            rows.push_back({QStringLiteral("S"), QString::number(it->first), QString::number(it->second)});
        for (auto it = book.bids.rbegin(); it != book.bids.rend(); ++it)
            rows.push_back({QStringLiteral("B"), QString::number(it->first), QString::number(it->second)});
        std::vector<const QStringList*> pointers;
        for (const QStringList& values : rows)
            pointers.push_back(&values);
        out = MakeBlock(QStringLiteral("ORDERBOOK"), reference, pointers, true);
    }

    void Build()
    {
        testkit::IfaceDescription exchange;
        exchange.name = QStringLiteral("MICEX");
        exchange.caption = QStringLiteral("Local exchange");
        exchange.tables = Tables();
        exchange.transactions = Transactions();
        mte = testkit::WriteIfaceDescription(exchange);
        testkit::IfaceDescription broker = exchange;
        broker.name = QStringLiteral("CLIENT");
        broker.caption = QStringLiteral("Local broker server");
        cli = testkit::WriteIfaceDescription(broker);
        iface.Load(cli.constData(), cli.constData() + cli.size());
        for (TableDescription& t : exchange.tables) {
            TableData data;
            data.description = t;
            tables.emplace(t.name, std::move(data));
        }

        Put(QStringLiteral("FIRMS"), {{"FIRMID", "MC0001"}, {"FIRMNAME", "Local Broker"}, {"STATUS", "A"}});
        Put(QStringLiteral("TRDACC"), {{"TRDACCID", "L01-00000F00"}, {"FIRMID", "MC0001"}, {"DESCRIPTION", "Main account"}});
        Put(QStringLiteral("MARKETS"), {{"MARKETID", "MICX"}, {"MARKETNAME", "Local stock market"}, {"STATUS", "A"}});
        const char* boards[][2] = {{"TQBR", "Shares"}, {"TQOB", "Bonds"}, {"EQNE", "Negotiated deals"}};
        for (const auto& b : boards)
            Put(QStringLiteral("BOARDS"), {{"BOARDID", b[0]}, {"BOARDNAME", b[1]}, {"MARKETID", "MICX"}, {"STATUS", "A"}});

        const char* codes[] = {"AFLT", "ALRS", "CHMF", "GAZP", "GMKN", "HYDR", "IRAO", "LKOH", "MAGN", "MGNT",
                               "MOEX", "MTSS", "NLMK", "NVTK", "PHOR", "PLZL", "POLY", "ROSN", "RTKM", "SBER",
                               "SBERP", "SNGS", "SNGSP", "TATN", "TRNFP", "VTBR", "YNDX", "OGKB", "PIKK", "FIVE"};
        int index = 0;
        for (const char* code : codes) {
            Security s;
            s.board = index % 10 == 9 ? QStringLiteral("TQOB") : QStringLiteral("TQBR");
            s.code = QString::fromLatin1(code);
            s.decimals = 2;
            s.step = 1;
            s.last = Uniform(1000, 500000);
            securities.push_back(s);
            const QString key = s.board + s.code;
            Book& book = books[key];
            for (int level = 1; level <= 5; ++level) {
                book.bids[s.last - level * s.step] = Uniform(1, 100);
                book.offers[s.last + level * s.step] = Uniform(1, 100);
            }
            book.version = ++version;
            Put(QStringLiteral("SECURITIES"),
                {{"SECBOARD", s.board}, {"SECCODE", s.code}, {"SHORTNAME", s.code}, {"SECNAME", s.code + QStringLiteral(" ordinary")},
                 {"STATUS", "A"}, {"LOTSIZE", "1"}, {"DECIMALS", QString::number(s.decimals)},
                 {"MINSTEP", QString::number(s.step)}, {"BID", QString::number(book.bids.rbegin()->first)},
                 {"OFFER", QString::number(book.offers.begin()->first)}, {"LAST", QString::number(s.last)},
                 {"OPEN", QString::number(s.last)}, {"HIGH", QString::number(s.last)}, {"LOW", QString::number(s.last)},
                 {"NUMTRADES", "0"}, {"VOLTODAY", "0"}, {"TIME", TimeText(clock)}});
            ++index;
        }
        UpdateClock();
    }

    void UpdateClock()
    {
        const QDate today = QDate::currentDate();
        Put(QStringLiteral("TESYSTIME"), {{"TIME", TimeText(clock)}, {"DATE", today.toString(QStringLiteral("yyyyMMdd"))}});
    }

    void Trade(Security& s, const QString& side, int64_t price, int64_t quantity, int64_t orderNo, const QString& account)
    {
        const int64_t tradeNo = nextTradeNo++;
        s.last = price;
        Put(QStringLiteral("ALL_TRADES"),
            {{"TRADENO", QString::number(tradeNo)}, {"TRADETIME", TimeText(clock)}, {"SECBOARD", s.board},
             {"SECCODE", s.code}, {"PRICE", QString::number(price)}, {"QUANTITY", QString::number(quantity)},
             {"BUYSELL", side}});
        if (orderNo > 0)
            Put(QStringLiteral("TRADES"),
                {{"TRADENO", QString::number(tradeNo)}, {"BUYSELL", side}, {"ORDERNO", QString::number(orderNo)},
                 {"TRADETIME", TimeText(clock)}, {"SECBOARD", s.board}, {"SECCODE", s.code},
                 {"PRICE", QString::number(price)}, {"QUANTITY", QString::number(quantity)}, {"ACCOUNT", account},
                 {"FIRMID", "MC0001"}});
        TableData* sec = Find(QStringLiteral("SECURITIES"));
        const auto it = sec->keys.constFind(KeyOf(*sec, {s.board, s.code}));
        if (it != sec->keys.constEnd()) {
            Row& row = sec->rows[size_t(it.value())];
            const int numTrades = row.values[Column(*sec, "NUMTRADES")].toInt() + 1;
            const qint64 volume = row.values[Column(*sec, "VOLTODAY")].toLongLong() + quantity;
            const int64_t high = std::max<int64_t>(row.values[Column(*sec, "HIGH")].toLongLong(), price);
            const int64_t low = std::min<int64_t>(row.values[Column(*sec, "LOW")].toLongLong(), price);
            row.values[Column(*sec, "LAST")] = QString::number(price);
            row.values[Column(*sec, "HIGH")] = QString::number(high);
            row.values[Column(*sec, "LOW")] = QString::number(low);
            row.values[Column(*sec, "NUMTRADES")] = QString::number(numTrades);
            row.values[Column(*sec, "VOLTODAY")] = QString::number(volume);
            row.values[Column(*sec, "TIME")] = TimeText(clock);
            const Book& book = books[s.board + s.code];
            if (!book.bids.empty())
                row.values[Column(*sec, "BID")] = QString::number(book.bids.rbegin()->first);
            if (!book.offers.empty())
                row.values[Column(*sec, "OFFER")] = QString::number(book.offers.begin()->first);
            row.version = ++version;
        }
    }

    void Step()
    {
        clock += 1;
        UpdateClock();
        // A few securities move each step: one trade at the best price and a
        // refilled level.
        for (int n = 0; n < 3; ++n) {
            Security& s = securities[size_t(Uniform(0, int64_t(securities.size()) - 1))];
            Book& book = books[s.board + s.code];
            const bool buy = Uniform(0, 1) == 1;
            auto& side = buy ? book.offers : book.bids;
            if (side.empty())
                continue;
            const auto best = buy ? side.begin() : std::prev(side.end());
            const int64_t price = best->first;
            const int64_t quantity = std::min<int64_t>(best->second, Uniform(1, 10));
            best->second -= quantity;
            if (best->second <= 0)
                side.erase(best);
            const int64_t refill = buy ? price + 5 * s.step : price - 5 * s.step;
            if (refill > 0)
                side[refill] += Uniform(1, 100);
            book.version = ++version;
            Trade(s, buy ? QStringLiteral("B") : QStringLiteral("S"), price, quantity, 0, QString());
        }
    }

    Security* FindSecurity(const QString& board, const QString& code)
    {
        for (Security& s : securities)
            if (s.board == board && s.code == code)
                return &s;
        return nullptr;
    }

    // Splits a parameter text by the input fields of a transaction.
    static bool SplitParams(const TransactionDescription& t, const QString& params, QMap<QString, QString>& fields)
    {
        qsizetype position = 0;
        for (const FieldDescription& f : t.input) {
            if (position + f.size > params.size())
                return false;
            fields[f.name] = params.mid(position, f.size).trimmed();
            position += f.size;
        }
        return position == params.size();
    }

    int64_t Execute(const QString& name, const QString& params, QString& message, QString& numbers)
    {
        const auto all = Transactions();
        const auto t = std::find_if(all.begin(), all.end(), [&](const TransactionDescription& d) { return d.name == name; });
        if (t == all.end()) {
            message = QStringLiteral("Unknown transaction %1").arg(name);
            return -1;
        }
        QMap<QString, QString> f;
        if (!SplitParams(*t, params, f)) {
            message = QStringLiteral("The parameters of %1 do not match its fields").arg(name);
            return -2;
        }
        if (name == QLatin1String("ORDER"))
            return Order(f, message, numbers);
        if (name == QLatin1String("WD_ORDER_BY_NUMBER"))
            return Withdraw(f.value(QStringLiteral("ORDERNO")).toLongLong(), message);
        message = QStringLiteral("%1 accepted").arg(name);
        return 0;
    }

    int64_t Order(const QMap<QString, QString>& f, QString& message, QString& numbers)
    {
        Security* s = FindSecurity(f.value(QStringLiteral("SECBOARD")), f.value(QStringLiteral("SECCODE")));
        const QString side = f.value(QStringLiteral("BUYSELL"));
        bool okPrice = false;
        bool okQuantity = false;
        int64_t price = f.value(QStringLiteral("PRICE")).toLongLong(&okPrice);
        int64_t quantity = f.value(QStringLiteral("QUANTITY")).toLongLong(&okQuantity);
        if (!s) {
            message = QStringLiteral("Security not found");
            return -17;
        }
        if ((side != QLatin1String("B") && side != QLatin1String("S")) || !okPrice || !okQuantity || price <= 0 ||
            quantity <= 0) {
            message = QStringLiteral("Bad order parameters");
            return -3;
        }
        const int64_t orderNo = nextOrderNo++;
        const QString account = f.value(QStringLiteral("ACCOUNT"));
        Book& book = books[s->board + s->code];
        auto& opposite = side == QLatin1String("B") ? book.offers : book.bids;
        int64_t left = quantity;
        // Match against the opposite side while the price crosses.
        for (int guard = 0; left > 0 && !opposite.empty() && guard < 1000; ++guard) {
            const auto best = side == QLatin1String("B") ? opposite.begin() : std::prev(opposite.end());
            const bool crosses = side == QLatin1String("B") ? best->first <= price : best->first >= price;
            if (!crosses)
                break;
            const int64_t matched = std::min(left, best->second);
            const int64_t at = best->first;
            best->second -= matched;
            if (best->second <= 0)
                opposite.erase(best);
            left -= matched;
            Trade(*s, side, at, matched, orderNo, account);
        }
        if (left > 0)
            (side == QLatin1String("B") ? book.bids : book.offers)[price] += left;
        book.version = ++version;
        Put(QStringLiteral("ORDERS"),
            {{"ORDERNO", QString::number(orderNo)}, {"ORDERTIME", TimeText(clock)},
             {"STATUS", left > 0 ? QStringLiteral("O") : QStringLiteral("M")}, {"BUYSELL", side},
             {"SECBOARD", s->board}, {"SECCODE", s->code}, {"PRICE", QString::number(price)},
             {"QUANTITY", QString::number(quantity)}, {"BALANCE", QString::number(left)}, {"ACCOUNT", account},
             {"FIRMID", "MC0001"}, {"BROKERREF", f.value(QStringLiteral("BROKERREF"))}});
        message = QStringLiteral("Order %1 accepted").arg(orderNo);
        numbers = QString::number(orderNo);
        return orderNo;
    }

    int64_t Withdraw(int64_t orderNo, QString& message)
    {
        TableData* orders = Find(QStringLiteral("ORDERS"));
        const auto it = orders->keys.constFind(QString::number(orderNo) + QLatin1Char('\x1F'));
        if (it == orders->keys.constEnd()) {
            message = QStringLiteral("Order %1 not found").arg(orderNo);
            return -21;
        }
        Row& row = orders->rows[size_t(it.value())];
        const int status = Column(*orders, "STATUS");
        if (row.values[status] != QLatin1String("O")) {
            message = QStringLiteral("Order %1 is not active").arg(orderNo);
            return -22;
        }
        const QString board = row.values[Column(*orders, "SECBOARD")];
        const QString code = row.values[Column(*orders, "SECCODE")];
        const int64_t price = row.values[Column(*orders, "PRICE")].toLongLong();
        const int64_t balance = row.values[Column(*orders, "BALANCE")].toLongLong();
        Book& book = books[board + code];
        auto& side = row.values[Column(*orders, "BUYSELL")] == QLatin1String("B") ? book.bids : book.offers;
        if (auto level = side.find(price); level != side.end()) {
            level->second -= balance;
            if (level->second <= 0)
                side.erase(level);
        }
        book.version = ++version;
        row.values[status] = QStringLiteral("W");
        row.version = ++version;
        message = QStringLiteral("Order %1 withdrawn").arg(orderNo);
        return 0;
    }
};

CMarket::CMarket(uint32_t seed)
    : m_impl(std::make_unique<Impl>(seed))
{
    m_impl->Build();
}

CMarket::~CMarket() = default;

QByteArray CMarket::MteDescription() const
{
    std::lock_guard guard(m_lock);
    return m_impl->mte;
}

QByteArray CMarket::CliDescription() const
{
    std::lock_guard guard(m_lock);
    return m_impl->cli;
}

bool CMarket::OpenTable(const QString& name, const QString& params, int32_t reference, int extraRows,
                        QByteArray& block, uint64_t& version, QString& error)
{
    std::lock_guard guard(m_lock);
    Impl& m = *m_impl;
    TableData* table = m.Find(name);
    if (!table) {
        error = QStringLiteral("Table %1 is not available").arg(name);
        return false;
    }
    qsizetype inputSize = 0;
    for (const FieldDescription& f : table->description.input)
        inputSize += f.size;
    if (!params.isEmpty() && params.size() != inputSize) {
        error = QStringLiteral("The parameters of %1 are %2 characters, not %3").arg(name).arg(params.size()).arg(inputSize);
        return false;
    }
    block.clear();
    version = m.version;
    if (name == QLatin1String("ORDERBOOK")) {
        const QString key = params.left(4) + params.mid(4).trimmed();
        if (!m.books.count(key)) {
            error = QStringLiteral("No order book for %1").arg(key.trimmed());
            return false;
        }
        m.BookBlock(key, reference, block);
        return true;
    }
    std::vector<QStringList> synthetic;
    synthetic.reserve(size_t(std::max(0, extraRows)));
    for (int i = 0; i < extraRows; ++i) {
        // Synthetic history rows for the large-block scenarios.
        const Security& s = m.securities[size_t(i) % m.securities.size()];
        synthetic.push_back({QString::number(100000000 + i), TimeText(9 * 3600 + i % 3600), s.board, s.code,
                             QString::number(s.last), QString::number(1 + i % 50),
                             i % 2 ? QStringLiteral("B") : QStringLiteral("S")});
    }
    std::vector<const QStringList*> rows;
    for (const Row& row : table->rows)
        rows.push_back(&row.values);
    for (const QStringList& values : synthetic)
        rows.push_back(&values);
    block = m.MakeBlock(name, reference, rows, false);
    return true;
}

bool CMarket::Changes(const QString& name, const QString& params, int32_t reference, uint64_t& version, QByteArray& block)
{
    std::lock_guard guard(m_lock);
    Impl& m = *m_impl;
    TableData* table = m.Find(name);
    if (!table)
        return false;
    block.clear();
    if (name == QLatin1String("ORDERBOOK")) {
        const QString key = params.left(4) + params.mid(4).trimmed();
        const auto it = m.books.find(key);
        if (it == m.books.end() || it->second.version <= version)
            return false;
        version = m.version;
        m.BookBlock(key, reference, block);
        return true;
    }
    std::vector<const QStringList*> changed;
    for (const Row& row : table->rows)
        if (row.version > version)
            changed.push_back(&row.values);
    version = m.version;
    if (changed.empty())
        return false;
    block = m.MakeBlock(name, reference, changed, false);
    return true;
}

void CMarket::Step()
{
    std::lock_guard guard(m_lock);
    m_impl->Step();
}

int64_t CMarket::Execute(const QString& name, const QString& params, int, QString& message, QString& numbers)
{
    std::lock_guard guard(m_lock);
    return m_impl->Execute(name, params, message, numbers);
}

} // namespace gateway
