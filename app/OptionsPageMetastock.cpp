// The Export page: a slot's live quote export and the export entries of its
// securities. The page shows what the session holds in memory; OK and Apply
// store the settings in the session and the profile, "Set" and "Clear" save
// one security's entry at once.
#include "app/OptionsPageMetastock.h"

#include "app/OptionsPageControls.h"

#include "app/AppMessageBox.h"
#include "app/OptionsPages.h"
#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "controls/WindowUtils.h"
#include "core/ScaledDecimal.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Names a control "ctl" and its id and hands the same pointer back with its own type, so creating,
// naming and assigning fit in one expression without a cast.
template <class T>
T* Named(T* widget, int id)
{
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    return widget;
}

} // namespace

COptionsPageMetastock::COptionsPageMetastock(int slot, QWidget* parent) : COptionsPage(slot, parent)
{
    m_pSlot = Named(new CComboBoxAuto(this), IDC_SLOT);
    m_pSlot->setEditable(true);
    m_pSlot->setFixedWidth(80);
    m_pActive = Named(new QCheckBox(QStringLiteral("Active"), this), IDC_ACTIVE);

    auto* workbook = new QGroupBox(QStringLiteral("Workbook"), this);
    m_pFile = Named(new QLineEdit(workbook), IDC_FILE);
    m_pBrowse = Named(new QPushButton(QStringLiteral("..."), workbook), IDC_BROWSE);
    m_pBrowse->setFixedWidth(28);
    // An auto-default button in a dialog takes the Enter key; this keeps Enter in an edit from
    // opening the file choice.
    m_pBrowse->setAutoDefault(false);
    m_pBook = Named(new QLineEdit(workbook), IDC_BOOK);
    // Book and sheet cannot be typed here. They show the session's names and are refreshed by OnOK
    // after an export was started or stopped.
    m_pBook->setReadOnly(true);
    m_pSheet = Named(new QLineEdit(workbook), IDC_SHEET);
    m_pSheet->setReadOnly(true);
    m_pUpperRow = MakeEdit(workbook, IDC_UPPER_ROW, 60);
    auto* upperSpin = Named(new CStepUpDown(workbook), IDC_UPPER_ROW_SPIN);
    m_pLeftColumn = MakeEdit(workbook, IDC_LEFT_COLUMN, 60);
    auto* leftSpin = Named(new CStepUpDown(workbook), IDC_LEFT_COLUMN_SPIN);
    m_pHidden = Named(new QCheckBox(QStringLiteral("Hidden"), workbook), IDC_HIDDEN);
    m_pCloseOnExit = Named(new QCheckBox(QStringLiteral("Close on Exit"), workbook), IDC_CLOSE_ON_EXIT);
    // This switch and Use Range are never shown, yet both take part in the exchange. The session's
    // setting thus passes through the page and is stored again by OnOK instead of being lost.
    m_pCloseOnExit->setVisible(false);
    m_pUseRange = Named(new QCheckBox(QStringLiteral("Use Range"), workbook), IDC_USE_RANGE);
    m_pUseRange->setVisible(false);
    m_pUseRange->setEnabled(false);

    auto* wg = new QGridLayout(workbook);
    wg->addWidget(new QLabel(QStringLiteral("File:")), 0, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pFile, 1);
    fileRow->addWidget(m_pBrowse);
    wg->addLayout(fileRow, 0, 1, 1, 3);
    wg->addWidget(new QLabel(QStringLiteral("Book:")), 1, 0);
    wg->addWidget(m_pBook, 1, 1);
    wg->addWidget(new QLabel(QStringLiteral("Sheet:")), 1, 2);
    wg->addWidget(m_pSheet, 1, 3);
    wg->addWidget(new QLabel(QStringLiteral("Upper Row:")), 2, 0);
    wg->addWidget(NumberRow(m_pUpperRow, upperSpin), 2, 1);
    wg->addWidget(new QLabel(QStringLiteral("Left Column:")), 2, 2);
    wg->addWidget(NumberRow(m_pLeftColumn, leftSpin), 2, 3);
    wg->addWidget(m_pHidden, 3, 0, 1, 2);
    wg->setColumnStretch(1, 1);
    wg->setColumnStretch(3, 1);

    auto* volume = new QGroupBox(QStringLiteral("Volume Type"), this);
    auto* vh = new QHBoxLayout(volume);
    auto* volumeGroup = new QButtonGroup(this);
    const char* const volumeTexts[3] = {"Lots", "Units", "Rubles"};
    // The index does three jobs: it is added to IDC_LOTS, so the three ids must be consecutive; it
    // is the button's id in the group; and it is the stored volume type, 0 Lots, 1 Units, 2
    // Rubles.
    for (int i = 0; i < 3; ++i) {
        m_pVolume[i] = Named(new QRadioButton(QString::fromLatin1(volumeTexts[i]), volume), IDC_LOTS + i);
        volumeGroup->addButton(m_pVolume[i], i);
        vh->addWidget(m_pVolume[i]);
    }
    vh->addStretch(1);

    auto* security = new QGroupBox(QStringLiteral("Securities"), this);
    m_pBoard = Named(new CComboBoxAuto(security), IDC_BOARD);
    m_pBoard->setEditable(true);
    // Typed text must not become a list entry of its own, since OnBoardChosen takes any item after
    // the first as a board.
    m_pBoard->setInsertPolicy(QComboBox::NoInsert);
    m_pBoard->setFixedWidth(90);
    m_pSecurity = Named(new CComboBoxAuto(security), IDC_SECURITY);
    m_pSecurity->setEditable(true);
    m_pSecurity->setInsertPolicy(QComboBox::NoInsert);
    m_pSecurity->setMinimumWidth(180);
    m_pSymbol = Named(new QLineEdit(security), IDC_SYMBOL);
    m_pRowNumber = MakeEdit(security, IDC_ROW_NUMBER, 60);
    m_pRowNumberSpin = Named(new CStepUpDown(security), IDC_ROW_NUMBER_SPIN);
    m_pExport = Named(new QCheckBox(QStringLiteral("Export"), security), IDC_EXPORT);
    // Only a display: the mark follows the row's PersonalExport, which changes through "Set" and
    // "Clear". ApplyEnabling does not enable it either.
    m_pExport->setEnabled(false);
    m_pSet = Named(new QPushButton(QStringLiteral("Set"), security), IDC_SET);
    m_pClear = Named(new QPushButton(QStringLiteral("Clear"), security), IDC_CLEAR);
    for (QPushButton* b : {m_pSet, m_pClear})
        b->setAutoDefault(false);

    auto* sg = new QGridLayout(security);
    sg->addWidget(new QLabel(QStringLiteral("Security:")), 0, 0);
    auto* pick = new QHBoxLayout;
    pick->addWidget(m_pBoard);
    pick->addWidget(m_pSecurity, 1);
    sg->addLayout(pick, 0, 1, 1, 3);
    sg->addWidget(new QLabel(QStringLiteral("Symbol:")), 1, 0);
    sg->addWidget(m_pSymbol, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("Row Number:")), 1, 2);
    sg->addWidget(NumberRow(m_pRowNumber, m_pRowNumberSpin), 1, 3);
    auto* entryButtons = new QHBoxLayout;
    entryButtons->addWidget(m_pExport);
    entryButtons->addStretch(1);
    entryButtons->addWidget(m_pSet);
    entryButtons->addWidget(m_pClear);
    sg->addLayout(entryButtons, 2, 0, 1, 4);
    sg->setColumnStretch(1, 1);
    sg->setColumnStretch(3, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Slot:")));
    top->addWidget(m_pSlot);
    top->addSpacing(24);
    top->addWidget(m_pActive);
    top->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(workbook);
    v->addWidget(volume);
    v->addWidget(security);
    v->addStretch(1);

    // The workbook's values mark the page modified; the security's entry is
    // saved by "Set", so its edits only run the rules.
    const auto modifiedAndRules = [this] {
        SetModified(true);
        ApplyEnabling();
    };
    for (QLineEdit* edit : {m_pFile, m_pBook, m_pSheet, m_pUpperRow, m_pLeftColumn})
        connect(edit, &QLineEdit::textEdited, this, modifiedAndRules);
    for (QLineEdit* edit : {m_pSymbol, m_pRowNumber})
        connect(edit, &QLineEdit::textEdited, this, [this] { ApplyEnabling(); });
    // No rules run here because none depends on these boxes: ApplyEnabling asks the session
    // whether an export is running, and that does not change before OnOK.
    for (QCheckBox* box : {m_pActive, m_pHidden})
        connect(box, &QCheckBox::clicked, this, [this] { SetModified(true); });
    connect(volumeGroup, &QButtonGroup::idClicked, this, [this] { SetModified(true); });
    connect(upperSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pUpperRow, d, true); });
    connect(leftSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pLeftColumn, d, true); });
    // The last argument is false because the row number belongs to the security's entry, which
    // "Set" saves, and not to the values OK stores.
    connect(m_pRowNumberSpin, &CStepUpDown::Stepped, this, [this](int d) { OnStep(m_pRowNumber, d, false); });
    connect(m_pBrowse, &QPushButton::clicked, this, &COptionsPageMetastock::OnBrowse);
    connect(m_pSet, &QPushButton::clicked, this, &COptionsPageMetastock::OnSet);
    connect(m_pClear, &QPushButton::clicked, this, &COptionsPageMetastock::OnClear);
    // Fills send no signals: only the user's choices arrive here, by
    // selection or by typing that changes the selection. Another slot
    // drops the unapplied values of this one.
    WatchSlotSelector(m_pSlot, [this] {
        // The order matters. LoadSlot sets the board and code by which the two fills choose their
        // items, and ApplyEnabling needs the filled security list and the chosen instrument.
        LoadSlot();
        FillBoards();
        FillSecurities();
        ApplyEnabling();
    });
    connect(m_pBoard, &QComboBox::currentIndexChanged, this, &COptionsPageMetastock::OnBoardChosen);
    connect(m_pSecurity, &QComboBox::currentIndexChanged, this, &COptionsPageMetastock::OnSecurityChosen);
}

