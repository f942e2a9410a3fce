#include "core/screens/FunctionRegistry.h"

#include "core/screens/UBase.h"
#include "platform/logic/ProgramStarter.h"
#include "platform/screens/Desktop.h"

#include <QHash>

namespace core {

namespace {

struct Registry
{
    QHash<int, ScreenFactory> functions;
    QHash<int, ScreenFactory> masterEditors;
    QHash<int, ScreenFactory> billEditors;
    ReportRunner runner;
    ReportDesigner designer;
    TypeContentEditor typeContent;
    GridColumnEditor gridColumns;
    PosDefaultsCheck posDefaults;
};

Registry& registry()
{
    static Registry r;
    return r;
}

TFrmBase* create(const QHash<int, ScreenFactory>& map, int key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() || !*it ? nullptr : (*it)();
}

void defaultShellOpen(const ShellTarget& target)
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
        if (target.value == QLatin1String(platform::kCalculatorName))
            platform::startCalculator();
        else
            platform::startProgram(target.value);
        return;
    }
}

ShellOpener& shellOpener()
{
    static ShellOpener opener = defaultShellOpen;
    return opener;
}

} // namespace

void registerFunction(int tag, ScreenFactory factory)
{
    registry().functions.insert(tag, std::move(factory));
}

void registerMasterEditor(int number, ScreenFactory factory)
{
    registry().masterEditors.insert(number, std::move(factory));
}

void registerBillEditor(int number, ScreenFactory factory)
{
    registry().billEditors.insert(number, std::move(factory));
}

bool isFunctionRegistered(int tag)
{
    return registry().functions.contains(tag);
}

TFrmBase* createFunctionScreen(int tag)
{
    return create(registry().functions, tag);
}

TFrmBase* createMasterEditor(int number)
{
    return create(registry().masterEditors, number);
}

TFrmBase* createBillEditor(int number)
{
    return create(registry().billEditors, number);
}

void setReportRunner(ReportRunner runner)
{
    registry().runner = std::move(runner);
}

ReportRunner reportRunner()
{
    return registry().runner;
}

void setReportDesigner(ReportDesigner designer)
{
    registry().designer = std::move(designer);
}

ReportDesigner reportDesigner()
{
    return registry().designer;
}

void setTypeContentEditor(TypeContentEditor editor)
{
    registry().typeContent = std::move(editor);
}

TypeContentEditor typeContentEditor()
{
    return registry().typeContent;
}

void setGridColumnEditor(GridColumnEditor editor)
{
    registry().gridColumns = std::move(editor);
}

GridColumnEditor gridColumnEditor()
{
    return registry().gridColumns;
}

void setPosDefaultsCheck(PosDefaultsCheck check)
{
    registry().posDefaults = std::move(check);
}

bool CheckPosDefaults()
{
    return !registry().posDefaults || registry().posDefaults();
}

ShellOpener setShellOpener(ShellOpener opener)
{
    ShellOpener previous = shellOpener();
    shellOpener() = opener ? std::move(opener) : ShellOpener(defaultShellOpen);
    return previous;
}

void shellOpen(const ShellTarget& target)
{
    shellOpener()(target);
}

void clearScreenRegistry()
{
    registry() = Registry{};
}

} // namespace core
