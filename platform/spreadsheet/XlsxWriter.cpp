/*
 * Plays a spreadsheet application through numbered automation calls and writes the result as an
 * .xlsx file with libxlsxwriter. The application object leads to workbooks, sheets, ranges and
 * fonts: thin handles that share one Book and, from the range down, carry a rectangle. Value and
 * format puts end in Book::Update, which gathers cells by row in memory; touching a later row
 * sends the earlier ones to the library, so a sheet must be filled and formatted from the top
 * down. Saving flushes the rest, closes the library's workbook into a temporary file and copies
 * that to the target, after which the Book takes no more changes.
 */
#include "platform/spreadsheet/XlsxWriter.h"

#include "platform/spreadsheet/ExcelWrappers.h"
#include "platform/spreadsheet/OleExceptions.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace ExcelDispId;

namespace {

using K = DispatchKind;

// Both limits are counts, so the zero-based indexes used below stop one short of them.
constexpr int kMaxRows = LXW_ROW_MAX;
constexpr int kMaxColumns = LXW_COL_MAX;
// A range operation touches each of its cells; nothing the program writes
// comes near this, a stray Resize would exhaust memory instead.
constexpr int64_t kMaxRangeCells = int64_t(1) << 20;
// The reader's short date format (built-in number format 14).
constexpr uint8_t kShortDateFormat = 14;

[[noreturn]] void Fail(const QString& text)
{
    throw COleException(kOleUnspecified, text);
}

// Characters an XML document can hold (XML 1.0): the parts of a workbook
// are XML, and a reader refuses the whole workbook for one other character.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// The first character of a text that XML cannot hold, or -1.
qsizetype FirstNonXmlChar(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper surrogate pair stands for a character above U+FFFF, and XML can hold all of
        // those, so both halves are skipped together.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !IsXmlChar(c.unicode()))
            return i;
    }
    return -1;
}

// A text the workbook keeps as markup of its own (a number format, a name):
// one character XML cannot hold is refused with its code, never written.
void RequireXmlText(const QString& text, const char* what)
{
    // What is found is a single UTF-16 unit, never half of a proper pair, so four digits are
    // enough for its code: 0x1F is reported as U+001F.
    const qsizetype at = FirstNonXmlChar(text);
    if (at >= 0)
        throw COleDispatchException(QStringLiteral("%1 cannot hold the character U+%2")
                                        .arg(QLatin1String(what),
                                             QString::number(text[at].unicode(), 16).toUpper().rightJustified(4, u'0')),
                                    0, kDispTypeMismatch);
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "_x" + four hexadecimal digits + "_" at `i`: what a reader takes for the
// escape of one character.
bool IsEscapeAt(const QString& text, qsizetype i)
{
    // The escape is seven characters long, as in "_x0041_"; the length is tested first so that the
    // fixed positions after it lie inside the text.
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!IsHexDigit(text[k]))
            return false;
    return true;
}

// What the library cannot be handed as it stands, or a reader would read
// otherwise.
bool NeedsCellPieces(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A proper surrogate pair also answers yes here. AppendCellPieces then copies it
        // unchanged, so the result is the same and just takes the longer way.
        if (u == 0 || QChar::isSurrogate(u) || u == 0xFFFE || u == 0xFFFF || (u == u'_' && IsEscapeAt(text, i)))
            return true;
    }
    return false;
}

// The pieces the library is to write for a text, up to `budget` UTF-16
// units; false when the text needs more.
bool AppendCellPieces(const QString& text, qsizetype budget, QString& out)
{
    const QStringView all(text);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const char16_t u = all[i].unicode();
        QStringView piece;
        // The library takes the cell's text as a C string, which a null would cut short, so nulls
        // are left out.
        if (u == 0)
            continue;
        // The pair is taken whole and the index moves past its low half. A surrogate without its
        // partner becomes U+FFFD in the next branch, because it has no valid UTF-8 form.
        if (QChar::isHighSurrogate(u) && i + 1 < all.size() && all[i + 1].isLowSurrogate())
            piece = all.mid(i++, 2);
        else if (QChar::isSurrogate(u))
            piece = u"\uFFFD";
        else if (u == 0xFFFE)
            piece = u"_xFFFE_";
        else if (u == 0xFFFF)
            piece = u"_xFFFF_";
        else if (u == u'_' && IsEscapeAt(text, i))
            piece = u"_x005F_";
        else
            piece = all.mid(i, 1);
        // The test comes before the append, so a pair or an escape is never split. On false, `out`
        // keeps the whole pieces that did fit, which WorkbookCellText relies on. With an
        // underscore escaped, "_x0041_" goes out as "_x005F_x0041_", which a reader turns back
        // into the original seven characters.
        if (out.size() + piece.size() > budget)
            return false;
        out += piece;
    }
    return true;
}

} // namespace

