// The machine settings shared by the three programs of a workstation (connection, open shift).
#pragma once
#include <QString>

namespace platform {

// The workstation's settings shared by the three programs (database connection, the open
// shift, navigator state): named string values in one ini file "Zorvik.ini", section
// "Zorvik". Its folder is KALO_SETTINGS_DIR when set (tests), else /etc/xdg/Zorvik when
// this user may write there, else ~/.config/Zorvik.
QString settingsDir();
QString settingsFilePath();

// Where the per-site secret key is kept, beside the settings.
QString siteKeyPath();

// The value of that name; empty when the value or the whole store is missing.
QString readRegistryValue(const QString& name);

// Stores the value, creating the store and its folder when missing. False when it could
// not be stored (the folder or file is not writable); callers that have no use for the
// answer may ignore it.
bool writeRegistryValue(const QString& name, const QString& value);

} // namespace platform
