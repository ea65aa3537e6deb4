#pragma once
// The edit box a grid cell opens over itself. It keeps Tab, Enter and Esc
// for itself (also inside a dialog), ends on any loss of focus, grows to the
// right while the user types, reports the result to the grid (the first
// CGridOwner among its parents) as GN_ENDEDIT with the text and the key that
// ended the edit, and then deletes itself. It is always created with new and
// never deleted by anybody else.
#include <QLineEdit>
#include <QRect>

class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    // `rect` is the cell rectangle in the parent's coordinates (right and
    // bottom its last pixel); `firstChar` decides how the edit starts: a key
    // number of GridVK, or a typed character.
    CInPlaceEdit(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int col,
                 const QString& initText, unsigned firstChar);
    ~CInPlaceEdit() override;

    // Reports the text to the grid and closes.
    void EndEdit();
    // Handles a character as if typed (the grid forwards keys that arrive
    // while the editor is open).
    void SendChar(unsigned nChar);

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    unsigned GetLastKey() const { return m_nLastChar; }
    // The modifiers held with the last key (Shift+Tab moves back).
    Qt::KeyboardModifiers GetLastModifiers() const { return m_lastModifiers; }
    QRect GetEditRect() const { return m_Rect; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Ends the edit with `key`, by handing the focus back to the grid.
    void LeaveWith(unsigned key, Qt::KeyboardModifiers modifiers);
    void OnChar(unsigned nChar, Qt::KeyboardModifiers modifiers);
    void Grow();

    int m_nRow;
    int m_nColumn;
    QString m_sInitText;
    unsigned m_nLastChar = 0;
    Qt::KeyboardModifiers m_lastModifiers;
    bool m_bExitOnArrows;
    QRect m_Rect;   // the current geometry, in the parent's coordinates
    int m_nID;
    bool m_bEnding = false;
    bool m_bEnded = false;
};