QString WorkbookCellText(const QString& text)
{
    if (text.size() <= kMaxCellText && !NeedsCellPieces(text))
        return text;
    // Length alone does not decide whether a text fits: one over the limit may fit once its nulls
    // are gone, and one under it may not, since an escaped underscore grows from one unit to
    // seven.
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), kMaxCellText));
    if (AppendCellPieces(text, kMaxCellText, out))
        return out;
    // The first try left a partly filled result, so the text is built again with one unit less,
    // which leaves room for the ellipsis. A plain text one character over the limit loses its last
    // two characters and ends in U+2026.
    out.clear();
    (void)AppendCellPieces(text, kMaxCellText - 1, out);
    return out + QChar(0x2026);
}

namespace {

// Turns the library's error codes into the exception the automation callers catch, with the
// library's own wording as the text.
void Check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        Fail(QString::fromUtf8(lxw_strerror(error)));
}

// A block of cells with zero-based corners, both included, so the default value is the single cell
// A1. The product is taken in 64 bits because a full sheet has 2^34 cells.
struct Rect {
    int row1 = 0, column1 = 0, row2 = 0, column2 = 0;
    int64_t Cells() const { return int64_t(row2 - row1 + 1) * (column2 - column1 + 1); }
};

// "B3", "$B$3" or "b3" -> column 1, row 2.
bool ParseAddress(const QString& text, int& column, int& row)
{
    // The outputs are written at the very end, so a refused address leaves the caller's values
    // alone.
    int i = 0;
    const int n = int(text.size());
    auto skipDollar = [&] {
        if (i < n && text[i] == u'$')
            ++i;
    };
    skipDollar();
    int64_t c = 0;
    int letters = 0;
    while (i < n && text[i].isLetter() && text[i].toUpper() >= u'A' && text[i].toUpper() <= u'Z') {
        // Letters count from 1 in base 26, with no zero digit: "AB" gives 1 * 26 + 2 = 28, which
        // becomes column index 27.
        c = c * 26 + (text[i].toUpper().unicode() - u'A' + 1);
        ++i;
        // Three letters and, below, seven digits cover the whole sheet; stopping there also keeps
        // the sums small however long the text is.
        if (++letters > 3)
            return false;
    }
    skipDollar();
    int64_t r = 0;
    int digits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        r = r * 10 + (text[i].unicode() - u'0');
        ++i;
        if (++digits > 7)
            return false;
    }
    // Anything left over, such as the second half of "A1:B2", fails here, as do a missing part,
    // row 0 and a place beyond the sheet's edge.
    if (i != n || letters == 0 || digits == 0 || c > kMaxColumns || r < 1 || r > kMaxRows)
        return false;
    column = int(c - 1);
    row = int(r - 1);
    return true;
}

int32_t IntOf(const Variant& v, bool* ok)
{
    *ok = true;
    if (const auto* x = v.If<int16_t>())
        return *x;
    if (const auto* x = v.If<int32_t>())
        return *x;
    if (const auto* x = v.If<int64_t>())
        return int32_t(*x);
    if (const auto* x = v.If<uint8_t>())
        return *x;
    // Automation's true is -1. That still counts as on for Bold, which tests against zero, but it
    // is not sheet number 1.
    if (const auto* x = v.If<bool>())
        return *x ? -1 : 0;
    if (const auto* x = v.If<double>())
        return int32_t(*x);
    *ok = false;
    return 0;
}

// For arguments that must be numeric: text, an empty variant or an object raises a type mismatch
// instead of being read as 0.
int32_t RequireInt(const Variant& v)
{
    bool ok = false;
    const int32_t x = IntOf(v, &ok);
    if (!ok)
        throw COleDispatchException(QStringLiteral("Type mismatch"), 0, kDispTypeMismatch);
    return x;
}

QString RequireText(const Variant& v)
{
    if (const auto* text = v.If<QString>())
        return *text;
    throw COleDispatchException(QStringLiteral("Type mismatch"), 0, kDispTypeMismatch);
}

