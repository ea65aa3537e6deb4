#pragma once
// A combo box whose edit field completes what the user types with the first
// entry beginning with it (without regard to case), the completed part
// selected so that typing on replaces it; deleting text does not complete
// again. Its drop-down list is as wide as its longest entry.
#include <QComboBox>

class CComboBoxAuto : public QComboBox {
    Q_OBJECT
public:
    explicit CComboBoxAuto(QWidget* parent = nullptr);
    ~CComboBoxAuto() override;

    // Sets the drop-down list's width; runs on every drop-down.
    virtual void AdjustDropDownWidth();
    int DropDownWidth() const { return m_nDropDownWidth; }
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The user changed the edit text (the combo's own handling of it).
    virtual void OnEditUpdate();

    int m_bAutoComplete = 1;

private:
    int m_nDropDownWidth = 0;
};
