/*
 * Turns code page 1251 text into prepared orders and back. Loading finds the known columns in the
 * header line, then takes one CR LF line at a time: the line is split into views, its board and
 * code are looked up, and only a line with a known security becomes an order. The first price or
 * time that is refused ends the load and keeps the orders before it. Saving builds the whole text
 * in memory first and then writes it in one go.
 */
#include "orders/PreparedOrderFile.h"

#include "core/Cp1251.h"
#include "orders/OrderStrings.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/Security.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <limits>

namespace {

constexpr qsizetype kMaxValueLength = 32;
const QLatin1String kCrLf("\r\n");

QString Formatted(int id, int a)
{
    return QString::asprintf(LoadResString(id).toUtf8().constData(), a);
}

QString Formatted(int id, int a, int b)
{
    return QString::asprintf(LoadResString(id).toUtf8().constData(), a, b);
}

// The values of one line by column: the field at the column's header
// position, cut to 32 characters.
class LineValues {
public:
    explicit LineValues(const std::array<int, kPreparedColumnCount>& positions) : m_positions(positions) {}

    // The fields are views into the caller's text, which must outlive any later Value call. "A",
    // TAB, TAB, "B" gives three fields with an empty one in the middle; an empty line gives one
    // empty field.
    void Read(QStringView line)
    {
        m_fields.clear();
        qsizetype start = 0;
        while (true) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
            m_fields.push_back(line.mid(start, tab < 0 ? -1 : tab - start));
            if (tab < 0)
                break;
            start = tab + 1;
        }
    }

    QString Value(int column) const
    {
        // A position of -1 marks a column the header lacks, and a short line may end before the
        // position. Both read as empty text, so ReadOrder cannot tell a missing column from an
        // empty field.
        const int position = m_positions[size_t(column)];
        if (position < 0 || size_t(position) >= m_fields.size())
            return QString();
        return m_fields[size_t(position)].left(kMaxValueLength).toString();
    }

private:
    // Held by reference, so the array must outlive this reader.
    const std::array<int, kPreparedColumnCount>& m_positions;
    std::vector<QStringView> m_fields;
};

// Thrown by ReadOrder for a value it refuses and caught in the loop of ParsePreparedOrders, which
// copies the text into the result.
struct LineError {
    QString text;
};

std::unique_ptr<CPreparedOrder> ReadOrder(const LineValues& v, const CLSecurity& security)
{
    auto o = std::make_unique<CPreparedOrder>();
    o->PriceDecimals = security.DECIMALS;
    o->LotDecimals = security.LOTDECIMALS;
    o->OrderClass = v.Value(kColType);
    o->ACCOUNT = v.Value(kColAccount);
    o->BUYSELL = v.Value(kColBuySell);
    o->MKTLIMIT = v.Value(kColMktLimit);
    o->SPLITFLAG = v.Value(kColSplitFlag);
    o->IMMCANCEL = v.Value(kColImmCancel);
    o->BROKERREF = v.Value(kColBrokerRef);
    o->MATCHREF = v.Value(kColMatchRef);
    o->EXTREF = v.Value(kColExtRef);
    o->CPFIRMID = v.Value(kColCpFirmId);
    o->SETTLECODE = v.Value(kColSettleCode);
    o->Terms().STOPTYPE = v.Value(kColStopType);
    o->ENTERTYPE = QStringLiteral("P");
    o->SECBOARD = v.Value(kColSecBoard);
    o->SECCODE = v.Value(kColSecCode);
    o->ShortName = security.GetDisplayName();

    // The scale comes from the security, which is why the lookup has to succeed before the line
    // can be read.
    const std::optional<int32_t> price = ParsePreparedPrice(v.Value(kColPrice), security.DECIMALS);
    if (!price)
        throw LineError{QString::asprintf(LoadResString(IDS_PRICE_OUT_OF_RANGE).toUtf8().constData(), "PRICE")};
    o->PRICE = *price;
    const std::optional<int32_t> alert = ParsePreparedPrice(v.Value(kColAlertPrice), security.DECIMALS);
    if (!alert)
        throw LineError{QString::asprintf(LoadResString(IDS_PRICE_OUT_OF_RANGE).toUtf8().constData(), "ALERTPRICE")};
    o->Terms().ALERTPRICE = *alert;
    o->QUANTITY = ParsePreparedQuantity(v.Value(kColQuantity));
    o->BALANCE = o->QUANTITY;
    for (const auto& [column, target, name] :
         {std::tuple{kColEndTime, &o->Terms().ENDTIME, "ENDTIME"}, std::tuple{kColOrderEndTime, &o->ORDERENDTIME, "ORDERENDTIME"}}) {
        // Turned into a LineError here because the load loop catches no other type; the parser's
        // own exception would leave the load and lose the orders already read.
        try {
            *target = ParseOrderTime(v.Value(column));
        } catch (const CInvalidArgException&) {
            throw LineError{QString::asprintf(LoadResString(IDS_FIELD_BAD_TIME).toUtf8().constData(), name)};
        }
    }
    o->Status = QStringLiteral("O");
    return o;
}

} // namespace

