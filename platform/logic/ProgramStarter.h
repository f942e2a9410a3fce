#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Starts another program of the suite from the program folder ("Quillet.exe" starts the
// executable "Quillet" there), detached, with its arguments passed as they are: no shell
// ever reads them. False when the program is not there or cannot be started.
bool startProgram(const QString& program, const QStringList& args = {});

// Brings the running program whose main window has this class to the front, or starts
// it when none answers.
bool raiseOrStart(const QString& windowClass, const QString& program);

} // namespace platform
