// The Orders page: the markets and boards the order dialogs offer and the
// type, amount and price a new order starts with. Nothing is checked: the
// lists are stored as typed and a fixed amount as the number it begins with.
#include "app/OptionsPageFilters.h"

#include "app/OptionsPageControls.h"
#include "app/OptionsPages.h"
#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Ties one list edit to its label, its profile key and its session member. The row number is also
// the index in m_pLists and in the texts array of DoDataExchange.
struct ListInfo {
    int id;
    const char* label;
    const char* key;
    // Lets OnOK write the four lists to the profile in one loop over the table.
    QString CRequestSocket::*value;
};
// The order must match the texts array in DoDataExchange, or a list would be shown and stored
// under another one's label. The keys name the profile entries, so a renamed key no longer refers
// to a value written under the old name.
const ListInfo kLists[4] = {
    {COptionsPageFilters::IDC_ORDER_MARKETS, "Markets for Regular Orders:", "OrderMarkets",
     &CRequestSocket::m_strOrderMarkets},
    {COptionsPageFilters::IDC_NEG_DEAL_MARKETS, "Markets for Address Orders:", "NegDealMarkets",
     &CRequestSocket::m_strNegDealMarkets},
    {COptionsPageFilters::IDC_CCP_ORDER_BOARDS, "Boards for Regular CCP Orders:", "CcpOrderBoards",
     &CRequestSocket::m_strCcpOrderBoards},
    {COptionsPageFilters::IDC_CCP_NEG_DEAL_BOARDS, "Boards for Address CCP Orders:", "CcpNegDealBoards",
     &CRequestSocket::m_strCcpNegDealBoards},
};

// Creates a radio button whose id in the group is its position, counted from 0 in the order of the
// calls. That id is the value the page holds and stores, so the call order in the constructor
// fixes what a stored number means.
QRadioButton* AddRadio(QButtonGroup* group, QWidget* parent, int id, const QString& text)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QStringLiteral("ctl%1").arg(id));
    // The size is taken before the button joins the group: the first gets 0, the second 1, the
    // third 2.
    group->addButton(button, group->buttons().size());
    return button;
}

// An index without a button changes nothing, so a stored value outside the group leaves the
// current choice as it stands.
void CheckIndex(QButtonGroup* group, int index)
{
    if (QAbstractButton* button = group->button(index))
        button->setChecked(true);
}

} // namespace

