#pragma once
// The help pages: our own HTML pages, built into the program under
// ":/help/", shown in one reused browser window with Contents, Back and
// Forward. A page name may carry an anchor ("nastr.htm#con"); indicator
// pages lie under "inds/". A page the program does not have shows a "not
// found" text. The pages the program opens are listed in
// resources/HelpTopics.h.
#include <QDialog>
#include <QString>

class QAction;
class QTextBrowser;

class CHelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);
    // Shows the page ("page.htm" or "page.htm#anchor", relative to the help
    // folder); false when the program has no such page.
    bool ShowPage(const QString& page);
    // The page shown last, as it was asked for.
    QString CurrentPage() const { return m_strPage; }
    bool PageFound() const { return m_bFound; }
    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    // Contents is greyed while the contents are what the window shows.
    void UpdateContentsButton();

    QTextBrowser* m_pBrowser = nullptr;
    QAction* m_pContents = nullptr;
    QString m_strPage;
    bool m_bFound = false;
};

// The one help window, made on first use; null before.
CHelpWindow* HelpWindow();
// The page part of a help topic "<help file>::/R/<page>".
QString HelpTopicPage(const QString& topic);

// The About box's version text for a file version: "Vormlink Client
// 6.0.427.040 x64" with the product's name replaced, as the box shows it.
QString AboutVersionText(uint32_t major, uint32_t minor, uint32_t revision);
