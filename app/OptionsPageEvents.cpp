// The Events page: the client log and the switches of the event groups.
// Application values, taken when the sheet is built and changed at once by
// OnOK; the application writes them at exit.
#include "app/OptionsPages.h"

#include "app/AppSettingsApply.h"
#include "app/VormlinkApp.h"
#include "core/LogSettings.h"
#include "core/LogTrace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The switches in value order: main events, then automation events.
struct SwitchInfo {
    // Also names the control: the constructor builds the object name from it, so 1560 gives
    // "ctl1560".
    int id;
    const char* text;
    // A pointer to a member, so the loops in the constructor and in OnOK reach each setting
    // through the table instead of naming the settings one by one.
    int AppSettings::*value;
};
// The row index is shared: the enum below, m_switches, m_pSwitch and kSwitchIds all count in this
// order. A row put in before index 6 would shift kAllCom and everything after it, so all of them
// have to change together.
constexpr SwitchInfo kSwitches[COptionsPageEvents::kSwitchCount] = {
    {1560, "All Main Events", &AppSettings::mainAllEvents2},
    {1080, "Transactions", &AppSettings::mainTrans},
    {1611, "Send", &AppSettings::mainSend},
    {1612, "Receive", &AppSettings::mainReceive},
    {1610, "Lock, Unlock", &AppSettings::mainLock},
    {1614, "History", &AppSettings::mainHistory},
    {1561, "All COM Events", &AppSettings::comAllEvents},
    {1562, "Common", &AppSettings::comCommon},
    {1563, "All Fires", &AppSettings::comAllFires},
    {1564, "Ping", &AppSettings::comFirePing},
    {1565, "AddRow", &AppSettings::comFireAddRow},
    {1566, "UpdateRow", &AppSettings::comFireUpdateRow},
    {1567, "Other", &AppSettings::comFireOther},
    {1568, "Create, Destroy", &AppSettings::comCreate},
    {1569, "Advise, Unadvise", &AppSettings::comAdvise},
};
// Rows 1 to 5 belong to kAllMain and rows 7 to 14 to kAllCom; rows 9 to 12, Ping to Other, stand
// under kAllFires as well. The loops below count on these runs being unbroken.
enum {
    kAllMain = 0,
    kAllCom = 6,
    kComCommon = 7,
    kAllFires = 8,
    kPing = 9,
    kOther = 12,
    kCreate = 13,
    kAdvise = 14,
};

} // namespace

// Repeats the ids of kSwitches in the same order, so that one index means the same switch in both;
// a change to one belongs in the other too.
const int COptionsPageEvents::kSwitchIds[kSwitchCount] = {1560, 1080, 1611, 1612, 1610, 1614, 1561, 1562,
                                                          1563, 1564, 1565, 1566, 1567, 1568, 1569};

