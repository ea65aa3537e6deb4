/*
 * Turns built-in text resources into toolbar descriptions and accelerator tables. Each loader
 * builds a resource path from the id, reads the whole file and hands the bytes to its parser,
 * which can also be called directly with text from elsewhere. Both parsers fill a local result and
 * move it out only after the last line has passed, so a malformed text leaves the caller's object
 * as it was.
 */
#include "resources/ToolbarResources.h"

#include <QFile>
#include <QKeySequence>
#include <QStringList>

namespace {

// A file that cannot be opened and an empty file look the same to the callers: both mean that
// there is no resource.
QByteArray ReadResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Trimming also drops the '\r' of Windows line ends. A '#' counts only at the start of a line;
// later in a line it is ordinary text.
QStringList MeaningfulLines(const QByteArray& text)
{
    QStringList lines;
    for (const QString& raw : QString::fromUtf8(text).split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines << line;
    }
    return lines;
}

} // namespace

bool ParseToolbarText(const QByteArray& text, ToolbarResource& toolbar)
{
    const QStringList lines = MeaningfulLines(text);
    if (lines.isEmpty())
        return false;
    const QStringList size = lines.constFirst().split(u' ', Qt::SkipEmptyParts);
    bool okW = false, okH = false;
    // The size needs a line of its own: "16 15" passes, "16 15 100" does not.
    if (size.size() != 2)
        return false;
    ToolbarResource result;
    result.width = size[0].toInt(&okW);
    result.height = size[1].toInt(&okH);
    if (!okW || !okH || result.width <= 0 || result.height <= 0)
        return false;
    // Line breaks between commands carry no meaning, so "100 0" and then "101" give {100, 0, 101}.
    // A text with only the size line is valid and has no buttons.
    for (qsizetype i = 1; i < lines.size(); ++i)
        for (const QString& word : lines[i].split(u' ', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int id = word.toInt(&ok);
            if (!ok || id < 0 || id > 0xFFFF)
                return false;
            result.commands.push_back(id);
        }
    toolbar = std::move(result);
    return true;
}

bool LoadResToolbar(int id, ToolbarResource& toolbar)
{
    const QByteArray text = ReadResource(QStringLiteral(":/toolbars/toolbar%1.txt").arg(id));
    return !text.isEmpty() && ParseToolbarText(text, toolbar);
}

bool ParseAcceleratorText(const QByteArray& text, AcceleratorTable& table, QString* error)
{
    AcceleratorTable result;
    int number = 0;
    for (const QString& raw : QString::fromUtf8(text).split(u'\n')) {
        // Counted before blank and comment lines are skipped, so that the number in an error
        // matches the file.
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        auto fail = [&](const QString& why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(number).arg(why);
            return false;
        };
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() != 3)
            return fail(QStringLiteral("expected modifiers, key and command"));
        AccelEntry entry;
        if (words[0] != QLatin1String("-")) {
            // Empty parts are kept here, so "Ctrl+" fails with an unknown modifier. "Ctrl+Shift"
            // gives 0x08 | 0x04 = 0x0C.
            for (const QString& m : words[0].split(u'+')) {
                if (m == QLatin1String("Alt"))
                    entry.flags |= AccelEntry::Alt;
                else if (m == QLatin1String("Ctrl"))
                    entry.flags |= AccelEntry::Control;
                else if (m == QLatin1String("Shift"))
                    entry.flags |= AccelEntry::Shift;
                else
                    return fail(QStringLiteral("unknown modifier ") + m);
            }
        }
        const QString& key = words[1];
        // A quoted character keeps its case and gets no VirtKey flag: 'a' is stored as 97.
        if (key.size() == 3 && key.startsWith(u'\'') && key.endsWith(u'\'')) {
            entry.key = key.at(1).unicode();
        } else {
            const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
            // Modifiers belong in the first word, so "Ctrl+N" as the key is refused.
            if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier)
                return fail(QStringLiteral("unknown key ") + key);
            entry.key = sequence[0].key();
            entry.flags |= AccelEntry::VirtKey;
        }
        bool ok = false;
        entry.command = words[2].toInt(&ok);
        // Zero is refused here, unlike in a toolbar, where it is a separator.
        if (!ok || entry.command <= 0 || entry.command > 0xFFFF)
            return fail(QStringLiteral("bad command ") + words[2]);
        result.push_back(entry);
    }
    table = std::move(result);
    return true;
}

AcceleratorTable LoadResAccelerators(int id)
{
    AcceleratorTable table;
    const QByteArray text = ReadResource(QStringLiteral(":/accelerators/accel%1.txt").arg(id));
    if (text.isEmpty() || !ParseAcceleratorText(text, table))
        return {};
    return table;
}
