#pragma once
// The MDI child windows of every slot and the list the shell keeps of them
// (the child-window registry). Table, plot and chart windows derive their
// frames from CChildFrameBase: a frame takes the pending window parameters
// and the current slot while it is created, enters the registry, and leaves
// it when it is destroyed. The shell finds, shows, hides and closes a slot's
// windows through the registry only.
#include "app/ShellRegistry.h"
#include "session/SessionHost.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QMdiSubWindow>
#include <QString>

class CSlotPayload;
struct TableDisplayOptions;

// The client of a window with a bar of its own (a table's filter bar, a
// chart's): the bar is no toolbar a trader hides from a menu of bars (the
// window's own menus do that), so a right click on it offers no such menu,
// which would name the bar by its window title (a table's code).
class CFrameClient : public QMainWindow {
public:
    QMenu* createPopupMenu() override { return nullptr; }
};

class CChildFrameBase : public QMdiSubWindow {
    Q_OBJECT
public:
    // Copies the parameters (the two texts are consumed by the opener) and
    // enters the registry.
    CChildFrameBase(int slot, const PendingWindowParams& params, QWidget* parent = nullptr);
    ~CChildFrameBase() override;

    int SlotIndex() const { return m_nSlot; }
    // An empty kind reads as "MAIN".
    QString WindowKind() const { return m_strKind; }
    // The table a table window shows (its kind); empty for other windows.
    QString TableName() const;
    // The security key of an order-book window; empty for others.
    QString SecurityKey() const { return m_strSecurity; }
    void SetSecurityKey(const QString& key) { m_strSecurity = key; }
    // The board and code of a security window (real-time charts).
    QString SecurityBoard() const { return m_strBoard; }
    QString SecurityCode() const { return m_strCode; }
    // A window whose security the user changes (a history chart) says so.
    void SetSecurityBoardAndCode(const QString& board, const QString& code)
    {
        m_strBoard = board;
        m_strCode = code;
    }
    QString SettingsName() const { return m_strName; }
    int64_t DataWord() const { return m_nData; }
    int Space() const { return m_nSpace; }
    void SetSpace(int space) { m_nSpace = space; }
    // A chart window whose settings are not to be saved when it goes.
    bool NoSave() const { return m_bNoSave; }
    void SetNoSave(bool noSave) { m_bNoSave = noSave; }
    // The flag the show/hide commands store in each window of the table.
    bool ShownFlag() const { return m_bShown; }
    void SetShownFlag(bool shown) { m_bShown = shown; }

