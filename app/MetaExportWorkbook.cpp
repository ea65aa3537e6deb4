// The workbook of a slot's live quote export: choosing it (and creating it
// when the chosen name does not exist yet) and writing an empty one. The
// workbook writer of the spreadsheet layer stands in for the spreadsheet
// application: it keeps no window, so nothing is shown while it works.
#include "app/AppMessageBox.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/CommonDialogs.h"
#include "controls/ControlSettings.h"
#include "platform/DataFolder.h"
#include "platform/Profile.h"
#include "platform/spreadsheet/ExcelWrappers.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSplitter>

namespace {

constexpr char kSection[] = "Metastock";
constexpr char kFilter[] = "Workbooks (*.xlsx)|*.xlsx|All Files (*)|*||";

// The open dialog with the create prompt: a name that does not exist is
// accepted only once the user agrees to create it, and only in a folder
// that exists; otherwise the dialog stays open.
class CWorkbookDialog : public QFileDialog {
public:
    CWorkbookDialog()
    {
        setObjectName(QStringLiteral("dlgMetaExportWorkbook"));
        setWindowTitle(QStringLiteral("Open"));
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::ReadOnly);
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::AnyFile);
        setDefaultSuffix(QStringLiteral("xlsx"));
        setNameFilters(QtNameFilters(QString::fromLatin1(kFilter)));
        // Room for the places and the whole date column.
        resize(760, 460);
        if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter")))
            splitter->setSizes({130, 630});
        ApplyModalDialogOpacity(this);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        const QFileInfo chosen(files.value(0));
        if (!files.isEmpty() && !chosen.isDir() && !chosen.exists()) {
            if (!chosen.absoluteDir().exists()) {
                ShowAppBox(this, {windowTitle(),
                                  QStringLiteral("%1\nPath does not exist.\nCheck the path and try again.")
                                      .arg(chosen.absolutePath()),
                                  BoxButtons::Ok, HostIcon::Warning});
                return;
            }
            if (ShowAppBox(this, {windowTitle(),
                                  QStringLiteral("%1\nThis file does not exist.\nDo you want to create it?")
                                      .arg(chosen.fileName()),
                                  BoxButtons::YesNo, HostIcon::Question})
                != kAnswerYes)
                return;
        }
        QFileDialog::accept();
    }
};

// Relative folders, like relative export files, live in the data folder.
QString DialogFolder(const QString& stored)
{
    return QDir::isAbsolutePath(stored) ? stored : QDir::cleanPath(AppDataPath(stored));
}

} // namespace

bool CVormlinkApp::ChooseMetaExportWorkbook(QString& path)
{
    CProfile* profile = AppProfile();
    const QString section = QString::fromLatin1(kSection);
    const int filterIndex = profile ? profile->GetProfileInt(section, QStringLiteral("FilterIndex"), 1) : 1;
    const QString initialDir =
        profile ? profile->GetProfileString(section, QStringLiteral("InitialDir"), QStringLiteral("."))
                : QStringLiteral(".");

    CWorkbookDialog dialog;
    dialog.setDirectory(DialogFolder(initialDir));
    const QStringList filters = dialog.nameFilters();
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(filterIndex - 1));
    // The name keeps its case (file names differ by case here); an ".xls"
    // name is proposed as the workbook the export writes for it.
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        name += QLatin1Char('x');
    if (!name.isEmpty())
        dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;

    path = dialog.selectedFiles().constFirst();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.close();
    else if (!CreateExcelWorkbook(path))
        return false;

    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? path.left(slash) : initialDir;
    if (profile) {
        profile->WriteProfileInt(section, QStringLiteral("FilterIndex"),
                                 int(filters.indexOf(dialog.selectedNameFilter())) + 1);
        profile->WriteProfileString(section, QStringLiteral("InitialDir"), folder);
        profile->Flush();
    }
    return true;
}

bool CVormlinkApp::CreateExcelWorkbook(const QString& path)
{
    CExcelApplication app;
    if (!app.Create()) {
        ShowAppBox(nullptr, {AppTitle(), QStringLiteral("Couldn't CreateDispatch() for Excel"), BoxButtons::Ok,
                             HostIcon::Warning});
        return false;
    }
    CExcelWorkbooks books;
    CExcelWorkbook book;
    OleFailureText failure;
    try {
        books.AttachDispatch(app.GetWorkbooks());
        book.AttachDispatch(books.Add());
        book.SaveCopyAs(Variant::Text(path));
        book.SetSaved(true);
        app.Quit();
        return true;
    } catch (...) {
        failure = DescribeOleFailure(QStringLiteral("Excel file cannot be created."));
    }
    QWidget* owner = MainFrame();
    if (owner) {
        owner->raise();
        owner->activateWindow();
    }
    ShowAppBox(owner, {failure.caption, failure.text, BoxButtons::Ok, HostIcon::Error});
    return false;
}
