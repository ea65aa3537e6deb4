/*
 * Runs the command line's two commands against the automation server over D-Bus.
 * RunAutomationClient parses the arguments and calls ListSlots or ShowTable; each opens a Session,
 * which has the server create an object, talks to it through a proxy and releases it when it goes
 * out of scope. Slots are read by plain calls, while table rows come as signals, printed by
 * handlers while a local event loop runs. RequestAutomationClientStop ends that loop through
 * g_wait, or keeps it from starting through g_stopRequested.
 */
#include "tools/vormlink-automation/AutomationClient.h"

#include "automation/dbus/factoryproxy.h"
#include "automation/dbus/slotfaceproxy.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.vormlink.Terminal");
const QString kRoot = QStringLiteral("/org/vormlink/Terminal");
// A table without --follow waits this long for its replication at most.
constexpr int kTableWaitMs = 30000;

// The wait for rows, while one runs, and whether a stop was asked for.
QPointer<QEventLoop> g_wait;
// Covers a stop asked for while g_wait is still null. ShowTable looks at it just before it would
// enter its loop.
bool g_stopRequested = false;

// Flushes after each line, so that a reader behind a pipe sees the rows of --follow as they come
// and not when the buffer fills.
void Print(FILE* stream, const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

const char kUsage[] = "usage: vormlink-automation slots\n"
                      "       vormlink-automation table SLOT NAME [PARAMS] [--fields F] [--follow]";

int Usage(FILE* err)
{
    Print(err, QString::fromLatin1(kUsage));
    return 2;
}

int Help(FILE* out)
{
    Print(out, QString::fromLatin1(kUsage)
                   + QStringLiteral("\n\n"
                                    "A client of the terminal's automation server on the session bus\n"
                                    "(org.vormlink.Terminal). The bus starts a terminal for it when none runs\n"
                                    "and the terminal's activation file is installed.\n"
                                    "\n"
                                    "Commands:\n"
                                    "  slots        Print each slot's index, caption and state.\n"
                                    "  table        Print the field names and a line per row of the table NAME\n"
                                    "               of the connected slot SLOT, opened with the parameters PARAMS.\n"
                                    "\n"
                                    "Options:\n"
                                    "  --fields F   Only the fields F, names separated by commas (default: all).\n"
                                    "  --follow     Then print each changed row, until Ctrl+C or SIGTERM.\n"
                                    "  -h, --help   Show this help and end."));
    return 0;
}

// One value of a row as text.
QString Text(const QVariant& in)
{
    QVariant value = in;
    // A variant may hold another variant; all the layers come off before the type is looked at.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    // Qt leaves containers it has no registered type for as a QDBusArgument, to be read element by
    // element. The elements are taken as variants and go through Text again, so nested containers
    // work too: an array of 1 and 2 gives "1,2", a map with a = 1 gives "a=1".
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
        QStringList parts;
        if (argument.currentType() == QDBusArgument::ArrayType) {
            argument.beginArray();
            while (!argument.atEnd()) {
                QDBusVariant item;
                argument >> item;
                parts.push_back(Text(item.variant()));
            }
            argument.endArray();
            return parts.join(QLatin1Char(','));
        }
        if (argument.currentType() == QDBusArgument::MapType) {
            argument.beginMap();
            while (!argument.atEnd()) {
                QString key;
                QDBusVariant item;
                // Each key and value pair has to be read between its own begin and end calls, or
                // the read position no longer fits the data.
                argument.beginMapEntry();
                argument >> key >> item;
                argument.endMapEntry();
                parts.push_back(key + QLatin1Char('=') + Text(item.variant()));
            }
            argument.endMap();
            return parts.join(QLatin1Char(','));
        }
        // Containers other than arrays and maps, such as structures, print as an empty cell.
        return QString();
    }
    switch (value.userType()) {
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, where 17
        // digits would show 0.30000000000000004.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
        // A byte is a number here (a row state, a flag), not a character: a
        // zero would end the printed line.
        return QString::number(value.toInt());
    default:
        return value.toString();
    }
}

// The elements of an array value, as texts.
QStringList Row(const QDBusVariant& fields)
{
    QStringList cells;
    const QVariant value = fields.variant();
    // Only an array is split into cells. A single value becomes one cell, so it still prints as a
    // line. An array inside a cell is joined with commas by Text and does not add columns.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return {Text(value)};
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentType() != QDBusArgument::ArrayType)
        return {Text(value)};
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant item;
        argument >> item;
        cells.push_back(Text(item.variant()));
    }
    argument.endArray();
    return cells;
}