// Looks the chosen security up again on every call, by board and code, because the session may
// have replaced its rows since the last one. Null means no session, no choice or a row that is
// gone. The pointer is for use at once and must not be kept in the page.
CLSecurity* COptionsPageMetastock::Instrument() const
{
    CRequestSocket* s = SlotSession();
    return s && m_bHasInstrument ? s->FindSecurity(m_strInstrumentBoard, m_strInstrumentCode, false) : nullptr;
}

// Keeps copies of the key, not the row itself. It changes page values only; a caller has to follow
// it with DoDataExchange(false) to show the new entry.
void COptionsPageMetastock::SetInstrument(const CLSecurity* row)
{
    m_bHasInstrument = row != nullptr;
    m_strInstrumentBoard = row ? row->SECBOARD : QString();
    m_strInstrumentCode = row ? row->SECCODE : QString();
    ShowInstrumentEntry();
}

void COptionsPageMetastock::ShowInstrumentEntry()
{
    const CLSecurity* row = Instrument();
    m_strSymbol = row ? row->PersonalSymbol : QString();
    // Without a row the number is an empty text, not "0", so the field looks empty.
    m_strRowNumber = row ? QString::number(row->PersonalRow) : QString();
    m_bExport = row && row->PersonalExport ? 1 : 0;
}

