#pragma once
// The platform's colour, file and font dialogs, each behind a replaceable
// picker (as BrowseForFolder is), so that tests and unattended runs answer
// them. User-interface thread only.
#include "controls/ColorRef.h"

#include <QFont>
#include <QString>

#include <functional>

class QWidget;

// Colour dialog: owner, the colour it opens with, whether the custom part is
// shown at once. True with the chosen colour in `color`.
using ColorPicker = std::function<bool(QWidget* owner, ColorRef& color, bool fullOpen)>;
ColorPicker SetColorPicker(ColorPicker picker);
bool PickColor(QWidget* owner, ColorRef& color, bool fullOpen = false);

// File dialog request: open or save, the default extension, the initial file
// name, the filter in the "Text|*.txt|All|*.*||" form, the title.
struct FileDialogRequest {
    bool open = true;
    QString defaultExtension;
    QString fileName;
    QString filter;
    QString title;
};
// True with the chosen full path in `request.fileName`.
using FilePicker = std::function<bool(QWidget* owner, FileDialogRequest& request)>;
FilePicker SetFilePicker(FilePicker picker);
bool PickFile(QWidget* owner, FileDialogRequest& request);
// The "|"-separated filter as the name filters a Qt file dialog takes.
QStringList QtNameFilters(const QString& filter);

// Font dialog: screen fonts with effects (underline, strike-out). True with
// the chosen font in `font`.
using FontPicker = std::function<bool(QWidget* owner, QFont& font)>;
FontPicker SetFontPicker(FontPicker picker);
bool PickFont(QWidget* owner, QFont& font);
