/*
 * Sets up password fields and the buttons that reveal them. ShowPasswordText keeps a field's echo
 * mode and its button's state and picture in step.
 */
#include "connection/PasswordEdit.h"

#include "resources/ResourceImages.h"

#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

void PreparePasswordEdit(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // The number is a Unicode code point: 9679 is U+25CF, a black circle.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 9679; }"));
}

QAbstractButton* MakeShowButton(int controlId, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("ctl%1").arg(controlId));
    button->setText(QStringLiteral("Show"));
    button->setToolTip(QStringLiteral("Show"));
    button->setCheckable(true);
    button->setIconSize(QSize(15, 15));
    // A mouse click leaves the focus in the field being typed in.
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(QIcon(LoadResBitmap(kBitmapPasswordHidden)));
    return button;
}

void ShowPasswordText(QLineEdit* edit, QAbstractButton* button, bool shown)
{
    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    // setChecked does not emit clicked, so a clicked handler may call this without looping.
    button->setChecked(shown);
    button->setIcon(QIcon(LoadResBitmap(shown ? kBitmapPasswordShown : kBitmapPasswordHidden)));
    edit->update();
}