void COptionsPageMetastock::DoDataExchange(bool save)
{
    // One table of pairs serves both directions, so a control added here is both loaded and saved.
    ExchangeValues(save,
                   {{m_pActive, &m_bActive}, {m_pHidden, &m_bHidden}, {m_pCloseOnExit, &m_bCloseOnExit},
                    {m_pUseRange, &m_bUseRange}, {m_pExport, &m_bExport}},
                   {{m_pFile, &m_strFile}, {m_pBook, &m_strBook}, {m_pSheet, &m_strSheet},
                    {m_pUpperRow, &m_strUpperRow}, {m_pLeftColumn, &m_strLeftColumn}, {m_pSymbol, &m_strSymbol},
                    {m_pRowNumber, &m_strRowNumber}});
    if (save) {
        // With no button checked the volume type keeps its former value instead of becoming -1.
        for (int i = 0; i < 3; ++i)
            if (m_pVolume[i]->isChecked())
                m_nVolumeType = i;
    } else if (m_nVolumeType >= 0 && m_nVolumeType < 3) {
        // Only 0 to 2 have a button. Any other stored value leaves the buttons alone, and the
        // range test keeps it from indexing past the array.
        m_pVolume[m_nVolumeType]->setChecked(true);
    }
}

void COptionsPageMetastock::LoadSlot()
{
    CRequestSocket* s = SlotSession();
    // Without a session the page keeps what it shows.
    if (!s)
        return;
    // Reduced to 0 or 1, as the check box can hold no other value; OnOK therefore compares it with
    // the session's number by zero or not zero.
    m_bActive = s->m_nMetastock != 0 ? 1 : 0;
    m_bHidden = s->m_bExcelHidden != 0 ? 1 : 0;
    m_bCloseOnExit = s->m_bExcelCloseOnExit != 0 ? 1 : 0;
    m_bUseRange = s->m_bUseRange != 0 ? 1 : 0;
    m_strFile = s->m_strExcelFile;
    m_strBook = s->m_strExcelBook;
    m_strSheet = s->m_strExcelSheet;
    m_strUpperRow = QString::number(s->m_nExcelUpperRow);
    m_strLeftColumn = QString::number(s->m_nExcelLeftColumn);
    m_nVolumeType = s->m_nVolumeType;
    m_strBoard = s->m_strSecBoard;
    m_strCode = s->m_strSecCode;
    // The stored security may be missing from the table. The instrument is then empty, while the
    // board and code stay set for the fills that follow.
    SetInstrument(s->FindSecurity(m_strBoard, m_strCode, false));
    DoDataExchange(false);
}