// An omitted argument reads as an empty one, so the callers treat both alike. The fallback is
// static because a reference to it is returned.
const Variant& Arg(const std::vector<Variant>& args, size_t i)
{
    static const Variant empty;
    return i < args.size() ? args[i] : empty;
}

Variant ObjectResult(CDispatchObject* object)
{
    return Variant::Object(ObjectRef<AutomationObject>(object));
}

// A property get makes a new handle each time. Handles keep no cell contents, just the shared
// state and perhaps a rectangle, so two handles to the same range act the same.
template <class T, class... A>
Variant NewObject(A&&... args)
{
    return ObjectResult(new T(std::forward<A>(args)...));
}

// The number format of text: a text put into such a cell stays text.
bool IsTextFormat(const QString& format)
{
    return format == QLatin1String(kTextFormat);
}

// --- The workbook's state, shared by every object that reaches it ------------

struct Cell {
    enum Kind : uint8_t { None, Number, String, Boolean, Date };
    Kind kind = None;
    bool touched = false;
    bool bold = false;
    bool hasColour = false;
    bool hasFormat = false;
    double number = 0;
    uint32_t rgb = 0;
    QByteArray text;  // UTF-8
    QString numberFormat;
};

// Owns the library's workbook and the temporary file behind it. The handles share it through
// BookRef, so it lives until the last handle and the list of books let go; copying is off because
// a second owner would close the same workbook again.
class Book {
public:
    explicit Book(int number) : m_name(QStringLiteral("Book%1").arg(number))
    {
        // The file is created to claim a unique name. Automatic removal is off so that the name
        // stays taken once this object goes, and the library then writes to the same path.
        QTemporaryFile reserve(QDir::temp().filePath(QStringLiteral("vormlink-book-XXXXXX.xlsx")));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            Fail(QStringLiteral("Cannot create a temporary file: ") + reserve.errorString());
        m_tempPath = reserve.fileName();
        reserve.close();
        Open(true);
    }
    ~Book() { Discard(); }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    const QString& Name() const { return m_name; }

    // The cells of a range, for a change: rows before the range go out.
    template <class Change>
    void Update(const Rect& r, Change change)
    {
        // An oversized range is refused before Touch, so the failed call neither sends out rows
        // nor moves the row limit.
        if (r.Cells() > kMaxRangeCells)
            throw COleDispatchException(QStringLiteral("Range too large"), 0, kDispBadIndex);
        // Rows above this range leave for the library here and can no longer be changed. A format
        // for a whole column must therefore be put before the cells below its first row are
        // filled.
        Touch(r.row1);
        for (int row = r.row1; row <= r.row2; ++row) {
            // A row's cells by column: one allocation per row, not per cell.
            std::vector<Cell>& cells = m_pending[row];
            // Columns to the left of the range come into being too, but stay untouched and are
            // passed over when the row is written.
            if (cells.size() <= size_t(r.column2))
                cells.resize(size_t(r.column2) + 1);
            for (int column = r.column1; column <= r.column2; ++column) {
                // A later put to the same row finds the cell as the earlier one left it, so
                // format, value and font add up before anything is written.
                Cell& c = cells[size_t(column)];
                c.touched = true;
                change(c);
            }
        }
    }

    void DefineName(const QString& name, const Rect& r)
    {
        CheckOpen();
        RequireXmlText(name, "A name");
        const QByteArray utf8 = name.toUtf8();
        const QByteArray reference = AbsoluteReference(r).toUtf8();
        Check(workbook_define_name(m_wb, utf8.constData(), reference.constData()));
        // Kept after the library has accepted the name, so that SaveCopyAs repeats just those
        // definitions that worked.
        m_names.emplace_back(utf8, reference);
    }

