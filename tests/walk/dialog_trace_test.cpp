// The walk judges a dialog's button by what the dialog shows before and
// after the trader's click (DialogTrace.h): a button that changes a field,
// a check, a list, a label, which controls are enabled or a self-drawn
// sample leaves a trace, and a dead button leaves none, though its click
// takes the focus and makes it the dialog's default button.
#include "DialogTrace.h"

#include "controls/PropertyGrid.h"

#include "tests/support/RealInput.h"
#include "tests/walk/support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// A sample of a colour, drawn by itself, as a chart editor's preview is.
class CSample : public QWidget {
public:
    QColor colour = Qt::red;
    CSample() { setMinimumSize(60, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), colour);
    }
};

// A dialog of the kind the walk meets: a field, a check, a choice, a list,
// a label, tabs and a sample, and one button per kind of effect.
struct Dialog {
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    QLineEdit* field = new QLineEdit(QStringLiteral("100"));
    QCheckBox* check = new QCheckBox(QStringLiteral("Confirm"));
    QComboBox* choice = new QComboBox;
    QListWidget* list = new QListWidget;
    QLabel* note = new QLabel(QStringLiteral("Ready"));
    QTabWidget* tabs = new QTabWidget;
    CSample* sample = new CSample;
    CPropertyGrid* properties = new CPropertyGrid;
    int lineWidth = -1;
    QPushButton* first = nullptr;

    Dialog()
    {
        choice->addItems({QStringLiteral("Day"), QStringLiteral("Week")});
        list->addItems({QStringLiteral("BRVK"), QStringLiteral("TQBR")});
        tabs->addTab(new QWidget, QStringLiteral("Lines"));
        tabs->addTab(new QWidget, QStringLiteral("Colours"));
        lineWidth = properties->AddIntItem(properties->AddSection(QStringLiteral("Line")), QStringLiteral("Width"), 3);
        auto* grid = new QGridLayout(dialog.get());
        int row = 0;
        for (QWidget* w : std::initializer_list<QWidget*>{field, check, choice, list, note, tabs, sample, properties})
            grid->addWidget(w, row++, 0);
        dialog->setWindowTitle(QStringLiteral("Options"));
    }

    // A button in the dialog's second column that does `effect` when clicked.
    QPushButton* Button(const QString& text, std::function<void()> effect)
    {
        auto* button = new QPushButton(text);
        auto* grid = static_cast<QGridLayout*>(dialog->layout());
        grid->addWidget(button, grid->rowCount(), 1);
        QObject::connect(button, &QPushButton::clicked, dialog.get(), std::move(effect));
        if (!first)
            first = button;
        return button;
    }

    void Show()
    {
        dialog->show();
        realinput::PumpUntil([this] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }, 5000);
        field->setFocus();
    }
};

TEST(DialogTrace, ADeadButtonLeavesNoTraceThoughItTakesTheFocusAndTheDefault)
{
    WidgetApp();
    Dialog d;
    QPushButton* dead = d.Button(QStringLiteral("Apply"), [] {});
    d.Button(QStringLiteral("OK"), [] {})->setDefault(true);
    d.Show();
    ASSERT_FALSE(dead->hasFocus());
    const QString before = walk::DialogTrace(d.dialog.get());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(realinput::Click(dead));
        EXPECT_TRUE(dead->hasFocus());
        EXPECT_EQ(walk::DialogTrace(d.dialog.get()), before) << "click " << i + 1;
    }
}

TEST(DialogTrace, EachKindOfEffectLeavesATrace)
{
    WidgetApp();
    struct Case {
        const char* button;
        std::function<void(Dialog&)> effect;
    };
    const Case cases[] = {
        {"Clear", [](Dialog& d) { d.field->clear(); }},
        {"Check", [](Dialog& d) { d.check->setChecked(true); }},
        {"Next period", [](Dialog& d) { d.choice->setCurrentIndex(1); }},
        {"Add", [](Dialog& d) { d.list->addItem(QStringLiteral("SBER")); }},
        {"Rename", [](Dialog& d) { d.list->item(0)->setText(QStringLiteral("brvk")); }},
        {"Select", [](Dialog& d) { d.list->setCurrentRow(1); }},
        {"Say", [](Dialog& d) { d.note->setText(QStringLiteral("Saved")); }},
        {"Lock", [](Dialog& d) { d.field->setEnabled(false); }},
        {"Hide", [](Dialog& d) { d.check->hide(); }},
        {"Colours", [](Dialog& d) { d.tabs->setCurrentIndex(1); }},
        {"Blue", [](Dialog& d) {
             d.sample->colour = Qt::blue;
             d.sample->update();
         }},
        {"Stop", [](Dialog& d) { d.first->setText(QStringLiteral("Start")); }},
        {"Reset", [](Dialog& d) { d.properties->SetItemInt(d.lineWidth, 1); }},
    };
    for (const Case& c : cases) {
        Dialog d;
        Dialog* self = &d;
        QPushButton* button = d.Button(QString::fromLatin1(c.button), [self, &c] { c.effect(*self); });
        d.Show();
        const QString before = walk::DialogTrace(d.dialog.get());
        ASSERT_TRUE(realinput::Click(button)) << c.button;
        EXPECT_NE(walk::DialogTrace(d.dialog.get()), before) << c.button;
    }
}

} // namespace
