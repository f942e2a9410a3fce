#include "platform/logic/SettingsStore.h"

#include "platform/logic/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace platform {

namespace {

const QString kSection = QStringLiteral("Zorvik");

// True when the folder exists and is writable, or when its nearest existing parent lets
// this user create it. Nothing is created here: reading must not leave folders behind.
bool writableOrCreatable(const QString& dir)
{
    QString d = QDir::cleanPath(dir);
    for (;;) {
        const QFileInfo fi(d);
        if (fi.exists())
            return fi.isDir() && ::access(QFile::encodeName(d).constData(), W_OK | X_OK) == 0;
        const QString parent = fi.absolutePath();
        if (parent == d)
            return false;
        d = parent;
    }
}

} // namespace

QString settingsDir()
{
    const QString over = qEnvironmentVariable("KALO_SETTINGS_DIR");
    if (!over.isEmpty())
        return QDir::cleanPath(QDir(over).absolutePath());
    const QString machine = QStringLiteral("/etc/xdg/Zorvik");
    if (writableOrCreatable(machine))
        return machine;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zorvik");
}

QString settingsFilePath()
{
    return settingsDir() + QStringLiteral("/Zorvik.ini");
}

QString siteKeyPath()
{
    return settingsDir() + QStringLiteral("/site.key");
}

QString readRegistryValue(const QString& name)
{
    return IniFile(settingsFilePath()).readString(kSection, name);
}

bool writeRegistryValue(const QString& name, const QString& value)
{
    IniFile store(settingsFilePath());
    return store.writeString(kSection, name, value);
}

} // namespace platform
