#pragma once
// A hook on the events of any window. Several hooks may sit on one window;
// the newest sees each event first and a hook passes on what it does not
// consume. A window's hooks are detached when the window is destroyed.
#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

class CSubclassWnd : public QObject {
    Q_OBJECT
public:
    CSubclassWnd();
    ~CSubclassWnd() override;

    // Joins the window's chain as its first hook; null leaves the chain of
    // the window the hook is on. Always true.
    virtual bool HookWindow(QWidget* window);
    virtual bool HasWindow() const { return m_pWnd != nullptr; }
    QWidget* Window() const { return m_pWnd; }
    // The hook that sees events after this one, null for the last.
    CSubclassWnd* NextHook() const { return m_pNext; }
    // The newest hook of a window, null when it has none.
    static CSubclassWnd* FirstHook(const QWidget* window);

protected:
    // True consumes the event; the base passes it on.
    virtual bool WindowProc(QEvent* event);
    bool PassOn(QEvent* event) { return CSubclassWnd::WindowProc(event); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Unhook();
    static void UnhookAll(QWidget* window);
    static QHash<const QWidget*, CSubclassWnd*>& Map();

    QWidget* m_pWnd = nullptr;
    CSubclassWnd* m_pNext = nullptr;
    QMetaObject::Connection m_destroyed;
};
