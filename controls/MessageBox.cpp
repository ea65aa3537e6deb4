#include "controls/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void PlatformMessageBox(QWidget* owner, const QString& text)
{
    QMessageBox::warning(owner, QApplication::applicationDisplayName(), text);
}

MessageBoxHandler& CurrentHandler()
{
    static MessageBoxHandler handler = PlatformMessageBox;
    return handler;
}

} // namespace

void MessageBoxOk(QWidget* owner, const QString& text)
{
    CurrentHandler()(owner, text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = CurrentHandler();
    CurrentHandler() = handler ? std::move(handler) : MessageBoxHandler(PlatformMessageBox);
    return previous;
}
