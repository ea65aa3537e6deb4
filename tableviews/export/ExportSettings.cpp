/*
 * Carries export settings and report file choices between their structs and the profile, and
 * derives section names, file names, folders and formats from plain strings. A caller builds a
 * section name first, then loads from it or saves to it. Loads and saves ask AppProfile() afresh
 * and keep nothing between calls; without a profile, loading yields the defaults and saving does
 * nothing. The load and save functions spell the key names separately, so a key changed in one
 * must change in the other or its value is lost on the next load.
 */
#include "tableviews/export/ExportSettings.h"

#include "core/ScaledDecimal.h"
#include "platform/DataFolder.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFileInfo>

namespace {

int ReadInt(const CProfile* p, const QString& section, const char* key, int fallback)
{
    return p ? p->GetProfileInt(section, QLatin1String(key), fallback) : fallback;
}

QString ReadText(const CProfile* p, const QString& section, const char* key, const QString& fallback)
{
    return p ? p->GetProfileString(section, QLatin1String(key), fallback) : fallback;
}

// Colours are kept as plain integers: the save side casts to int and this casts back, so white,
// 0xFFFFFF, is stored as 16777215.
COLORREF ReadColour(const CProfile* p, const QString& section, const char* key, COLORREF fallback)
{
    return COLORREF(ReadInt(p, section, key, int(fallback)));
}

} // namespace

QString AutoExportSection(int slot, const QString& tableName, const QString& securityKey)
{
    // The slot must not be negative: the cast would turn -1 into 4294967295 and so into a
    // different section name.
    QString section = QStringLiteral("AutoExport\\") + FormatUInt02(uint32_t(slot)) + u'\\' + tableName;
    // The match is case-sensitive, and for other tables the security key is ignored.
    // DefaultExportFileName() makes the same test, so section and file name tell order books apart
    // in the same way.
    if (tableName == QLatin1String("ORDERBOOK"))
        section += u'_' + securityKey;
    return section;
}

QString DefaultExportFileName(const QString& tableName, const QString& securityKey)
{
    QString name = tableName;
    if (tableName == QLatin1String("ORDERBOOK"))
        name += u'_' + securityKey;
    // Lower-casing comes last because the test above needs the name in capitals: "ORDERBOOK" with
    // "TQBRSBER" becomes "orderbook_tqbrsber".
    return name.toLower();
}

// Every field is assigned, so nothing the caller had in the settings survives. Stored values are
// taken as they are, without a range check.
void LoadExportSettings(const QString& section, const QString& defaultFileName, ExportSettings& s)
{
    const CProfile* p = AppProfile();
    // A default-built object supplies the fallbacks, so changing an initialiser in the struct also
    // changes what a missing key loads as.
    const ExportSettings d;
    s.PathName = ReadText(p, section, "PathName", QString());
    s.FileName = ReadText(p, section, "FileName", defaultFileName);
    s.FileExt = ReadText(p, section, "FileExt", d.FileExt);
    s.FilterIndex = ReadInt(p, section, "FilterIndex", d.FilterIndex);
    s.InitialDir = ReadText(p, section, "InitialDir", d.InitialDir);
    // OptionsWord() multiplies and adds these three flags, so they have to be 0 or 1; a 2 here
    // would come out as the kSaveChecked bit.
    s.SaveSelection = ReadInt(p, section, "SaveSelection", 0);
    s.SaveChecked = ReadInt(p, section, "SaveChecked", 0);
    s.SaveMarked = ReadInt(p, section, "SaveMarked", 0);
    s.AutoExport = ReadInt(p, section, "AutoExport", 0);
    s.AutoExportPeriod = ReadInt(p, section, "AutoExportPeriod", d.AutoExportPeriod);
    HTML_OPTIONS& h = s.Html;
    const HTML_OPTIONS dh;
    // The HTML options share the section with the keys above, so a new key must differ from those
    // of both structs.
    h.FieldCaption = ReadInt(p, section, "FieldCaption", dh.FieldCaption);
    h.HtmlStandardPage = ReadInt(p, section, "HtmlStandardPage", dh.HtmlStandardPage);
    h.HtmlHeading1 = ReadInt(p, section, "HtmlHeading1", dh.HtmlHeading1);
    h.HtmlHeading1Text = ReadText(p, section, "HtmlHeading1Text", QString());
    h.HtmlPageBkg = ReadColour(p, section, "HtmlPageBkg", dh.HtmlPageBkg);
    h.HtmlAutoRefresh = ReadInt(p, section, "HtmlAutoRefresh", dh.HtmlAutoRefresh);
    h.HtmlBorder = ReadInt(p, section, "HtmlBorder", dh.HtmlBorder);
    h.HtmlEvenRow = ReadInt(p, section, "HtmlEvenRow", dh.HtmlEvenRow);
    h.HtmlBorderColor = ReadColour(p, section, "HtmlBorderColor", dh.HtmlBorderColor);
    h.HtmlHeaderText = ReadColour(p, section, "HtmlHeaderText", dh.HtmlHeaderText);
    h.HtmlHeaderBkg = ReadColour(p, section, "HtmlHeaderBkg", dh.HtmlHeaderBkg);
    h.HtmlContentText = ReadColour(p, section, "HtmlContentText", dh.HtmlContentText);
    h.HtmlContentBkg = ReadColour(p, section, "HtmlContentBkg", dh.HtmlContentBkg);
    h.HtmlEvenRowBkg = ReadColour(p, section, "HtmlEvenRowBkg", dh.HtmlEvenRowBkg);
    h.HtmlHeaderSize = ReadInt(p, section, "HtmlHeaderSize", dh.HtmlHeaderSize);
    h.HtmlContentSize = ReadInt(p, section, "HtmlContentSize", dh.HtmlContentSize);
}