    void SaveCopyAs(const QString& path)
    {
        CheckOpen();
        // Tested while the workbook is still open: a call with an empty path fails without ending
        // the Book, and another save can follow.
        if (path.isEmpty())
            Fail(QStringLiteral("No file name"));
        // No row index reaches this bound, so everything still pending goes out, the last touched
        // row included.
        FlushRowsBefore(INT32_MAX);
        // A sheet without a cell is written by a workbook of the ordinary
        // mode, which keeps no file of rows open (see Discard).
        if (!m_cellsOut) {
            // Discard closes the first workbook and removes its file; Open then makes a new one at
            // the same path. The new workbook knows nothing of the old one's names, so they are
            // defined again.
            Discard();
            Open(false);
            for (const auto& [name, reference] : m_names)
                Check(workbook_define_name(m_wb, name.constData(), reference.constData()));
        }
        // workbook_close frees the workbook, so the pointer is given up beforehand: even if
        // closing fails, the destructor cannot close it a second time, and later changes stop in
        // CheckOpen.
        lxw_workbook* wb = std::exchange(m_wb, nullptr);
        m_ws = nullptr;
        const lxw_error closed = workbook_close(wb);
        if (closed != LXW_NO_ERROR) {
            QFile::remove(m_tempPath);
            Check(closed);
        }
        QFile source(m_tempPath);
        QSaveFile target(path);
        // QSaveFile puts its data under another name and replaces the target on commit. If a step
        // before that fails, a file already at the path keeps its old contents.
        const bool copied = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly)
                            && CopyAll(source, target) && target.commit();
        const QString reason = source.error() != QFileDevice::NoError ? source.errorString() : target.errorString();
        source.close();
        // The temporary file goes whether or not the copy worked, and before the failure is
        // reported, since the exception would skip it.
        QFile::remove(m_tempPath);
        if (!copied)
            Fail(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }

private:
    // In constant-memory mode the library writes each row out as it is
    // finished, so memory stays bounded however long the sheet.
    void Open(bool constantMemory)
    {
        lxw_workbook_options options{};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        m_wb = workbook_new_opt(QFile::encodeName(m_tempPath).constData(), &options);
        // The constructor comes through here, and no destructor runs for an object whose
        // constructor throws, so both failures below clean up the temporary file themselves.
        if (!m_wb) {
            QFile::remove(m_tempPath);
            Fail(QStringLiteral("Cannot create a workbook"));
        }
        m_ws = workbook_add_worksheet(m_wb, "Sheet1");
        if (!m_ws) {
            Discard();
            Fail(QStringLiteral("Cannot create a worksheet"));
        }
        // Formats belong to the workbook that was closed, so pointers kept from it must not reach
        // the new one. The names and the row limit stay.
        m_cellsOut = false;
        m_formats.clear();
    }

    static bool CopyAll(QFile& from, QSaveFile& to)
    {
        char buffer[65536];
        for (;;) {
            // Zero bytes means the end of the file and a negative count an error; a short write
            // also counts as failure, so a full disk cannot pass for a finished copy.
            const qint64 n = from.read(buffer, sizeof buffer);
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (to.write(buffer, n) != n)
                return false;
        }
    }

    static QString Absolute(int column, int row)
    {
        const QString address = CellAddress(column, row);
        qsizetype digits = 0;
        // Column letters end at the first digit, which is where the second dollar sign goes: "B3"
        // becomes "$B$3".
        while (digits < address.size() && !address[digits].isDigit())
            ++digits;
        return u'$' + address.left(digits) + u'$' + address.mid(digits);
    }
    static QString AbsoluteReference(const Rect& r)
    {
        // The sheet name must match the one given to the library in Open. A single cell gives
        // "=Sheet1!$B$3", a block "=Sheet1!$B$3:$D$5".
        QString text = QStringLiteral("=Sheet1!") + Absolute(r.column1, r.row1);
        if (r.row1 != r.row2 || r.column1 != r.column2)
            text += u':' + Absolute(r.column2, r.row2);
        return text;
    }

    void CheckOpen() const
    {
        if (!m_wb)
            Fail(QStringLiteral("The workbook was saved and closed"));
    }

    void Touch(int row)
    {
        CheckOpen();
        // The current row may be put to again and again until a later one is touched. After a put
        // to row 5, one to row 3 fails, because the library has already written that part of the
        // sheet. The message counts rows from 1.
        if (row < m_nextRow)
            Fail(QStringLiteral("Row %1 was written already: rows go out in order").arg(row + 1));
        FlushRowsBefore(row);
        m_nextRow = row;
    }

    void FlushRowsBefore(int row)
    {
        // The map is sorted, so rows leave in rising order and their cells from left to right. A
        // row is taken out before it is written, so one that fails is not tried again by a later
        // flush.
        while (!m_pending.empty() && m_pending.begin()->first < row) {
            auto node = m_pending.extract(m_pending.begin());
            const std::vector<Cell>& cells = node.mapped();
            for (size_t column = 0; column < cells.size(); ++column)
                if (cells[column].touched)
                    WriteCell(node.key(), int(column), cells[column]);
        }
    }

