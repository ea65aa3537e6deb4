/*
 * Routes the colour, file and font dialogs through one replaceable function each. The Pick
 * functions call whichever picker is current, at first the Qt dialog, and the Set functions
 * exchange it and hand back the one before. The pickers here change the caller's value only when
 * the user accepts.
 */
#include "controls/CommonDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>

namespace {

bool PlatformColor(QWidget* owner, ColorRef& color, bool fullOpen)
{
    (void)fullOpen;   // Qt's dialog always shows its custom part
    // The reserved values are no real colours, so the dialog opens on black; ColorFromRef would
    // turn ColorNone into white.
    const QColor initial = color == ColorAutomatic || color == ColorNone ? QColor(Qt::black) : ColorFromRef(color);
    const QColor chosen = QColorDialog::getColor(initial, owner);
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid())
        return false;
    color = RefFromColor(chosen);
    return true;
}

bool PlatformFile(QWidget* owner, FileDialogRequest& request)
{
    QFileDialog dialog(owner, request.title, QFileInfo(request.fileName).path(), QString());
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening demands a file that exists, while saving must also accept a new name.
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Qt reports paths with forward slashes; the caller gets the platform's own separators.
    request.fileName = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    return true;
}

bool PlatformFont(QWidget* owner, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, owner);
    if (ok)
        font = chosen;
    return ok;
}

ColorPicker& CurrentColor()
{
    // Built on first use, so a picker can be set even while other static objects are being
    // initialised. The reference lets Replace assign to it.
    static ColorPicker picker = PlatformColor;
    return picker;
}
FilePicker& CurrentFile()
{
    static FilePicker picker = PlatformFile;
    return picker;
}
FontPicker& CurrentFont()
{
    static FontPicker picker = PlatformFont;
    return picker;
}

template <class Picker>
Picker Replace(Picker& current, Picker picker, Picker platform)
{
    Picker previous = std::move(current);
    // An empty picker brings the platform dialog back, so no Pick function is left without a
    // target. A caller that swaps a picker in for a while can restore the returned one later.
    current = picker ? std::move(picker) : std::move(platform);
    return previous;
}

} // namespace

ColorPicker SetColorPicker(ColorPicker picker)
{
    return Replace(CurrentColor(), std::move(picker), ColorPicker(PlatformColor));
}

bool PickColor(QWidget* owner, ColorRef& color, bool fullOpen)
{
    return CurrentColor()(owner, color, fullOpen);
}

FilePicker SetFilePicker(FilePicker picker)
{
    return Replace(CurrentFile(), std::move(picker), FilePicker(PlatformFile));
}

bool PickFile(QWidget* owner, FileDialogRequest& request)
{
    return CurrentFile()(owner, request);
}

QStringList QtNameFilters(const QString& filter)
{
    // Pairs of description and patterns; the list ends at an empty part.
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // "Text|*.txt;*.log||" splits into four parts and yields "Text (*.txt *.log)"; the empty third
    // part ends the loop. A last description without patterns is dropped by the i + 1 test.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        patterns = patterns.simplified();
        // A description that names its patterns already ("Text (*.txt)") keeps them once.
        if (parts[i].endsWith(QStringLiteral("(%1)").arg(patterns)))
            out << parts[i];
        else
            out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out;
}

FontPicker SetFontPicker(FontPicker picker)
{
    return Replace(CurrentFont(), std::move(picker), FontPicker(PlatformFont));
}

bool PickFont(QWidget* owner, QFont& font)
{
    return CurrentFont()(owner, font);
}