void SaveExportSettings(const QString& section, const ExportSettings& s)
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    // Both lambdas use the profile pointer unchecked and must stay below the null test.
    auto i = [&](const char* key, int value) { p->WriteProfileInt(section, QLatin1String(key), value); };
    auto t = [&](const char* key, const QString& value) { p->WriteProfileString(section, QLatin1String(key), value); };
    t("PathName", s.PathName);
    t("FileName", s.FileName);
    t("FileExt", s.FileExt);
    i("FilterIndex", s.FilterIndex);
    t("InitialDir", s.InitialDir);
    i("SaveSelection", s.SaveSelection);
    i("SaveChecked", s.SaveChecked);
    i("SaveMarked", s.SaveMarked);
    i("AutoExport", s.AutoExport);
    i("AutoExportPeriod", s.AutoExportPeriod);
    const HTML_OPTIONS& h = s.Html;
    i("FieldCaption", h.FieldCaption);
    i("HtmlStandardPage", h.HtmlStandardPage);
    i("HtmlHeading1", h.HtmlHeading1);
    t("HtmlHeading1Text", h.HtmlHeading1Text);
    i("HtmlPageBkg", int(h.HtmlPageBkg));
    i("HtmlAutoRefresh", h.HtmlAutoRefresh);
    i("HtmlBorder", h.HtmlBorder);
    i("HtmlEvenRow", h.HtmlEvenRow);
    i("HtmlBorderColor", int(h.HtmlBorderColor));
    i("HtmlHeaderText", int(h.HtmlHeaderText));
    i("HtmlHeaderBkg", int(h.HtmlHeaderBkg));
    i("HtmlContentText", int(h.HtmlContentText));
    i("HtmlContentBkg", int(h.HtmlContentBkg));
    i("HtmlEvenRowBkg", int(h.HtmlEvenRowBkg));
    i("HtmlHeaderSize", h.HtmlHeaderSize);
    i("HtmlContentSize", h.HtmlContentSize);
}

QString ColorToHtml(COLORREF colour)
{
    // A COLORREF has red in its low byte while HTML wants red first, so the bytes are swapped:
    // 0x0000FF becomes 0xFF0000, "#ff0000".
    const uint32_t rgb = uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | uint32_t(GetBValue(colour));
    // Hex output drops leading zeros; pure green gives "ff00", which the padding makes "#00ff00".
    return u'#' + QString::number(rgb, 16).rightJustified(6, u'0');
}

QString InitialDirOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // Keeping the slash lets a file in the root, "/a.csv", yield "/" instead of an empty string.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString SaveDialogFolder(const QString& stored)
{
    for (const QString& folder : {stored, AppDataFolder()}) {
        const QFileInfo info(folder);
        // isDir() holds for "." as well, so isAbsolute() is what rejects it; a folder removed
        // since the last save fails isDir().
        if (!folder.isEmpty() && info.isAbsolute() && info.isDir())
            return folder;
    }
    return QDir::homePath();
}

QString ExtensionOf(const QString& path)
{
    // The folder part goes first, so that the dot in "/data.v1/report" is not taken for an
    // extension. Without a slash, lastIndexOf() gives -1 and the whole path is kept.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last dot counts: "a.tar.gz" gives "gz", and "report." gives an empty string.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

ReportFileChoice LoadReportFileChoice(const QString& section)
{
    const CProfile* p = AppProfile();
    const ReportFileChoice d;
    ReportFileChoice c;
    c.FileExt = ReadText(p, section, "FileExt", d.FileExt);
    c.FilterIndex = ReadInt(p, section, "FilterIndex", d.FilterIndex);
    c.InitialDir = ReadText(p, section, "InitialDir", d.InitialDir);
    return c;
}

void SaveReportFileChoice(const QString& section, const ReportFileChoice& c)
{
    CProfile* p = AppProfile();
    if (!p)
        return;
    p->WriteProfileString(section, QStringLiteral("FileExt"), c.FileExt);
    p->WriteProfileInt(section, QStringLiteral("FilterIndex"), c.FilterIndex);
    p->WriteProfileString(section, QStringLiteral("InitialDir"), c.InitialDir);
}

ReportFileChoice ChoiceAfterSave(const QString& path, int filterIndex)
{
    ReportFileChoice c;
    c.FileExt = ExtensionOf(path);
    c.FilterIndex = filterIndex;
    // A bare file name leaves this empty, which SaveDialogFolder() passes over.
    c.InitialDir = InitialDirOf(path);
    return c;
}

ReportFormat ReportFormatOf(const QString& path)
{
    const QString ext = ExtensionOf(path);
    // The path alone decides, not the dialog's filter index: "T.XLSX" is a workbook, while "t.txt"
    // or a name without extension falls through to None.
    if (ext.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return ReportFormat::Csv;
    if (ext.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return ReportFormat::Workbook;
    return ReportFormat::None;
}