void COptionsPageMetastock::FillBoards()
{
    if (CRequestSocket* s = SlotSession())
        FillBoardCombo<CLBoard>(m_pBoard, s->m_BOARDS, QString(), m_strBoard);
}

void COptionsPageMetastock::FillSecurities()
{
    CRequestSocket* s = SlotSession();
    if (!s)
        return;
    // The row the fill returns becomes the instrument, so the entry fields belong to the security
    // the list has selected.
    SetInstrument(FillSecurityCombo<CLSecurity>(m_pSecurity, s->m_SECURITIES, s->m_strMarketID, m_strBoard, m_strCode));
    // A new session frees the rows while the page shows them: the list
    // keeps each one's board and code, and a choice finds its row anew.
    for (int i = 0; i < m_pSecurity->count(); ++i)
        if (const CLSecurity* listed = ComboItemRow<CLSecurity>(m_pSecurity, i))
            m_pSecurity->setItemData(i, QStringList{listed->SECBOARD, listed->SECCODE});
    // SetInstrument changed the symbol, row number and mark in the page values only. They must
    // reach the controls now, because ApplyEnabling starts by reading the controls and would bring
    // the old ones back.
    DoDataExchange(false);
}

void COptionsPageMetastock::OnInitDialog()
{
    // The same sequence as in the slot handler of the constructor, with the slot list filled in
    // between; a new step for loading a slot belongs in both.
    LoadSlot();
    FillSlotSelector(m_pSlot);
    FillBoards();
    FillSecurities();
    ApplyEnabling();
}

