#pragma once
// The controls the option pages build alike, each named "ctl<id>".
#include <QString>

#include <initializer_list>

class CComboBoxAuto;
class CStepUpDown;
class QCheckBox;
class QLineEdit;
class QWidget;

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text);
// An edit of a fixed width (none when `width` is 0).
QLineEdit* MakeEdit(QWidget* parent, int id, int width = 70);
CStepUpDown* MakeSpin(QWidget* parent, int id);
// An edit with its up-down and a unit text, in one row.
QWidget* NumberRow(QLineEdit* edit, CStepUpDown* spin, const QString& unit = QString());
// The page's "Slot:" selector: an editable, auto-completing combo.
CComboBoxAuto* MakeSlotSelector(QWidget* parent, int id);

// The pages' data exchange of check boxes (stored 0 or 1) and edits. An
// edit is written only when its text differs, so that its cursor stays.
struct CheckValue {
    QCheckBox* box;
    int* value;
};
struct EditValue {
    QLineEdit* edit;
    QString* value;
};
void ExchangeValues(bool save, std::initializer_list<CheckValue> checks, std::initializer_list<EditValue> edits);