// Owns the server-side object of one command. `face` is null until Begin has returned true, so
// callers must leave when it returns false. Begin and Failed print the error themselves; the
// caller only has to return its exit code.
class Session {
public:
    explicit Session(FILE* err) : m_err(err), m_bus(QDBusConnection::sessionBus()) {}
    // Without a path there is nothing to release, as when Begin failed. The wait keeps the program
    // from ending before the server has answered the release.
    ~Session()
    {
        if (m_factory && !m_path.isEmpty())
            m_factory->Release(QDBusObjectPath(m_path)).waitForFinished();
    }
    bool Begin()
    {
        if (!m_bus.isConnected()) {
            Print(m_err, QStringLiteral("vormlink-automation: no session bus: %1").arg(m_bus.lastError().message()));
            return false;
        }
        m_factory = std::make_unique<VlFactoryProxy>(kService, kRoot, m_bus);
        m_factory->setTimeout(60000);  // the bus may have to start the terminal first
        QDBusPendingReply<QDBusObjectPath> reply = m_factory->CreateObject(QStringLiteral("Vormlink.SlotFace.1"));
        reply.waitForFinished();
        if (reply.isError()) {
            Print(m_err, QStringLiteral("vormlink-automation: %1").arg(reply.error().message()));
            return false;
        }
        m_path = reply.value().path();
        // The object's path comes from the factory's reply, so this proxy can only be built after
        // that call has succeeded.
        face = std::make_unique<VlSlotFaceProxy>(kService, m_path, m_bus);
        return true;
    }
    // Returns true when there was an error, after printing it, so that a caller can write `if
    // (Failed(...)) return 1;`.
    bool Failed(const QDBusError& error)
    {
        if (!error.isValid())
            return false;
        Print(m_err, QStringLiteral("vormlink-automation: %1").arg(error.message()));
        return true;
    }
    std::unique_ptr<VlSlotFaceProxy> face;

private:
    FILE* m_err;
    QDBusConnection m_bus;
    std::unique_ptr<VlFactoryProxy> m_factory;
    QString m_path;
};

int ListSlots(FILE* out, FILE* err)
{
    Session session(err);
    if (!session.Begin())
        return 1;
    QDBusPendingReply<int, int> max = session.face->GetMaxSlotID();
    max.waitForFinished();
    if (session.Failed(max.error()))
        return 1;
    // The second reply argument is the highest index, not a count: 2 lists the slots 0, 1 and 2.
    const int last = max.argumentAt<1>();
    for (int slot = 0; slot <= last; ++slot) {
        // Both requests go out before either is waited for, so a slot costs about one round trip
        // instead of two.
        QDBusPendingReply<int, QString> caption = session.face->GetCaption(slot);
        QDBusPendingReply<int, QString> state = session.face->GetState(slot);
        caption.waitForFinished();
        state.waitForFinished();
        if (session.Failed(caption.error()) || session.Failed(state.error()))
            return 1;
        // Caption and state are filled in by one arg() call: with separate calls, a caption
        // containing "%3" would itself be taken for a place marker.
        Print(out, QStringLiteral("%1\t%2\t%3").arg(slot).arg(caption.argumentAt<1>(), state.argumentAt<1>()));
    }
    return 0;
}