    void WriteCell(int row, int column, const Cell& cell)
    {
        lxw_format* format = FormatOf(cell);
        const auto r = lxw_row_t(row);
        const auto c = lxw_col_t(column);
        switch (cell.kind) {
        // A date is a plain number in the file; the format chosen in FormatOf is what makes a
        // reader show it as a date.
        case Cell::Number:
        case Cell::Date:
            Check(worksheet_write_number(m_ws, r, c, cell.number, format));
            break;
        case Cell::String:
            Check(worksheet_write_string(m_ws, r, c, cell.text.constData(), format));
            break;
        case Cell::Boolean:
            Check(worksheet_write_boolean(m_ws, r, c, cell.number != 0, format));
            break;
        case Cell::None:
            // This return also skips the flag below, so a sheet whose cells were all left without
            // value and format still counts as empty when it is saved.
            if (!format)
                return;  // the library keeps no cell for it
            Check(worksheet_write_blank(m_ws, r, c, format));
            break;
        }
        m_cellsOut = true;
    }

    // The looks that decide whether two cells can share one format of the library. Any new look
    // must be added here as well, or cells that differ in it would be given the same format.
    struct FormatKey {
        bool bold = false;
        bool hasColour = false;
        bool date = false;
        bool hasFormat = false;
        uint32_t rgb = 0;
        QString numberFormat;
        bool operator==(const FormatKey&) const = default;
    };

    lxw_format* FormatOf(const Cell& cell)
    {
        // A date takes the short date format unless the cell was given a format that is not empty;
        // without one it would show as a bare day count.
        const bool date = cell.kind == Cell::Date && (!cell.hasFormat || cell.numberFormat.isEmpty());
        if (!cell.hasFormat && !cell.bold && !cell.hasColour && !date)
            return nullptr;
        // Colour and format text are taken over only when their flags are set, so leftover values
        // cannot make equal looks seem different.
        const FormatKey key{cell.bold, cell.hasColour, date, cell.hasFormat, cell.hasColour ? cell.rgb : 0,
                            cell.hasFormat ? cell.numberFormat : QString()};
        // A sheet uses a handful of formats.
        for (const auto& [known, format] : m_formats)
            if (known == key)
                return format;
        lxw_format* format = workbook_add_format(m_wb);
        if (!format)
            Fail(QStringLiteral("Cannot add a cell format"));
        if (date)
            format_set_num_format_index(format, kShortDateFormat);
        else if (cell.hasFormat && !cell.numberFormat.isEmpty())
            format_set_num_format(format, cell.numberFormat.toUtf8().constData());
        if (cell.bold)
            format_set_bold(format);
        // The library reads colour 0 as no colour set, so black has to go in as its own constant.
        if (cell.hasColour)
            format_set_font_color(format, cell.rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(cell.rgb));
        m_formats.insert(m_formats.begin(), {key, format});
        return format;
    }

    // A workbook that is never saved leaves nothing behind: the library
    // finishes it into the temporary file, which goes. In constant-memory
    // mode the library closes its (deleted) file of rows only when it writes
    // rows out, so a sheet without a cell gets one first: otherwise every
    // such workbook would keep a descriptor open for the rest of the run.
    void Discard()
    {
        // Nothing happens when the workbook is already closed, so the destructor can call this
        // after a save. The result of closing is ignored, as the file is deleted right away.
        if (m_wb) {
            if (!m_cellsOut && m_ws)
                (void)worksheet_write_number(m_ws, 0, 0, 0, nullptr);
            workbook_close(std::exchange(m_wb, nullptr));
            QFile::remove(m_tempPath);
        }
        m_ws = nullptr;
    }

    QString m_name;
    // Reserved once in the constructor and used for both openings; removed by a save or by
    // Discard.
    QString m_tempPath;
    lxw_workbook* m_wb = nullptr;
    lxw_worksheet* m_ws = nullptr;
    int m_nextRow = 0;  // rows before it went out to the library
    bool m_cellsOut = false;  // the library's sheet holds a cell
    // The names defined, for a workbook opened again in the ordinary mode.
    std::vector<std::pair<QByteArray, QByteArray>> m_names;
    // Rows not yet handed to the library, by zero-based index; none lies before m_nextRow.
    std::map<int, std::vector<Cell>> m_pending;
    // Formats are owned by the workbook; the latest used first.
    std::vector<std::pair<FormatKey, lxw_format*>> m_formats;
};

