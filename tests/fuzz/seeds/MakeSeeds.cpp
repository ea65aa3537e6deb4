// Writes the seed corpus of every fuzz target, and the reproducers of the
// faults found before the targets existed, with the project's own writers:
// the test kit's descriptions and blocks, the local gateway's market and
// replies, the wire client's requests, the cache file's records, the test
// web server's replies, the prepared-order file writer, and the profile
// writers of the application, the slots, the table windows, the lists and
// the exports. The output is committed; run `make fuzz-seeds` after a writer
// changes.
//
// usage: vl_fuzz_seeds <corpus folder> <regressions folder>
#include "controls/LoopGuard.h"
#include "support/FuzzInput.h"
#include "support/ProfileRecords.h"
#include "support/Replicas.h"
#include "support/SavedLayouts.h"

#include "app/AppSettings.h"
#include "core/Cp1251.h"
#include "automation/SfxProperties.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/ListCtrlEx.h"
#include "controls/LogFont.h"
#include "controls/WindowPlacement.h"
#include "orders/PreparedOrderFile.h"
#include "session/RequestSocket.h"
#include "tables/rows/Updates.h"
#include "tableviews/ViewSettings.h"
#include "tableviews/export/ExportSettings.h"
#include "tools/responders/HttpResponder.h"

#include "core/Gzip.h"
#include "core/iface/MicexIface.h"
#include "metastock/MsDatabase.h"
#include "session/GatewayClient.h"
#include "session/Request.h"
#include "session/WireFormat.h"
#include "tablemodel/CacheFile.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Trade.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/GatewayWire.h"
#include "tools/gateway/Market.h"
#include "tools/historyserver/HistoryStream.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using fuzz::InputBuilder;
using testkit::BlockWriter;
using testkit::F;

// Owns one target's output folder for the length of a run. Constructing it prepares the directory,
// Seed and Write add files, and Count reports how many were written. The constructor deletes
// earlier seeds, so building a second Folder for the same corpus directory after seeds were
// written would remove them. The regression writers do reopen folders such as "wire", which works
// because their files lack the "seed-" prefix.
class Folder {
public:
    Folder(const QString& root, const char* name) : m_dir(root + QLatin1Char('/') + QLatin1String(name))
    {
        // Creates missing parent folders too and succeeds when the folder already exists. The
        // result is not looked at here: if the folder could not be made, the first Write fails to
        // open its file and ends the run.
        QDir().mkpath(m_dir);
        // Seeds are rewritten whole: a seed a writer no longer makes goes.
        const QDir dir(m_dir);
        // entryList returns a finished list of names, so removing files inside the loop does not
        // disturb it. Files without the "seed-" prefix are left in place, which keeps anything
        // else that was put in the corpus folder by another route.
        for (const QString& old : dir.entryList(QDir::Files))
            if (old.startsWith(QLatin1String("seed-")))
                QFile::remove(dir.filePath(old));
    }
    // The prefix is what lets the next run's constructor recognise this file as its own and
    // replace it. A file that must outlast later runs has to go through Write under another name.
    void Seed(const QString& what, const QByteArray& bytes) { Write(QStringLiteral("seed-") + what, bytes); }
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir + QLatin1Char('/') + name);
        // Truncate drops the old content, so a shorter file does not keep the tail of a longer
        // one. A write that takes fewer bytes than given counts as a failure like a failed open.
        // Either one ends the whole process with code 1, and the targets after it keep their old
        // seeds.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            std::exit(1);
        }
        ++m_count;
    }
    int Count() const { return m_count; }

private:
    QString m_dir;
    int m_count = 0;
};

// Parses the bytes between a begin and an end pointer, so zeros inside a binary description do not
// end it. The interface returned goes on being used after the bytes are gone: BlockSeeds passes a
// temporary array that dies at the end of that statement.
std::unique_ptr<CMicexIface> Load(const QByteArray& bytes)
{
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

// --- Descriptions ---------------------------------------------------------

testkit::IfaceDescription DescriptionWithEverything()
{
    // Gathers the shapes a description can take in one value: an enum type with values and one
    // with none, tables with and without a caption, several table flags, a field tied to an enum,
    // a default value, and a transaction without fields. Regressions takes this value and widens
    // tables[0].input[0], so the first table has to keep at least one request field.
    testkit::IfaceDescription d;
    d.name = QStringLiteral("MICEX_TEST");
    d.caption = QString::fromUtf8("Тестовый интерфейс");
    d.enumTypes = {{QStringLiteral("BUYSELL"), QStringLiteral("Direction"), 1, 0,
                    {QStringLiteral("B Buy"), QStringLiteral("S Sell")}},
                   {QStringLiteral("EMPTY"), QString(), 3, 0, {}}};
    testkit::TableDescription securities{QStringLiteral("SECURITIES"), QStringLiteral("Securities"),
                                         testkit::TableAttribute0, {}, {}};
    securities.input = {F("MARKETID", 4, 0), F("BOARDID", 4, 0)};
    securities.output = {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("PRICE", 4, 18)};
    testkit::TableDescription trades{QStringLiteral("TRADES"), QString(), 0, {}, {}};
    trades.input = {F("LASTTRADENO", 19, 1), F("LASTBUYSELL", 1, 1)};
    trades.output = {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 0, true)};
    // Ties the field to the enum type by name, so the text must equal the name in d.enumTypes.
    // Index 1 is the BUYSELL field of the list assigned just above; a field inserted before it
    // would shift the enum onto the wrong one.
    trades.output[1].enumType = QStringLiteral("BUYSELL");
    testkit::TableDescription book{QStringLiteral("ORDERBOOK"), QString(), testkit::TableWhole | testkit::TableClearable,
                                   {F("SECBOARD", 4, 0), F("SECCODE", 12, 0)}, {F("PRICE", 4, 18)}};
    d.tables = {securities, trades, book};
    testkit::TransactionDescription order{QStringLiteral("ORDER"), QStringLiteral("New order"),
                                          {F("SECBOARD", 4, 0), F("PRICE", 9, 2), F("QUANTITY", 10, 1)}};
    // Index 0 is SECBOARD, the first field of the list above, and the four characters of the
    // default match the board code used in the other seeds.
    order.input[0].defaultValue = QStringLiteral("TQBR");
    d.transactions = {order, {QStringLiteral("PING"), QString(), {}}};
    return d;
}

void IfaceSeeds(Folder& out, const gateway::CMarket& market)
{
    out.Seed(QStringLiteral("market-exchange"), market.MteDescription());
    out.Seed(QStringLiteral("market-broker"), market.CliDescription());
    // BinaryIface returns an owning pointer. The temporary lives until the end of the full
    // statement, so the dereferenced interface is still there while the writer reads it.
    out.Seed(QStringLiteral("binary"), testkit::WriteIfaceDescription(*fuzz::BinaryIface()));
    out.Seed(QStringLiteral("everything"), testkit::WriteIfaceDescription(DescriptionWithEverything()));
    out.Seed(QStringLiteral("empty"), testkit::WriteIfaceDescription(testkit::IfaceDescription{}));
}

// --- Texts ------------------------------------------------------------------

void TextSeeds(Folder& out)
{
    // One row of the table below. The input is put together as the reader byte, then head, then
    // text, with no lengths between them, so head must have exactly the bytes that the chosen
    // reader takes before it treats the rest as text.
    struct Seed {
        const char* name;
        uint8_t reader;
        QByteArray head;  // the reader's own choices
        QByteArray text;
    };
    // The cast keeps the two's complement bits: -1234567890123 is stored as 18446742839141661493,
    // and a reader that casts the word back to a signed 64-bit integer gets the negative number
    // again.
    const QByteArray value = InputBuilder().Byte(3).Word64(uint64_t(-1234567890123LL)).Result();
    const QByteArray field = InputBuilder().Byte(3).Byte(12).Byte(4).Result();
    const QByteArray date = InputBuilder().Word64(1700000000).Word64(3600).Byte(0).Byte(3).Result();
    // Texts with a zero byte inside carry an explicit length, since a plain C string would stop
    // there: "SB?R*", the zero and "sber" make 10. The literal "##.#\0" is kept apart from "12.3"
    // because joined they would read as the octal escape \012. Other rows sit on edges:
    // 18446744073709551616 is 2^64, one past the largest unsigned 64-bit value, and the utf8 text
    // ends after two bytes of a three-byte sequence.
    const Seed seeds[] = {
        {"scaled", 0, value, " -1 234,567.891 "},
        {"scaled-plain", 0, InputBuilder().Byte(1).Word64(5).Result(), "+0.05"},
        {"fixed-number", 1, {}, "   -2147483648"},
        {"fixed-date", 1, {}, "20231231"},
        {"fixed-time", 1, {}, "235959"},
        {"iso-time", 1, {}, "2024-02-29 12:34:56.789"},
        {"float", 1, {}, " -1.5e300x"},
        {"leading", 2, {}, "  +18446744073709551616abc"},
        {"version", 2, {}, "6.0.151.1 beta"},
        {"mask", 3, QByteArray(1, 4), QByteArray("SB?R*\0sber", 10)},
        {"mask-digits", 3, QByteArray(1, 2), QByteArray("##.#\0" "12.3", 9)},
        {"filter-list", 3, QByteArray(1, 0), QByteArray("TQBR, -EQNE;$null *OB\0TQOB", 26)},
        {"field-decimal", 4, field, "-12,345.6"},
        {"field-text", 4, InputBuilder().Byte(0).Byte(8).Byte(0).Result(), "\xcf\xf0\xe8\xe2\xe5\xf2"},
        {"utf8", 5, {}, "\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c \xf0\x9f\x93\x88 \xe2\x82"},
        {"date-time-text", 5, {}, " 31.12.2023 23:59:59"},
        {"dates", 6, date, {}},
        {"dates-utc", 6, InputBuilder().Word64(uint64_t(INT64_MAX)).Word64(uint64_t(INT64_MIN)).Byte(2).Byte(0xFE).Result(), {}},
    };
    for (const Seed& s : seeds)
        out.Seed(QString::fromLatin1(s.name), QByteArray(1, char(s.reader)) + s.head + s.text);
}

// --- Blocks -----------------------------------------------------------------

enum BlockOp : uint8_t { ApplyBlock = 0, RemoveRow = 1, RemoveAll = 2, Relink = 3, AttachView = 4, DetachView = 5 };

