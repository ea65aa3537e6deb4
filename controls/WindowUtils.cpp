#include "controls/WindowUtils.h"

#include "platform/HappensBefore.h"

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QPointer>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>

namespace {

// Watches the events a pump dispatches for the two things its callers stop
// on: the application being asked to quit, and the user pressing Escape.
class PumpWatch : public QObject {
public:
    explicit PumpWatch(bool stopOnEscape) : m_stopOnEscape(stopOnEscape)
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~PumpWatch() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    bool quitting() const { return m_quitting || QCoreApplication::closingDown(); }
    bool escaped() const { return m_escaped; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The pump's events include what other threads posted: taken over
        // before the event's type is read (platform/HappensBefore.h).
        TakeOver(watched);
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            m_quitting = true;
            StopPumping();
        } else if (m_stopOnEscape && !m_escaped && event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_escaped = true;
            StopPumping();
        }
        return false;  // the event is still delivered
    }

private:
    static void StopPumping()
    {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->interrupt();
    }

    bool m_stopOnEscape;
    bool m_quitting = false;
    bool m_escaped = false;
};

QString PlatformFolderPicker(QWidget* owner, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly);
}

FolderPicker& CurrentFolderPicker()
{
    static FolderPicker picker = PlatformFolderPicker;
    return picker;
}

} // namespace

void EndIfEndedWhileOpening(QDialog* dialog)
{
    if (!dialog || dialog->isVisible())
        return;
    const QPointer<QDialog> ended(dialog);
    const int result = dialog->result();
    QMetaObject::invokeMethod(
        dialog,
        [ended, result] {
            if (!ended || ended->isVisible())
                return;
            // done() ends the loop only for a dialog shown: shown once more
            // off the screen, then ended.
            ended->setAttribute(Qt::WA_DontShowOnScreen, true);
            ended->show();
            ended->QDialog::done(result);
        },
        Qt::QueuedConnection);
}

int PumpMessages()
{
    PumpWatch watch(false);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return watch.quitting() ? 0 : 1;
}

int PumpMessagesUntilEscape()
{
    PumpWatch watch(true);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (watch.quitting())
        return 0;
    return watch.escaped() ? 1 : 0;
}

void SetComboReadOnly(QComboBox* combo, bool readOnly)
{
    combo->setEnabled(!readOnly);
    if (QLineEdit* edit = combo->lineEdit())
        edit->setReadOnly(readOnly);
}

void SetComboExReadOnly(QComboBox* combo, bool readOnly)
{
    SetComboReadOnly(combo, readOnly);
}

FolderPicker SetFolderPicker(FolderPicker picker)
{
    FolderPicker previous = std::move(CurrentFolderPicker());
    CurrentFolderPicker() = picker ? std::move(picker) : FolderPicker(PlatformFolderPicker);
    return previous;
}

bool BrowseForFolder(QWidget* owner, const QString& title, QString& path)
{
    const QString picked = CurrentFolderPicker()(owner, title, path);
    if (picked.isEmpty())
        return false;
    path = QDir::toNativeSeparators(picked);
    return true;
}
