#pragma once
// An edit of a fixed-point number: digits, one leading sign and one decimal
// separator (the locale's) only; the value is a 64-bit integer scaled by ten
// to the power of the decimals. Up and Down (or an attached spin box through
// Step) move the digit at the caret. Owners set the decimals, the step and
// the value directly and react to Changed (UM_NUMEDIT_CHANGED).
#include <QLineEdit>

#include <cstdint>
#include <functional>

class CNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr);
    ~CNumEdit() override;

    // Shows the value as text, unless `skip`.
    void DisplayValue(bool skip = false);
    // Moves the value by `count` units of the digit at the caret (the last
    // digit while the edit has no focus).
    void Step(int count);

    int m_nDecimals = 0;
    int m_nStep = 1;          // smallest change in scaled units; below 1 counts as 1
    int64_t m_nValue = 0;

    // Rejected characters sound the beeper; tests replace it.
    using Beeper = std::function<void()>;
    static Beeper SetBeeper(Beeper beeper);

signals:
    // UM_NUMEDIT_CHANGED: the value changed by typing or stepping.
    void Changed(int controlId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Filters one typed character; false when it was refused.
    bool OnChar(QChar ch);
    void OnChange();

private:
    int ControlId() const;

    int m_bUpdating = 0;
    int m_nCaret = 0;
};
