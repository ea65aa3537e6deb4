#pragma once
// Commands by their numeric ids, each with its handler and its update rule:
// the rule sets the enabled and checked state before a menu shows, on the
// frame's update timer, and right before the command runs, so that a greyed
// command cannot be invoked through an accelerator either. A command without
// a handler is greyed.
#include <QString>

#include <functional>
#include <unordered_map>

struct CmdState {
    bool enabled = true;
    bool checked = false;
    bool checkable = false;   // the rule set a check state
    // Why the command is greyed, in the trader's words: its menu item's
    // tooltip and the status bar say it while the pointer rests there.
    QString reason;
    void Enable(bool on) { enabled = on; }
    void SetCheck(bool on) { checked = on; checkable = true; }
    // Greys the command when `why` is not empty, saying why.
    void GreyIf(bool grey, const QString& why)
    {
        if (grey) {
            enabled = false;
            reason = why;
        }
    }
};

class QAction;
// The action shows the state: enabled, checked, and while greyed the
// reason as its tooltip and status tip; `tip` and `statusTip` are what it
// says otherwise.
void ApplyCommandState(QAction& action, const CmdState& state, const QString& tip, const QString& statusTip);

class CCommandTable {
public:
    using Handler = std::function<void()>;
    using Updater = std::function<void(CmdState&)>;

    // A second Add for the same id replaces what was given (an empty part
    // keeps the earlier one).
    void Add(int id, Handler handler, Updater updater = {});
    bool Has(int id) const { return m_commands.count(id) != 0; }
    bool HasHandler(int id) const;
    // The state the rule gives now; a command without a rule is enabled when
    // it has a handler.
    CmdState State(int id) const;
    // Runs the handler when the rule enables the command; false otherwise.
    bool Execute(int id);
    template <class F>
    void ForEach(F f) const
    {
        for (const auto& [id, entry] : m_commands)
            f(id);
    }

private:
    struct Entry {
        Handler handler;
        Updater updater;
    };
    std::unordered_map<int, Entry> m_commands;
};

// A command the main window hands to a window's own table: false when the
// table has no such command; otherwise runs it when `run` and gives its
// enabled state in `enabled`.
bool ForwardCommand(CCommandTable& table, int id, bool run, bool* enabled);
