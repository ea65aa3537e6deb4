#pragma once
// The text pane below a message or news table: the selected (or newest)
// item as formatted, read-only text. Its context menu copies, selects all
// and switches the table window's plain-text mode.
#include <QColor>
#include <QPointer>
#include <QTextEdit>

class CMteView;
class CTableBase;
class CLMessage;
class CLNews;

class CBottomReView : public QTextEdit {
    Q_OBJECT
public:
    explicit CBottomReView(QWidget* parent = nullptr);

    // The table view above the pane (it handles "Plain Text").
    void SetPartner(CMteView* view) { m_pPartner = view; }
    CMteView* Partner() const { return m_pPartner; }
    // Appends text in a colour and style; fixed pitch draws it in "Courier New".
    void AppendText(const QString& text, const QColor& colour, bool underline, bool bold, bool fixedPitch);
    // Why a command that works on the shown message is greyed while none is.
    static QString NothingShownReason();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CMteView* m_pPartner = nullptr;   // lives as long as the frame, as the pane does
};

// "%H:%M:%S" of a message's time.
QString FormatMessageTime(const CTableBase& replica, const CLMessage& message);
// A news item's text, quoted-printable decoded.
QString NewsText(const CLNews& news);