    // What the title bar of the main window shows after "->".
    virtual QString DocumentTitle() const;
    // Binds the field chooser to this window's view.
    virtual void RefreshFieldChooser() {}
    // Repaints the view at once (a table view its list too).
    virtual void RepaintView();
    // Saves the window's state for the next start of the slot.
    virtual void SaveWindowState() {}
    // History chart windows of their own data stay open when their slot closes.
    virtual bool KeepsOwnData() const { return false; }
    // A message of the slot to the window's view (WM_SLOT_DATALOADED,
    // WM_METASTOCK_SECURITYADDED with its database as the payload); a view
    // that has no use for it ignores it. The payload, when there is one,
    // lives while the call runs.
    virtual void OnSlotNotice(int message, int wparam, int lparam, const CSlotPayload* payload)
    {
        (void)message;
        (void)wparam;
        (void)lparam;
        (void)payload;
    }
    // The window's slot becomes the current one.
    virtual void ActivateSlot();
    // The look of a table window; false for windows that have none.
    virtual bool GetDisplayOptions(TableDisplayOptions& options) const { (void)options; return false; }
    // Applies the look at once. A font other than the window's turns its
    // system font off, in `options` too.
    virtual void SetDisplayOptions(TableDisplayOptions& options) { (void)options; }
    // The kind of the window's view as the session tells views apart: a
    // table window's is a table view.
    virtual SlotViewKind ViewKind() const
    {
        return TableName().isEmpty() ? SlotViewKind::None : SlotViewKind::Table;
    }
    // The active view is a real-time chart: a chart window's own, or a chart
    // pane of a table window.
    virtual bool HasActiveChart() const { return ViewKind() == SlotViewKind::RealTimeChart; }
    // Brings the states of the window's own buttons up to date, as the main
    // window does with its commands after each of them: a session closed or
    // a lock changes what they may do.
    virtual void UpdateCommandStates() = 0;
    // Renews the title of the view. A table view renews it on the
    // data-loaded notice, which is what the default hands it.
    virtual void UpdateViewTitle();
    // The main window's "Toolbar" (32777) and "Statusbar" (32776) act on
    // the active window's own bars: runs the command when `run`, tells
    // whether the bar is shown in `checked`; false for a window without such
    // a bar, which is what a window of no bars answers.
    virtual bool FrameBarCommand(int id, bool run, bool* checked)
    {
        (void)id;
        (void)run;
        (void)checked;
        return false;
    }
    // The main window's "Print..." (57607) and "Print Preview" (57609) print
    // the active window's view: runs the command when `run`, tells whether
    // the view's rule enables it in `enabled`; false for a window whose view
    // prints nothing, which is what a window without a printed view answers.
    virtual bool ViewPrintCommand(int id, bool run, bool* enabled)
    {
        (void)id;
        (void)run;
        (void)enabled;
        return false;
    }
    // A notice to the real-time chart that is the active view; a window
    // without one ignores it.
    virtual void NotifyChart(ChartNotice notice, int slot) { (void)notice; (void)slot; }
    // The help page F1 opens: the page of the window's table (plot and
    // history chart windows have theirs too; real-time charts the contents).
    virtual QString HelpPageName() const;

    // At least the size the window was first shown at: Window > Cascade
    // gives each window its size hint, which of a bare frame is little more
    // than its title bar.
    QSize sizeHint() const override;

    // Ends the window for "Close Windows" and "Delete" without recording a
    // trader's close for the slot's next start. Saves what it saves on
    // going. While code of any window still runs (a menu's command, a
    // dialog, a transaction's wait) the window only leaves: it is hidden,
    // what runs over it is cancelled, it is out of every list at once, and
    // it is deleted once that code has returned (controls/LoopGuard.h).
    void EndWindow();
    // True once the window has ended and only waits to be deleted.
    bool IsEnding() const { return m_bEndWanted; }

protected:
    void showEvent(QShowEvent* event) override;
    // F1 anywhere in the window opens its help page.
    void keyPressEvent(QKeyEvent* event) override;
    // The user's closing of a window is recorded for the next start of its
    // slot, unless the slot is closing its windows itself.
    void closeEvent(QCloseEvent* event) override;

private:
    int m_nSlot;
    QString m_strKind;
    QString m_strName;
    QString m_strSecurity;
    QString m_strBoard;
    QString m_strCode;
    int64_t m_nData = 0;
    int m_nSpace = 0;
    bool m_bShown = true;
    bool m_bNoSave = false;
    QSize m_firstShownSize;
    // Put in its place of the last exit's stacking, once, as it first shows.
    bool m_bStackPlaced = false;
    bool m_bEndWanted = false;

    // Hides the window, cancels the dialogs and menus that run over it and
    // takes it out of every list of windows.
    void Leave();
};

// Every child frame alive, in the order they were created.
const QList<CChildFrameBase*>& ChildFrames();
// The registered frame of a widget (a frame or anything inside one); null when none.
CChildFrameBase* FindChildFrame(const QWidget* widget);
// The slot's frames showing the table (any security when `security` is empty).
QList<CChildFrameBase*> FindTableFrames(int slot, const QString& table, const QString& security = QString());
bool HasTableWindow(int slot, const QString& table, const QString& security = QString());
// Whether a window of the slot shows the table to the trader now (open, not
// hidden, not ending): what the table's command shows pressed and toggles by.
bool ShowsTableWindow(int slot, const QString& table);