// Connects the handlers first, then opens the slot and the table, so that no event sent during the
// opening is missed. The handlers capture local variables by reference and set `result` and
// `ended`, which the code after the opening reads.
int ShowTable(int slot, const QString& name, const QString& params, const QString& fields, bool follow, FILE* out,
              FILE* err)
{
    Session session(err);
    if (!session.Begin())
        return 1;
    VlSlotFaceProxy& face = *session.face;
    QEventLoop loop;
    int result = 0;
    bool ended = false;
    // The client entry object is this tool's own: every table event is ours.
    // The field names come first, from the format event or, should a row
    // come before it, from the table's field list.
    bool header = false;
    QObject::connect(&face, &VlSlotFaceProxy::TableFormat,
                     [&](int, int, int, const QDBusVariant& names, const QDBusVariant&) {
                         if (!header)
                             Print(out, Row(names).join(QLatin1Char('\t')));
                         header = true;
                     });
    // The names must be on the first line, so a row that comes before the format event fetches
    // them with a blocking call. Setting `header` then keeps a late format event from printing
    // them twice.
    QObject::connect(&face, &VlSlotFaceProxy::AddRow, [&](int, int slotId, int tableId, int, const QDBusVariant& row) {
        if (!header) {
            // The table's own list stands for "*".
            QDBusPendingReply<int, QString> names = fields.isEmpty() || fields == QLatin1String("*")
                                                        ? face.GetAllTableFieldNames(slotId, tableId)
                                                        : face.GetTableFieldNames(slotId, tableId);
            names.waitForFinished();
            Print(out, names.argumentAt<1>().split(QLatin1Char(','), Qt::SkipEmptyParts).join(QLatin1Char('\t')));
            header = true;
        }
        Print(out, Row(row).join(QLatin1Char('\t')));
    });
    // Without --follow only the added rows are printed, and changes to them are dropped.
    QObject::connect(&face, &VlSlotFaceProxy::UpdateRow, [&](int, int, int, int, const QDBusVariant& row) {
        if (follow)
            Print(out, Row(row).join(QLatin1Char('\t')));
    });
    QObject::connect(&face, &VlSlotFaceProxy::ReplEnd, [&](int, int, int) {
        // quit() does nothing to a loop that is not running yet. `ended` remembers an end that
        // came before exec(), which would otherwise wait for an event already past.
        ended = true;
        if (!follow)
            loop.quit();
    });
    // Ends the wait with --follow too, and makes the exit code 1.
    QObject::connect(&face, &VlSlotFaceProxy::TableError, [&](int, int, int, int code, const QString& text) {
        Print(err, QStringLiteral("vormlink-automation: table error %1: %2").arg(code).arg(text));
        result = 1;
        loop.quit();
    });
    QDBusPendingReply<int> opened = face.Open(slot);
    opened.waitForFinished();
    if (session.Failed(opened.error()))
        return 1;
    // The call itself may succeed and still report a refusal: any value but 0 means the slot was
    // not opened.
    if (opened.value() != 0) {
        Print(err, QStringLiteral("vormlink-automation: slot %1 cannot be opened (%2)").arg(slot).arg(opened.value()));
        return 1;
    }
    QDBusPendingReply<int> table = face.OpenTable2(slot, name, params, fields.isEmpty() ? QStringLiteral("*") : fields, 0);
    table.waitForFinished();
    if (session.Failed(table.error()))
        return 1;
    // 0 stands for no table here; any other value is the id that CloseTable needs below.
    if (table.value() == 0) {
        Print(err, QStringLiteral("vormlink-automation: %1 cannot be opened on slot %2 (is it connected?)").arg(name).arg(slot));
        return 1;
    }
    // Skipped only when the rows are complete and no changes are wanted. With --follow no time
    // limit is set, and the loop runs until a stop or a table error.
    if (!ended || follow) {
        QTimer limit;
        if (!follow) {
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, [&] {
                Print(err, QStringLiteral("vormlink-automation: no rows of %1 within %2 s").arg(name).arg(kTableWaitMs / 1000));
                result = 1;
                loop.quit();
            });
            // The limit covers the whole replication and is not restarted by arriving rows: a
            // table still loading after 30000 ms ends with exit code 1.
            limit.start(kTableWaitMs);
        }
        if (!g_stopRequested) {
            g_wait = &loop;
            loop.exec();
            // Cleared once the loop has returned, so that a later stop request does not reach for
            // it.
            g_wait = nullptr;
        }
    }
    // A finished table, a stop, a timeout and a table error all come through here. The table is
    // closed before `session` goes out of scope and releases the object it was opened on.
    face.CloseTable(slot, table.value()).waitForFinished();
    return result;
}

} // namespace

// Sets the flag for a wait that has not begun and quits one that is running. `result` is left
// alone, so a stop is not counted as a failure.
void RequestAutomationClientStop()
{
    g_stopRequested = true;
    if (g_wait)
        g_wait->quit();
}

int RunAutomationClient(const QStringList& arguments, FILE* out, FILE* err)
{
    if (arguments.isEmpty())
        return Usage(err);
    if (arguments.size() == 1 && (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h")))
        return Help(out);
    if (arguments[0] == QLatin1String("slots") && arguments.size() == 1)
        return ListSlots(out, err);
    if (arguments[0] != QLatin1String("table"))
        return Usage(err);
    QStringList positional;
    QString fields;
    bool follow = false;
    // Options may stand before, between or after the positional arguments: `table --follow 0 T`
    // and `table 0 T --follow` mean the same. If --fields is repeated, the last one counts.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--follow")) {
            follow = true;
        } else if (arguments[i] == QLatin1String("--fields")) {
            // Steps onto the option's value, so that the loop does not take it for a positional
            // argument as well.
            if (++i >= arguments.size())
                return Usage(err);
            fields = arguments[i];
        } else {
            positional.push_back(arguments[i]);
        }
    }
    bool ok = false;
    // value(0) gives an empty text when there is no argument, which toInt rejects. The size check
    // below is what makes positional[1] valid; a missing PARAMS is passed on as an empty text.
    const int slot = positional.value(0).toInt(&ok);
    if (!ok || positional.size() < 2 || positional.size() > 3)
        return Usage(err);
    return ShowTable(slot, positional[1], positional.value(2), fields, follow, out, err);
}
