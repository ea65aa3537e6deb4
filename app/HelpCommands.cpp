// Help pages, the interface-language commands and the About box.
#include "app/AboutDlg.h"
#include "app/AppMessageBox.h"
#include "app/HelpWindow.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/ControlSettings.h"
#include "core/Version.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/ResourceImages.h"
#include "resources/strings/StringTable.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Becomes null by itself when the main window, its parent, destroys it, so the next request for
// help makes a new window instead of using a dead pointer.
QPointer<CHelpWindow> g_helpWindow;
// Must match the text that ShowHelpTopic and ShowIndicatorHelpTopic put between help path and
// page, since HelpTopicPage cuts there.
const QString kTopicSeparator = QStringLiteral("::/R/");
constexpr char kHelpTitle[] = "Vormlink Help";

} // namespace

// --- Help ----------------------------------------------------------------------------------------

CHelpWindow::CHelpWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QString::fromLatin1(kHelpTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    m_pBrowser->setOpenExternalLinks(false);
    m_pBrowser->setSearchPaths({QStringLiteral(":/help")});
    m_pBrowser->document()->setDocumentMargin(10);

    // Contents, Back and Forward, as a help viewer offers them.
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("HelpBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    auto icon = [this](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(name), style()->standardIcon(fallback));
    };
    QAction* contents = bar->addAction(icon("go-home", QStyle::SP_DirHomeIcon), QStringLiteral("Contents"));
    QAction* back = bar->addAction(icon("go-previous", QStyle::SP_ArrowBack), QStringLiteral("Back"));
    QAction* forward = bar->addAction(icon("go-next", QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    contents->setObjectName(QStringLiteral("HelpContents"));
    back->setObjectName(QStringLiteral("HelpBack"));
    forward->setObjectName(QStringLiteral("HelpForward"));
    // Off until the browser reports history through the two signals connected below; a new browser
    // has none.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QAction::triggered, this, [this] { ShowPage(HelpPage(HelpFor::Contents)); });
    connect(back, &QAction::triggered, m_pBrowser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_pBrowser, &QTextBrowser::forward);
    connect(m_pBrowser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_pBrowser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    m_pContents = contents;
    connect(m_pBrowser, &QTextBrowser::sourceChanged, this, &CHelpWindow::UpdateContentsButton);
    // Runs after the new page is loaded, so documentTitle() is already that page's. A page titled
    // "Charts" gives "Vormlink Help - Charts"; a page without a title, or titled like the window,
    // gives plain "Vormlink Help".
    connect(m_pBrowser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_pBrowser->documentTitle();
        setWindowTitle(title.isEmpty() || title == QLatin1String(kHelpTitle)
                           ? QString::fromLatin1(kHelpTitle)
                           : QStringLiteral("%1 - %2").arg(QLatin1String(kHelpTitle), title));
    });

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(m_pBrowser);
    resize(680, 560);
}

bool CHelpWindow::ShowPage(const QString& page)
{
    m_strPage = page;
    // The part after '#' names a place inside the page and is no part of the file name. For
    // "plots.htm#colors" hash is 9, file is "plots.htm" and the anchor is "colors"; without '#'
    // the whole text is the file.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? page : page.left(hash);
    // Only pages below the help folder: a name climbing out of it is no page.
    m_bFound = !file.isEmpty() && !file.contains(QStringLiteral("..")) && QFile::exists(QStringLiteral(":/help/") + file);
    if (m_bFound) {
        // The same resource folder as in the check above: QFile takes it as ":/", a URL needs the
        // "qrc" scheme.
        QUrl url(QStringLiteral("qrc:/help/") + file);
        if (hash >= 0)
            url.setFragment(page.mid(hash + 1));
        m_pBrowser->setSource(url);
        if (hash >= 0)
            m_pBrowser->scrollToAnchor(page.mid(hash + 1));
    } else {
        // The page name is escaped because it lands in HTML. Both values go into one arg() call,
        // so a "%2" inside the page name is not taken for the second placeholder.
        m_pBrowser->setHtml(QStringLiteral("<html><body><h2>Page not found</h2><p>The help page \"%1\" was not found.</p>"
                                           "<p><a href=\"qrc:/help/%2\">Contents</a></p></body></html>")
                                .arg(page.toHtmlEscaped(), HelpPage(HelpFor::Contents)));
    }
    // Called directly because setHtml() sends no sourceChanged, which otherwise brings the button
    // up to date.
    UpdateContentsButton();
    // The page saying a page is missing is no contents, whatever source it keeps.
    if (!m_bFound) {
        m_pContents->setEnabled(true);
        m_pContents->setToolTip(QStringLiteral("Contents"));
    }
    return m_bFound;
}

void CHelpWindow::UpdateContentsButton()
{
    const QUrl shown = m_pBrowser->source();
    // Contents opened at an anchor does not count, so the button stays usable to get back to the
    // top of the page.
    const bool onContents = !shown.isEmpty() && shown.fragment().isEmpty()
                            && shown.fileName() == HelpPage(HelpFor::Contents);
    m_pContents->setEnabled(!onContents);
    m_pContents->setToolTip(onContents ? QStringLiteral("The contents are shown") : QStringLiteral("Contents"));
}

CHelpWindow* HelpWindow()
{
    return g_helpWindow;
}

QString HelpTopicPage(const QString& topic)
{
    // For "x::/R/inds/a.htm" the separator is found at 1 and is 5 long, so the text from 6 on,
    // "inds/a.htm", remains with its subfolder. A topic without the separator is taken as a page
    // name already.
    const qsizetype at = topic.indexOf(kTopicSeparator);
    return at < 0 ? topic : topic.mid(at + kTopicSeparator.size());
}

static void ShowHelpWindow(const QString& topic)
{
    if (!g_helpWindow) {
        const CVormlinkApp* app = CVormlinkApp::Instance();
        g_helpWindow = new CHelpWindow(app ? app->MainFrame() : nullptr);
        // Closing only hides the window, so the same browser with its history serves the next
        // request.
        g_helpWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    g_helpWindow->ShowPage(HelpTopicPage(topic));
    g_helpWindow->show();
    g_helpWindow->raise();
    // In front and with the keyboard, as a trader asking for help expects it.
    g_helpWindow->activateWindow();
}

void CVormlinkApp::ShowHelpTopic(const QString& page)
{
    ShowHelpWindow(QStringLiteral("%1::/R/%2").arg(m_strHelpPath, page));
}

void CVormlinkApp::ShowIndicatorHelpTopic(const QString& page)
{
    // Indicator pages lie in the "inds" subfolder, which stays in the page name when the help path
    // is cut off.
    ShowHelpWindow(QStringLiteral("%1::/R/inds/%2").arg(m_strHelpPath, page));
}

// --- Language ------------------------------------------------------------------------------------

void CVormlinkApp::SwitchLanguage(const QString& language)
{
    // Any answer but Yes leaves the profile, the windows and the running program as they are.
    if (ShowAppBox(m_pMainFrame.get(), {AppTitle(), LoadResString(2020), BoxButtons::YesNo, HostIcon::Question})
        != kAnswerYes)
        return;
    // The running program keeps its language; the choice is only stored, and flushed before any
    // window starts to close.
    if (m_profile) {
        m_profile->WriteProfileString(QStringLiteral("Initialization"), QStringLiteral("Language"), language);
        m_profile->Flush();
    }
    CloseAllSlotWindows();
    m_bRestart = 1;
    // The close runs from the event loop once this command has returned, not underneath it. With
    // the frame as context the call is dropped if the frame is gone by then.
    if (CMainFrame* frame = m_pMainFrame.get())
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
}

// --- About ---------------------------------------------------------------------------------------

QString AboutVersionText(uint32_t major, uint32_t minor, uint32_t revision)
{
    // The product's own name, as the title bar and the package call it.
    const QString text
        = QString::asprintf("%s %u.%u.%u.%03d", qPrintable(LoadResString(1006)), major, minor, revision, 40).trimmed();
    return text + QStringLiteral(" x64");
}

CAboutDlg::CAboutDlg(int slot, QWidget* parent) : QDialog(parent), m_nSlot(slot)
{
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("About"));
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        // Id 0 marks a plain caption, which gets no object name; the others can be found as "ctl"
        // and their number.
        if (id)
            l->setObjectName(QStringLiteral("ctl%1").arg(id));
        return l;
    };
    m_pIcon = label(IDC_ICON, QString());
    m_pVersion = label(IDC_VERSION, QStringLiteral("Vormlink Client 6.0"));
    // The controls of this system are drawn by Qt Widgets: its version
    // stands where a Windows terminal shows its common controls'.
    auto* required = label(IDC_REQUIRED, QStringLiteral("%1.%2 or higher").arg(QT_VERSION_MAJOR).arg(QT_VERSION_MINOR));
    // Filled from qVersion(), the library loaded at run time, while the required version above is
    // fixed when the program is compiled; the two may differ.
    m_pCurrent = label(IDC_CURRENT, QString());
    m_pNote = label(IDC_NOTE, QString());
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ctl1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout;
    grid->addWidget(label(0, QStringLiteral("Required Qt Widgets version:")), 0, 0);
    grid->addWidget(required, 0, 1);
    grid->addWidget(label(0, QStringLiteral("Current Qt Widgets version:")), 1, 0);
    grid->addWidget(m_pCurrent, 1, 1);
    auto* text = new QVBoxLayout;
    text->addWidget(m_pVersion);
    text->addLayout(grid);
    text->addWidget(m_pNote);
    auto* top = new QHBoxLayout;
    top->addWidget(m_pIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(buttons);
    // Has to come last, as it writes into the labels made above.
    OnInitDialog();
}

CAboutDlg::~CAboutDlg()
{
    if (CVormlinkApp* app = CVormlinkApp::Instance()) {
        // Puts back the slot that was current when the box opened, in case another became current
        // while it was up.
        app->SetCurrentSlot(m_nSlot);
        if (CMainFrame* frame = app->MainFrame())
            frame->FillSlotCombo();
    }
}

bool CAboutDlg::OnInitDialog()
{
    ApplyModalDialogOpacity(this);
    // The program's own file always carries the program's version.
    m_pVersion->setText(AboutVersionText(VersionMajor, VersionMinor, VersionRevision));
    m_pNote->setText(QString());
    // The version of the widgets library the program runs with.
    m_strCommonControls = QString::fromLatin1(qVersion());
    // Copies m_strCommonControls into its label, so it must follow the assignment above.
    DoDataExchange(false);
    // Fits the icon into 32 by 32 without distorting it: one of 64 by 48 becomes 32 by 24.
    m_pIcon->setPixmap(LoadResIcon(128).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return true;
}

// Moves the version text between member and label: true reads the label into the member, false
// shows the member in the label.
void CAboutDlg::DoDataExchange(bool save)
{
    if (save)
        m_strCommonControls = m_pCurrent->text();
    else
        m_pCurrent->setText(m_strCommonControls);
}

void CVormlinkApp::OnAbout()
{
    // The current slot is read before the dialog opens, and the dialog's destructor restores it as
    // this function ends.
    CAboutDlg dialog(CurrentSlot(), m_pMainFrame.get());
    dialog.exec();
}
