/*
 * Starts programs detached, so they outlive the caller, and reports whether the start succeeded.
 * The suite's own programs are looked up in the program folder, outside ones through
 * QStandardPaths::findExecutable.
 */
#include "platform/logic/ProgramStarter.h"

#include "platform/logic/ProgramFolder.h"
#include "platform/logic/SettingsStore.h"
#include "platform/logic/SingleInstance.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

bool startProgram(const QString& program, const QStringList& args)
{
    if (!programFileExists(program))
        return false;
    // The name is reduced just as programFileExists did, so the file started is the one checked.
    // The program folder becomes its working directory.
    return QProcess::startDetached(programPath(programFileName(program)), args, programDir());
}

// With no running copy to answer, raiseWindow returns false, at the latest after its default one
// second, and the program is started.
bool raiseOrStart(const QString& windowClass, const QString& program)
{
    if (SingleInstance::raiseWindow(windowClass))
        return true;
    return startProgram(program);
}

bool startExternalProgram(const QString& program, const QStringList& args)
{
    if (program.trimmed().isEmpty())
        return false;
    // An empty result means not found, and nothing is started then.
    const QString exe = QStandardPaths::findExecutable(program.trimmed());
    return !exe.isEmpty() && QProcess::startDetached(exe, args);
}

QStringList knownCalculators()
{
    return {QStringLiteral("gnome-calculator"),
            QStringLiteral("kcalc"),
            QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),
            QStringLiteral("qalculate-gtk"),
            QStringLiteral("qalculate-qt"),
            QStringLiteral("xcalc")};
}

QString findCalculator()
{
    // A setting naming a calculator that is not installed falls back to the known ones:
    // the staff still get a calculator.
    const QString chosen = readRegistryValue(QString::fromLatin1(kCalculatorSetting)).trimmed();
    if (!chosen.isEmpty()) {
        const QString exe = QStandardPaths::findExecutable(chosen);
        if (!exe.isEmpty())
            return exe;
    }
    // The order of the list decides when several are installed.
    for (const QString& name : knownCalculators()) {
        const QString exe = QStandardPaths::findExecutable(name);
        if (!exe.isEmpty())
            return exe;
    }
    return {};
}

bool startCalculator()
{
    const QString exe = findCalculator();
    return !exe.isEmpty() && QProcess::startDetached(exe, {});
}

} // namespace platform