// Finds a table's position by exact name and gives -1 when there is none. Callers narrow the
// result to the single index byte of a block operation, where -1 would turn into 255, so they
// should ask just for names the description has.
qsizetype TableIndex(const CMicexIface& iface, const char* name)
{
    for (qsizetype i = 0; i < iface.GetTables().GetCount(); ++i)
        if (iface.GetTables().GetAt(i)->m_strName == QLatin1String(name))
            return i;
    return -1;
}

// Builds little programs for the blocks target: a first byte for the description and mode, then
// operations of a BlockOp byte, a table index and that operation's own data. The first half
// records what the market sends; the second half is written by hand so that rows link to
// securities that come and go. It steps the shared market, so whatever uses the market afterwards
// sees a later state.
void BlockSeeds(Folder& out, gateway::CMarket& market)
{
    // The market's own blocks: each table opened, then its changes after
    // some steps, over the exchange description in both modes.
    const std::unique_ptr<CMicexIface> mte = Load(market.MteDescription());
    InputBuilder opens;
    // The first byte sets up the whole input. The two inputs over the exchange description start
    // with 0 and 2, the hand-made one over the binary description further down with 1.
    opens.Byte(0);
    InputBuilder changes;
    changes.Byte(2);
    std::vector<std::pair<QString, uint64_t>> opened;
    for (qsizetype i = 0; i < mte->GetTables().GetCount(); ++i) {
        const CMicexMessage* table = mte->GetTables().GetAt(i);
        QByteArray block;
        uint64_t version = 0;
        QString error;
        // A request text of blanks as wide as the table's whole input record, so each request
        // field is present but unfilled. A table without request fields gets an empty text.
        const QString params(table->GetInFields().GetRecordSize(), QLatin1Char(' '));
        // A table the market will not open with blank parameters is left out of both inputs and of
        // the list that is asked for changes. The index byte stays the position in the
        // description, so skipping a table does not renumber the ones after it.
        if (!market.OpenTable(table->m_strName, params, int32_t(i + 1), 0, block, version, error))
            continue;
        // An apply operation is the op byte, the table index, a flag byte and the block as a
        // length-carrying chunk. For the market's blocks the flag is 1 for the block that opens a
        // table and 0 for the later changes.
        opens.Byte(ApplyBlock).Byte(uint8_t(i)).Byte(1).Chunk(block);
        // The view is attached before the opening block is applied, so in this input the load
        // itself runs with a view listening. The "market-open" input applies the same blocks with
        // no view at all.
        changes.Byte(AttachView).Byte(uint8_t(i));
        changes.Byte(ApplyBlock).Byte(uint8_t(i)).Byte(1).Chunk(block);
        opened.emplace_back(table->m_strName, version);
    }
    for (int step = 0; step < 3; ++step) {
        market.Step();
        // Bound by reference, so the version that a call leaves in the pair is the one the next
        // step passes on. A copy would ask from the opening version in each of the three steps.
        for (auto& [name, version] : opened) {
            QByteArray block;
            const QString params(mte->FindTable(name)->GetInFields().GetRecordSize(), QLatin1Char(' '));
            // Looks the index up again because the list holds names. Adding 1 gives the same
            // reference number that the table was opened with: the table at index 2 was opened as
            // 3 and asks for its changes as 3.
            const qsizetype index = TableIndex(*mte, qPrintable(name));
            // When there is nothing to send for this step, no operation is written, so the input
            // has no empty apply operations for quiet tables.
            if (market.Changes(name, params, int32_t(index + 1), version, block))
                changes.Byte(ApplyBlock).Byte(uint8_t(index)).Byte(0).Chunk(block);
        }
    }
    out.Seed(QStringLiteral("market-open"), opens.Result());
    out.Seed(QStringLiteral("market-changes"), changes.Result());

    // The binary description: securities, orders and trades that link to
    // them, the securities re-read and removed between the blocks.
    const std::unique_ptr<CMicexIface> bin = fuzz::BinaryIface();
    // Dereferences the lookup at once, so the names used below have to exist in the binary
    // description; renaming a table there means changing them here too.
    const auto table = [&](const char* name) -> const CMicexMessage& { return *bin->FindTable(QLatin1String(name)); };
    const auto index = [&](const char* name) { return uint8_t(TableIndex(*bin, name)); };
    BlockWriter boards(table("BOARDS"), false);
    boards.FullRow({{"BOARDID", "TQBR"}, {"BOARDNAME", "Shares"}});
    BlockWriter sec(table("SECURITIES"), false);
    sec.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"SECID", 1}, {"DECIMALS", 2}, {"SHORTNAME", "SBER"}});
    // SECID 2 stands for this row and SECID 1 for the one before it. The orders and trades below
    // refer to a security either by that number or by board and code, which exercises both ways of
    // finding the row.
    sec.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}, {"SECID", 2}, {"DECIMALS", 2}, {"FACEVALUE", 1000.0},
                 {"TYPE", "O"}});
    BlockWriter orders(table("ORDERS"), false);
    orders.FullRow({{"ORDERNO", int64_t(11)}, {"STATUS", "O"}, {"SECID", 1}, {"PRICE", 25000}, {"QUANTITY", int64_t(3)}});
    // Identifies its security by board and code and leaves out SECID, unlike the order before it.
    // As a partial row it also leaves out price and quantity.
    orders.PartialRow({{"ORDERNO", int64_t(12)}, {"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}, {"STATUS", "M"}});
    BlockWriter trades(table("TRADES"), false);
    trades.FullRow({{"TRADENO", int64_t(7)}, {"BUYSELL", "B"}, {"SECID", 2}, {"PRICE", 100}, {"QUANTITY", int64_t(5)}});
    // The same trade number as the row before with the other side, as when one trade has both of
    // its sides in the table. The two differ in BUYSELL alone, so a key made from the number by
    // itself would merge them.
    trades.FullRow({{"TRADENO", int64_t(7)}, {"BUYSELL", "S"}, {"SECID", 2}, {"PRICE", 100}, {"QUANTITY", int64_t(5)}});
    BlockWriter all(table("ALL_TRADES"), false);
    all.FullRow({{"TRADENO", int64_t(7)}, {"SECID", 2}, {"PRICE", 100}, {"QUANTITY", int64_t(5)}});
    all.FullRow({{"TRADENO", int64_t(8)}, {"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"PRICE", 101}});
    BlockWriter users(table("USERS"), false);
    users.FullRow({{"USERID", "U1"}, {"USERNAME", "first"}});
    users.FullRow({{"USERID", "U2"}, {"USERNAME", "second"}});
    BlockWriter sub(table("SECURITIES"), false);
    // Names the security by its key fields and carries one value. It is applied after a row has
    // been removed and the orders linked again, so it can meet a table that no longer holds its
    // row.
    sub.PartialRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"PREVPRICE", 24000}});
    InputBuilder linked;
    linked.Byte(1);
    // From here the order of the operations is the point of the seed. Boards and securities come
    // first so that the orders and trades find something to link to; after that, securities are
    // removed, updated, reloaded and cleared while the rows pointing at them stay.
    linked.Byte(ApplyBlock).Byte(index("BOARDS")).Byte(1).Chunk(boards.Block());
    linked.Byte(ApplyBlock).Byte(index("SECURITIES")).Byte(1).Chunk(sec.Block());
    linked.Byte(AttachView).Byte(index("ORDERS"));
    linked.Byte(ApplyBlock).Byte(index("ORDERS")).Byte(0).Chunk(orders.Block());
    linked.Byte(ApplyBlock).Byte(index("TRADES")).Byte(0).Chunk(trades.Block());
    linked.Byte(AttachView).Byte(index("ALL_TRADES"));
    linked.Byte(ApplyBlock).Byte(index("ALL_TRADES")).Byte(0).Chunk(all.Block(true));
    linked.Byte(ApplyBlock).Byte(index("USERS")).Byte(0).Chunk(users.Block());
    // Follows a block of two users with an empty table block, so the table has rows to lose when
    // it arrives.
    linked.Byte(ApplyBlock).Byte(index("USERS")).Byte(0).Chunk(BlockWriter::EmptyTableBlock());
    // Removing a row takes a 16-bit row number after the table index; the relink, view and
    // remove-all operations carry nothing more. Row 0 goes while orders and trades are loaded, and
    // the relink that follows has to cope with a security that is gone.
    linked.Byte(RemoveRow).Byte(index("SECURITIES")).Word16(0);
    linked.Byte(Relink).Byte(index("ORDERS"));
    linked.Byte(ApplyBlock).Byte(index("SECURITIES")).Byte(0).Chunk(sub.Block());
    linked.Byte(RemoveAll).Byte(index("BOARDS"));
    // Loads the securities whole again after the removal, and then the view is detached before the
    // last clearing. The final operation therefore empties the securities under orders that no
    // longer have a view.
    linked.Byte(ApplyBlock).Byte(index("SECURITIES")).Byte(1).Chunk(sec.Block(true));
    linked.Byte(DetachView).Byte(index("ORDERS"));
    linked.Byte(RemoveAll).Byte(index("SECURITIES"));
    out.Seed(QStringLiteral("binary-linked"), linked.Result());
}

// --- Wire replies -----------------------------------------------------------

void WireSeeds(Folder& out, const gateway::CMarket& market)
{
    gateway::Reply login;
    login.code = Wire::kLoginAccepted;
    // Sets two separate bits, 1024 and 2048, so the accepted login carries the result 3072.
    login.result = (1 << 10) | (1 << 11);
    login.text = QStringLiteral("ClientID:1\nTerminalID:5\nServer:MICEX\nSessionID:1001\n");
    login.sessionId = 1001;
    login.time = 1700000000;
    gateway::Reply description;
    description.code = Wire::kMteStructure;
    description.data = market.MteDescription();
    gateway::Reply refresh;
    refresh.code = Wire::kRefreshTables;
    refresh.updateRef = 3;
    // Twelve bytes in all: four zeros followed by eight bytes of value 1.
    refresh.data = QByteArray(4, '\0') + QByteArray(8, '\x01');
    gateway::Reply refused;
    refused.code = Wire::kLoginRefused;
    refused.result = 119;
    refused.text = QString::fromUtf8("Неверный пароль");

    struct Seed {
        // Points at one of the replies above and says how to encode it. The pointers are to locals
        // of this function, which outlive the table.
        const char* name;
        const gateway::Reply* reply;
        bool compress, wideResult, wideText;
    };
    const Seed seeds[] = {
        {"login", &login, false, false, false},
        {"description-compressed", &description, true, false, false},
        {"refresh", &refresh, false, false, false},
        {"refused-wide", &refused, false, true, true},
    };
    InputBuilder all;
    for (const Seed& s : seeds) {
        // Works on a copy because the wide flags are set per row; the replies above stay as they
        // were written and could be listed twice with different encodings.
        gateway::Reply r = *s.reply;
        r.wideResult = s.wideResult;
        r.wideText = s.wideText;
        gateway::EncodeOptions options;
        options.compress = s.compress;
        options.forceCompress = s.compress;
        const QByteArray message = gateway::EncodeReply(r, options);
        out.Seed(QString::fromLatin1(s.name), InputBuilder().Chunk(message).Result());
        // The same encoded message goes into the single-message seed and onto the running input,
        // so "session" holds the four replies in the order of the table, each as its own chunk.
        all.Chunk(message);
    }
    out.Seed(QStringLiteral("session"), all.Result());
}

// --- Cache files ------------------------------------------------------------

void CacheSeeds(Folder& out)
{
    // Settings: the table (0 TRADES, 1 ALL_TRADES, 2 NEWS), bit 2 reset,
    // bit 3 own trades first. The replicas' session number is 7.
    const auto file = [](int tableCode, int records, const std::function<void(int, char*)>& encode) {
        // Builds a whole cache file for a table: the header, then fixed-size records placed one
        // after another. The record size comes from the table code, so each encoder passed in must
        // be the one for that code, or it would write past or short of its slot.
        const int size = cachefile::RecordSizeOf(tableCode);
        QByteArray bytes(cachefile::kHeaderSize + records * size, '\0');
        cachefile::Header h;
        h.sessionId = 7;
        h.tableCode = tableCode;
        h.recordSize = size;
        h.recordCount = records;
        // The callers number their records from 1, so the count is also the highest number: three
        // trades have the numbers 1, 2 and 3, and lastNumber is 3. An encoder that numbered
        // otherwise would need this set separately.
        h.lastNumber = records;
        cachefile::WriteHeader(h, bytes.data());
        // Record i starts at the header size plus i times the record size. The buffer was filled
        // with zeros beforehand, so bytes an encoder does not touch are the same on each run.
        for (int i = 0; i < records; ++i)
            encode(i, bytes.data() + cachefile::kHeaderSize + i * size);
        return bytes;
    };
    const QByteArray trades = file(TableCode::TRADES, 3, [](int i, char* out) {
        CLTrade t;
        t.TRADENO = i + 1;
        t.BUYSELL = i % 2 ? QStringLiteral("S") : QStringLiteral("B");
        t.SECBOARD = QStringLiteral("TQBR");
        t.SECCODE = QStringLiteral("SBER");
        t.PRICE = 25000 + i;
        cachefile::EncodeTrade(t, 2, out);
    });
    const QByteArray allTrades = file(TableCode::ALL_TRADES, 3, [](int i, char* out) {
        CLBaseTrade t;
        t.TRADENO = i + 1;
        t.SECBOARD = QStringLiteral("TQBR");
        t.SECCODE = QStringLiteral("SBER");
        cachefile::EncodeAllTrade(t, 2, out);
    });
    const QByteArray news = file(TableCode::NEWS, 2, [](int i, char* out) {
        CLNews n;
        n.NEWSNO = i + 1;
        n.SUBJECT = QString::fromUtf8("Новость");
        n.BODY = QStringLiteral("body");
        cachefile::EncodeNews(n, out);
    });
    out.Seed(QStringLiteral("trades"), QByteArray(1, 0) + trades);
    // The settings byte is 9 here: 1 for ALL_TRADES and 8 for own trades first. The table number
    // in it has to agree with the table code written in the file's header.
    out.Seed(QStringLiteral("all-trades-own"), QByteArray(1, 1 | 8) + allTrades);
    out.Seed(QStringLiteral("news"), QByteArray(1, 2) + news);
    // The byte 4 asks for a reset and leaves the table number at 0, TRADES. The last 100 bytes are
    // cut off while the header still counts three records, so the reader has to notice that the
    // file is shorter than its header says.
    out.Seed(QStringLiteral("trades-cut-reset"), QByteArray(1, 4) + trades.left(trades.size() - 100));
}

// --- Gateway requests ---------------------------------------------------------

void GatewaySeeds(Folder& out)
{
    CGatewayClient client;
    // Runs the client's own framing and hands back the bytes instead of sending them. The lambda
    // returns by value, so each result stays valid when the next request reuses the client's send
    // buffer. That is what allows several requests to be joined into one input.
    const auto bytes = [&](const CRequest& request) {
        client.BuildRequest(request);
        client.FinishFrame();
        return client.SendBuffer();
    };
    CRequest login(client);
    login.m_nCode = Wire::kLogin;
    login.m_nCapabilities = 0x197A0E;
    login.m_sLogin = QStringLiteral("demo");
    // The password travels as the uppercase hexadecimal form of its digest, not as the text
    // itself. The change-password request below is filled the same way.
    login.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("demo")));
    login.AddHeader(QStringLiteral("Login"), QStringLiteral("demo"));
    const auto request = [&](uint16_t code, const QString& name = QString(), const QString& params = QString()) {
        CRequest r(client);
        r.m_nCode = code;
        r.m_sName = name;
        r.m_sParams = params;
        return bytes(r);
    };
    // Login and connect come first in the seeds that need a session, since the requests after them
    // would otherwise be tried on a connection that has not logged in.
    const QByteArray loggedIn = bytes(login) + request(Wire::kMteConnect);
    out.Seed(QStringLiteral("login"), bytes(login));
    out.Seed(QStringLiteral("structures"), loggedIn + request(Wire::kMteStructure) + request(Wire::kCliStructure));
    // The table parameters are blanks, as in BlockSeeds, but with their widths written out: 8 for
    // SECURITIES and 19 for ALL_TRADES. A change to those tables' request fields has to be
    // followed here by hand. The chained refresh goes last, once both tables have been asked for.
    out.Seed(QStringLiteral("open-and-refresh"),
             loggedIn + request(Wire::kOpenTable, QStringLiteral("SECURITIES"), QStringLiteral("        "))
                 + request(Wire::kOpenTable, QStringLiteral("ALL_TRADES"), QString(19, QLatin1Char(' ')))
                 + [&] {
                       // Built on its own because it needs a flag, which the request helper does
                       // not set. It names no table and has no parameters.
                       CRequest chained(client);
                       chained.m_nFlags = Wire::kTableListRequest;
                       chained.m_nCode = Wire::kChainedRefresh;
                       return bytes(chained);
                   }());
    // The order's parameters are one fixed-width text with blanks and zeros as padding. Fields are
    // found by position, so adding or dropping a single character would shift each field after it.
    out.Seed(QStringLiteral("order"),
             loggedIn + request(Wire::kTransaction, QStringLiteral("PING"))
                 + request(Wire::kTransaction, QStringLiteral("ORDER"),
                           QStringLiteral("L01-00000F00BL   TQBRSBER        0000250000000000001000000000000")));
    CRequest change(client);
    change.m_nCode = Wire::kChangePassword;
    change.m_sLogin = QStringLiteral("demo");
    change.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("demo")));
    out.Seed(QStringLiteral("password"), bytes(login) + bytes(change));
    // Sent with no login before it, so the seed covers a connection whose first request is a
    // reconnect.
    CRequest reconnect(client);
    reconnect.m_nCode = Wire::kReconnect;
    reconnect.m_nTerminalID = 1;
    out.Seed(QStringLiteral("reconnect"), bytes(reconnect));
}

