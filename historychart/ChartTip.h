#pragma once
// The tooltip of the history chart's plot: a tool-tip window of its own
// that shows plain lines 200 ms after the pointer came to rest on the plot
// and keeps them up for 32767 ms. The view switches it on and off and
// replaces its text as the pointer moves over bars and objects; the input
// of the plot is relayed to it.
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

class QEvent;
class QLabel;

class CChartTip : public QWidget {
    Q_OBJECT
public:
    // The tip of `tool` (the window whose pointer it follows).
    explicit CChartTip(QWidget* tool);
    ~CChartTip() override;

    // The input of the tool's window: moves (re)start the delay, presses,
    // keys and leaving hide the tip.
    void Relay(QObject* watched, QEvent* event);
    void Activate(bool active);
    bool IsActive() const { return m_bActive; }
    // Replaces the text; a tip on show shows the new one.
    void SetText(const QString& text);
    QString Text() const { return m_strText; }
    // How many times a text was given, for those that watch the tip's work.
    int TextsGiven() const { return m_nTextsGiven; }

    static constexpr int kInitialDelay = 200;
    static constexpr int kAutoPop = 0x7FFF;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Pop();
    void Place();

    QWidget* m_pTool;
    QLabel* m_pLabel;
    QTimer m_initial;
    QTimer m_autoPop;
    QString m_strText;
    QPoint m_ptGlobal;   // where the pointer was last seen over the tool
    bool m_bActive = false;
    int m_nTextsGiven = 0;
};
