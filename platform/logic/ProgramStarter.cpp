#include "platform/logic/ProgramStarter.h"

#include "platform/logic/ProgramFolder.h"
#include "platform/logic/SingleInstance.h"

#include <QProcess>

namespace platform {

bool startProgram(const QString& program, const QStringList& args)
{
    if (!programFileExists(program))
        return false;
    return QProcess::startDetached(programPath(programFileName(program)), args, programDir());
}

bool raiseOrStart(const QString& windowClass, const QString& program)
{
    if (SingleInstance::raiseWindow(windowClass))
        return true;
    return startProgram(program);
}

} // namespace platform
