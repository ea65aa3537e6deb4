#pragma once
// What a chart asks of the view that hosts it, and the messages it sends
// that view. The chart host view implements the interface; a chart whose
// host does not (the chart editor's window) skips those requests.
#include <QEvent>
#include <QString>

enum ChartMessageId : int {
    // Chart to host: the caption changed; the event carries the chart's
    // caption as stored.
    WM_CHART_CAPTION = 1302,
};

class IChartHost {
public:
    virtual ~IChartHost() = default;
    // The data pass over the hosted chart: new rows of the slots' tables
    // into its pages.
    virtual void RefreshLiveData() = 0;
    // The title of the host's document, which its frame shows.
    virtual void SetDocumentTitle(const QString& title) = 0;
};

// WM_CHART_CAPTION, sent (not posted) to the host window; the text lives
// while the event is delivered.
class CChartCaptionEvent : public QEvent {
public:
    static QEvent::Type EventType() { return QEvent::Type(int(QEvent::User) + int(WM_CHART_CAPTION)); }
    explicit CChartCaptionEvent(const QString* caption) : QEvent(EventType()), m_pCaption(caption) {}

    const QString* m_pCaption;
};