PreparedLoadResult ParsePreparedOrders(const QByteArray& bytes, const SecurityLookup& findSecurity,
                                       IProgressSink* progress, IBatchPacer* pacer)
{
    CQuietProgress quiet;
    IProgressSink& p = progress ? *progress : quiet;
    PreparedLoadResult r;
    p.SetStatusText(LoadResString(IDS_LOADING_ORDERS));
    const QString text = Cp1251BytesToString(bytes.constData(), bytes.size());
    const qsizetype lineCount = text.count(kCrLf);
    // The header counts as one step of the range, and the count is capped because the range is an
    // int.
    p.SetRange(int(qMin<qsizetype>(lineCount, std::numeric_limits<int>::max())));
    p.SetStatusText(LoadResString(IDS_ANALYZING_HEADER));

    // Without a CR LF there is no header, and the result is zero orders but not a failure.
    const qsizetype headerEnd = text.indexOf(kCrLf);
    if (headerEnd >= 0) {
        std::array<int, kPreparedColumnCount> positions;
        // A column the header does not name keeps -1. Names must match exactly, case included, and
        // the first of two equal names wins.
        positions.fill(-1);
        const QList<QStringView> names = QStringView(text).left(headerEnd).split(QLatin1Char('\t'));
        for (int c = 0; c < kPreparedColumnCount; ++c) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (names[i] == QLatin1String(DefaultPreparedColumns()[c].name)) {
                    positions[size_t(c)] = int(i);
                    break;
                }
            }
        }
        p.Step();

        LineValues values(positions);
        // The header is left out: three CR LF give a total of two.
        const int total = int(qMin<qsizetype>(lineCount - 1, std::numeric_limits<int>::max()));
        qsizetype start = headerEnd + 2;
        while (true) {
            const qsizetype end = text.indexOf(kCrLf, start);
            if (end < 0)
                break;  // text after the last CR LF is no line
            // Asked before the line is read, so a stop keeps exactly the orders already made.
            if (pacer && pacer->StopRequested()) {
                r.stopped = true;
                break;
            }
            p.SetStatusText(Formatted(IDS_LOADING_N_OF_M, int(r.orders.size()) + 1, total));
            values.Read(QStringView(text).mid(start, end - start));
            // Moved on before the lookup, as the continue for an unknown security would otherwise
            // read the same line forever.
            start = end + 2;
            const QString board = values.Value(kColSecBoard);
            const QString code = values.Value(kColSecCode);
            const CLSecurity* security = findSecurity ? findSecurity(board, code) : nullptr;
            if (!security)
                continue;
            try {
                r.orders.push_back(ReadOrder(values, *security));
            } catch (const LineError& error) {
                r.failed = true;
                r.error = error.text;
                break;
            }
            p.Step();
        }
    }
    r.statusText = Formatted(IDS_ORDERS_LOADED, int(r.orders.size()));
    p.SetStatusText(r.statusText);
    return r;
}

bool LoadPreparedOrdersFile(const QString& path, const SecurityLookup& findSecurity, PreparedLoadResult& result,
                            IProgressSink* progress, IBatchPacer* pacer)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        // A read error ends the load like an error inside it.
        result = PreparedLoadResult{};
        result.failed = true;
        result.error = file.errorString();
        result.statusText = Formatted(IDS_ORDERS_LOADED, 0);
        return true;
    }
    result = ParsePreparedOrders(bytes, findSecurity, progress, pacer);
    return true;
}

QByteArray FormatPreparedOrders(const std::vector<const CPreparedOrder*>& items)
{
    QString text;
    // Only an estimate for the header and the items; longer text still grows the string.
    text.reserve(qsizetype(items.size() + 1) * 200);
    for (int c = 0; c < kPreparedColumnCount; ++c) {
        if (c > 0)
            text += QLatin1Char('\t');
        text += QLatin1String(DefaultPreparedColumns()[c].name);
    }
    text += kCrLf;
    for (const CPreparedOrder* item : items) {
        if (!item)
            continue;
        for (int c = 0; c < kPreparedColumnCount; ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += PreparedColumnText(*item, c, PreparedTextUse::File);
        }
        text += kCrLf;
    }
    return WideToCp1251(text);
}

bool SavePreparedOrdersFile(const QString& path, const std::vector<const CPreparedOrder*>& items, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = FormatPreparedOrders(items);
    // A short write skips the commit, and QSaveFile then drops its temporary file when it is
    // destroyed.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// "C:/data/a.b.txt" gives the folder "C:/data" and the name "a.b", as only the last extension is
// cut.
void SplitChosenPath(const QString& path, QString& folder, QString& name)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    folder = slash >= 0 ? path.left(slash) : QString();
    // Without a slash the index is -1, so this takes the path from 0, which is all of it.
    name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place belongs to the name: ".orders" stays whole, while "day.txt" becomes
    // "day".
    if (dot > 0)
        name.truncate(dot);
}