using BookRef = std::shared_ptr<Book>;

// --- The objects --------------------------------------------------------------------

class XlsxObject : public CDispatchObject {
protected:
    // Where each Invoke ends when no pair of call kind and number matched. The kind matters:
    // reading a property that can just be put, such as a font's Bold, also lands here.
    [[noreturn]] static void NoMember(int32_t dispId)
    {
        throw COleException(kDispMemberNotFound, QStringLiteral("No member %1").arg(dispId));
    }
};

class XlsxFont final : public XlsxObject {
public:
    XlsxFont(BookRef book, Rect r) : m_book(std::move(book)), m_rect(r) {}
    const char* ClassName() const override { return "Font"; }
    Variant Invoke(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) override
    {
        if (kind == K::PropertyPut && dispId == Bold) {
            // The argument is converted before Update, so a wrong type leaves the cells and the
            // row order as they were.
            const bool on = RequireInt(Arg(args, 0)) != 0;
            m_book->Update(m_rect, [&](Cell& c) { c.bold = on; });
            return {};
        }
        if (kind == K::PropertyPut && dispId == Color) {
            const auto bgr = uint32_t(RequireInt(Arg(args, 0)));
            // Automation colours hold red in the lowest byte, the library's hold it in the highest
            // of three, so the outer bytes change places: 0x336699 becomes 0x996633.
            const uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
            m_book->Update(m_rect, [&](Cell& c) {
                c.hasColour = true;
                c.rgb = rgb;
            });
            return {};
        }
        NoMember(dispId);
    }

private:
    BookRef m_book;
    Rect m_rect;
};

class XlsxRange final : public XlsxObject {
public:
    XlsxRange(BookRef book, Rect r) : m_book(std::move(book)), m_rect(r) {}
    const char* ClassName() const override { return "Range"; }
    Variant Invoke(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) override
    {
        if (kind == K::PropertyPut && dispId == Value) {
            PutValue(Arg(args, 0));
            return {};
        }
        if (kind == K::PropertyPut && dispId == NumberFormat) {
            const QString format = RequireText(Arg(args, 0));
            RequireXmlText(format, "A number format");
            m_book->Update(m_rect, [&](Cell& c) {
                c.hasFormat = true;
                c.numberFormat = format;
            });
            return {};
        }
        if (kind == K::PropertyPut && dispId == Name) {
            m_book->DefineName(RequireText(Arg(args, 0)), m_rect);
            return {};
        }
        // The font covers the range as it is now; resizing makes a new range and leaves this
        // font's cells as they were.
        if (kind == K::PropertyGet && dispId == Font)
            return NewObject<XlsxFont>(m_book, m_rect);
        if (kind == K::PropertyGet && dispId == Resize) {
            Rect r = m_rect;
            const Variant& rows = Arg(args, 0);
            const Variant& columns = Arg(args, 1);
            // An omitted size keeps the present one. The sums are done in 64 bits, so a huge
            // argument is refused below instead of wrapping round.
            const int64_t height = rows.IsEmpty() ? r.row2 - r.row1 + 1 : RequireInt(rows);
            const int64_t width = columns.IsEmpty() ? r.column2 - r.column1 + 1 : RequireInt(columns);
            if (height < 1 || width < 1 || r.row1 + height > kMaxRows || r.column1 + width > kMaxColumns)
                throw COleDispatchException(QStringLiteral("Invalid range size"), 0, kDispBadIndex);
            // The top left cell stays put: B3 resized to 2 rows and 3 columns ends at row index 3
            // and column index 3, which is B3:D4.
            r.row2 = int(r.row1 + height - 1);
            r.column2 = int(r.column1 + width - 1);
            return NewObject<XlsxRange>(m_book, r);
        }
        NoMember(dispId);
    }

private:
    void PutValue(const Variant& v)
    {
        Cell value;
        if (const auto* text = v.If<QString>()) {
            // A cell of the text format keeps the text as it stands; any
            // other reads a plain decimal as a number.
            double number = 0;
            const bool decimal = IsPlainDecimal(*text, &number);
            // The text is read and converted once, but the choice below is made per cell, since
            // the cells of one range can have different formats.
            const QByteArray utf8 = WorkbookCellText(*text).toUtf8();
            m_book->Update(m_rect, [&](Cell& c) {
                // The format has to be there before the value: "12.5" put into a text cell stays
                // text, while in any other cell it becomes a number, and a text format put
                // afterwards does not bring the text back.
                if (decimal && !(c.hasFormat && IsTextFormat(c.numberFormat))) {
                    c.kind = Cell::Number;
                    c.number = number;
                    c.text.clear();
                } else {
                    // A text with nothing left to write clears the value; the cell is then written
                    // as a blank if it has a format.
                    c.kind = utf8.isEmpty() ? Cell::None : Cell::String;
                    c.number = 0;
                    c.text = utf8;
                }
            });
            return;
        }
        if (const auto* d = v.If<double>()) {
            value.kind = Cell::Number;
            value.number = *d;
        } else if (const auto* date = v.If<Variant::DateValue>()) {
            value.kind = Cell::Date;
            value.number = date->days;
        } else if (const auto* b = v.If<bool>()) {
            // Booleans and 64-bit integers are picked out before the general case, where IntOf
            // would make true -1 and cut the integer to 32 bits.
            value.kind = Cell::Boolean;
            value.number = *b ? 1 : 0;
        } else if (v.IsEmpty()) {
            value.kind = Cell::None;
        } else if (const auto* n64 = v.If<int64_t>()) {
            value.kind = Cell::Number;
            value.number = double(*n64);
        } else {
            value.kind = Cell::Number;
            // The remaining kinds must convert to a whole number; an object, for one, throws here,
            // before any cell is changed.
            value.number = RequireInt(v);
        }
        // Copied field by field so that the cell's format, colour and bold survive. The text is
        // empty for these kinds, which clears what an earlier put left.
        m_book->Update(m_rect, [&](Cell& c) {
            c.kind = value.kind;
            c.number = value.number;
            c.text = value.text;
        });
    }