void COptionsPageMetastock::ApplyEnabling()
{
    // Reads the controls, corrects the page values and writes all of them back at the end. Without
    // this first exchange the last one would replace typed text with older values. For the same
    // reason a caller that has changed page values must show them with DoDataExchange(false)
    // before calling this.
    DoDataExchange(true);
    const CRequestSocket* s = SlotSession();
    const bool ready = s && s->GetState() == SS_READY;
    const CLSecurity* row = Instrument();
    // An entry can be edited only with a chosen row in a session that is in the ready state;
    // either one missing clears and locks the fields.
    const bool entry = row && ready;
    // The mark always shows the row's; the symbol and row number keep what
    // the user typed for "Set" to save.
    if (entry) {
        m_bExport = row->PersonalExport ? 1 : 0;
    } else {
        // Empties the fields so that the symbol and row number of an earlier security do not stay
        // on screen without one.
        m_strSymbol.clear();
        m_strRowNumber.clear();
        m_bExport = 0;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_pSymbol, m_pRowNumber, m_pRowNumberSpin, m_pSet})
        w->setEnabled(entry);
    // Clear takes a security off the sheet: one not on it has nothing to
    // take off, and the button says so instead of doing nothing.
    const bool onSheet = entry && row->PersonalExport;
    m_pClear->setEnabled(onSheet);
    m_pClear->setToolTip(onSheet  ? QString()
                         : entry ? QStringLiteral("This security is not on the sheet; Set puts it there")
                                 : QStringLiteral("Choose a security of a connected slot"));
    m_pBoard->setEnabled(ready);
    m_pSecurity->setEnabled(ready && m_pSecurity->count() > 0);
    // Taken from the session, not from the Active box: the file stays locked while the export
    // runs, even if the box has been cleared but not yet applied.
    const bool exporting = s && s->m_nMetastock != 0;
    m_pFile->setReadOnly(exporting);
    m_pBrowse->setEnabled(!exporting);
    DoDataExchange(false);
}

// Returns true when the change may go on. With no session or no running export there is nothing to
// ask, so callers need no test of their own before calling it.
bool COptionsPageMetastock::ConfirmWhileExporting()
{
    const CRequestSocket* s = SlotSession();
    if (!s || s->m_nMetastock == 0)
        return true;
    return ShowAppBox(this, {LoadResString(4009), LoadResString(2014), BoxButtons::YesNo, HostIcon::Question})
           == kAnswerYes;
}

void COptionsPageMetastock::OnStep(QLineEdit* edit, int delta, bool marksModified)
{
    // Steps from the text in the field, so a number just typed counts. Text set from code sends no
    // textEdited, so marking and rules have to be done here.
    edit->setText(QString::number(SteppedNumber(edit->text(), delta, 0)));
    if (marksModified)
        SetModified(true);
    ApplyEnabling();
}

void COptionsPageMetastock::OnBrowse()
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    if (!app)
        return;
    // Takes in the unsaved edits first; the exchange at the end writes every field and would
    // otherwise undo them.
    DoDataExchange(true);
    QString path = m_strFile;
    // The path goes in as the present file and comes back as the chosen one. On false the page
    // stays as it was and unmarked.
    if (!app->ChooseMetaExportWorkbook(path))
        return;
    m_strFile = path;
    SetModified(true);
    DoDataExchange(false);
}

void COptionsPageMetastock::OnBoardChosen()
{
    // Index 0 and index -1 both give an empty board. Moving between them is therefore no change,
    // and the security list is not filled again.
    const int index = m_pBoard->currentIndex();
    // "*" (the first item) and no choice both stand for all boards.
    const QString board = index > 0 ? m_pBoard->itemText(index) : QString();
    if (board != m_strBoard) {
        m_strBoard = board;
        FillSecurities();
    }
    ApplyEnabling();
}

