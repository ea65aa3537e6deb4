#pragma once
// The Save Table dialog: the program's own file dialog (not the desktop's,
// so that it can carry the option panel) with the export options below it:
// which rows, automatic export and its period, and field captions or names
// in the header. The HTML page options open from it while the HTML type is
// chosen. An existing file is replaced without a question.
#include "tableviews/export/ExportSettings.h"
#include "tableviews/export/dialogs/SlotDialog.h"

class QCheckBox;
class QFileDialog;
class QPushButton;

class CExportFileDialog : public CSlotDialog {
    Q_OBJECT
public:
    // The file types in the order of ExportFileType.
    static QString Filter();

    // filterIndex counts from 1 (ExportFileType); initialDir "" or "." is
    // the working folder.
    CExportFileDialog(int slot, const QString& defaultExtension, const QString& fileName, const QString& initialDir,
                      int filterIndex, QWidget* parent);

    bool OnInitDialog() override;
    void UpdateData(bool save);
    // Options.. only for the HTML page, the OK button's text, the period
    // while automatic export is checked.
    void UpdateControls();

    // The file type now selected (1..4).
    int FileTypeIndex() const;
    // After OK: the chosen file.
    QString PathName() const { return m_strPathName; }
    QString FileName() const;
    QString FileExt() const;
    QFileDialog* FileDialog() const { return m_pFile; }

    // Working copies; the caller fills them before the run and reads them
    // after OK.
    HTML_OPTIONS m_html;
    int m_bSaveSelection = 0;
    int m_bSaveChecked = 0;
    int m_bSaveMarked = 0;
    int m_bAutoExport = 0;
    int m_bFieldCaption = 0;
    QString m_strPeriod;
    int m_nPeriod = 0;
    // AutoExport when the dialog opened: OK then only applies the settings.
    bool m_bAutoExportWasOn = false;

public slots:
    // "Options..": the HTML options on a copy of the dialog's.
    void OnHtmlOptions();

private:
    void OnFileOk();

    QFileDialog* m_pFile;
    QCheckBox *m_pSaveSelection, *m_pSaveChecked, *m_pSaveMarked, *m_pAutoExport, *m_pFieldCaption;
    QPushButton* m_pOptions;
    QLineEdit* m_pPeriod;
    CUpDown* m_pPeriodSpin;
    QString m_strPathName;
};

class CTableExport;

// A name typed without an extension takes the extension of the file type
// chosen in the dialog, as the type list changes; `fallback` for a type of
// any extension ("*.*").
void FollowTypeExtension(QFileDialog* dialog, const QString& fallback);

// Save Table of a table window: loads the window's settings, runs the
// dialog and, after OK in the same gateway session, hands the choices to
// the exporter (which writes the file unless automatic export was on).
// False when nothing was taken.
bool RunSaveTableDialog(CTableExport& exporter, int slot, QWidget* parent);
