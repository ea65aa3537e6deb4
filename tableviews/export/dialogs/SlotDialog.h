#pragma once
// What the export dialogs share: each belongs to a slot. While it is open it
// is in the slot session's window list (the session closes it when it
// ends), it takes the modal-dialog opacity, and its caption names the slot
// ("03: HTML Options"). Some make their slot the current one when they go,
// as the slot dialogs of the main window do.
#include <QDialog>

class QAbstractButton;
class QLineEdit;
class QToolButton;

// The caption of a slot dialog: "<slot caption>: <title>"; the title alone
// when the slot has no session.
QString SlotDialogCaption(int slot, const QString& title);

class CSlotDialog : public QDialog {
    Q_OBJECT
public:
    CSlotDialog(int slot, const QString& title, QWidget* parent);
    ~CSlotDialog() override;

    int Slot() const { return m_nSlot; }
    // Opacity, registration with the slot, the caption; DoModal runs it
    // first. False when the slot refuses the window.
    virtual bool OnInitDialog();
    int DoModal();

protected:
    void done(int result) override;
    // On destruction, make the slot the current one and rebuild the main
    // window's slot selector.
    void SetBecomesCurrentSlot(bool on) { m_bBecomesCurrent = on; }

private:
    void Unregister();

    int m_nSlot;
    QString m_strTitle;
    bool m_bRegistered = false;
    bool m_bBecomesCurrent = false;
};

// A number edit with its up-down buttons: a step adds to the number in the
// edit (0 when it holds none) and never shows less than 0. The two arrows
// never reach an end of a range, so holding one keeps counting.
class CUpDown : public QWidget {
    Q_OBJECT
public:
    CUpDown(QLineEdit* buddy, int id, QWidget* parent);
    // Adds `step` to the buddy's number.
    void Step(int step);

private:
    QLineEdit* m_pBuddy;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
};

// The number an edit holds, 0 when it holds none.
int EditNumber(const QLineEdit* edit);