COptionsPageFilters::COptionsPageFilters(int slot, QWidget* parent) : COptionsPage(slot, parent)
{
    m_pSlot = MakeSlotSelector(this, IDC_SLOT);

    auto* lists = new QGroupBox(QStringLiteral("Markets and Boards"), this);
    auto* lg = new QGridLayout(lists);
    for (int i = 0; i < 4; ++i) {
        m_pLists[i] = MakeEdit(lists, kLists[i].id, 0);
        lg->addWidget(new QLabel(QString::fromLatin1(kLists[i].label)), i, 0);
        lg->addWidget(m_pLists[i], i, 1);
    }
    lg->setColumnStretch(1, 1);

    auto* initial = new QGroupBox(QStringLiteral("New Order"), this);
    auto* ig = new QGridLayout(initial);
    m_pMktLimit = new QButtonGroup(this);
    m_pAmount = new QButtonGroup(this);
    m_pPrice = new QButtonGroup(this);
    ig->addWidget(new QLabel(QStringLiteral("Type:")), 0, 0);
    // The ids become 0 From Previous, 1 Market and 2 Limited. ApplyEnabling compares with 2, so a
    // button put in front would also change the rule there.
    ig->addWidget(AddRadio(m_pMktLimit, initial, IDC_FROM_PREVIOUS, QStringLiteral("From Previous")), 0, 1);
    ig->addWidget(AddRadio(m_pMktLimit, initial, IDC_MARKET, QStringLiteral("Market")), 0, 2);
    ig->addWidget(AddRadio(m_pMktLimit, initial, IDC_LIMITED, QStringLiteral("Limited:")), 0, 3);
    m_pOrderType = new QComboBox(initial);
    m_pOrderType->setObjectName(QStringLiteral("ctl%1").arg(IDC_ORDER_TYPE));
    // The position in this list is the value stored: 0, 1 or 2. An item added anywhere but at the
    // end would give stored numbers another meaning.
    m_pOrderType->addItems(
        {QStringLiteral("Add To Queue"), QStringLiteral("Execute Now"), QStringLiteral("Withdraw Rest")});
    m_pOrderType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ig->addWidget(m_pOrderType, 0, 4);
    ig->addWidget(new QLabel(QStringLiteral("Amount:")), 1, 0);
    // Ids again by call order: 0 Empty, 1 Auto, 2 Fixed. Only 2 opens the amount field.
    ig->addWidget(AddRadio(m_pAmount, initial, IDC_AMOUNT_EMPTY, QStringLiteral("Empty")), 1, 1);
    ig->addWidget(AddRadio(m_pAmount, initial, IDC_AMOUNT_AUTO, QStringLiteral("Auto")), 1, 2);
    ig->addWidget(AddRadio(m_pAmount, initial, IDC_AMOUNT_FIXED, QStringLiteral("Fixed:")), 1, 3);
    m_pFixedAmount = MakeEdit(initial, IDC_FIXED_AMOUNT);
    m_pFixedSpin = MakeSpin(initial, IDC_FIXED_AMOUNT_SPIN);
    ig->addWidget(NumberRow(m_pFixedAmount, m_pFixedSpin), 1, 4);
    ig->addWidget(new QLabel(QStringLiteral("Price:")), 2, 0);
    ig->addWidget(AddRadio(m_pPrice, initial, IDC_PRICE_EMPTY, QStringLiteral("Empty")), 2, 1);
    ig->addWidget(AddRadio(m_pPrice, initial, IDC_PRICE_AUTO, QStringLiteral("Auto")), 2, 2);
    ig->setColumnStretch(5, 1);

    m_pOrderEnd = MakeCheck(this, IDC_ORDER_END, QStringLiteral("Flag \"Order End\" is checked"));
    m_pNotifyAdded = MakeCheck(this, IDC_NOTIFY_ADDED, QStringLiteral("Show notification window when added"));
    m_pNotifyRemoved = MakeCheck(this, IDC_NOTIFY_REMOVED, QStringLiteral("Show notification window when removed"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Slot:")));
    top->addWidget(m_pSlot);
    top->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(lists);
    v->addWidget(initial);
    v->addWidget(m_pOrderEnd);
    v->addWidget(m_pNotifyAdded);
    v->addWidget(m_pNotifyRemoved);
    v->addStretch(1);

    // While DoDataExchange fills the controls m_bLoading is set, so a signal sent by the fill
    // cannot mark the page as changed by the user.
    auto modified = [this] {
        if (!m_bLoading)
            SetModified(true);
    };
    // The type and amount choices change what can be edited.
    auto choice = [this] {
        // The rules read the page values, so the clicked choice has to be fetched from the
        // controls first.
        DoDataExchange(true);
        ApplyEnabling();
        if (!m_bLoading)
            SetModified(true);
    };
    // The search sees only edits that exist by now, so it has to stay below the code that creates
    // them. An edit added above is picked up without a line of its own.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, modified);
    for (QCheckBox* box : {m_pOrderEnd, m_pNotifyAdded, m_pNotifyRemoved})
        connect(box, &QCheckBox::clicked, this, modified);
    connect(m_pOrderType, &QComboBox::activated, this, modified);
    connect(m_pPrice, &QButtonGroup::idClicked, this, modified);
    connect(m_pMktLimit, &QButtonGroup::idClicked, this, choice);
    connect(m_pAmount, &QButtonGroup::idClicked, this, choice);
    connect(m_pFixedSpin, &CStepUpDown::Stepped, this, &COptionsPageFilters::OnStep);
    // LoadSlot replaces all page values, so edits of the former slot that were not applied are
    // dropped.
    WatchSlotSelector(m_pSlot, [this] { LoadSlot(); });
}

void COptionsPageFilters::DoDataExchange(bool save)
{
    // Same order as kLists: entry i belongs to edit i.
    QString* texts[4] = {&m_strOrderMarkets, &m_strNegDealMarkets, &m_strCcpOrderBoards, &m_strCcpNegDealBoards};
    if (save) {
        for (int i = 0; i < 4; ++i)
            *texts[i] = m_pLists[i]->text();
        m_strFixedAmount = m_pFixedAmount->text();
        // checkedId gives -1 when no button of the group is checked, and that value is then held
        // like any other.
        m_nMktLimit = m_pMktLimit->checkedId();
        m_nOrderType = m_pOrderType->currentIndex();
        m_nAmountType = m_pAmount->checkedId();
        m_nPriceType = m_pPrice->checkedId();
        m_bOrderEnd = m_pOrderEnd->isChecked() ? 1 : 0;
        m_bNotifyAdded = m_pNotifyAdded->isChecked() ? 1 : 0;
        m_bNotifyRemoved = m_pNotifyRemoved->isChecked() ? 1 : 0;
        return;
    }
    // The former flag is put back at the end instead of false, so a call made during an outer load
    // does not end that load early.
    const bool loading = m_bLoading;
    m_bLoading = true;
    for (int i = 0; i < 4; ++i)
        m_pLists[i]->setText(*texts[i]);
    m_pFixedAmount->setText(m_strFixedAmount);
    CheckIndex(m_pMktLimit, m_nMktLimit);
    // A stored type outside the list selects nothing, as the list would.
    m_pOrderType->setCurrentIndex(m_nOrderType >= 0 && m_nOrderType < m_pOrderType->count() ? m_nOrderType : -1);
    CheckIndex(m_pAmount, m_nAmountType);
    CheckIndex(m_pPrice, m_nPriceType);
    m_pOrderEnd->setChecked(m_bOrderEnd != 0);
    m_pNotifyAdded->setChecked(m_bNotifyAdded != 0);
    m_pNotifyRemoved->setChecked(m_bNotifyRemoved != 0);
    m_bLoading = loading;
}

void COptionsPageFilters::OnInitDialog()
{
    LoadSlot();
    FillSlotSelector(m_pSlot);
}

void COptionsPageFilters::LoadSlot()
{
    const CRequestSocket* s = SlotSession();
    // Without a session the page values and the controls stay untouched.
    if (!s)
        return;
    // Copies the session's values into the page values; nothing goes back to the session before
    // OnOK.
    m_strOrderMarkets = s->m_strOrderMarkets;
    m_strNegDealMarkets = s->m_strNegDealMarkets;
    m_strCcpOrderBoards = s->m_strCcpOrderBoards;
    m_strCcpNegDealBoards = s->m_strCcpNegDealBoards;
    m_nMktLimit = s->m_nInitialMktLimit;
    m_nOrderType = s->m_nInitialOrderType;
    m_nAmountType = s->m_nInitialAmountType;
    m_nPriceType = s->m_nInitialPriceType;
    m_strFixedAmount = QString::number(s->m_nFixedAmount);
    m_bOrderEnd = s->m_bOrderEndTimeEnabled;
    m_bNotifyAdded = s->m_bNotifyWhenAdded;
    m_bNotifyRemoved = s->m_bNotifyWhenRemoved;
    DoDataExchange(false);
    // Reads the controls back so that the page values match what is really shown. A stored order
    // type of 7 selects nothing in the list of three, and m_nOrderType becomes -1 here instead of
    // staying 7.
    DoDataExchange(true);
    ApplyEnabling();
}

// Both tests use the button ids given by AddRadio: amount type 2 is Fixed, market type 2 is
// Limited. With Market chosen, id 1, the order type list is disabled but keeps its selection.
void COptionsPageFilters::ApplyEnabling()
{
    const bool fixed = m_nAmountType == 2;
    m_pFixedAmount->setReadOnly(!fixed);
    m_pFixedSpin->setEnabled(fixed);
    m_pOrderType->setEnabled(m_nMktLimit == 2);
}

void COptionsPageFilters::OnStep(int delta)
{
    // Works on the text in the field, not on m_strFixedAmount, so a step starts from what the user
    // has just typed. Text set from code sends no textEdited, hence the explicit mark below.
    m_pFixedAmount->setText(QString::number(SteppedNumber(m_pFixedAmount->text(), delta, 0)));
    SetModified(true);
}

bool COptionsPageFilters::OnOK()
{
    CRequestSocket* s = SlotSession();
    if (!s)
        return true;
    // Needed because most handlers only mark the page: typed lists and ticked boxes are still only
    // in the controls at this point.
    DoDataExchange(true);
    // 1. The session's values.
    s->m_strOrderMarkets = m_strOrderMarkets;
    s->m_strNegDealMarkets = m_strNegDealMarkets;
    s->m_strCcpOrderBoards = m_strCcpOrderBoards;
    s->m_strCcpNegDealBoards = m_strCcpNegDealBoards;
    s->m_nInitialMktLimit = m_nMktLimit;
    s->m_nInitialOrderType = m_nOrderType;
    // Derived from the two values above, so it has to be worked out again whenever either is
    // stored. It is not written to the profile below, only the two it comes from are.
    s->m_nInitialOrderKind = CRequestSocket::InitialOrderKind(m_nMktLimit, m_nOrderType);
    s->m_nInitialAmountType = m_nAmountType;
    s->m_nInitialPriceType = m_nPriceType;
    s->m_nFixedAmount = LeadingNumber(m_strFixedAmount);
    // DoDataExchange yields only 0 or 1 for the three flags, so narrowing them loses nothing.
    s->m_bOrderEndTimeEnabled = uint8_t(m_bOrderEnd);
    s->m_bNotifyWhenAdded = uint8_t(m_bNotifyAdded);
    s->m_bNotifyWhenRemoved = uint8_t(m_bNotifyRemoved);
    // 2. The slot's section.
    if (CProfile* p = AppProfile()) {
        // The section comes from the session, so each slot's entries are written under the section
        // that session names.
        const QString section = s->SlotSection("Filters\\");
        for (const ListInfo& list : kLists)
            p->WriteProfileString(section, QString::fromLatin1(list.key), s->*list.value);
        // The values are taken from the session, not from the page, so the profile gets exactly
        // what was stored above: the fixed amount, for one, as a number and not as typed text.
        p->WriteProfileInt(section, QStringLiteral("InitialMktLimit"), s->m_nInitialMktLimit);
        p->WriteProfileInt(section, QStringLiteral("InitialOrderType"), s->m_nInitialOrderType);
        p->WriteProfileInt(section, QStringLiteral("InitialAmountType"), s->m_nInitialAmountType);
        p->WriteProfileInt(section, QStringLiteral("InitialPriceType"), s->m_nInitialPriceType);
        p->WriteProfileInt(section, QStringLiteral("FixedAmount"), s->m_nFixedAmount);
        p->WriteProfileInt(section, QStringLiteral("OrderEndTimeEnabled"), s->m_bOrderEndTimeEnabled);
        p->WriteProfileInt(section, QStringLiteral("NotifyWhenAdded"), s->m_bNotifyWhenAdded);
        p->WriteProfileInt(section, QStringLiteral("NotifyWhenRemoved"), s->m_bNotifyWhenRemoved);
        // One flush after all entries, so the section goes out as a whole.
        p->Flush();
    }
    return true;
}
