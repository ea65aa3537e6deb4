#pragma once
// What a chart asks of the view that hosts it, and the messages it sends
// that view. The chart host view implements the interface; a chart whose
// host does not (the chart editor's window) skips those requests.
#include <QEvent>
#include <QString>

enum ChartMessageId : int {
    // To the host: the toolbar texts of every page are to be loaded again.
    WM_CHART_RELOADTEXTS = 1134,
    // To the host: new rows wait in the slots' tables (posted, one pending
    // per host), or a page was reset and reads its rows again (sent); both
    // run the data pass.
    WM_CHART_LIVEDATA = 1135,
    WM_CHART_RELOAD = 1136,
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

// WM_CHART_RELOADTEXTS, WM_CHART_LIVEDATA and WM_CHART_RELOAD: messages
// without parameters, each an event type of its own.
class CChartMessageEvent : public QEvent {
public:
    static QEvent::Type TypeOf(ChartMessageId id) { return QEvent::Type(int(QEvent::User) + int(id)); }
    explicit CChartMessageEvent(ChartMessageId id) : QEvent(TypeOf(id)), m_nMessage(id) {}

    ChartMessageId m_nMessage;
};
