// Saved layouts read back from the profile: a list's column layout (widths,
// order, visibility, sort column), a table window's display and table
// options with its font record, window placements, and font records.
//
// Input: profile records until the input ends (support/ProfileRecords.h).
// The list reads "Layout\Columns", the table window the "Documents\07\..."
// sections of an order book, a window its placement from "Layout"; every
// value is also read as a placement and as a font record. Beyond the
// sanitizers: what a read gives, written back and read again, writes the
// same profile; a placement read encodes to a placement that reads the same;
// a restored window lies at least partly on a screen.
#include "controls/LoopGuard.h"
#include "support/FuzzInput.h"
#include "support/ProfileRecords.h"
#include "support/SavedLayouts.h"

#include "controls/ListCtrlEx.h"
#include "controls/LogFont.h"
#include "controls/WindowPlacement.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ViewSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

using fuzz::ScratchProfile;

const QString kLayout = QStringLiteral("Layout");

// Reads the list's columns from the application profile and writes them into `to`.
void CopyColumns(CProfile& from, CProfile& to)
{
    CListCtrlEx list;
    list.m_arrColumns = fuzz::LayoutListColumns();
    SetAppProfile(&from);
    list.LoadColumns(kLayout);
    SetAppProfile(&to);
    list.SaveColumns(kLayout);
    SetAppProfile(nullptr);
}

void CopyView(CProfile& from, CProfile& to)
{
    const ViewKeys keys = fuzz::BookViewKeys();
    ViewOptions options;
    CTableBase replica;
    (void)ReadViewDefaults(from, keys.defaults, QStringLiteral("ORDERBOOK"));
    ReadViewSettings(from, keys, QStringLiteral("ORDERBOOK"), false, options, replica);
    WriteViewSettings(to, keys, QStringLiteral("ORDERBOOK"), false, options, replica);
}

void Placement(const QByteArray& bytes)
{
    WindowPlacement placement;
    if (!DecodeWindowPlacement(bytes, placement))
        return;
    FUZZ_CHECK(!placement.normal.isEmpty());
    WindowPlacement again;
    FUZZ_CHECK(DecodeWindowPlacement(EncodeWindowPlacement(placement), again));
    FUZZ_CHECK(again.normal == placement.normal && again.showCmd == placement.showCmd
               && again.minPosition == placement.minPosition && again.maxPosition == placement.maxPosition);
}

void Font(const QByteArray& bytes)
{
    (void)LogFontHeight(bytes);
    (void)LogFontFaceName(bytes);
    QFont font;
    if (!FontFromLogFont(bytes, font))
        return;
    QFont again;
    FUZZ_CHECK(FontFromLogFont(LogFontFromFont(font), again));
}

} // namespace

// Leaks of the system's font configuration library, which Qt's font
// database keeps for the life of the process, are not ours to find.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "vl_fuzz_layouts";
    static char* argv[] = {name, nullptr};
    new CGuardedApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    ScratchProfile stored("stored.ini");
    const std::vector<fuzz::ProfileEntry> entries = fuzz::WriteProfileRecords(in, *stored);
    for (const fuzz::ProfileEntry& e : entries) {
        QByteArray bytes;
        if (stored->GetProfileBinary(e.section, e.entry, bytes)) {
            Placement(bytes);
            Font(bytes);
        }
    }

    ScratchProfile columns("columns.ini");
    CopyColumns(*stored, *columns);
    ScratchProfile columnsAgain("columns-again.ini");
    CopyColumns(*columns, *columnsAgain);
    FUZZ_CHECK(columns.Bytes() == columnsAgain.Bytes());

    ScratchProfile view("view.ini");
    CopyView(*stored, *view);
    ScratchProfile viewAgain("view-again.ini");
    CopyView(*view, *viewAgain);
    FUZZ_CHECK(view.Bytes() == viewAgain.Bytes());

    QWidget window;
    SetAppProfile(stored.get());
    const bool restored = RestoreWindowPlacement(kLayout, &window);
    SetAppProfile(nullptr);
    if (restored) {
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || screen->geometry().intersects(window.geometry());
        FUZZ_CHECK(onScreen);
    }
    return 0;
}