// --- Web replies ----------------------------------------------------------------

const QByteArray kMenu = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<menu><group><item name=\"Quotes\" link=\" http://q.example/a \" important=\"true\" "
                         "time=\"10:00\"/><item name=\"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8\" "
                         "link=\"http://n.example\" paid=\"TRUE\"/></group><group/>"
                         "<group><item name=\"No link\"/><item name=\"Help\" link=\"https://h.example/?a=1&amp;b=2\"/>"
                         "</group></menu>\n";
const QByteArray kFeedback = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><action>feedback</action>"
                             "<application>vl</application><result>ok</result><md5>0123abcd</md5></data>\n";

void WebSeeds(Folder& out)
{
    using responders::ScriptedReply;
    // The first byte picks how the rest is read: 0 is a menu reply over HTTP, 1 a feedback reply
    // over HTTP, and 2 hands the text over without any HTTP around it. The web regressions write
    // the same leading 2 by hand.
    const auto input = [](uint8_t path, const QByteArray& bytes) { return QByteArray(1, char(path)) + bytes; };
    out.Seed(QStringLiteral("menu-over-http"), input(0, ScriptedReply::Http(200, kMenu).bytes));
    // The false leaves out the length header, so the end of the body has to be taken from the
    // close of the connection.
    out.Seed(QStringLiteral("menu-without-length"),
             input(0, ScriptedReply::Http(200, kMenu, {"Content-Type: text/xml; charset=utf-8"}, false).bytes));
    out.Seed(QStringLiteral("error-page"),
             input(0, ScriptedReply::Http(404, "<html><body>Not found</body></html>").bytes));
    out.Seed(QStringLiteral("redirect"),
             input(0, ScriptedReply::Http(302, QByteArray(), {"Location: http://127.0.0.1:1/elsewhere"}).bytes));
    out.Seed(QStringLiteral("feedback-over-http"), input(1, ScriptedReply::Http(200, kFeedback).bytes));
    out.Seed(QStringLiteral("menu"), input(2, kMenu));
    out.Seed(QStringLiteral("feedback"), input(2, kFeedback));
}

// --- Prepared orders ----------------------------------------------------------------

