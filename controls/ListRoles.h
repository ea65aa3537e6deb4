#pragma once
// Model roles the list view and its header read beyond Qt's own, so that any
// model (the dialogs' light model, the table windows' adapter) can carry them.
#include <Qt>

enum ListRole : int {
    // Header: the column's key (what the list's column layout and tips are
    // keyed by); a model without it keys columns by their index.
    HeaderKeyRole = Qt::UserRole + 0x100,
    // Header: the whole format word (alignment and parts shown), when the
    // model wants more than text and alignment.
    HeaderFormatRole,
    // Header: index into the header's image list.
    HeaderImageRole,
    // Header: the column's tooltip text.
    HeaderTipRole,
    // Item: the caller's value kept with a row.
    ItemDataRole,
    // Item: overlay bits of an owner-drawn row (1 red, 2 green, 4 blue text).
    OverlayRole,
};
