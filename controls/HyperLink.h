#pragma once
// A static text that behaves as a link: link colour (another once visited, a
// third while the mouse is over it), underlined, sized to its text, a hand
// cursor and the target as its tooltip; a click opens the target and a
// failure is reported in a message box.
#include <QColor>
#include <QLabel>

#include <functional>

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    explicit CHyperLink(const QString& text = QString(), QWidget* parent = nullptr);
    ~CHyperLink() override;

    void SetURL(const QString& target);
    QString GetURL() const { return m_strURL; }
    void SetVisited(bool visited);
    bool IsVisited() const { return m_bVisited != 0; }
    bool IsOver() const { return m_bOverControl != 0; }
    // The colour the text is drawn in now.
    QColor CurrentColor() const;
    void OnClicked();
    void ReportError(int code);
    // The failure text of an open result code.
    static QString ErrorText(int code);

    // Opens a target; above 32 on success, else the failure code: 2 no such
    // file, 3 no such folder, 31 no application for it. Tests replace it.
    using Opener = std::function<int(const QString& target)>;
    static Opener SetOpener(Opener opener);

    QColor m_crLinkColour{0, 0, 238};
    QColor m_crVisitedColour{85, 26, 139};
    QColor m_crHoverColour;
    int m_bUnderline = 1;
    int m_bAdjustToFit = 1;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PositionWindow();
    void SetOver(bool over);

    int m_bOverControl = 0;
    int m_bVisited = 0;
    QString m_strURL;
};