QByteArray PreparedFile()
{
    // Makes three orders and turns them into file bytes with the window's own writer. This vector
    // owns the orders and the writer gets plain pointers to them, so it has to live until
    // FormatPreparedOrders has returned.
    std::vector<std::unique_ptr<CPreparedOrder>> orders;
    const auto order = [&](const char* type, const char* board, int32_t price, int64_t quantity, TimeValue end) {
        auto o = std::make_unique<CPreparedOrder>();
        o->OrderClass = QString::fromLatin1(type);
        o->ACCOUNT = QStringLiteral("L01-00000F00");
        o->BUYSELL = QStringLiteral("B");
        o->MKTLIMIT = QStringLiteral("L");
        o->SECBOARD = QString::fromLatin1(board);
        o->SECCODE = QStringLiteral("SBER");
        o->ShortName = QStringLiteral("Sber bank");
        // Prices are whole numbers scaled by PriceDecimals: 25010 with two decimals is 250.10, and
        // -150 is -1.50.
        o->PRICE = price;
        o->PriceDecimals = 2;
        o->QUANTITY = quantity;
        o->BROKERREF = QString::fromUtf8("Комментарий");
        o->Terms().ENDTIME = end;
        o->Status = QStringLiteral("M");
        o->Result = QStringLiteral("Order 12345 placed");
        orders.push_back(std::move(o));
    };
    order("N", "TQBR", 25010, 10, 0);
    // A negative price and quantity with an end time. In the zone three hours east of UTC that
    // prepared_fuzz.cpp pins, 1267774215 is 5 March 2010, 10:30:15.
    order("S", "SPBFUT", -150, -3, 1267774215);
    // The price is the largest signed 32-bit value and the quantity is too big for 32 bits. The
    // end time 2114370000 is the first second of 2037 in the zone that prepared_fuzz.cpp pins.
    order("N", "EQOB", 2147483647, 9000000000LL, 2114370000);
    // The lambda has just appended the third order, so back() is that one. These two lines must
    // stay directly after its call to reach the right order.
    orders.back()->Terms().ALERTPRICE = 99;
    orders.back()->ORDERENDTIME = 75600;
    std::vector<const CPreparedOrder*> items;
    for (const auto& o : orders)
        items.push_back(o.get());
    return FormatPreparedOrders(items);
}

void PreparedSeeds(Folder& out)
{
    const QByteArray file = PreparedFile();
    // Follows the layout that prepared_fuzz.cpp reads: the decimals byte, one end-time text as a
    // chunk, then the file as raw bytes without a length, because the target takes whatever is
    // left as the file.
    out.Seed(QStringLiteral("written"), InputBuilder().Byte(2).Chunk("05.03.10  10:30:15").Bytes(file).Result());
    // Columns in another order and a subset; an unknown security; a price
    // with a comma; a line without its CR LF.
    out.Seed(QStringLiteral("columns-reordered"),
             InputBuilder()
                 .Byte(0)
                 .Chunk("31.02.2010 23")
                 .Bytes("PRICE\tSECCODE\tSECBOARD\tENDTIME\tQUANTITY\tUNKNOWN\r\n"
                        "12,5\tSBER\tTQBR\t01.01.37 23:59:59\t  +7x\tx\r\n"
                        "1\tSBER\tXXXX\t\t1\r\n"
                        "\r\n"
                        "3.456\tGAZP\tTQBR\t5.3.10\t2")
                 .Result());
}

// --- Profile values ------------------------------------------------------------------

// The records of everything a writer put into a fresh profile.
QByteArray ProfileInput(const std::function<void(CProfile&)>& write)
{
    // Lets a real writer fill a scratch profile and then turns the stored file into fuzz records,
    // so the seeds follow the writers when these change what they store.
    fuzz::ScratchProfile profile("seed.ini");
    write(*profile);
    // The records are read from the file by its path, not from the object, so values still held in
    // memory have to be written out first or they would be missing from the seed.
    profile->Flush();
    InputBuilder records;
    fuzz::AppendProfileRecords(profile->FilePath(), records);
    return records.Result();
}

// Makes a raw-bytes record by hand: kind 1, section, entry, and the eight bytes of a little-endian
// double counting days. It goes round the date writer, which takes a QDateTime and so could not be
// asked for a value such as 1e300 days.
QByteArray DateRecord(const char* section, const char* entry, double days)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<double>(days, bytes.data());
    return InputBuilder().Byte(1).Chunk(section).Chunk(entry).Chunk(bytes).Result();
}

void ProfileSeeds(Folder& out)
{
    out.Seed(QStringLiteral("application-defaults"),
             ProfileInput([](CProfile& p) { WriteAppSettings(p, AppSettings{}); }));
    out.Seed(QStringLiteral("application-changed"), ProfileInput([](CProfile& p) {
                 AppSettings s;
                 s.maxSlots = 100;
                 // Slot numbers count from 0, so 99 is the last one that 100 slots allow.
                 s.currentSlot = 99;
                 s.currentSpace = 9;
                 s.language = QStringLiteral("RUS");
                 s.logsDir = QString::fromUtf8("журналы");
                 s.password = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
                 s.limitEventsSize = 1;
                 s.maxEventsSize = 1;
                 WriteAppSettings(p, s);
                 WriteProfileDateTime(p, QStringLiteral("CHART"), QStringLiteral("Start"),
                                      QDateTime(QDate(2010, 3, 5), QTime(10, 30)));
                 WriteProfileFloat(p, QStringLiteral("CHART"), QStringLiteral("Scale"), 1.25f);
             }));
    out.Seed(QStringLiteral("slot"), ProfileInput([](CProfile& p) {
                 CRequestSocket slot;
                 slot.m_nSlot = 1;
                 // LoadSettings and SaveSettings take no profile and use the application's current
                 // one, so it has to be set before the first call. It is taken back at the end
                 // because the scratch profile is destroyed when ProfileInput returns. The seeds
                 // further down that use SetAppProfile follow the same order.
                 SetAppProfile(&p);
                 // Loading from the empty profile first gives the fields their defaults, so the
                 // save below writes a full set of settings and not just the few changed here.
                 // Slot 1 is the one that profile_fuzz.cpp reads.
                 slot.LoadSettings();
                 slot.m_strServer = QStringLiteral("127.0.0.1:7800");
                 slot.m_strLogin = QStringLiteral("demo");
                 slot.m_nTimeZoneMode = 2;
                 slot.m_nTimeZoneOffset = 3;
                 slot.SaveSettings();
                 SetAppProfile(nullptr);
             }));
}

// --- Export settings ------------------------------------------------------------------

void ExportSeeds(Folder& out)
{
    const QString section = AutoExportSection(3, QStringLiteral("SECURITIES"));
    // One seed for each file type, with the path and extension matching in each. The selection
    // flag is set for CSV alone, so both of its values appear in the corpus.
    for (int type : {kFileWorkbook, kFileText, kFileHtml, kFileCsv}) {
        out.Seed(QStringLiteral("file-type-%1").arg(type), ProfileInput([&](CProfile& p) {
                     ExportSettings s;
                     s.FilterIndex = type;
                     s.PathName = QStringLiteral("/tmp/securities.") + (type == kFileHtml ? "htm" : "txt");
                     s.FileExt = type == kFileHtml ? QStringLiteral("htm") : QStringLiteral("txt");
                     s.SaveSelection = type == kFileCsv;
                     s.AutoExport = 1;
                     s.Html.HtmlEvenRow = 1;
                     s.Html.HtmlAutoRefresh = 5;
                     // Holds Cyrillic letters and the characters that HTML treats as markup, so a
                     // heading that has to be escaped is among the stored values.
                     s.Html.HtmlHeading1Text = QString::fromUtf8("Котировки <&>");
                     SetAppProfile(&p);
                     SaveExportSettings(section, s);
                     SaveReportFileChoice(QStringLiteral("Reports\\TRADES"), ReportFileChoice{});
                     SetAppProfile(nullptr);
                 }));
    }
}

// --- Saved layouts ---------------------------------------------------------------------

void LayoutSeeds(Folder& out)
{
    out.Seed(QStringLiteral("columns-view-placement"), ProfileInput([](CProfile& p) {
                 SetAppProfile(&p);
                 CListCtrlEx list;
                 list.m_arrColumns = fuzz::LayoutListColumns();
                 // Loads from the still empty profile before anything is changed, so the order and
                 // sort set next are applied to a list in its starting state and then saved under
                 // the same name.
                 list.LoadColumns(QStringLiteral("Layout"));
                 list.SetColumnOrder(2, 0);
                 list.SetSortColumn(1, false);
                 list.SaveColumns(QStringLiteral("Layout"));
                 WindowPlacement placement;
                 // Maximized, yet with a normal rectangle of 600 by 400, so the stored record
                 // carries both the state and the size to return to.
                 placement.showCmd = WindowPlacement::ShowMaximized;
                 placement.normal = QRect(40, 30, 600, 400);
                 p.WriteProfileBinary(QStringLiteral("Layout"), QStringLiteral("WP"), EncodeWindowPlacement(placement));
                 // The column calls above depend on the current profile, while WriteViewSettings
                 // is given the profile as an argument, so the current one can be cleared before
                 // it.
                 SetAppProfile(nullptr);
                 const ViewKeys keys = fuzz::BookViewKeys();
                 ViewOptions options;
                 options.GridlinesStyle = 2;
                 options.MaxSize = 7;
                 options.UseSystemFont = 0;
                 options.LF = LogFontFromFont(QFont(QStringLiteral("DejaVu Sans Mono"), 11));
                 CTableBase replica;
                 WriteViewSettings(p, keys, QStringLiteral("ORDERBOOK"), false, options, replica);
             }));
}

// --- Transaction replies ---------------------------------------------------------------

void TransactionSeeds(Folder& out)
{
    // Encodes one transaction reply. The order numbers go into a "Numbers:" line of the text,
    // which is left out when there are none, and the message for the user goes into the data part
    // in code page 1251.
    const auto reply = [](int64_t result, const QString& numbers, const QString& message, bool wide,
                          bool compress) {
        gateway::Reply r;
        r.code = Wire::kTransaction;
        r.result = result;
        r.wideResult = wide;
        if (!numbers.isEmpty())
            r.text = QStringLiteral("Numbers:%1\n").arg(numbers);
        r.data = WideToCp1251(message);
        gateway::EncodeOptions options;
        options.compress = compress;
        options.forceCompress = compress;
        return gateway::EncodeReply(r, options);
    };
    out.Seed(QStringLiteral("order-placed"),
             InputBuilder().Byte(0).Chunk(reply(12345, QStringLiteral("12345"), QStringLiteral("Order 12345 placed"),
                                                false, false)).Result());
    out.Seed(QStringLiteral("refused"),
             InputBuilder().Byte(0).Chunk(reply(-5, QString(), QString::fromUtf8("Недостаточно средств"), false,
                                                false)).Result());
    // The numbers text mixes blanks, a comma and a semicolon with a 0 and a letter, so the reader
    // has to pick 12, 13 and 14 out of it. The second reply repeats 13 and 14. Its result of
    // 3000000000 is beyond the signed 32-bit limit of 2147483647, which is why it is sent wide.
    out.Seed(QStringLiteral("stop-orders-numbers"),
             InputBuilder()
                 .Byte(1)
                 .Chunk(reply(3, QStringLiteral("12 13,0;x 14"), QStringLiteral("3 orders"), true, true))
                 .Chunk(reply(3000000000LL, QStringLiteral("13;14 9000000000"), QString(), true, false))
                 .Result());
}

