#pragma once
// Commands of table windows (filter bar buttons, context menus). The view
// carries out its own; the commands whose work lives elsewhere (filters,
// order dialogs, exports) register here, so that their folders plug into
// every table window. A command nobody carries out stays greyed.
#include <QString>

#include <functional>

class CMteView;

using ViewCommandHook = std::function<void(CMteView& view)>;
using ViewCommandUpdate = std::function<void(CMteView& view, bool& enabled, bool& checked)>;
void RegisterViewCommand(int id, ViewCommandHook hook, ViewCommandUpdate update = {});

// Runs a command in the view: its own, or a registered one.
void RunViewCommand(CMteView& view, int id);
// The command's state in the view now.
void ViewCommandState(CMteView& view, int id, bool& enabled, bool& checked);

// Why a greyed command is greyed in the view now, in the trader's words, for
// its menu item's tooltip and the status bar; "" when it says nothing.
using ViewCommandReason = std::function<QString(CMteView& view)>;
void RegisterViewCommandReason(int id, ViewCommandReason reason);
QString ViewCommandGreyedReason(CMteView& view, int id);

// The column chooser as the table windows point it at their view.
class IFieldChooserBinding {
public:
    virtual ~IFieldChooserBinding() = default;
    // Shows the columns of the view (null: none).
    virtual void SetView(CMteView* view) = 0;
};
