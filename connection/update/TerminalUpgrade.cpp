#include "connection/update/TerminalUpgrade.h"

#include "connection/ConnectionLog.h"
#include "connection/UpdaterShell.h"
#include "connection/update/UpdateCheck.h"
#include "connection/update/UpgradeDlg.h"
#include "core/AnsiTextFile.h"
#include "core/Version.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kProgramFile = QStringLiteral("Vormlink.exe");
const QString kInstallerBase = QStringLiteral("client_api");
const QString kInstaller = QStringLiteral("Upgrade.exe");
const QString kScript = QStringLiteral("Upgrade.bat");
const QString kBackup = QStringLiteral("backup");

constexpr int IDS_PRODUCT_NAME = 1006;

// The windows and dialogs of every slot, as the shell closes them before it
// replaces the program.
void CloseAllSlotWindows()
{
    ISessionHost* host = GetSessionHost();
    const ISlotArray* array = GetSlotArray();
    if (!host || !array)
        return;
    for (int i = 0; i < array->SlotCount(); ++i)
        host->CloseSlotWindows(i);
}

} // namespace

QString UpgradeProductName()
{
    return LoadResString(IDS_PRODUCT_NAME);
}

QString UpgradeOfferText(const QString& language, const QString& product, const QString& build, int offeredBuild)
{
    const QString text =
        language == QLatin1String("RUS")
            ? QStringLiteral("Вы используете терминал %1 выпуска %2. \r\nВ данный момент доступна более новая версия "
                             "терминала %3 выпуска %4. \r\n\r\nНажмите кнопку \"OK\" для замены версии. Если вы не "
                             "желаете произвести обновление сейчас, нажмите кнопку \"Отмена\".")
            : QStringLiteral("You are using terminal %1 build %2. \r\nA newer version of terminal %3 is available for "
                             "download: build %4. \r\n\r\nPlease click \"OK\" to start upgrade, or click \"Cancel\" if "
                             "you do not want to upgrade at this time.");
    // One pass over all four: a "%" in the product name stays as it is.
    return text.arg(product, build, product, QString::number(offeredBuild));
}

QString UpgradeInfoAddress(const QString& info)
{
    QString address = info.trimmed();
    qsizetype first = -1;
    for (qsizetype i = 0; i < address.size() && first < 0; ++i)
        if (address[i] == u'/' || address[i] == u'#')
            first = i;
    if (first >= 0 && first == address.size() - 1)
        address += kInstallerBase;
    return address;
}

QString UpgradeScriptText(const QString& runningName)
{
    if (runningName.compare(kProgramFile, Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1\r\n%2\r\n").arg(kInstaller, runningName);
    // The installer writes "Vormlink.exe"; the new build then takes the
    // name the user gave the program.
    return QStringLiteral("%1\r\ncopy %2 %3\r\ndel %2\r\n%3\r\n").arg(kInstaller, kProgramFile, runningName);
}

void OfferTerminalUpgrade(int slot, IUpdaterShell& shell)
{
    g_bUpgradeOffered = 1;
    CRequestSocket* s = GetSlot(slot);
    if (!s)
        return;
    s->CloseSession(0);

    CUpgradeDlg offer(shell.MainWindow());
    offer.m_strMessage =
        UpgradeOfferText(shell.Language(), UpgradeProductName(), QString::fromLatin1(BuildText), s->m_nUpgradeID);
    offer.m_strAddress = UpgradeInfoAddress(s->m_strUpgradeInfo);
    const int answer = shell.RunModal(offer);
    // The dialog's loop ran: the slot may have gone with a smaller slot count.
    s = GetSlot(slot);
    if (!s)
        return;
    if (answer != QDialog::Accepted) {
        s->OpenSession(1);
        return;
    }

    CloseAllSlotWindows();
    UpdateLog("%d: Upgrading Terminal...", slot);
    s->SetStatusPane(kPaneLogin, QString());
    s->SetStatusPane(kPaneServerDate, QString());
    s->SetStatusPane(kPaneServerTime, QString());

    const QString data = shell.DataFolder();
    {
        CUpgradeProcessDlg download(CUpgradeProcessDlg::SourceOf(*s), s->m_strUpgradeInfo, nullptr, data);
        download.m_strRemoteFileName = kInstallerBase + QStringLiteral(".exe");
        // The download stands only when the installer arrived whole and not
        // empty; the slot then stays closed, as after a failed one.
        if (shell.RunModal(download) != QDialog::Accepted || download.UpgradeResult() == 0)
            return;
    }
    s = GetSlot(slot);
    if (!s)
        return;

    // The program folder of the installation is the data folder here: the
    // backup goes below it, the script beside the installer.
    const QFileInfo program(shell.ProgramPath());
    const QString backup = QDir(data).filePath(kBackup);
    QDir().mkpath(backup);
    CopyProgramFiles(program.filePath(), {QStringLiteral("vml40api_rus.dll"), QStringLiteral("vormlink.chm")},
                     backup);
    QDir::setCurrent(data);
    const QString script = QDir(data).filePath(kScript);
    if (!WriteAnsiTextFile(script, UpgradeScriptText(program.fileName()))) {
        UpdateLog("%d: **Error** Could not create Upgrade.bat file", slot);
        return;
    }

    // Nothing on this system can run the installer: the user learns where it
    // is, and the slot goes back to work as after a declined offer.
    shell.UpdatePrepared(script, backup);
    if ((s = GetSlot(slot)))
        s->OpenSession(1);
}