// --- Update assembly --------------------------------------------------------------------

void UpdateSeeds(Folder& out)
{
    // 700 bytes make two blocks of 256 and a last one of 188. The i / 13 term keeps the blocks
    // apart: 256 * 7 is a multiple of 256, so i * 7 alone would repeat itself in each block. With
    // it, the blocks start with 0, 19 and 39.
    QByteArray file;
    for (int i = 0; i < 700; ++i)
        file.append(char(i * 7 + i / 13));
    const auto blocks = [&](InputBuilder& in, const std::vector<int>& order, uint8_t extraFlags) {
        for (int index : order) {
            // The middle part of an array stops at its end, so index 2 gives the 188 bytes from
            // 512 on without a special case for the last block.
            const QByteArray bytes = file.mid(index * 256, 256);
            // Block numbers on the wire start at 1 while the index starts at 0. Bit 4 is set for
            // blocks whose chunk holds the raw bytes; the hexadecimal blocks below leave it clear.
            // The extra flags mark strays.
            in.Byte(uint8_t(4 | extraFlags)).Word32(uint32_t(index + 1));
            in.Word32(CLUpdateData::CheckValue(bytes)).Chunk(bytes);
        }
    };
    InputBuilder whole;
    // Each input opens with the total size, the file name, the version and the update's
    // identifier. The size is what tells when the blocks received are enough.
    whole.Word32(uint32_t(file.size())).Chunk("update.exe").Chunk("1.0.200").Chunk("U1");
    blocks(whole, {0, 1, 2}, 0);
    out.Seed(QStringLiteral("whole-in-order"), whole.Result());
    InputBuilder shuffled;
    shuffled.Word32(uint32_t(file.size())).Chunk("update.exe").Chunk("1.0.201 beta").Chunk("U2");
    // Sends the third block before the first and holds back the second. That one then comes twice
    // with a stray flag before it comes properly, so the update should be complete only after the
    // last operation.
    blocks(shuffled, {2, 0}, 0);
    blocks(shuffled, {1}, 1);   // removed
    blocks(shuffled, {1}, 2);   // another update's
    blocks(shuffled, {1}, 0);
    out.Seed(QStringLiteral("shuffled-with-strays"), shuffled.Result());
    // Text blocks as the server sends them, one with a wrong check value.
    InputBuilder text;
    text.Word32(6).Chunk("update.exe").Chunk("2.0.0").Chunk("U3");
    // The chunk is hexadecimal text, and the check value is taken over the bytes it stands for:
    // "616263" is "abc". Two blocks of three bytes make up the size of 6 given above.
    text.Byte(0).Word32(1).Word32(CLUpdateData::CheckValue("abc")).Chunk("616263");
    text.Byte(0).Word32(2).Word32(7).Chunk("646566");
    out.Seed(QStringLiteral("hexadecimal-text"), text.Result());
}

// --- Automation arguments ----------------------------------------------------------------

void AutomationSeeds(Folder& out)
{
    // Operations: 0 put, 1 get by name, 2 put by a name, 3 date put, 4 order
    // arguments; values: a kind byte and its payload (see ValueOf).
    const auto text = [](InputBuilder& in, const QByteArray& t) { in.Byte(9).Chunk(t); };
    // Makes one seed per kind of record, 0 to 9. Each one puts a text into the first twelve
    // properties and reads it back, a number for even ones and a board code for odd ones, so a
    // property usually gets a value that fits and one neighbour that does not.
    for (uint8_t kind = 0; kind < 10; ++kind) {
        InputBuilder in;
        in.Byte(kind);
        for (uint8_t property = 0; property < 12; ++property) {
            in.Byte(0).Byte(property);
            text(in, property % 2 ? QByteArray("TQBR") : QByteArray("12.5"));
            in.Byte(1).Byte(property).Byte(0);
        }
        in.Byte(3).Byte(3).Byte(9).Chunk("05.03.2010 10:30:00");
        // The word is the bit pattern of a double. 40245.0 counted in days from 30 December 1899,
        // as automation dates are, is 8 March 2010, so this put and the text before it cover both
        // forms of a date.
        in.Byte(3).Byte(4).Byte(7).Word64(0x40E3A6A000000000ULL);  // 40245.0
        // A put by name has its value before the name: the double 12.5, then "Price". The order of
        // these parts has to follow the target's reader.
        in.Byte(2).Byte(0).Byte(4).Word64(0x4029000000000000ULL).Chunk("Price");
        in.Byte(4).Byte(0).Byte(2).Word64(0x4029000000000000ULL).Word64(12500000).Word64(10).Chunk("TQBR");
        in.Byte(9).Chunk("31.12.2037 23:59:59");
        out.Seed(QStringLiteral("record-%1").arg(kind), in.Result());
    }
}

// --- Saved chart pages, ORDERS rows in the order window, bus calls ---------------------

void ChartPageSeeds(Folder& out)
{
    out.Seed(QStringLiteral("pages-graphs-indicators-frame"), ProfileInput([](CProfile& p) {
                 SetAppProfile(&p);
                 CChart chart;
                 chart.m_strName = QStringLiteral("Chart1");
                 // The first page is left as it was created and the second is given a caption, a
                 // period and a graph, so the saved chart has a plain page beside a full one.
                 chart.AddNewPage();
                 CChartPage* page = chart.AddNewPage();
                 page->m_strCaption = QStringLiteral("Five minutes");
                 page->m_nPeriodIndex = 1;
                 CGraph* graph = page->NewGraph(1, QStringLiteral("TQBRSBER"), 0, QStringLiteral("Sber"), QString());
                 graph->m_nHistoryDepth = 3;
                 for (const IndicatorKind kind : {IK_MA, IK_RSI, IK_BB}) {
                     CGraphIndicator indicator(graph, 0);
                     indicator.SetKind(kind);
                     // The moving average alone is switched to the adaptive method; the other two
                     // kinds assign their own value back and stay unchanged.
                     indicator.m_params.AverageMethod = kind == IK_MA ? AM_ADAPTIVE : indicator.m_params.AverageMethod;
                     graph->AddIndicatorCopy(indicator, QString());
                 }
                 chart.SaveSettings();
                 chart.SavePages();
                 // The frame is written by hand as two corners, from (10, 20) to (610, 420), which
                 // is 600 by 400. The last part of the key has to equal the chart's name set
                 // above.
                 const QString key = QStringLiteral("Charts2\\Global\\Chart1");
                 p.WriteProfileInt(key, QStringLiteral("x0"), 10);
                 p.WriteProfileInt(key, QStringLiteral("y0"), 20);
                 p.WriteProfileInt(key, QStringLiteral("x1"), 610);
                 p.WriteProfileInt(key, QStringLiteral("y1"), 420);
                 SetAppProfile(nullptr);
             }));
}

// The session settings, the window's clock and one ORDERS row, as
// orderload_fuzz.cpp reads them.
QByteArray OrderRowInput(uint8_t settings, uint64_t difference, const QByteArray& zeroTime, int32_t hours,
                         uint64_t now, uint8_t kind, uint64_t orderEnd, uint64_t stopEnd)
{
    InputBuilder in;
    in.Byte(settings);
    // Tests the same top bit that Session tests, because it decides whether a text chunk or a
    // 64-bit word follows. If the two disagreed, each value after it would be read from the wrong
    // place.
    if (settings & 0x80)
        in.Chunk(zeroTime);
    else
        in.Word64(difference);
    in.Word32(uint32_t(hours)).Word64(now).Byte(kind);
    // Follows Row field by field: order number 901, the two end times, price 2550, quantity 10,
    // balance 4, alert price 2600, two zeros for the repo rate and term, a start discount of the
    // lowest 32-bit value, and a repo value of 0. The ten texts below run from SECBOARD to
    // MARKETMAKER in the same way.
    in.Word64(901).Word64(orderEnd).Word64(stopEnd).Word32(2550).Word64(10).Word64(4).Word32(2600).Word32(0)
        .Word32(0).Word32(0x80000000u).Word64(0);
    for (const char* text : {"TQBR", "GAZP", "S", "L", " ", "L01-00000F00", "C1/note", "ISS1", "P", "Y"})
        in.Chunk(QByteArray(text));
    return in.Result();
}

void OrderLoadSeeds(Folder& out)
{
    out.Seed(QStringLiteral("limit-order-ending-at-ten"),
             OrderRowInput(0, 0, {}, 0, 1267772400, 0, 1267772400, 0));
    // Session takes the mode as the byte modulo 3, so 0x80, which is 128, gives mode 2 besides
    // asking for the zero time text. Kind 1 opens the row in stop mode, where the second end time
    // is the one that matters.
    out.Seed(QStringLiteral("stop-order-by-zero-time"),
             OrderRowInput(0x80, 0, "2010-03-05 00:00:00", 0, 1267772400, 1, 0, 1267774215));
    out.Seed(QStringLiteral("iceberg-at-the-exchange-offset"),
             OrderRowInput(2, 0, {}, 3, 1278064800, 2, 1278064800, 0));
}

// One call of dbus_fuzz.cpp: an object byte (SfxOrder 0 ... Slot 6), a call
// byte (0 factory, 1 GetAll, other a member by index) and its values.
void DBusSeeds(Folder& out)
{
    const auto text = [](InputBuilder& in, const QByteArray& t) { in.Byte(9).Chunk(t); };
    InputBuilder records;
    // Each object gets one GetAll and, for each of six members, a get and two puts. That is 19
    // calls per object and 133 in this one input.
    for (uint8_t object = 0; object < 7; ++object) {
        records.Byte(object).Byte(1);
        // Properties of each member index: a get, then a put of a text and of a number.
        for (uint16_t member = 0; member < 6; ++member) {
            records.Byte(object).Byte(2).Word16(member).Byte(1);
            records.Byte(object).Byte(2).Word16(member).Byte(0).Byte(1);
            text(records, "12.5");
            // Kind 6 is followed by the bits of a double, here 40245.0, so a member that takes a
            // text or a time is also offered a plain number.
            records.Byte(object).Byte(2).Word16(member).Byte(0).Byte(1).Byte(6).Word64(0x40E3A6A000000000ULL);
        }
    }
    out.Seed(QStringLiteral("every-class-gets-and-puts"), records.Result());
    InputBuilder factory;
    factory.Byte(0).Byte(0).Byte(1).Chunk("Vormlink.SfxOrder.1");
    factory.Byte(0).Byte(0).Byte(1).Chunk("Vormlink.SlotBox.1");
    factory.Byte(0).Byte(0).Byte(0);
    out.Seed(QStringLiteral("factory"), factory.Result());
}

