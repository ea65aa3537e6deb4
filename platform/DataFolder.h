#pragma once
#include <QString>

// The one writable folder that holds what the program would keep beside its
// executable: logs, table caches, downloads. VORMLINK_DATA_DIR overrides it
// (tests point it at a temporary folder). The folder is created on demand.
QString AppDataFolder();

// AppDataFolder() joined with a relative name ("logs", "cache/x.dat").
QString AppDataPath(const QString& relative);

// Environment variable that overrides the data folder.
inline constexpr const char* kDataDirEnv = "VORMLINK_DATA_DIR";
