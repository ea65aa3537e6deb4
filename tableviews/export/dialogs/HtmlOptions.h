#pragma once
// "HTML Options": the page options of the HTML export on a working copy the
// caller fills before the run and takes back after OK.
#include "tableviews/export/ExportSettings.h"
#include "tableviews/export/dialogs/SlotDialog.h"

class CColorButton;
class QCheckBox;

class CHtmlOptions : public CSlotDialog {
    Q_OBJECT
public:
    CHtmlOptions(int slot, QWidget* parent);

    bool OnInitDialog() override;
    // Controls to the record (save) or back.
    void UpdateData(bool save);
    // The edits and colour buttons that follow their switches.
    void UpdateControls();

    HTML_OPTIONS m_options;

protected:
    void accept() override;

private:
    QCheckBox* Check(int id, const QString& text);
    CColorButton* Colour(int id, COLORREF automatic);

    QCheckBox *m_pStandardPage, *m_pHeading, *m_pFieldCaption, *m_pEvenRow, *m_pBorder;
    QLineEdit *m_pRefresh, *m_pHeadingText, *m_pHeaderSize, *m_pContentSize;
    CUpDown *m_pRefreshSpin, *m_pHeaderSizeSpin, *m_pContentSizeSpin;
    CColorButton *m_pPageBkg, *m_pHeaderText, *m_pHeaderBkg, *m_pContentText, *m_pContentBkg, *m_pEvenRowBkg,
        *m_pBorderColor;
};