void COptionsPageMetastock::OnSecurityChosen()
{
    const int index = m_pSecurity->currentIndex();
    // Item data holds the pair of board and code that FillSecurities stored. No selection gives an
    // empty list, which fails the size test below and counts as no security.
    const QStringList key = index >= 0 ? m_pSecurity->itemData(index).toStringList() : QStringList();
    CRequestSocket* s = SlotSession();
    const CLSecurity* row = s && key.size() == 2 ? s->FindSecurity(key[0], key[1], false) : nullptr;
    if (!row) {
        // Clears the code too, so that OnOK does not store a security the page no longer shows.
        m_strCode.clear();
        SetInstrument(nullptr);
        DoDataExchange(false);
    } else if (!m_bHasInstrument || row->SECBOARD != m_strInstrumentBoard || row->SECCODE != m_strInstrumentCode) {
        // The row, not only its code: with all boards listed, one code can
        // stand on several boards.
        m_strCode = row->SECCODE;
        // Reached only when the row differs from the present instrument. Choosing the same one
        // again keeps a symbol or row number that was typed but not yet saved with "Set".
        SetInstrument(row);
        DoDataExchange(false);
    }
    // Runs in every case, since the row's export mark or the session's state may have changed even
    // when the choice has not.
    ApplyEnabling();
}

void COptionsPageMetastock::OnSet()
{
    ChangeEntry(true);
}

void COptionsPageMetastock::OnClear()
{
    ChangeEntry(false);
}

// The common path of "Set" and "Clear": find the row, take in the typed values, ask if an export
// is running, change the row, save it and refresh the page. It does not mark the page modified,
// because the entry is saved here and does not wait for OK.
void COptionsPageMetastock::ChangeEntry(bool set)
{
    CRequestSocket* s = SlotSession();
    CLSecurity* row = Instrument();
    if (!s || !row)
        return;
    // Brings the typed symbol and row number into the page values, from which "Set" copies them.
    DoDataExchange(true);
    if (!ConfirmWhileExporting()) {
        // After a No the row is unchanged, so the mark is shown as the row has it; the typed
        // symbol and row number stay in their fields.
        m_bExport = row->PersonalExport ? 1 : 0;
        DoDataExchange(false);
        return;
    }
    // "Set" puts the security on the sheet with the typed symbol and row;
    // "Clear" takes it off and keeps both for the next time.
    if (set) {
        row->PersonalSymbol = m_strSymbol;
        row->PersonalRow = LeadingNumber(m_strRowNumber);
    }
    row->PersonalExport = set ? 1 : 0;
    s->SavePersonalListEntry(*row);
    if (CRequestSocket* session = SlotSession())
        session->PostToViews(WM_VIEW_LISTSCHANGED, 0, 0);
    // The list marks the exported securities.
    FillSecurities();
    // The row's export flag has changed, so Clear and its tooltip need to follow: after "Set"
    // Clear becomes available, after "Clear" it is disabled.
    ApplyEnabling();
}

