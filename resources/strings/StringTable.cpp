/*
 * Looks up program texts by number, first among the overrides and then among the built-in texts.
 * The built-in files are parsed on the first lookup, not at start-up, and stay in one process-wide
 * table behind a read-write lock. Overrides are held in a map of their own, so replacing or
 * emptying it brings the built-in texts back without parsing again.
 */
#include "resources/strings/StringTable.h"

#include "core/LogTrace.h"

#include <QDir>
#include <QFile>
#include <QReadWriteLock>

#include <optional>

namespace {

// The lock guards the three members below it.
struct Table {
    QReadWriteLock lock;
    QHash<int, QString> builtIn;
    QHash<int, QString> overrides;
    bool loaded = false;
};

Table& TheTable()
{
    static Table table;
    return table;
}

// The built-in files are Qt resources linked in with this library.
void LoadBuiltIn(Table& t)
{
    const QDir dir(QStringLiteral(":/strings/en"));
    // Sorting by name fixes the load order, and with it which of two conflicting files is
    // reported.
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString error;
        // Texts read before the faulty line stay in the table, and loading goes on with the next
        // file.
        if (!ParseStringFile(file.readAll(), t.builtIn, &error))
            LogTrace(QStringLiteral("*: **Error** String table %1: %2").arg(name, error));
    }
    // Set even when a file failed, since Find calls itself again after loading and relies on this
    // flag to finish.
    t.loaded = true;
}

// The read lock ends with its block before the write lock is taken, because QReadWriteLock cannot
// upgrade a lock that is held.
std::optional<QString> Find(int id)
{
    Table& t = TheTable();
    {
        QReadLocker read(&t.lock);
        if (t.loaded) {
            auto o = t.overrides.constFind(id);
            if (o != t.overrides.constEnd())
                return o.value();
            auto b = t.builtIn.constFind(id);
            if (b == t.builtIn.constEnd())
                return std::nullopt;
            return b.value();
        }
    }
    {
        QWriteLocker write(&t.lock);
        // Tested again, since another thread may have loaded the table between the two locks.
        if (!t.loaded)
            LoadBuiltIn(t);
    }
    return Find(id);
}

} // namespace

QString LoadResString(int id)
{
    return Find(id).value_or(QString());
}

bool HasResString(int id)
{
    return Find(id).has_value();
}

bool ParseStringFile(const QByteArray& utf8, QHash<int, QString>& into, QString* error)
{
    const QList<QByteArray> lines = utf8.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        // Only the line end is cut; blanks at the end of a text belong to it.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        auto fail = [&](const QString& why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(n + 1).arg(why);
            return false;
        };
        const qsizetype tab = line.indexOf('\t');
        // Covers both a missing tab (-1) and an empty id (0).
        if (tab <= 0)
            return fail(QStringLiteral("no id and tab"));
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok || id < 0)
            return fail(QStringLiteral("bad id"));
        const QString raw = QString::fromUtf8(line.mid(tab + 1));
        QString text;
        text.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw[i];
            if (c != u'\\') {
                text += c;
                continue;
            }
            if (++i == raw.size())
                return fail(QStringLiteral("backslash at the end"));
            switch (raw[i].unicode()) {
            case u'n': text += u'\n'; break;
            case u't': text += u'\t'; break;
            case u'\\': text += u'\\'; break;
            default: return fail(QStringLiteral("unknown escape \\%1").arg(raw[i]));
            }
        }
        // Areas of the program keep their own files; two may carry a shared
        // text, but never two different texts under one id.
        auto known = into.constFind(id);
        if (known != into.constEnd() && known.value() != text)
            return fail(QStringLiteral("id %1 twice with different texts").arg(id));
        into.insert(id, text);
    }
    return true;
}

void OverrideResStrings(const QHash<int, QString>& texts)
{
    Table& t = TheTable();
    QWriteLocker write(&t.lock);
    // The loaded flag is left alone, so overrides may be set before the first lookup.
    t.overrides = texts;
}
