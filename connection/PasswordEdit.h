#pragma once
// Password fields of the connection dialogs: the echo character U+25CF and
// the push-like "Show" button beside each field that shows the text in clear
// (bitmap 477) or hides it again (bitmap 478).
class QAbstractButton;
class QLineEdit;
class QWidget;

// Makes the field a password field with the U+25CF echo character.
void PreparePasswordEdit(QLineEdit* edit);
// The push-like "Show" button: checkable, carrying the hidden-state picture.
QAbstractButton* MakeShowButton(int controlId, QWidget* parent);
// Shows the field's text in clear when `shown`, else hidden; the button
// shows the picture of that state.
void ShowPasswordText(QLineEdit* edit, QAbstractButton* button, bool shown);

inline constexpr int kBitmapPasswordShown = 477;
inline constexpr int kBitmapPasswordHidden = 478;