    BookRef m_book;
    Rect m_rect;
};

class XlsxWorksheet final : public XlsxObject {
public:
    explicit XlsxWorksheet(BookRef book) : m_book(std::move(book)) {}
    const char* ClassName() const override { return "Worksheet"; }
    Variant Invoke(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) override
    {
        if (kind == K::PropertyGet && dispId == Range) {
            Rect r;
            if (!ParseAddress(RequireText(Arg(args, 0)), r.column1, r.row1))
                throw COleDispatchException(QStringLiteral("Bad cell address"), 0, kDispBadIndex);
            r.column2 = r.column1;
            r.row2 = r.row1;
            if (!Arg(args, 1).IsEmpty()) {
                int column = 0, row = 0;
                if (!ParseAddress(RequireText(Arg(args, 1)), column, row))
                    throw COleDispatchException(QStringLiteral("Bad cell address"), 0, kDispBadIndex);
                // The corners may come in any order: D5 with B3 gives B3:D5. The larger values are
                // taken first, because the lines after overwrite the corner they are compared
                // with.
                r.column2 = std::max(r.column1, column);
                r.row2 = std::max(r.row1, row);
                r.column1 = std::min(r.column1, column);
                r.row1 = std::min(r.row1, row);
            }
            return NewObject<XlsxRange>(m_book, r);
        }
        if (kind == K::PropertyGet && dispId == Name)
            return Variant::Text(QStringLiteral("Sheet1"));
        NoMember(dispId);
    }

private:
    BookRef m_book;
};

class XlsxSheets final : public XlsxObject {
public:
    explicit XlsxSheets(BookRef book) : m_book(std::move(book)) {}
    const char* ClassName() const override { return "Sheets"; }
    Variant Invoke(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) override
    {
        if (kind == K::PropertyGet && dispId == Item) {
            const Variant& index = Arg(args, 0);
            const QString* name = index.If<QString>();
            bool ok = false;
            const int32_t number = IntOf(index, &ok);
            // A workbook has one sheet, reached by its exact name or by number 1; any other index
            // is refused.
            if ((name && *name == QLatin1String("Sheet1")) || (ok && number == 1))
                return NewObject<XlsxWorksheet>(m_book);
            throw COleDispatchException(QStringLiteral("Invalid index"), 0, kDispBadIndex);
        }
        NoMember(dispId);
    }

private:
    BookRef m_book;
};

