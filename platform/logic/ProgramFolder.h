// The program folder and paths under it, written with either kind of slash.
#pragma once
#include <QString>

namespace platform {

// The folder of the program file: the three programs keep their ini files, markers,
// templates and data beside their executables. The environment variable KALO_PROGRAM_DIR
// points it elsewhere (tests build a program folder of their own).
QString programDir();

// An absolute path under the program folder from a relative one written either way:
// "\Report\sysDit.mdb", "/Report/sysDit.mdb" or "Report/sysDit.mdb". ".." never climbs
// above the program folder, so a stored or typed name cannot reach files outside it.
QString programPath(const QString& rel);

// A behaviour switch that is on when a file of that name exists in the program folder
// ("net", "sample", "Master", "\noCard").
bool markerExists(const QString& name);

// Whether another program of the suite is installed beside this one: "Quillet.exe" and
// "Quillet" both ask for an executable file "Quillet" in the program folder.
bool programFileExists(const QString& program);

// "Quillet.exe", "\Quillet.exe" -> "Quillet": the executable's name on this platform.
QString programFileName(const QString& program);

} // namespace platform
