#pragma once
// What the collection editors need of a chart item: its id (unique within
// one collection), its display name and three of its flags. Qt Core only,
// so that the items themselves (pages, graphs, indicators) stay below the
// widgets and run without a display.
#include <QString>

class ICollectionItem {
public:
    virtual int GetItemId() const = 0;
    virtual QString GetDisplayName() const = 0;
    // Written from the list selection while "Track Selection" is on; read to
    // preselect rows.
    virtual bool IsEditorSelected() const = 0;
    virtual void SetEditorSelected(bool on) = 0;
    // Set by an opener on the one item it wants selected.
    virtual bool IsPreselected() const = 0;
    virtual void SetPreselected(bool on) = 0;
    // Written from the list's check boxes (picker mode).
    virtual bool IsCheckMarked() const = 0;
    virtual void SetCheckMarked(bool on) = 0;

protected:
    ~ICollectionItem() = default;   // owners delete items as their own type
};
