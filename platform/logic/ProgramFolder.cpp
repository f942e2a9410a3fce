#include "platform/logic/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {

QString programDir()
{
    const QString over = qEnvironmentVariable("KALO_PROGRAM_DIR");
    if (!over.isEmpty())
        return QDir::cleanPath(QDir(over).absolutePath());
    // Without an application object Qt cannot tell its own folder, but the kernel can.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString programPath(const QString& rel)
{
    QString r = rel;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Resolve the segments on their own, with the program folder as the root, so that
    // "..\..\etc" stops at the folder instead of leaving it.
    QStringList kept;
    for (const QString& part : r.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << part;
    }
    const QString base = programDir();
    return kept.isEmpty() ? base : base + QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

bool markerExists(const QString& name)
{
    return QFileInfo::exists(programPath(name));
}

QString programFileName(const QString& program)
{
    QString name = program;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

bool programFileExists(const QString& program)
{
    const QString name = programFileName(program);
    if (name.isEmpty())
        return false;
    const QFileInfo fi(programPath(name));
    return fi.isFile() && fi.isExecutable();
}

} // namespace platform
