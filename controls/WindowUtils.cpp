#include "controls/WindowUtils.h"

#include "platform/HappensBefore.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <QPointer>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>

#include <algorithm>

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

namespace {

const QScreen* ScreenOf(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen && window->parentWidget())
        screen = window->parentWidget()->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

QMargins FrameOf(const QWidget* window)
{
    const QWindow* handle = window->isWindow() ? window->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

QRect ScreenRoom(const QWidget* window)
{
    const QScreen* screen = window ? ScreenOf(window) : nullptr;
    return screen ? screen->availableGeometry() - FrameOf(window) : QRect();
}

namespace {

// A layout item that holds buttons and nothing else (spacing aside): the
// row of OK and Cancel at the bottom of a dialog.
bool HoldsOnlyButtons(QLayoutItem* item)
{
    if (!item)
        return false;
    if (QWidget* w = item->widget())
        return qobject_cast<QDialogButtonBox*>(w) || qobject_cast<QAbstractButton*>(w);
    QLayout* layout = item->layout();
    if (!layout)
        return false;
    bool buttons = false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* inner = layout->itemAt(i);
        if (inner->spacerItem())
            continue;
        if (!HoldsOnlyButtons(inner))
            return false;
        buttons = true;
    }
    return buttons;
}

// The window's layout and what it manages move into a scroll area that
// fills the window; the row of buttons at the bottom stays below it.
void ScrollContents(QWidget* window)
{
    QLayout* layout = window->layout();
    const QMargins margins = layout->contentsMargins();
    QLayoutItem* buttons = nullptr;
    if (layout->count() > 1 && HoldsOnlyButtons(layout->itemAt(layout->count() - 1)))
        buttons = layout->takeAt(layout->count() - 1);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("vlFitContent"));
    content->setLayout(layout);   // takes the layout and the controls it manages
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("vlFitScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);
    if (!buttons)
        return;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
    if (QLayout* inner = buttons->layout()) {
        row->addLayout(inner);
    } else {
        row->addWidget(buttons->widget());
        delete buttons;
    }
    outer->addLayout(row);
}

} // namespace

void FitToScreen(QWidget* window)
{
    if (!window)
        return;
    const QRect room = ScreenRoom(window);
    if (room.isEmpty())
        return;
    if (QLayout* layout = window->layout(); layout && !window->findChild<QScrollArea*>(QStringLiteral("vlFitScroll"))) {
        layout->activate();
        const QSize needed = layout->totalMinimumSize();
        if (needed.width() > room.width() || needed.height() > room.height()) {
            const QSize wanted = layout->totalSizeHint();
            ScrollContents(window);
            window->layout()->activate();
            // As much of the contents as the room shows, the scroll bars' room with it.
            window->resize(wanted.boundedTo(room.size()));
        }
    }
    const QSize minimum = window->minimumSize();
    if (minimum.width() > room.width() || minimum.height() > room.height())
        window->setMinimumSize(minimum.boundedTo(room.size()));
    const QSize size = window->size().boundedTo(room.size());
    if (size != window->size())
        window->resize(size);
    if (!window->isWindow())
        return;
    // Where the window system places a window not yet shown is its own
    // affair; one shown (or placed by its code) moves back onto the screen.
    if (window->isVisible() || window->testAttribute(Qt::WA_Moved)) {
        const QRect screen = ScreenOf(window)->availableGeometry();
        const QRect frame = window->frameGeometry();
        const QPoint at(std::max(screen.left(), std::min(frame.left(), screen.right() + 1 - frame.width())),
                        std::max(screen.top(), std::min(frame.top(), screen.bottom() + 1 - frame.height())));
        if (at != frame.topLeft())
            window->move(at);
    }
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
