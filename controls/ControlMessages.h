#pragma once
// The private messages the controls send their owners. Each is a signal of
// the sending control, connected directly so it arrives before the sender
// goes on (as a sent message would); the numbers stay for owners that
// dispatch several controls' messages by number.
enum ControlMessage : int {
    UM_PROPERTY_CHANGED = 0x5E6,    // item id: the user completed an edit
    UM_PG_SELECTION_DONE = 0x5E7,   // drop-down list -> grid: index or -1
    UM_PG_EDIT_DONE = 0x5E8,        // in-place editor -> owner: final text
    UM_PG_DATE_DONE = 0x5E9,        // calendar -> grid
    UM_LIST_UPDATE_TIPS = 0x1422,   // header -> list: columns moved or resized
    UM_LIST_COLUMN_DRAGGED = 0x1423 // list -> owner: a divider is dragged in the body
};
