#include "core/screens/QtServices.h"

#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/UAppError.h"

#include <QCoreApplication>

namespace core {

void installQtServices(ProgramKind kind, std::shared_ptr<Prompter> prompter)
{
    Services& s = services();
    s.program = kind;
    s.prompter = std::move(prompter);
    // The main window replaces the handler with one that closes it first.
    installAppErrorHandler(kind, [] { QCoreApplication::quit(); });
    s.shellOpener = openOnDesktop;
    s.programEnder = [] { QCoreApplication::quit(); };
}

} // namespace core
