#pragma once
// Control ids of the export dialogs; each control's object name is "ctl"
// followed by its id. 1 and 2 are the OK and Cancel buttons of every dialog.
namespace ExportDialogIds {

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// Save Table: the option panel under the file dialog.
inline constexpr int kSaveSelectionBox = 1230;
inline constexpr int kSaveCheckedBox = 1231;
inline constexpr int kSaveMarkedBox = 1232;
inline constexpr int kHtmlOptions = 1233;
inline constexpr int kAutoExport = 1234;
inline constexpr int kAutoExportPeriod = 1235;
inline constexpr int kAutoExportSpin = 1236;
inline constexpr int kFieldCaption = 1237;

// HTML Options.
inline constexpr int kStandardPage = 1210;
inline constexpr int kAutoRefresh = 1211;
inline constexpr int kAutoRefreshSpin = 1212;
inline constexpr int kPageBkg = 1213;
inline constexpr int kHeading = 1214;
inline constexpr int kHeadingText = 1215;
inline constexpr int kHeaderText = 1216;
inline constexpr int kHeaderBkg = 1217;
inline constexpr int kHeaderSize = 1218;
inline constexpr int kHeaderSizeSpin = 1219;
inline constexpr int kHtmlFieldCaption = 1220;
inline constexpr int kContentText = 1221;
inline constexpr int kContentBkg = 1222;
inline constexpr int kContentSize = 1223;
inline constexpr int kContentSizeSpin = 1224;
inline constexpr int kEvenRow = 1225;
inline constexpr int kEvenRowBkg = 1226;
inline constexpr int kBorder = 1227;
inline constexpr int kBorderColor = 1228;

// Close Workbook.
inline constexpr int kCloseWorkbookText = 1240;
inline constexpr int kApplyToAllSlots = 1241;

// Convert Data.
inline constexpr int kConvertSelection = 1252;
inline constexpr int kMinutesPerBar = 1253;
inline constexpr int kMinutesSpin = 1254;
inline constexpr int kTicker = 1255;
inline constexpr int kVolumeLots = 1261;
inline constexpr int kVolumeUnits = 1262;
inline constexpr int kVolumeMoney = 1263;

} // namespace ExportDialogIds
