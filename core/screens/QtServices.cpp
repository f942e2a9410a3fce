#include "core/screens/QtServices.h"

#include "core/logic/Errors.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/ShowMessage.h"

namespace core {

void installQtServices(ProgramKind kind, std::shared_ptr<Prompter> prompter)
{
    Services& s = services();
    s.program = kind;
    s.prompter = std::move(prompter);
    s.refusalHandler = [kind](const UserError& refusal) { showRefusal(refusal, kind); };
    s.shellOpener = openOnDesktop;
}

} // namespace core