class XlsxWorkbook final : public XlsxObject {
public:
    explicit XlsxWorkbook(BookRef book) : m_book(std::move(book)) {}
    const char* ClassName() const override { return "Workbook"; }
    Variant Invoke(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) override
    {
        if (kind == K::Method && dispId == SaveCopyAs) {
            m_book->SaveCopyAs(RequireText(Arg(args, 0)));
            return {};
        }
        if (kind == K::PropertyPut && dispId == Saved)
            return {};  // no application asks to save on quitting
        if (kind == K::PropertyGet && dispId == Sheets)
            return NewObject<XlsxSheets>(m_book);
        if (kind == K::PropertyGet && dispId == Name)
            return Variant::Text(m_book->Name());
        NoMember(dispId);
    }

private:
    BookRef m_book;
};

// Shared by the application and its Workbooks handles. Nothing takes a book off the list, so a
// book stays alive, saved or not, until the list itself goes. `added` is the number in the next
// name.
struct BookList {
    std::vector<BookRef> books;
    int added = 0;
};

class XlsxWorkbooks final : public XlsxObject {
public:
    explicit XlsxWorkbooks(std::shared_ptr<BookList> list) : m_list(std::move(list)) {}
    const char* ClassName() const override { return "Workbooks"; }
    Variant Invoke(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) override
    {
        if (kind == K::Method && dispId == Add) {
            if (!Arg(args, 0).IsEmpty())
                ThrowNotSupported();  // templates are files of a running application
            // If creating the book throws, it does not join the list, but its number is used up
            // and the next one gets a higher name.
            auto book = std::make_shared<Book>(++m_list->added);
            m_list->books.push_back(book);
            return NewObject<XlsxWorkbook>(std::move(book));
        }
        if (kind == K::PropertyGet && dispId == Count)
            return Variant::I4(int32_t(m_list->books.size()));
        if (kind == K::PropertyGet && dispId == Item) {
            bool ok = false;
            const int32_t i = IntOf(Arg(args, 0), &ok);
            // Callers count books from 1, in the order they were added.
            if (!ok || i < 1 || size_t(i) > m_list->books.size())
                throw COleDispatchException(QStringLiteral("Invalid index"), 0, kDispBadIndex);
            return NewObject<XlsxWorkbook>(m_list->books[size_t(i - 1)]);
        }
        if (kind == K::Method && dispId == Open)
            ThrowNotSupported();
        NoMember(dispId);
    }

private:
    std::shared_ptr<BookList> m_list;
};

class XlsxApplication final : public XlsxObject {
public:
    const char* ClassName() const override { return "Application"; }
    Variant Invoke(int32_t dispId, DispatchKind kind, const std::vector<Variant>& args) override
    {
        (void)args;
        if (kind == K::PropertyGet && dispId == Workbooks)
            return NewObject<XlsxWorkbooks>(m_list);
        // Quitting closes nothing: unsaved books are discarded when the last reference to them
        // goes.
        if (dispId == Quit && kind == K::Method)
            return {};
        if (dispId == ScreenUpdating && kind == K::PropertyPut)
            return {};
        if (dispId == Visible && kind == K::PropertyGet)
            return Variant::Bool(false);
        if (dispId == Visible && kind == K::PropertyPut)
            return {};
        if (dispId == DefaultFilePath)
            ThrowNotSupported();
        NoMember(dispId);
    }

private:
    // Made once per application, so repeated gets of Workbooks all see the same books.
    std::shared_ptr<BookList> m_list = std::make_shared<BookList>();
};

} // namespace

bool IsPlainDecimal(const QString& text, double* value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // A spreadsheet reads a typed "+0.58" as the number 0.58.
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const qsizetype intStart = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    const qsizetype intDigits = i - intStart;
    // Digits must come before the point, so ".5" is refused. So is a leading zero, as in "007",
    // which would be lost in a number; "0" and "0.5" pass.
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == u'0'))
        return false;
    qsizetype fracDigits = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        fracDigits = i - fracStart;
        // A point with nothing after it, as in "5.", leaves the text as text.
        if (fracDigits == 0)
            return false;
    }
    // A double holds any decimal of up to 15 digits without changing them, so longer ones stay
    // text. Trailing characters also fail, which rules out "1e5" and "5 %".
    if (i != n || intDigits + fracDigits > 15)
        return false;
    if (value)
        *value = text.toDouble();
    return true;
}

// Each call gives an application of its own, with an empty list whose first book is Book1.
ObjectRef<CDispatchObject> CreateXlsxApplication()
{
    return ObjectRef<CDispatchObject>(new XlsxApplication);
}
