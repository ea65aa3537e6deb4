/*
 * Builds the HTML page options dialog and carries values between its controls and m_options. The
 * constructor creates the named controls first and then arranges them in group boxes, with no
 * option values in them yet. DoModal reaches OnInitDialog, which loads the record the caller has
 * filled and then greys out what the switches turn off. OK runs accept(), which writes the
 * controls back to the record before the dialog ends; Cancel skips that step, so m_options stays
 * as the caller filled it.
 */
#include "tableviews/export/dialogs/HtmlOptions.h"

#include "controls/ColorPicker.h"
#include "tableviews/export/dialogs/DialogIds.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ExportDialogIds;

namespace {

// The object name by which a control can be looked up: id 7 gives "ctl7". The up-down buttons
// build the same form in their own constructor.
QString Ctl(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

QLineEdit* NumberEdit(int id, QWidget* parent)
{
    // The narrow maximum width leaves room for the arrows and a unit beside the edit; the text is
    // not restricted to digits here, EditNumber sorts that out on saving.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(Ctl(id));
    edit->setMaximumWidth(56);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// An edit and its up-down buttons side by side.
QWidget* WithSpin(QLineEdit* edit, CUpDown* spin, QWidget* parent, const QString& unit = QString())
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // Both were created as children of the dialog. They move into the box together, so the arrows
    // and the edit they point to are also destroyed together.
    edit->setParent(box);
    spin->setParent(box);
    row->addWidget(edit);
    row->addWidget(spin);
    // Without a unit no label is made; of the three calls below only the refresh period passes
    // one.
    if (!unit.isEmpty()) {
        row->addSpacing(4);
        row->addWidget(new QLabel(unit, box));
    }
    // Takes up the spare width, so that the arrows stay next to the edit when the grid column
    // grows.
    row->addStretch(1);
    return box;
}

} // namespace

CHtmlOptions::CHtmlOptions(int slot, QWidget* parent) : CSlotDialog(slot, QStringLiteral("HTML Options"), parent)
{
    // The base destructor does this, so the slot becomes the current one after Cancel as well as
    // after OK.
    SetBecomesCurrentSlot(true);

    m_pStandardPage = Check(kStandardPage, QStringLiteral("Standard Page"));
    m_pHeading = Check(kHeading, QStringLiteral("Heading:"));
    m_pFieldCaption = Check(kHtmlFieldCaption, QStringLiteral("Full Field Caption"));
    m_pEvenRow = Check(kEvenRow, QStringLiteral("Even Rows:"));
    m_pBorder = Check(kBorder, QStringLiteral("Grid:"));
    m_pRefresh = NumberEdit(kAutoRefresh, this);
    m_pHeaderSize = NumberEdit(kHeaderSize, this);
    m_pContentSize = NumberEdit(kContentSize, this);
    // The arrows keep a pointer to their edit and take their height from it, so the three edits
    // have to exist before these lines.
    m_pRefreshSpin = new CUpDown(m_pRefresh, kAutoRefreshSpin, this);
    m_pHeaderSizeSpin = new CUpDown(m_pHeaderSize, kHeaderSizeSpin, this);
    m_pContentSizeSpin = new CUpDown(m_pContentSize, kContentSizeSpin, this);
    m_pHeadingText = new QLineEdit(this);
    m_pHeadingText->setObjectName(Ctl(kHeadingText));
    m_pHeadingText->setMinimumWidth(260);
    // The second argument is the button's automatic colour, not the current one, which UpdateData
    // loads later. The values are all greys with three equal bytes, such as 0xE0E0E0, so the order
    // of red and blue in a COLORREF makes no difference here; it would for any other colour.
    m_pPageBkg = Colour(kPageBkg, 0xFFFFFF);
    m_pHeaderText = Colour(kHeaderText, 0);
    m_pHeaderBkg = Colour(kHeaderBkg, 0xE0E0E0);
    m_pContentText = Colour(kContentText, 0);
    m_pContentBkg = Colour(kContentBkg, 0xFFFFFF);
    m_pEvenRowBkg = Colour(kEvenRowBkg, 0xF0F0F0);
    m_pBorderColor = Colour(kBorderColor, 0xC0C0C0);

    // The labels start as children of the dialog; adding them to a grid hands them to the group
    // box that owns the grid.
    auto label = [this](const QString& text) { return new QLabel(text, this); };

    auto* page = new QGroupBox(QStringLiteral("HTML Page"), this);
    auto* pageGrid = new QGridLayout(page);
    pageGrid->addWidget(m_pStandardPage, 0, 0, 1, 2);
    pageGrid->addWidget(label(QStringLiteral("Refresh every:")), 1, 0);
    pageGrid->addWidget(WithSpin(m_pRefresh, m_pRefreshSpin, page, QStringLiteral("s")), 1, 1);
    pageGrid->addWidget(label(QStringLiteral("Background:")), 2, 0);
    pageGrid->addWidget(m_pPageBkg, 2, 1);
    pageGrid->setColumnStretch(1, 1);

    // This row has no parent yet; it gets one when it is added to the dialog's layout at the end.
    auto* heading = new QHBoxLayout;
    heading->addWidget(m_pHeading);
    heading->addWidget(m_pHeadingText, 1);

    auto* header = new QGroupBox(QStringLiteral("Table Header"), this);
    auto* headerGrid = new QGridLayout(header);
    headerGrid->addWidget(label(QStringLiteral("Foreground:")), 0, 0);
    headerGrid->addWidget(m_pHeaderText, 0, 1);
    headerGrid->addWidget(label(QStringLiteral("Background:")), 1, 0);
    headerGrid->addWidget(m_pHeaderBkg, 1, 1);
    headerGrid->addWidget(label(QStringLiteral("Font Size:")), 2, 0);
    headerGrid->addWidget(WithSpin(m_pHeaderSize, m_pHeaderSizeSpin, header), 2, 1);
    headerGrid->addWidget(m_pFieldCaption, 3, 0, 1, 2);
    headerGrid->setRowStretch(4, 1);
    headerGrid->setColumnStretch(1, 1);

    auto* content = new QGroupBox(QStringLiteral("Table Content"), this);
    auto* contentGrid = new QGridLayout(content);
    contentGrid->addWidget(label(QStringLiteral("Foreground:")), 0, 0);
    contentGrid->addWidget(m_pContentText, 0, 1);
    contentGrid->addWidget(label(QStringLiteral("Background:")), 1, 0);
    contentGrid->addWidget(m_pContentBkg, 1, 1);
    contentGrid->addWidget(label(QStringLiteral("Font Size:")), 2, 0);
    contentGrid->addWidget(WithSpin(m_pContentSize, m_pContentSizeSpin, content), 2, 1);
    contentGrid->addWidget(m_pEvenRow, 3, 0);
    contentGrid->addWidget(m_pEvenRowBkg, 3, 1);
    contentGrid->addWidget(m_pBorder, 4, 0);
    contentGrid->addWidget(m_pBorderColor, 4, 1);
    contentGrid->setColumnStretch(1, 1);

    auto* tables = new QHBoxLayout;
    tables->addWidget(header, 1);
    tables->addWidget(content, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The standard buttons get the same kind of name as the other controls, so they can be found
    // by id too.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(Ctl(kOk));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(Ctl(kCancel));
    // Only accept() is overridden. Cancel goes straight to QDialog::reject and from there to
    // done(), without touching m_options.
    connect(buttons, &QDialogButtonBox::accepted, this, &CHtmlOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CHtmlOptions::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page);
    layout->addLayout(heading);
    layout->addLayout(tables);
    layout->addWidget(buttons);

    // These four switches have dependent controls; the field caption box has none and is left out.
    // The clicked signal comes from the user and not from setChecked, which is why OnInitDialog
    // calls UpdateControls itself after loading.
    for (QCheckBox* box : {m_pStandardPage, m_pBorder, m_pHeading, m_pEvenRow})
        connect(box, &QCheckBox::clicked, this, &CHtmlOptions::UpdateControls);
}

QCheckBox* CHtmlOptions::Check(int id, const QString& text)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(Ctl(id));
    return box;
}

// The automatic colour is fixed per button at creation; SetColor and GetColor in UpdateData deal
// with the chosen one.
CColorButton* CHtmlOptions::Colour(int id, COLORREF automatic)
{
    auto* button = new CColorButton(this);
    button->setObjectName(Ctl(id));
    button->SetDefaultColor(automatic);
    // Hovering over a colour of the pop-up already shows it.
    button->SetTrackSelection(true);
    button->setMinimumWidth(90);
    return button;
}

// The record is loaded before UpdateControls, which reads the check boxes. Both steps run even if
// the slot refused the window; the returned result then makes DoModal give up before anything is
// shown.
bool CHtmlOptions::OnInitDialog()
{
    const bool registered = CSlotDialog::OnInitDialog();
    UpdateData(false);
    UpdateControls();
    return registered;
}

// The three tables pair each control with its field and serve both directions, so a new option of
// these kinds needs one row and cannot be loaded but forgotten on saving. Greyed controls are
// saved too: a heading text survives while its switch is off.
void CHtmlOptions::UpdateData(bool save)
{
    // A reference, not a copy: the pointers in the tables lead straight into m_options.
    HTML_OPTIONS& h = m_options;
    const std::pair<QCheckBox*, int*> switches[] = {{m_pStandardPage, &h.HtmlStandardPage},
                                                    {m_pHeading, &h.HtmlHeading1},
                                                    {m_pBorder, &h.HtmlBorder},
                                                    {m_pEvenRow, &h.HtmlEvenRow},
                                                    {m_pFieldCaption, &h.FieldCaption}};
    const std::pair<QLineEdit*, int*> numbers[] = {
        {m_pRefresh, &h.HtmlAutoRefresh}, {m_pHeaderSize, &h.HtmlHeaderSize}, {m_pContentSize, &h.HtmlContentSize}};
    const std::pair<CColorButton*, COLORREF*> colours[] = {
        {m_pPageBkg, &h.HtmlPageBkg},         {m_pHeaderText, &h.HtmlHeaderText},
        {m_pHeaderBkg, &h.HtmlHeaderBkg},     {m_pContentText, &h.HtmlContentText},
        {m_pContentBkg, &h.HtmlContentBkg},   {m_pEvenRowBkg, &h.HtmlEvenRowBkg},
        {m_pBorderColor, &h.HtmlBorderColor}};
    // Any non-zero switch loads as checked but is saved as 1, so a 5 comes back as 1. An edit that
    // holds no number is saved as 0.
    if (save) {
        for (const auto& [box, value] : switches)
            *value = box->isChecked() ? 1 : 0;
        for (const auto& [edit, value] : numbers)
            *value = EditNumber(edit);
        // An automatic choice stores the colour it stands for.
        for (const auto& [button, value] : colours)
            *value = button->GetColor();
        // The only text option, so it has no table and is handled by hand in both directions.
        h.HtmlHeading1Text = m_pHeadingText->text();
        return;
    }
    for (const auto& [box, value] : switches)
        box->setChecked(*value != 0);
    for (const auto& [edit, value] : numbers)
        edit->setText(QString::number(*value));
    for (const auto& [button, value] : colours)
        button->SetColor(*value);
    m_pHeadingText->setText(h.HtmlHeading1Text);
}

void CHtmlOptions::UpdateControls()
{
    const bool standard = m_pStandardPage->isChecked();
    // The list type is spelled out because the three pointers have different classes and no common
    // type could be deduced. Greying a control keeps its content, so checking the switch again
    // brings the old values back into use.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pRefresh, m_pRefreshSpin, m_pPageBkg})
        w->setEnabled(standard);
    m_pHeadingText->setEnabled(m_pHeading->isChecked());
    m_pBorderColor->setEnabled(m_pBorder->isChecked());
    m_pEvenRowBkg->setEnabled(m_pEvenRow->isChecked());
}

// The controls are read while the dialog is still registered with its slot. The base call then
// leads to done(), which unregisters it and ends the loop in DoModal.
void CHtmlOptions::accept()
{
    UpdateData(true);
    CSlotDialog::accept();
}
