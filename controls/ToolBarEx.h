#pragma once
// A toolbar that hosts real controls (combo boxes, edits, buttons) in the
// places of its buttons; the user widens or narrows a hosted control by
// dragging just right of it.
#include <QPointer>
#include <QToolBar>

#include <vector>

class QAction;

class CToolBarEx : public QToolBar {
    Q_OBJECT
public:
    explicit CToolBarEx(const QString& title = QString(), QWidget* parent = nullptr);
    ~CToolBarEx() override;

    // Adds a button of the command (at the end).
    QAction* AddCommand(int commandId, const QString& text, const QIcon& icon = QIcon());
    // Creates a control of the class asked for (a CComboBoxAuto, a combo
    // box, an edit, a button with the title, or any other widget class as a
    // plain window) in the place of the command's button; null for a class
    // that is no widget or a command the toolbar does not have.
    QWidget* InsertControl(const QMetaObject* cls, const QString& title, const QRect& rect, int id, unsigned style = 0);
    void SetControlWidth(QWidget* control, int width, int height);
    const std::vector<QWidget*>& HostedControls() const { return m_controls; }
    // The hosted control whose grip (1 to 3 pixels right of it) is under a
    // screen point.
    QWidget* GripAt(const QPoint& globalPoint) const;
    bool IsDragging() const { return m_bDragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void actionEvent(QActionEvent* event) override;

private:
    bool OnMousePress(QMouseEvent* event);
    bool OnMouseMove(QMouseEvent* event);
    bool OnMouseRelease(QMouseEvent* event);
    void SetWidth(QWidget* control, int width);
    void Relayout();
    void WatchChildren();

    std::vector<QWidget*> m_controls;   // owned through the Qt tree
    bool m_bDragging = false;
    QPoint m_ptStart;
    int m_nStartWidth = 0;
    QPointer<QWidget> m_pDragged;
};

// A tooltip that keeps a list of child windows of its parent and shows a
// child's tip when a mouse move reaches the parent over the child (as it
// does over a disabled control).
class CToolTipCtrlEx : public QObject {
    Q_OBJECT
public:
    CToolTipCtrlEx();
    ~CToolTipCtrlEx() override;

    bool Create(QWidget* parent);
    // A tip for the window: over `rect` of it (the whole window when empty).
    void AddWindowTool(QWidget* window, const QString& text, const QRect& rect = QRect(), int toolId = 0);
    // The owner passes its parent's mouse moves here (the parent's events
    // are watched as well).
    void RelayEvent(QObject* receiver, QEvent* event);
    // The tip shown last, "" when none.
    QString CurrentTip() const { return m_strShown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QPointer<QWidget> window;
        QString text;
        QRect rect;
        int id = 0;
    };
    QPointer<QWidget> m_pParent;
    std::vector<Tool> m_tools;
    QString m_strShown;
};
