#pragma once
// The program's own version: what a version resource would carry on a
// platform that has one. The file version's build and revision numbers run
// together give the build text that is sent at login and compared with the
// builds offered for update.
#include <cstdint>

inline constexpr uint32_t VersionMajor = 2;
inline constexpr uint32_t VersionMinor = 0;
inline constexpr uint32_t VersionBuild = 150;
inline constexpr uint32_t VersionRevision = 427;

// The file version as its text form, "major.minor.build.revision".
inline constexpr char FileVersionText[] = "2.0.150.427";

// The build text, and the build number shown in the product title.
inline constexpr char BuildText[] = "150427";
inline constexpr int BuildNumber = 40;

// Appended to the product title instead of the build number when not empty.
inline constexpr char BuildVariantText[] = "";