// --- Reproducers of the faults found before the fuzz targets -------------------

// MetaStock folders as the database object writes them: a daily, a
// five-minute and a tick security, their data files, and an XMASTER record
// laid out by hand (the terminal never writes one).
void MetaStockSeeds(Folder& directories, Folder& dataFiles)
{
    QTemporaryDir dir;
    const QDateTime day(QDate(2024, 1, 10), QTime(10, 0), Qt::UTC);
    struct Security {
        const char* symbol;
        int periodicity;
        const char* interval;
        bool opening, interest;
    };
    const Security securities[] = {{"DAILY", 1, "", true, true}, {"FIVE", 0, "5", true, false}, {"TICKS", 0, "0", false, false}};
    for (const Security& s : securities) {
        // A new database object per security over the same folder, so each one is added to the
        // directory files that the earlier ones left. After the loop MASTER and EMASTER list all
        // three.
        CMsDatabase db;
        db.m_strFolder = dir.path();
        db.CreateSecurityRecords(QStringLiteral("Security with a long issue name"), QString::fromLatin1(s.symbol),
                                 s.periodicity, QString::fromLatin1(s.interval), day, day, day, s.opening, s.interest);
        // Dates are numbers of years since 1900, month and day: 1240110 is 10 January 2024. Times
        // are hours, minutes and seconds, so the rows stand at 10:00:00, 10:05:00 and 10:10:00.
        // Both kinds are small enough for a float to hold exactly.
        for (int i = 0; i < 3; ++i)
            db.m_rows.push_back({float(1240110 + i), float(100000 + 500 * i), 10, 12, 9, 11, 1000, 5});
        // The security has to be added before its data is written. The lines after this rely on
        // m_current for the data file's path and its field mask, which the reader needs since the
        // data rows do not name their own columns.
        if (!db.AddSecurity() || !db.WriteData()) {
            std::fprintf(stderr, "cannot write the MetaStock seed folder: %s\n", qPrintable(db.m_strError));
            std::exit(1);
        }
        QFile data(db.GetDataFilePath(db.m_current));
        data.open(QIODevice::ReadOnly);
        dataFiles.Seed(QString::fromLatin1(s.symbol).toLower(),
                       InputBuilder().Byte(db.m_current.fieldMask).Bytes(data.readAll()).Result());
    }
    auto read = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // Two parts of 150 bytes: a file header that gives one record at offset 10, and the record
    // itself, which x points at. The offsets below are relative to that record. The zero fill ends
    // the copied texts, as memcpy brings just the letters.
    QByteArray xmaster(300, '\0');
    qToLittleEndian<int32_t>(1, xmaster.data() + 10);
    char* x = xmaster.data() + 150;
    std::memcpy(x + 1, "XSEC", 4);
    std::memcpy(x + 16, "Extended directory security", 27);
    x[62] = 'D';
    // A file number of 300 does not fit into one byte, so this record shows why the field is read
    // as 16 bits.
    qToLittleEndian<uint16_t>(300, x + 65);
    x[70] = char(0x7F);
    qToLittleEndian<int32_t>(20240110, x + 108);
    qToLittleEndian<int32_t>(20240112, x + 116);

    const QByteArray master = read("MASTER"), emaster = read("EMASTER");
    // The first byte says what follows and what to do. Bits 1, 2 and 4 announce the MASTER,
    // EMASTER and XMASTER chunks, 8 stands for the capitals case, 16 adds a security, and 32 saves
    // again with one more byte at the end. So 0x31 is MASTER, add and save again.
    directories.Seed(QStringLiteral("master-emaster-xmaster"),
                     InputBuilder().Byte(0x07).Chunk(master).Chunk(emaster).Chunk(xmaster).Result());
    directories.Seed(QStringLiteral("emaster-only-capitals"), InputBuilder().Byte(0x0A).Chunk(emaster).Result());
    directories.Seed(QStringLiteral("master-add"), InputBuilder().Byte(0x11).Chunk(master).Result());
    directories.Seed(QStringLiteral("empty-folder-add"), InputBuilder().Byte(0x10).Result());
    directories.Seed(QStringLiteral("master-add-then-fewer-fields"),
                     InputBuilder().Byte(0x31).Chunk(master).Byte(0).Result());
}

// Readings of the gateway's clock: the server's time and the age of the
// pass that fetched it, as serverclock_fuzz.cpp reads them.
void ServerClockSeeds(Folder& out)
{
    // Each reading is a 64-bit time and a 16-bit age. The two readings lie 7200 seconds apart,
    // from an hour ahead to an hour behind, so the clock has to accept a step back.
    out.Seed(QStringLiteral("an-hour-ahead-then-behind"),
             InputBuilder().Word64(1797000000 + 3600).Word16(250).Word64(1797000000 - 3600).Word16(3000).Result());
    out.Seed(QStringLiteral("no-time-then-a-time"), InputBuilder().Word64(0).Word16(0).Word64(1797000000).Word16(0).Result());
}

// --- History replies ------------------------------------------------------

// A header block as the client reads it: the body size, then what the
// server put after it (the first receive takes up to 1,024 bytes).
QByteArray HistoryHeader(int32_t size, int length)
{
    QByteArray header(length, '\0');
    // The parameter's type sets the width: an int32_t writes exactly four bytes. The length must
    // therefore be at least 4; the bytes after the size stay zero.
    qToLittleEndian(size, header.data());
    return header;
}

void HistorySeeds(Folder& out)
{
    using historyserver::StreamCandle;
    using historyserver::StreamShape;
    std::vector<StreamCandle> candles;
    for (int i = 0; i < 4; ++i) {
        const double open = 412.6 + i * 0.05;
        // The time is given in minutes of the day, so 600 + i runs from 10:00 to 10:03, one candle
        // a minute.
        candles.push_back({historyserver::WallClockTicks(QDate(2024, 1, 12), 600 + i), open, open + 0.2, open - 0.1,
                           open + 0.05, 100.0 * (i + 1)});
    }
    std::vector<StreamCandle> marked = candles;
    // Sets bit 62 in the second candle and bit 63 in the third. They lie above the ticks
    // themselves, so a reader has to mask them off or the time comes out far away.
    marked[1].ticks |= int64_t(0x4000000000000000ll);
    marked[2].ticks |= int64_t(0x8000000000000000ull);
    const struct {
        const char* name;
        std::vector<StreamCandle> candles;
        StreamShape shape;
    } streams[] = {
        {"four-candles", candles, StreamShape()},
        {"kind-bits", marked, StreamShape()},
        {"count-above-sent", candles, StreamShape{5, false, false, 0}},
        {"object-member", candles, StreamShape{0, true, false, 0}},
        {"message-end-after-array", candles, StreamShape{0, false, true, 0}},
        {"library-name-200", std::vector<StreamCandle>(candles.begin(), candles.begin() + 1), StreamShape{0, false, false, 200}},
    };
    for (const auto& s : streams) {
        // Each shape is used twice: after a byte 1 as the bare stream, and after a byte 0 as a
        // full reply with a header and a compressed body. A fault in decoding can thus be told
        // from one in receiving.
        const QByteArray stream = historyserver::WriteHistoryStream(s.candles, s.shape);
        out.Seed(QStringLiteral("stream-") + QLatin1String(s.name), InputBuilder().Byte(1).Bytes(stream).Result());
        // The same as a whole reply: a header block of its own receive (the
        // first 1,024 bytes), then the body.
        const QByteArray body = GzipCompress(stream, 6);
        out.Seed(QStringLiteral("reply-") + QLatin1String(s.name),
                 InputBuilder().Byte(0).Bytes(HistoryHeader(int32_t(body.size()), 1024) + body).Result());
    }
    // Compressing nothing still gives a gzip header and trailer, so the declared body size is
    // above zero while the inflated stream is empty.
    const QByteArray empty = GzipCompress(QByteArray(), 6);
    out.Seed(QStringLiteral("reply-empty-member"),
             InputBuilder().Byte(0).Bytes(HistoryHeader(int32_t(empty.size()), 1024) + empty).Result());
    out.Seed(QStringLiteral("reply-header-of-four-bytes"), InputBuilder().Byte(0).Bytes(HistoryHeader(20, 4)).Result());
    const QByteArray body = GzipCompress(historyserver::WriteHistoryStream(candles), 6);
    out.Seed(QStringLiteral("reply-header-and-body-in-one"),
             InputBuilder().Byte(0).Bytes(HistoryHeader(int32_t(body.size()), 8) + body).Result());
    // The header keeps the size of the whole body while half of it follows, so the input ends in
    // the middle of the receive.
    out.Seed(QStringLiteral("reply-truncated-body"),
             InputBuilder().Byte(0).Bytes(HistoryHeader(int32_t(body.size()), 1024) + body.left(body.size() / 2)).Result());
}

void Regressions(const QString& root)
{
    // A description whose request field is 2 GB wide: loaded, every request
    // text built from it reserved gigabytes. Refused at load now.
    {
        testkit::IfaceDescription d = DescriptionWithEverything();
        // 2147483632, sixteen below 2^31, so the width is still a positive signed 32-bit number
        // and is not turned away for its sign.
        d.tables[0].input[0].size = 0x7FFFFFF0;
        Folder(root, "iface").Write(QStringLiteral("request-field-of-2-gb"), testkit::WriteIfaceDescription(d));
    }
    // A TRADES cache file whose trade number lies beyond 2^62: its key was a
    // signed multiplication that overflowed.
    {
        const int size = cachefile::kTradeRecordSize;
        QByteArray bytes(cachefile::kHeaderSize + size, '\0');
        cachefile::Header h;
        h.sessionId = 7;
        h.tableCode = TableCode::TRADES;
        h.recordSize = size;
        h.recordCount = 1;
        cachefile::WriteHeader(h, bytes.data());
        CLTrade t;
        // The cast comes before the shift, since shifting a plain int by 62 would be undefined.
        // The value still fits a signed 64-bit number, but doubling it does not.
        t.TRADENO = (int64_t(1) << 62) + 5;
        t.BUYSELL = QStringLiteral("S");
        cachefile::EncodeTrade(t, 0, bytes.data() + cachefile::kHeaderSize);
        Folder(root, "cachefile").Write(QStringLiteral("trade-number-beyond-2-62"), QByteArray(1, 0) + bytes);
    }
    // A history reply that declares a body of 256 MiB and brings 10 bytes:
    // the body grows as it arrives.
    Folder(root, "history").Write(QStringLiteral("declares-256-mib-sends-10-bytes"),
                                  InputBuilder().Byte(0).Bytes(HistoryHeader(256 << 20, 1024) + "0123456789").Result());
    // A reply that announces 256 MiB and brings 10 bytes: the client
    // allocated the whole announced length before the body arrived.
    {
        QByteArray message;
        // The length is the limit itself and not one above it, so a check for lengths over the
        // limit does not stop this message.
        Wire::AppendInt32(message, int32_t(Wire::kMaxMessageSize));
        Wire::AppendInt32(message, 0x7EF10078);
        message.append("0123456789", 10);
        Folder(root, "wire").Write(QStringLiteral("announces-256-mib-sends-10-bytes"),
                                   InputBuilder().Chunk(message).Result());
    }
}

