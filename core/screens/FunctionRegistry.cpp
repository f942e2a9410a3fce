/*
 * Looks up screen factories by number in three tables held by services(): one for function screens
 * and two for editors. The register calls fill the tables, and the create calls share one lookup
 * that gives null on a miss. The defaults check and the desktop opener are read from the same
 * services object at each call, so a later install takes effect at once.
 */
#include "core/screens/FunctionRegistry.h"

#include "core/screens/UBase.h"
#include "platform/logic/ProgramStarter.h"
#include "platform/screens/Desktop.h"

#include <QHash>

namespace core {

namespace {

TFrmBase* create(const QHash<int, ScreenFactory>& map, int key)
{
    // An entry that holds an empty factory counts as a miss, so it is never called.
    const auto it = map.constFind(key);
    return it == map.constEnd() || !*it ? nullptr : (*it)();
}

} // namespace

void registerFunction(int tag, ScreenFactory factory)
{
    // QHash::insert replaces, so a second registration under the same tag wins.
    services().functions.insert(tag, std::move(factory));
}

void registerMasterEditor(int number, ScreenFactory factory)
{
    services().masterEditors.insert(number, std::move(factory));
}

void registerBillEditor(int number, ScreenFactory factory)
{
    services().billEditors.insert(number, std::move(factory));
}

bool isFunctionRegistered(int tag)
{
    return services().functions.contains(tag);
}

TFrmBase* createFunctionScreen(int tag)
{
    return create(services().functions, tag);
}

TFrmBase* createMasterEditor(int number)
{
    return create(services().masterEditors, number);
}

TFrmBase* createBillEditor(int number)
{
    return create(services().billEditors, number);
}

bool CheckPosDefaults()
{
    const PosDefaultsCheck check = services().posDefaultsCheck;
    return !check || check();
}

void shellOpen(const ShellTarget& target)
{
    if (const ShellOpener opener = services().shellOpener)
        opener(target);
}

void openOnDesktop(const ShellTarget& target)
{
    switch (target.kind) {
    case ShellTarget::Kind::None:
        return;
    case ShellTarget::Kind::Document:
        platform::openDocument(target.value);
        return;
    case ShellTarget::Kind::Address:
        platform::openWebAddress(target.value);
        return;
    case ShellTarget::Kind::Program:
        // Only this exact, case-sensitive name goes to startCalculator; other values are started
        // as programs.
        if (target.value == QLatin1String(platform::kCalculatorName))
            platform::startCalculator();
        else
            platform::startProgram(target.value);
        return;
    }
}

} // namespace core