// Runs in a fixed order: read the controls, ask about a changed layout, store the settings in the
// session, switch the export on or off, then write the profile from the session.
bool COptionsPageMetastock::OnOK()
{
    CRequestSocket* s = SlotSession();
    if (!s)
        return true;
    DoDataExchange(true);
    const int upperRow = LeadingNumber(m_strUpperRow);
    const int leftColumn = LeadingNumber(m_strLeftColumn);
    // Compares numbers, not texts. With the session at upper row 3 and "4" in the field the layout
    // has changed; the question below then comes only if an export is running and Active is still
    // ticked. Clearing Active skips it, as the export is about to be switched off.
    const bool layoutChanged = upperRow != s->m_nExcelUpperRow || leftColumn != s->m_nExcelLeftColumn
                               || m_nVolumeType != s->m_nVolumeType;
    // A running export asked first; on No nothing of the page is stored,
    // neither in the session nor in the profile.
    if (layoutChanged && s->m_nMetastock != 0 && m_bActive && !ConfirmWhileExporting()) {
        // Puts the session's layout back on the page, so it does not go on showing values that
        // were refused. Other edits stay on the page, though they are not stored either.
        m_strUpperRow = QString::number(s->m_nExcelUpperRow);
        m_strLeftColumn = QString::number(s->m_nExcelLeftColumn);
        m_nVolumeType = s->m_nVolumeType;
        DoDataExchange(false);
        return true;
    }

    s->m_bExcelCloseOnExit = m_bCloseOnExit;
    s->m_bUseRange = m_bUseRange;
    s->m_strExcelFile = m_strFile;
    s->m_strExcelBook = m_strBook;
    s->m_strExcelSheet = m_strSheet;
    // The board and code of the list's choice, not of the instrument: with all boards listed the
    // board is empty here although the security has one. LoadSlot starts from this pair next time.
    s->m_strSecBoard = m_strBoard;
    s->m_strSecCode = m_strCode;
    s->m_strSymbol = m_strSymbol;
    if (layoutChanged) {
        s->m_nExcelUpperRow = upperRow;
        s->m_nExcelLeftColumn = leftColumn;
        s->m_nVolumeType = m_nVolumeType;
    }

    // Acts only on a real change between off and on; pressing OK again with Active ticked does not
    // start the export a second time.
    if ((m_bActive != 0) != (s->m_nMetastock != 0)) {
        // The new state is set before the call, and file, sheet and layout are in the session by
        // then, so the export works with the values just entered.
        s->m_nMetastock = m_bActive;
        s->ExportQuotesToExcel();
        // As the export left them: a start that failed is off again.
        m_strFile = s->m_strExcelFile;
        m_strBook = s->m_strExcelBook;
        m_strSheet = s->m_strExcelSheet;
        m_bActive = s->m_nMetastock != 0 ? 1 : 0;
        DoDataExchange(false);
        // The file field and the browse button depend on the session's export state, which has
        // just changed.
        ApplyEnabling();
    }
    // No spreadsheet program shows the workbook here: the switch is kept
    // for the profile only.
    s->m_bExcelHidden = m_bHidden;

    // Written after the switch and from the session, so the profile records the outcome: if Active
    // was ticked but the start failed, Metastock is stored as 0.
    if (CProfile* p = AppProfile()) {
        const QString section = QStringLiteral("Metastock\\") + FormatUInt02(uint32_t(m_nSlot));
        // Both helpers bind the profile and this slot's section, so the lines below cannot write
        // to a different section by mistake.
        const auto writeInt = [&](const char* key, int value) { p->WriteProfileInt(section, QLatin1String(key), value); };
        const auto writeText = [&](const char* key, const QString& value) {
            p->WriteProfileString(section, QLatin1String(key), value);
        };
        writeInt("Metastock", s->m_nMetastock);
        writeInt("ExcelHidden", s->m_bExcelHidden);
        writeInt("ExcelCloseOnExit", s->m_bExcelCloseOnExit);
        writeInt("UseRange", s->m_bUseRange);
        writeText("ExcelFile", s->m_strExcelFile);
        writeText("ExcelBook", s->m_strExcelBook);
        writeText("ExcelSheet", s->m_strExcelSheet);
        writeInt("ExcelUpperRow", s->m_nExcelUpperRow);
        writeInt("ExcelLeftColumn", s->m_nExcelLeftColumn);
        writeText("SecBoard", s->m_strSecBoard);
        writeText("SecCode", s->m_strSecCode);
        writeText("Symbol", s->m_strSymbol);
        writeInt("VolumeType", s->m_nVolumeType);
        // Flushed once, after the last entry, so the settings go out together.
        p->Flush();
    }
    return true;
}
