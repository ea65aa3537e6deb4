#pragma once
// A dialog the user may resize. A derived dialog builds its controls at their
// designed places, sizes itself to its designed size, calls OnInitDialog and
// then anchors each control; from then on every change of size moves and
// stretches the anchored controls. The dialog never gets smaller than its
// size at OnInitDialog, and a size grip sits in its bottom-right corner
// (disabled while the dialog is maximised). A dialog designed larger than
// its screen's room opens as large as the room, its controls in a scroll
// area, still anchored to the edges of the designed size or more.
#include "controls/ResizableLayout.h"

#include <QDialog>

class QScrollArea;
class QSizeGrip;

class CResizableDialog : public QDialog, public CResizableLayout {
public:
    explicit CResizableDialog(QWidget* parent = nullptr);
    ~CResizableDialog() override;

    // Records the current size as the minimum and places the grip. Derived
    // dialogs call it once their controls stand at the designed places.
    virtual bool OnInitDialog();
    bool IsInitDone() const { return m_bInitDone; }

    // The dialog, or the scrolled page that holds its controls.
    QWidget* GetHostWindow() const override
    {
        return m_page ? m_page : const_cast<CResizableDialog*>(this);
    }
    QSizeGrip* Grip() const { return m_grip; }
    QSize MinTrackSize() const { return m_minTrackSize; }

protected:
    // Derived dialogs that handle resizing themselves call the base first.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void OnSize();

private:
    void PlaceGrip();
    // The controls moved onto a page of the designed size in a scroll area
    // that fills the dialog.
    void ScrollControls();

    QSizeGrip* m_grip = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    QSize m_minTrackSize;
    bool m_bInitDone = false;
};
