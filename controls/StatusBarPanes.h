#pragma once
// The frame's status bar: panes by index and by id (pane 0 the stretching
// message pane), each with its text, width and style, painted by the bar;
// controls placed into a pane (icons, a progress bar) are its children.
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <vector>

class CPaneStatusBar : public QStatusBar {
    Q_OBJECT
public:
    enum PaneStyle : unsigned {
        NoBorders = 0x00000100,
        PopOut = 0x00000200,
        Disabled = 0x04000000,
        Stretch = 0x08000000,
    };
    static constexpr int IdleMessageId = 57345;   // "Ready"

    explicit CPaneStatusBar(QWidget* parent = nullptr);
    ~CPaneStatusBar() override;

    // One pane per id, in order; pane 0 stretches. Widths start as the
    // width of "0".
    bool SetIndicators(const std::vector<int>& ids);
    int GetCount() const { return int(m_panes.size()); }
    // -1 for an id no pane has.
    int CommandToIndex(int id) const;
    int GetItemID(int index) const;
    // The pane's rectangle in the bar; empty for a pane that is not shown.
    QRect GetItemRect(int index) const;
    bool SetPaneText(int index, const QString& text, bool update = true);
    QString GetPaneText(int index) const;
    void SetPaneInfo(int index, int id, unsigned style, int width);
    void GetPaneInfo(int index, int& id, unsigned& style, int& width) const;
    // The text pane 0 shows when nothing else is going on.
    static QString IdleMessage();

    QSize sizeHint() const override;

signals:
    // The panes moved (the bar was resized or its panes changed): controls
    // placed into panes follow.
    void PanesLaidOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pane {
        int id = 0;
        unsigned style = 0;
        int width = 0;
        QString text;
        QRect rect;
    };
    void Layout();

    std::vector<Pane> m_panes;
};

// A progress bar shown in a pane after a message for the length of a long
// operation; destroyed, it gives the pane its text back (pane 0 the idle
// message).
class CProgressBar : public QProgressBar {
    Q_OBJECT
public:
    CProgressBar();
    CProgressBar(CPaneStatusBar* bar, const QString& message, int size, int maxValue, bool smooth, int pane = 0);
    ~CProgressBar() override;

    void StepIt();
    // Places the control after the message in its pane.
    void Resize();
    bool HasWindow() const { return m_pStatusBar != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_nSize = 0;
    int m_nPane = 0;
    QString m_strMessage;
    QString m_strPrevText;
    QRect m_rcLast;
    CPaneStatusBar* m_pStatusBar = nullptr;
};

// A static control (an icon) inside a pane, named by the pane's id.
class CStatusStatic : public QLabel {
    Q_OBJECT
public:
    CStatusStatic();
    ~CStatusStatic() override;
    bool Create(CPaneStatusBar* bar, int paneId, unsigned style = 0);
};

// Moves a control that is a child of a status bar into the pane whose id is
// the control's id: at the pane's left + 2, 16 pixels wide, as high as it.
void PlaceInStatusPane(QWidget* control);