// Reproducers of the faults the second round of targets found.
void SecondRoundRegressions(const QString& root)
{
    Folder web(root, "web");
    // TinyXML stepped over the terminating zero of a text that ends inside
    // a UTF-8 sequence and read on past the reply.
    web.Write(QStringLiteral("text-ends-inside-a-utf8-sequence"), QByteArray("\x02<a>\xE0", 5));
    // The explicit length of 33 covers the mode byte, the tags and the two bytes 0xF0 0x9F, which
    // open a four-byte sequence that never gets its last two.
    web.Write(QStringLiteral("feedback-ends-inside-a-utf8-sequence"),
              QByteArray("\x02<data><result>ok</result><md5>\xF0\x9F", 33));
    // Later groups without a linked item left a separator at the end of the
    // menu; no linked item at all left a menu of one separator.
    web.Write(QStringLiteral("menu-whose-later-groups-give-no-item"),
              QByteArray("\x02<menu><g><item link=\"a\"/></g><g><item name=\"b\"/></g></menu>"));
    web.Write(QStringLiteral("menu-without-a-linked-item"),
              QByteArray("\x02<menu><g><item name=\"a\"/></g><g><item name=\"b\"/></g></menu>"));

    // For the first file below: one second past midnight on 1 January 1970, three hours east of
    // UTC, is 1 - 10800 = -10799 seconds.
    Folder prepared(root, "prepared");
    // East of UTC the first hours of 1970 loaded as a negative time, which
    // the file written from it loaded back as no time.
    prepared.Write(QStringLiteral("end-time-before-the-epoch-east-of-utc"),
                   InputBuilder()
                       .Byte(2)
                       .Chunk("01.01.70 00:00:01")
                       .Bytes("SECBOARD\tSECCODE\tENDTIME\r\nTQBR\tSBER\t01.01.70 00:00:01\r\n")
                       .Result());
    // "10:30" read as 10:00:00.
    prepared.Write(QStringLiteral("end-time-of-hours-and-minutes"),
                   InputBuilder().Byte(2).Chunk("05.03.10 10:30").Result());

    // A placement whose rectangle reaches the screen only past the largest
    // window size: the window, cut to that size, landed far above every screen.
    {
        QByteArray placement(WindowPlacement::Size, '\0');
        // Eleven 32-bit words in the order of the stored placement: size, flags, show state, two
        // points of -1, then left, top, right and bottom. From -1895825378 to 430 the rectangle is
        // 1895825808 high, which still fits a signed 32-bit integer, so the height itself does not
        // overflow.
        const int32_t words[] = {WindowPlacement::Size, 0, WindowPlacement::ShowMaximized, -1, -1, -1, -1,
                                 40, -1895825378, 640, 430};
        for (int i = 0; i < 11; ++i)
            qToLittleEndian<int32_t>(words[i], placement.data() + 4 * i);
        Folder(root, "layouts")
            .Write(QStringLiteral("placement-past-the-largest-window"),
                   InputBuilder().Byte(1).Chunk("Layout").Chunk("WP").Chunk(placement).Result());
    }

    Folder profile(root, "profile");
    // A stored date of 1e300 days converted a double beyond any integer;
    // one of 1e11 days read as a date 273 million years ahead.
    profile.Write(QStringLiteral("date-of-1e300-days"), DateRecord("CHART", "Start", 1e300));
    // 1e11 days are 8.64e18 milliseconds, just under the signed 64-bit limit of about 9.22e18.
    // This value therefore converts without overflow and has to be caught by a check on the year,
    // unlike the one above.
    profile.Write(QStringLiteral("date-of-1e11-days"), DateRecord("CHART", "Start", 1e11));

    // A compressed body that announces 60 MiB and gives a few bytes: the
    // wire client allocated the announcement before inflating.
    {
        gateway::Reply r;
        r.code = Wire::kTransaction;
        r.data = QByteArray(100, 'z');
        gateway::EncodeOptions options;
        options.compress = options.forceCompress = true;
        QByteArray message = gateway::EncodeReply(r, options);
        // The third 32-bit word of a compressed message holds the size after inflating; it is
        // raised here to 62914560.
        Wire::StoreUInt32(message.data() + 8, 60u << 20);
        // With 64000 more bytes the announced size is about 983 times the body. Deflate can reach
        // roughly 1032 to one, so the announcement cannot be dismissed from the ratio alone.
        message.append(QByteArray(64000, 'j'));
        // The first word counts the whole message, itself included, so it has to be stored after
        // the padding is appended. Otherwise the reader would stop at the original end.
        Wire::StoreUInt32(message.data(), uint32_t(message.size()));
        Folder(root, "wire").Write(QStringLiteral("compressed-body-announces-60-mib"),
                                   InputBuilder().Chunk(message).Result());
    }
    // A length word of 64 MiB with four bytes behind it, and a 12-byte
    // compressed request declaring 64 MiB: the gateway allocated both.
    {
        QByteArray announced;
        Wire::AppendInt32(announced, int32_t(64u << 20));
        Wire::AppendInt32(announced, int32_t(Wire::kSessionRequest));
        announced.append("four");
        QByteArray declared;
        // The length counts itself, the request word and the declared size: three words, 12 bytes,
        // with no compressed data after them.
        Wire::AppendInt32(declared, 12);
        Wire::AppendInt32(declared, int32_t(Wire::kSessionRequest | Wire::kFlagCompressedRequest));
        Wire::AppendInt32(declared, int32_t(64u << 20));
        Folder gatewayFolder(root, "gateway");
        gatewayFolder.Write(QStringLiteral("length-word-of-64-mib"), announced);
        gatewayFolder.Write(QStringLiteral("compressed-request-declares-64-mib"), declared);
    }
}


void ThirdRoundRegressions(const QString& root)
{
    Folder dbus(root, "dbus");
    // A variant holding an array of plain elements (ai [7]) put into a
    // property of a variant type or passed as a variant argument: every
    // element was read as a variant, and the bus library ended the process.
    const auto typedArray = [](InputBuilder& in) { in.Byte(12).Byte(1).Byte(0).Word32(7); };
    // A property put: the object, call byte 2, the member's index, 0 for a put where a get has 1,
    // then a 1 before the value.
    const auto put = [&](uint8_t object, uint16_t member) {
        InputBuilder in;
        in.Byte(object).Byte(2).Word16(member).Byte(0).Byte(1);
        typedArray(in);
        return in.Result();
    };
    // The member numbers are positions in the class's list of members, as the notes at the line
    // ends say. A member inserted earlier in a class shifts them, and the file would then reach
    // another property.
    dbus.Write(QStringLiteral("typed-array-put-into-a-record"), put(0, 29));        // SfxOrder.Price2
    dbus.Write(QStringLiteral("typed-array-put-into-a-table-time"), put(5, 17));    // SlotTable.StartTime
    dbus.Write(QStringLiteral("typed-array-put-into-a-slot-time"), put(6, 56));     // Slot.StartTime
    {
        InputBuilder in;
        in.Byte(6).Byte(2).Word16(12).Byte(1);  // Slot.AddFirm(v)
        typedArray(in);
        dbus.Write(QStringLiteral("typed-array-as-a-record-argument"), in.Result());
    }
    {
        InputBuilder in;
        in.Byte(6).Byte(2).Word16(29);  // Slot.AddStopOrder(s x10, v, d, d, i, s, s)
        // Each argument has a byte 1 in front. The ten texts fill the places before the variant,
        // so that the array arrives as the eleventh argument. The arguments after it have fixed
        // types and so carry no kind byte, just their value.
        for (int i = 0; i < 10; ++i)
            in.Byte(1).Chunk("X");
        in.Byte(1);
        typedArray(in);
        in.Byte(1).Word64(0).Byte(1).Word64(0).Byte(1).Word32(1).Byte(1).Chunk("").Byte(1).Chunk("");
        dbus.Write(QStringLiteral("typed-array-as-a-time-argument"), in.Result());
    }

    // The end time used below is 2^63 - 16, which leaves 15 seconds up to the largest 64-bit
    // value. The zero time of 9999 makes the clock difference about minus 253 billion seconds, and
    // the second file's offset of three hours is 10800, so either correction is far more than that
    // room.
    Folder orders(root, "orderload");
    // An end time near 2^63 after a login whose zero time lies in 9999:
    // the server-to-local conversion overflowed.
    orders.Write(QStringLiteral("end-time-near-2-63-after-a-zero-time-of-9999"),
                 OrderRowInput(0x80, 0, "9999-12-31 23:59:59", 0, 1267772400, 0, 0x7FFFFFFFFFFFFFF0ULL,
                               0x7FFFFFFFFFFFFFF0ULL));
    orders.Write(QStringLiteral("end-time-near-2-63-at-the-exchange-offset"),
                 OrderRowInput(2, 0, {}, 3, 1267772400, 0, 0x7FFFFFFFFFFFFFF0ULL, 0));

    Folder charts(root, "chartpages");
    // One page entry of a few bytes announcing 1000 graphs made 1000 graphs
    // (more than half a gigabyte); pages of such entries made gigabytes.
    {
        InputBuilder in;
        // Kind 0 records hold section, entry and value as texts. Ten pages with 1000 graphs each
        // announce 10000 graphs from eleven short records.
        in.Byte(0).Chunk("Charts2\\Global\\Chart1\\Pages").Chunk("Count").Chunk("10");
        for (int page = 0; page < 10; ++page)
            in.Byte(0).Chunk(QStringLiteral("Charts2\\Global\\Chart1\\Pages\\Page%1").arg(page).toUtf8())
                .Chunk("Count").Chunk("1000");
        charts.Write(QStringLiteral("ten-page-entries-of-1000-graphs"), in.Result());
    }
    // A frame from the lowest to the highest int: its width overflowed.
    {
        // From -2147483648 to 2147483647 the width is 4294967295, twice what a signed 32-bit
        // integer can hold. The height is an ordinary 400, so the fault lies in the width alone.
        InputBuilder in;
        const char* key = "Charts2\\Global\\Chart1";
        in.Byte(0).Chunk(key).Chunk("x0").Chunk("-2147483648");
        in.Byte(0).Chunk(key).Chunk("y0").Chunk("0");
        in.Byte(0).Chunk(key).Chunk("x1").Chunk("2147483647");
        in.Byte(0).Chunk(key).Chunk("y1").Chunk("400");
        charts.Write(QStringLiteral("frame-from-int-min-to-int-max"), in.Result());
    }
}
// --- Workbook cells ------------------------------------------------------------------

