#pragma once
// What the colour and line-style pickers share: a pop-up grid of cells with
// an optional "automatic" box above and a custom box below, driven by mouse
// and keyboard while it holds the mouse, and a push button that shows the
// current value with a drop-down arrow and opens the pop-up. The pop-up
// reports the highlighted value as it moves and ends with exactly one
// accept or cancel; it deletes itself when it closes.
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class CPickerPopup : public QWidget {
    Q_OBJECT
public:
    enum Position : int { PosNone = -1, PosCustom = -2, PosAuto = -3 };

    ~CPickerPopup() override;

    int Highlighted() const { return m_nCurrentSel; }
    int Chosen() const { return m_nChosenColourSel; }
    quint32 InitialValue() const { return m_initial; }
    quint32 CurrentValue() const { return m_current; }
    int Count() const { return m_nNumColours; }
    int Columns() const { return m_nNumColumns; }
    int Rows() const { return m_nNumRows; }
    int Margin() const { return m_nMargin; }
    // Client rectangles of a cell and of the two boxes (empty when absent).
    QRect CellRect(int index) const;
    QRect AutoRect() const { return m_rcAutoBox; }
    QRect CustomRect() const { return m_rcCustomBox; }
    bool HasAutoBox() const { return !m_strAutoText.isEmpty(); }
    bool HasCustomBox() const { return !m_strCustomText.isEmpty(); }
    // The tooltip of a cell.
    virtual QString CellName(int index) const = 0;
    // The position under a client point; PosNone when none.
    int HitTest(const QPoint& point) const;

    // Moves the highlight and reports it.
    void ChangeSelection(int position);
    // Ends the choice: accepted (the custom box may still cancel) or not.
    void EndSelection(bool accepted);

signals:
    void SelChange(quint32 value);
    void SelEndOk(quint32 value);
    void SelEndCancel(quint32 value);

protected:
    CPickerPopup(QWidget* owner, const QRect& ownerRect, quint32 value, const QString& autoText,
                 const QString& customText, int count, int columns, int cellWidth, int cellHeight);
    // Lays the window out at `topLeft` (screen), finds the chosen position,
    // shows it and takes the mouse. Derived constructors call it last.
    void Create(const QPoint& topLeft);

    // The value a position reports (the custom box reports the initial one).
    virtual quint32 ValueOf(int position) const = 0;
    virtual int FindChosen() const = 0;
    // Paints what a cell shows inside its frame.
    virtual void PaintCellContent(QPainter& p, int index, const QRect& cell) = 0;
    // Accepting the custom box: true with the value chosen in `value`, false
    // to cancel instead.
    virtual bool OnCustomAccepted(quint32& value)
    {
        (void)value;
        return false;
    }
    // Every report (highlight and end) passes here first.
    virtual void OnReport(quint32 value) { (void)value; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

    QPointer<QWidget> m_pOwner;
    QRect m_rcOwner;
    bool m_bInCustomDialog = false;

private:
    void SetWindowSize();
    void Place();
    int GridTop() const;
    void PaintBox(QPainter& p, const QRect& box, int position, const QString& text, bool custom);
    void PaintCell(QPainter& p, int index);
    int NextPosition(int key) const;

    int m_nNumColours;
    int m_nNumColumns;
    int m_nNumRows;
    int m_nBoxWidth;
    int m_nBoxHeight;
    int m_nMargin;
    int m_nCurrentSel = PosNone;
    int m_nChosenColourSel = PosNone;
    QString m_strAutoText;
    QString m_strCustomText;
    QRect m_rcCustomBox;
    QRect m_rcAutoBox;
    QRect m_rcWindow;
    quint32 m_initial;
    quint32 m_current;
    bool m_bEnded = false;
};

// The button of a picker: shows the value between its frame and a
// drop-down arrow, opens the pop-up when clicked, and forwards the pop-up's
// reports to its parent as signals carrying its control id (in the order
// selection change, drop-down, close-up, accepted, cancelled).
class CPickerButton : public QPushButton {
    Q_OBJECT
public:
    ~CPickerButton() override;

    void SetTrackSelection(bool track) { m_bTrackSelection = track ? 1 : 0; }
    bool IsPopupOpen() const { return m_bPopupOpen != 0; }
    // Painted whole by the button itself (frame, focus, value), as an
    // owner-drawn button; otherwise the push button paints and the value
    // is drawn over it.
    void SetOwnerDraw(bool on);
    CPickerPopup* Popup() const { return m_pPopup; }
    // Opens the pop-up below the button, as a click does.
    void OpenPopup();

signals:
    void SelChange(quint32 value, int controlId);
    void DropDown(quint32 value, int controlId);
    void CloseUp(quint32 value, int controlId);
    void SelEndOk(quint32 value, int controlId);
    void SelEndCancel(quint32 value, int controlId);

protected:
    explicit CPickerButton(QWidget* parent);

    virtual CPickerPopup* CreatePopup(const QPoint& topLeft, const QRect& ownerRect) = 0;
    // Draws the value into the rectangle left of the separator.
    virtual void DrawValue(QPainter& p, const QRect& rect, bool disabled, bool ownerDrawn) = 0;
    virtual void StoreValue(quint32 value) = 0;
    virtual quint32 StoredValue() const = 0;

    void paintEvent(QPaintEvent* event) override;

    QString m_strAutoText;
    QString m_strCustomText;
    int m_bPopupOpen = 0;
    int m_bTrackSelection = 1;

private:
    void OnPopupSelChange(quint32 value);
    void OnPopupSelEndOk(quint32 value);
    void OnPopupSelEndCancel(quint32 value);
    bool HasParent() const { return parentWidget() != nullptr; }

    bool m_bOwnerDraw = false;
    QPointer<CPickerPopup> m_pPopup;
};
