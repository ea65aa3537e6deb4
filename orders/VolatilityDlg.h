#pragma once
// The volatility of the selected securities of a securities window: the
// trading system's or one the user gives, in percent with two decimals, and
// the slot's background colour of securities with a user volatility.
#include "controls/ColorRef.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class CColorButton;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class CVolatilityDlg : public QDialog {
public:
    CVolatilityDlg(int slot, const QString& slotCaption, QWidget* parent = nullptr);
    ~CVolatilityDlg() override;

    // In before the window opens, out after OK. A source other than 0 ("From
    // Trade System") and 1 ("Specified by User") checks neither radio.
    int m_nSource = 0;
    QString m_strVolatility;
    int32_t m_nVolatility = 0;        // hundredths of a percent
    // The slot's BkgUserVolatility: shown when the window opens, taken from
    // the colour button on OK (ColorAutomatic for "Automatic").
    ColorRef m_crBackground = 0;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateData(bool save);
    void UpdateStates();
    void OnStep(int delta);

    int m_nSlot;
    QString m_strCaption;
    bool m_bOpened = false;
    QRadioButton* m_fromSystem = nullptr;
    QRadioButton* m_byUser = nullptr;
    QLineEdit* m_edit = nullptr;
    QSpinBox* m_spin = nullptr;
    CColorButton* m_colour = nullptr;
};
