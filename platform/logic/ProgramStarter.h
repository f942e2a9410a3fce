// Starting other programs: the suite's own, the desktop's calculator and other outside ones.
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

// Starts a program that is not the suite's: an absolute path, or a name found on PATH.
// Detached, with its arguments as they are; never through a shell. False when it is not
// found or cannot be started.
bool startExternalProgram(const QString& program, const QStringList& args = {});

// The name the function table gives the desktop's calculator (Windows' own name for it).
inline constexpr char kCalculatorName[] = "calc";

// The settings value (machine settings store) that names the calculator to start: a
// program on PATH or an absolute path.
inline constexpr char kCalculatorSetting[] = "Calculator";

// The calculators of the common Linux desktops, looked for on PATH in this order.
QStringList knownCalculators();

// The calculator's executable: the one the setting names when it is found there, else the
// first known calculator found on PATH; empty when there is none.
QString findCalculator();
bool startCalculator();

} // namespace platform
