#pragma once
// Control ids of the MetaStock dialogs; each control's object name is "ctl"
// followed by its id. 1 and 2 are the OK and Cancel buttons.
namespace MsDialogIds {

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kBrowse = 1078;   // "..." of the folder

// Select MetaStock Instrument.
inline constexpr int kLoadList = 1383;
inline constexpr int kLoadFolder = 1385;
inline constexpr int kLoadEdit = 1482;

// New MetaStock Security.
inline constexpr int kSecurity = 1030;
inline constexpr int kInterval = 1225;
inline constexpr int kIntervalSpin = 1226;
inline constexpr int kSymbol = 1227;
inline constexpr int kBoard = 1228;
inline constexpr int kFolder = 1398;
inline constexpr int kName = 1400;
inline constexpr int kFirstDate = 1402;
inline constexpr int kPeriodicity = 1403;
inline constexpr int kStartTime = 1407;
inline constexpr int kEndTime = 1408;
inline constexpr int kOpeningPrices = 1409;
inline constexpr int kOpenInterest = 1410;
inline constexpr int kCreate = 1411;
inline constexpr int kIntervalLabel = 1412;
inline constexpr int kStartTimeLabel = 1413;
inline constexpr int kEndTimeLabel = 1414;
inline constexpr int kGrid = 1439;
inline constexpr int kSource = 1480;

// The grid's row menu.
inline constexpr int kInsertRow = 37200;
inline constexpr int kDeleteRow = 37201;
inline constexpr int kClearSelection = 37202;

} // namespace MsDialogIds
