#pragma once
// The editors the property grid opens for its focused item: the in-place
// text editor, the drop-down list, the drop-down calendar and the folder
// browser. Each reports its result to its owner with a signal (the
// UM_PG_* messages); the grid stores the value and deletes the editor once
// the report has returned.
#include "controls/ColorRef.h"
#include "controls/ComboBoxAuto.h"

#include <QCalendarWidget>
#include <QLineEdit>

class CPropertyGridInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    // Style bit of a masked editor (a password item's).
    static constexpr uint32_t StylePassword = 0x20;

    // Creates the editor at once: placed on `rect` of the parent, the
    // parent's font, the initial text, the keyboard focus.
    CPropertyGridInPlaceEdit(QWidget* parent, const QRect& rect, uint32_t style, int id, const QString& initial);
    ~CPropertyGridInPlaceEdit() override;

    void SetColors(ColorRef background, ColorRef text);
    // Esc: the initial text comes back and the editor ends with it.
    void CancelEdit();

    const QString& InitialText() const { return m_strInitText; }
    const QRect& CreatedRect() const { return m_Rect; }

signals:
    // UM_PG_EDIT_DONE: the editor lost the focus with this text. The owner
    // may delete the editor while it handles the report.
    void EditDone(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void EndEdit();
    void GiveFocusToParent();

    QString m_strInitText;
    QRect m_Rect;
    ColorRef m_clrBack = 0;
    ColorRef m_clrText = 0;
    // Set while any editor's end-of-edit report runs: the focus changes the
    // owner makes meanwhile start no second report.
    static bool s_bEndingEdit;
};

// The drop-down list of Bool and Combo items.
class CPropertyGridCombo2 : public CComboBoxAuto {
    Q_OBJECT
public:
    explicit CPropertyGridCombo2(QWidget* parent = nullptr);
    ~CPropertyGridCombo2() override;

    int LastSelection() const { return m_nLastSelection; }
    void hidePopup() override;

signals:
    // UM_PG_SELECTION_DONE: the entry chosen, or -1 when the list closed.
    void SelectionDone(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_nLastSelection = -1;
};

// The drop-down calendar of Date items: a pop-up that closes itself on Esc
// and when the user clicks elsewhere.
class CPropertyGridMonthCalCtrl : public QCalendarWidget {
    Q_OBJECT
public:
    explicit CPropertyGridMonthCalCtrl(QWidget* parent = nullptr);
    ~CPropertyGridMonthCalCtrl() override;

signals:
    // UM_PG_DATE_DONE: a day was picked (click, Enter).
    void DateDone(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);
};

// The folder browser of Folder items.
class CPropertyGridDirectoryPicker {
public:
    // The browser's title; the grid sets it before each browse.
    static QString s_strTitle;
    // True with the folder chosen in `path`.
    static bool BrowseForFolder(QString& path, QWidget* owner);
};