// A record of the workbook target: what the text is put as (0 value, 1 text
// cell, 2 number format, 3 name), its column, its UTF-16 code units.
void WorkbookRecord(InputBuilder& in, int what, int column, const QString& text)
{
    // Writes each UTF-16 unit low byte first, so the chunk is twice as long as the text: "Last"
    // becomes 8 bytes. A character beyond the 16-bit range, such as the emoji in the seeds below,
    // takes two units and four bytes.
    QByteArray units;
    for (const QChar c : text)
        units.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    in.Byte(uint8_t(what)).Byte(uint8_t(column)).Chunk(units);
}

void WorkbookSeeds(Folder& out)
{
    {
        InputBuilder in;
        WorkbookRecord(in, 1, 0, QStringLiteral("SHORTNAME"));
        WorkbookRecord(in, 1, 1, QString::fromUtf8("Сбербанк; \"A\" <&>"));
        WorkbookRecord(in, 0, 2, QStringLiteral("250.50"));
        WorkbookRecord(in, 0, 3, QStringLiteral("-0.31"));
        WorkbookRecord(in, 0, 4, QStringLiteral("10:30:00"));
        WorkbookRecord(in, 2, 5, QStringLiteral("+0.00;-0.00;0.00"));
        WorkbookRecord(in, 3, 6, QStringLiteral("Last"));
        out.Seed(QStringLiteral("texts-numbers-format-name"), in.Result());
    }
    {
        InputBuilder in;
        WorkbookRecord(in, 0, 0, QStringLiteral("tab\there\r\nline"));
        WorkbookRecord(in, 1, 1, QStringLiteral("\U0001F600 \u00A0 \u2026"));
        out.Seed(QStringLiteral("white-space-and-wide-characters"), in.Result());
    }
}

// The texts a gateway's text field may hold that made a workbook unreadable
// or wrong.
void WorkbookRegressions(const QString& root)
{
    Folder workbook(root, "workbook");
    // Each reproducer is a single record in column 0, so one text is tried at a time. For the cell
    // limit, the seven characters of "_x0041_" repeated 4681 times give exactly 32767, which is
    // allowed before any escaping makes it longer.
    const auto one = [&](const char* name, int what, const QString& text) {
        InputBuilder in;
        WorkbookRecord(in, what, 0, text);
        workbook.Write(QString::fromLatin1(name), in.Result());
    };
    // Written raw into styles.xml: strict readers refused the workbook.
    one("control-character-in-a-number-format", 2, QStringLiteral("\"\u0001\"0"));
    // Put as a text cell, not as a value. The text also parses as a number, and a cell turned into
    // one would lose its plus sign.
    one("decimal-looking-text-cell", 1, QStringLiteral("+0.58"));
    // 32,767 characters that the format's escapes make longer: refused by
    // the library, or read back as other characters.
    one("text-past-the-cell-limit", 0, QStringLiteral("_x0041_").repeated(4681));
    // Passed on as a C string, cut at the NUL.
    one("nul-inside-a-text", 0, QStringLiteral("AB") + QChar(u'\0') + QStringLiteral("CD"));
}

void FourthRoundRegressions(const QString& root)
{
    Folder dbus(root, "dbus");
    // An array of variants whose last element is refused, after a large
    // text, a map or a nested array, eight times: the array was left open
    // and each whole message stayed in memory for ever, until the server
    // read nothing more.
    const auto text = [](InputBuilder& in) { in.Byte(9).Chunk(QByteArray(4000, 'x')); };
    const auto typedArray = [](InputBuilder& in) { in.Byte(12).Byte(1).Byte(0).Word32(7); };
    const auto map = [&](InputBuilder& in) { in.Byte(15).Byte(1).Chunk("a").Byte(0).Word32(1); };
    {
        InputBuilder in;
        // The repetition matters because the fault built up from message to message. Each round is
        // a complete call with 4000 characters of text, placed before the refused element so that
        // there is something large to hold on to.
        for (int i = 0; i < 8; ++i) {
            in.Byte(0).Byte(2).Word16(29).Byte(0).Byte(1);  // SfxOrder.Price2 put
            in.Byte(14).Byte(2);                             // av of two
            text(in);
            typedArray(in);
        }
        dbus.Write(QStringLiteral("refused-element-after-a-text-put-into-a-record"), in.Result());
    }
    {
        InputBuilder in;
        for (int i = 0; i < 8; ++i) {
            in.Byte(6).Byte(2).Word16(12).Byte(1);  // Slot.AddFirm(v)
            in.Byte(14).Byte(2);
            text(in);
            map(in);
        }
        dbus.Write(QStringLiteral("map-after-a-text-as-a-record-argument"), in.Result());
    }
    {
        InputBuilder in;
        for (int i = 0; i < 8; ++i) {
            in.Byte(5).Byte(2).Word16(17).Byte(0).Byte(1);  // SlotTable.StartTime put
            // The first element is a good one, the double 45000.0, and the second is an array of
            // its own. The refusal therefore happens two levels deep, with both arrays still open.
            in.Byte(14).Byte(2).Byte(6).Word64(0x40E5F90000000000ULL);  // av of a time and
            in.Byte(14).Byte(2);                                         // an av of two
            text(in);
            typedArray(in);
        }
        dbus.Write(QStringLiteral("refused-element-in-a-nested-array-put-into-a-table-time"), in.Result());
    }

    // A new security saved again with open interest ticked: the directory
    // named eight fields over rows of seven.
    Folder ms(root, "msdirectory");
    // 0x33 announces MASTER and EMASTER, both given as empty chunks, adds a security and saves
    // again. The final byte 3 belongs to that second save, as the 0 does in the "fewer fields"
    // seed.
    ms.Write(QStringLiteral("new-security-saved-again-with-open-interest"),
             InputBuilder().Byte(0x33).Chunk({}).Chunk({}).Byte(3).Result());

    // A gateway clock 71 years ahead was kept as 68 years ahead.
    Folder clock(root, "serverclock");
    // The two readings lie 2403000000 seconds apart. That is more than 2147483647, so the
    // difference does not fit a signed 32-bit integer.
    clock.Write(QStringLiteral("clock-71-years-ahead"),
                InputBuilder().Word64(1797000000).Word16(0).Word64(4200000000ULL).Word16(0).Result());
}
} // namespace

// Writes the whole corpus and then the reproducers, in one process and in a fixed order. It
// returns 2 for a wrong call; a file that cannot be written ends it with 1 from inside Folder or
// the MetaStock writer, before the summary line is printed.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <regressions folder>\n", argv[0]);
        return 2;
    }
    // The list writes its layout as a widget; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform while the application object is being built, so the variable above
    // has to be set first. The object has to exist before the list control in LayoutSeeds is made.
    CGuardedApplication application(argc, argv);
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    // One market serves the iface, blocks and wire writers, and the blocks writer steps it
    // forward. Moving these targets in the table can therefore change the content of their seeds.
    gateway::CMarket market(1);
    // Each target's folder and the writer of its seeds, in target order.
    const std::pair<const char*, std::function<void(Folder&)>> targets[] = {
        {"iface", [&](Folder& out) { IfaceSeeds(out, market); }},
        {"text", TextSeeds},
        {"blocks", [&](Folder& out) { BlockSeeds(out, market); }},
        {"wire", [&](Folder& out) { WireSeeds(out, market); }},
        {"cachefile", CacheSeeds},
        {"gateway", GatewaySeeds},
        {"web", WebSeeds},
        {"prepared", PreparedSeeds},
        {"profile", ProfileSeeds},
        {"export", ExportSeeds},
        {"workbook", WorkbookSeeds},
        {"layouts", LayoutSeeds},
        {"transactions", TransactionSeeds},
        {"update", UpdateSeeds},
        {"automation", AutomationSeeds},
        {"history", HistorySeeds},
        {"chartpages", ChartPageSeeds},
        {"orderload", OrderLoadSeeds},
        {"dbus", DBusSeeds},
        {"serverclock", ServerClockSeeds},
    };
    QStringList counts;
    for (const auto& [name, write] : targets) {
        // Made immediately before its writer runs, so a target's old seeds are removed only when
        // their replacements are about to be written.
        Folder out(corpus, name);
        write(out);
        counts << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(out.Count());
    }
    // The MetaStock readers' seeds come from one writer, into two folders.
    Folder msdirectory(corpus, "msdirectory");
    Folder msdata(corpus, "msdata");
    MetaStockSeeds(msdirectory, msdata);
    counts << QStringLiteral("msdirectory %1").arg(msdirectory.Count())
           << QStringLiteral("msdata %1").arg(msdata.Count());
    // The regression writers open their own folders and are not part of the counts. The four
    // rounds and the workbook set add to the same root, so a file name used twice for one target
    // would overwrite the earlier file.
    Regressions(QString::fromLocal8Bit(argv[2]));
    SecondRoundRegressions(QString::fromLocal8Bit(argv[2]));
    ThirdRoundRegressions(QString::fromLocal8Bit(argv[2]));
    FourthRoundRegressions(QString::fromLocal8Bit(argv[2]));
    WorkbookRegressions(QString::fromLocal8Bit(argv[2]));
    std::printf("seeds: %s\n", qPrintable(counts.join(QStringLiteral(", "))));
    return 0;
}
