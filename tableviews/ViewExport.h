#pragma once
// The export half of a table window: the exporter over the window's list
// and the user interface it reports through, made when the window binds,
// and the window's commands that reach it (Save Table, the two trade
// reports, Convert Data).
class CMteView;
class CTableExport;

// Export command ids of the table windows.
namespace exportcmd {
enum : int { SaveTable = 32772, FullReport = 32778, FilteredReport = 32779, ConvertData = 34041 };
}

// The window's exporter (made on first use), null while the view is unbound.
CTableExport* ViewExporter(CMteView& view);
// Makes the exporter and reads the window's export settings.
void AttachViewExport(CMteView& view);
// The automatic export of every bound table window, once.
void RunAllAutoExports();
