#include "programs/common/FrontDesk.h"

#include "core/logic/Prompter.h"
#include "core/screens/QtPrompter.h"
#include "core/screens/QtServices.h"
#include "core/screens/RegisterScreens.h"
#include "platform/logic/SingleInstance.h"
#include "tableservice/screens/RegisterScreens.h"

#include <QApplication>
#include <QMainWindow>

namespace programs {

int runFrontDesk(int argc, char* argv[], const FrontDeskProgram& program)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(program.name);
    core::installQtServices(program.kind, std::make_shared<core::QtPrompter>());
    core::registerScreens();
    tableservice::registerScreens();

    platform::SingleInstance instance(program.name, program.windowClass);
    if (!instance.acquire()) {
        core::showInfo(QStringLiteral("程序已运行"));
        return 0;
    }

    QMainWindow main;
    main.setObjectName(program.windowName);
    main.setWindowTitle(program.name);
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &main, [&main] {
        main.showNormal();
        main.raise();
        main.activateWindow();
    });
    main.resize(1024, 768);
    main.show();
    return app.exec();
}

} // namespace programs
