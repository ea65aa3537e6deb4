#pragma once
// An edit of a fixed-point number: digits, one leading sign and one decimal
// separator (the locale's) only; the value is a 64-bit integer scaled by ten
// to the power of the decimals. Up and Down (or an attached spin box through
// Step) move the digit at the caret. Owners set the decimals, the step and
// the value directly and react to Changed (UM_NUMEDIT_CHANGED).
//
// The editing keys of every line edit work here too (select all, copy, cut,
// paste, undo, redo); a paste, a drop or a menu's Paste goes in only when
// the result still reads as a number. A text the value cannot hold exactly
// (more decimals than the edit has, or a number beyond the value's range)
// stays as typed, is framed in red and says so through TextState, so that
// an owner never acts on a value the user does not see.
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

    // How the text stands to the value.
    enum class TextState {
        Exact,           // the value is what the text says (a text without digits reads as 0)
        ExtraDecimals,   // more fraction digits than the decimals: the value has them cut
        OutOfRange,      // beyond a 64-bit value: the value is the last one that fitted
        NotANumber,      // a text the owner put in ("Market") or that does not read as a number
    };
    TextState GetTextState() const;
    // The value as the text last set it (for a text past the range, the
    // value it left): an owner that finds the value unchanged since knows a
    // flagged text is still the user's.
    int64_t ValueOfText() const { return m_nTextValue; }

    // Rejected characters sound the beeper; tests replace it.
    using Beeper = std::function<void()>;
    static Beeper SetBeeper(Beeper beeper);

signals:
    // UM_NUMEDIT_CHANGED: the value changed by typing or stepping, or the
    // text stopped (or started) saying the value exactly.
    void Changed(int controlId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Filters one typed character; false when it was refused.
    bool OnChar(QChar ch);
    void OnChange();

private:
    int ControlId() const;
    // The beep and a word on what the edit takes.
    void Refuse();

    int m_bUpdating = 0;
    int m_nCaret = 0;
    int64_t m_nTextValue = 0;
};
