#pragma once
// The plain message box the controls show when something they were asked to
// build fails. Tests and unattended runs replace the handler, since a modal
// box would wait for a user.
#include <QString>

#include <functional>

class QWidget;

using MessageBoxHandler = std::function<void(QWidget* owner, const QString& text)>;

// Shows `text` with an OK button, modally over `owner`.
void MessageBoxOk(QWidget* owner, const QString& text);
// Replaces the handler; an empty one restores the platform box. Returns the
// handler that was in use.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

class QPlainTextEdit;

// Sizes a read-only text view of a box to its text: as wide as its longest
// line between `minWidth` and `maxWidth` (longer lines wrap at words), and
// as high as its lines up to `maxLines` (more scroll), so that a one-line
// reply shows no empty area under it.
void FitTextViewToText(QPlainTextEdit* view, int minWidth, int maxWidth, int maxLines);