COptionsPageEvents::COptionsPageEvents(int slot, QWidget* parent) : COptionsPage(slot, parent)
{
    // Without an application the page values stay as they are. The settings are read only here:
    // OnInitDialog shows these copies and does not fetch them again.
    if (const CVormlinkApp* app = CVormlinkApp::Instance()) {
        const AppSettings& s = app->m_settings;
        m_bEnableClientLog = s.enableClientLog;
        m_strLogsDir = s.logsDir;
        for (int i = 0; i < kSwitchCount; ++i)
            m_switches[i] = s.*kSwitches[i].value;
        m_bLimitEventsSize = s.limitEventsSize;
        // Held as text so the page can carry whatever the user types; OnOK turns it back into a
        // number.
        m_strMaxEventsSize = QString::number(s.maxEventsSize);
    }

    m_pWrite = new QCheckBox(QStringLiteral("Write to folder:"), this);
    m_pWrite->setObjectName(QStringLiteral("ctl%1").arg(IDC_WRITE_TO_FOLDER));
    m_pFolder = new QLineEdit(this);
    m_pFolder->setObjectName(QStringLiteral("ctl%1").arg(IDC_FOLDER));
    for (int i = 0; i < kSwitchCount; ++i) {
        m_pSwitch[i] = new QCheckBox(QString::fromLatin1(kSwitches[i].text), this);
        m_pSwitch[i]->setObjectName(QStringLiteral("ctl%1").arg(kSwitches[i].id));
    }
    m_pLimit = new QCheckBox(QStringLiteral("Max Events Size:"), this);
    m_pLimit->setObjectName(QStringLiteral("ctl%1").arg(IDC_MAX_EVENTS));
    m_pSize = new QLineEdit(this);
    m_pSize->setObjectName(QStringLiteral("ctl%1").arg(IDC_MAX_EVENTS_SIZE));
    m_pSize->setFixedWidth(70);
    m_pSizeSpin = new CStepUpDown(this);
    m_pSizeSpin->setObjectName(QStringLiteral("ctl%1").arg(IDC_MAX_EVENTS_SPIN));

    auto* log = new QGroupBox(QStringLiteral("Client log"), this);
    auto* lh = new QHBoxLayout(log);
    lh->addWidget(m_pWrite);
    lh->addWidget(m_pFolder, 1);

    auto* main = new QGroupBox(QStringLiteral("Main events"), this);
    // Switches under a group switch stand indented below it.
    auto indented = [](QVBoxLayout* layout, QWidget* box, int depth) {
        // Each level moves the switch 18 pixels to the right: 18 for Common at depth 1, 36 for
        // Ping at depth 2.
        auto* row = new QHBoxLayout;
        row->addSpacing(18 * depth);
        row->addWidget(box, 1);
        layout->addLayout(row);
    };
    auto* mv = new QVBoxLayout(main);
    mv->addWidget(m_pSwitch[kAllMain]);
    for (int i = 1; i < kAllCom; ++i)
        indented(mv, m_pSwitch[i], 1);
    mv->addStretch(1);

    auto* com = new QGroupBox(QStringLiteral("Automation events"), this);
    auto* cv = new QVBoxLayout(com);
    cv->addWidget(m_pSwitch[kAllCom]);
    // Split by depth, not by order: rows 7 and 8 stand at depth 1, the fires 9 to 12 at depth 2,
    // then 13 and 14 return to depth 1. On screen the switches keep the order of the table.
    for (int i : {kComCommon, kAllFires})
        indented(cv, m_pSwitch[i], 1);
    for (int i = kPing; i <= kOther; ++i)
        indented(cv, m_pSwitch[i], 2);
    for (int i : {kCreate, kAdvise})
        indented(cv, m_pSwitch[i], 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(main);
    groups->addWidget(com);
    auto* size = new QHBoxLayout;
    size->addWidget(m_pLimit);
    size->addWidget(m_pSize);
    size->addWidget(m_pSizeSpin);
    size->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(log);
    v->addLayout(groups);
    v->addLayout(size);
    v->addStretch(1);

    // ApplyEnabling reads the page values, not the boxes. The exchange must come before it, or the
    // rules would run on the state from before the click.
    auto rulesClick = [this] {
        SetModified(true);
        DoDataExchange(true);
        ApplyEnabling();
    };
    // These five decide what else can be edited, so a click on them runs the rules.
    for (QCheckBox* box : {m_pWrite, m_pSwitch[kAllMain], m_pSwitch[kAllCom], m_pSwitch[kAllFires], m_pLimit})
        connect(box, &QCheckBox::clicked, this, rulesClick);
    // The other twelve switches govern nothing, so a click only marks the page; their values are
    // read at the next exchange.
    for (int i = 0; i < kSwitchCount; ++i)
        if (i != kAllMain && i != kAllCom && i != kAllFires)
            connect(m_pSwitch[i], &QCheckBox::clicked, this, [this] { SetModified(true); });
    connect(m_pFolder, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    connect(m_pSize, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    // Setting the text from code sends no textEdited, so a step has to mark the page itself.
    connect(m_pSizeSpin, &CStepUpDown::Stepped, this, [this](int delta) {
        m_pSize->setText(QString::number(SteppedNumber(m_pSize->text(), delta, 0)));
        SetModified(true);
    });
}

void COptionsPageEvents::DoDataExchange(bool save)
{
    // Disabled switches are read as well. A switch keeps its own value while its group switch is
    // on and comes back unchanged when the group is turned off.
    if (save) {
        m_bEnableClientLog = m_pWrite->isChecked() ? 1 : 0;
        m_strLogsDir = m_pFolder->text();
        for (int i = 0; i < kSwitchCount; ++i)
            m_switches[i] = m_pSwitch[i]->isChecked() ? 1 : 0;
        m_bLimitEventsSize = m_pLimit->isChecked() ? 1 : 0;
        m_strMaxEventsSize = m_pSize->text();
    } else {
        // Setting a box from code sends no clicked signal, so filling the page does not mark it
        // modified.
        m_pWrite->setChecked(m_bEnableClientLog != 0);
        m_pFolder->setText(m_strLogsDir);
        for (int i = 0; i < kSwitchCount; ++i)
            m_pSwitch[i]->setChecked(m_switches[i] != 0);
        m_pLimit->setChecked(m_bLimitEventsSize != 0);
        m_pSize->setText(m_strMaxEventsSize);
    }
}

void COptionsPageEvents::ApplyEnabling()
{
    // Read-only instead of disabled: the folder can still be selected and copied while the log is
    // off.
    m_pFolder->setReadOnly(!m_bEnableClientLog);
    for (int i = 1; i < kAllCom; ++i)
        m_pSwitch[i]->setEnabled(!m_switches[kAllMain]);
    for (int i : {kComCommon, kAllFires, kCreate, kAdvise})
        m_pSwitch[i]->setEnabled(!m_switches[kAllCom]);
    // A fire has two switches above it. With All COM Events off and All Fires on, only rows 9 to
    // 12 are disabled; with All COM Events on, all of rows 7 to 14 are.
    for (int i = kPing; i <= kOther; ++i)
        m_pSwitch[i]->setEnabled(!m_switches[kAllCom] && !m_switches[kAllFires]);
    m_pSize->setReadOnly(!m_bLimitEventsSize);
    m_pSizeSpin->setEnabled(m_bLimitEventsSize != 0);
}

void COptionsPageEvents::OnInitDialog()
{
    DoDataExchange(false);
    ApplyEnabling();
}

bool COptionsPageEvents::OnOK()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (!app)
        return true;
    DoDataExchange(true);
    AppSettings& s = app->m_settings;
    // 1. The log writer follows the switch at once.
    s.enableClientLog = m_bEnableClientLog;
    SetEnableClientLog(m_bEnableClientLog);
    ClientLog.SetEnabled(m_bEnableClientLog);
    // 2. A new folder: the log goes on in a file there.
    if (m_strLogsDir != s.logsDir) {
        // Reached only when the text differs, so OK with the same folder leaves the open log
        // alone. The folder is passed on before the log is opened, since the new file has to go
        // there.
        s.logsDir = m_strLogsDir;
        SetLogsDir(s.logsDir);
        OpenClientLog(false);
    }
    // 3.
    for (int i = 0; i < kSwitchCount; ++i)
        s.*kSwitches[i].value = m_switches[i];
    s.limitEventsSize = m_bLimitEventsSize;
    s.maxEventsSize = LeadingNumber(m_strMaxEventsSize);
    // Comes last because it takes the whole settings object: the switches and the size limit must
    // already be stored in it.
    ApplyEventSwitches(s);
    return true;
}
