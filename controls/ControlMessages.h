#pragma once
// The private messages the controls send their owners. Each is a signal of
// the sending control, connected directly so it arrives before the sender
// goes on (as a sent message would); the numbers stay for owners that
// dispatch several controls' messages by number.
enum ControlMessage : int {
    UM_SPLITTER_MOVED = 0x403,      // splitter -> parent: height of the second row
    UM_PROPERTY_CHANGED = 0x5E6,    // item id: the user completed an edit
    UM_PG_SELECTION_DONE = 0x5E7,   // drop-down list -> grid: index or -1
    UM_PG_EDIT_DONE = 0x5E8,        // in-place editor -> owner: final text
    UM_PG_DATE_DONE = 0x5E9,        // calendar -> grid
    UM_CP_SELCHANGE = 0x7E9,        // colour picker: highlight changed
    UM_CP_DROPDOWN = 0x7EA,         // colour picker: pop-up opened
    UM_CP_CLOSEUP = 0x7EB,          // colour picker: pop-up about to report its end
    UM_CP_SELENDOK = 0x7EC,         // colour picker: colour accepted
    UM_CP_SELENDCANCEL = 0x7ED,     // colour picker: choice cancelled
    UM_SP_SELCHANGE = 0xBDB,        // line-style picker, as the colour picker's
    UM_SP_DROPDOWN = 0xBDC,
    UM_SP_CLOSEUP = 0xBDD,
    UM_SP_SELENDOK = 0xBDE,
    UM_SP_SELENDCANCEL = 0xBDF,
    UM_NUMEDIT_CHANGED = 0xBE5,     // numeric edit -> parent: the value changed
    UM_LIST_UPDATE_TIPS = 0x1422,   // header -> list: columns moved or resized
    UM_LIST_COLUMN_DRAGGED = 0x1423 // list -> owner: a divider is dragged in the body
};

#include <QObject>
#include <QString>

// The id a control carries in its name ("ctl<id>"); 0 for an unnamed one.
inline int ControlIdOf(const QObject* control)
{
    if (!control)
        return 0;
    const QString name = control->objectName();
    return name.startsWith(QLatin1String("ctl")) ? name.mid(3).toInt() : 0;
}
