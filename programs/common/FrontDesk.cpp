/*
 * Brings a front desk up from the application object to the event loop, taking what differs
 * between the programs from the struct it is given. Services and screens are set up before the
 * check for a running copy, which may already have a notice to show. That check comes before the
 * main window is built, so a second start ends with code 0 without building one.
 */
#include "programs/common/FrontDesk.h"

#include "core/logic/Prompter.h"
#include "core/screens/QtServices.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UAppError.h"
#include "core/screens/UBaseDLG.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UMain.h"
#include "platform/logic/SingleInstance.h"
#include "tableservice/screens/RegisterScreens.h"

#include <QApplication>
#include <QPointer>

namespace programs {

int runFrontDesk(int argc, char* argv[], const FrontDeskProgram& program)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(program.name);
    QApplication::setApplicationDisplayName(QString());
    app.setFont(frontdesk::touchFont(12));
    // The front desks show their notices in their own large message box; the counter's
    // closes on any key.
    core::installQtServices(program.kind, std::make_shared<core::DlgPrompter>(
                                              program.kind == core::ProgramKind::Quillet));
    core::registerScreens();
    tableservice::registerScreens();
    frontdesk::registerScreens();
    if (program.registerScreens)
        program.registerScreens();

    platform::SingleInstance instance(program.name, program.windowClass);
    if (!instance.acquire()) {
        core::showInfo(QStringLiteral("程序已运行"));
        return 0;
    }

    frontdesk::TFrmMainPOS main(frontdesk::StationParams::forProgram(program.kind));
    // The guarded pointer turns null once the window is destroyed, so an error handled after that
    // skips close() and just quits.
    QPointer<frontdesk::TFrmMainPOS> window(&main);
    core::installAppErrorHandler(program.kind, [window] {
        if (window)
            window->close();
        QCoreApplication::quit();
    });
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &main, [&main] {
        main.showMaximized();
        main.raise();
        main.activateWindow();
    });
    frontdesk::showMaximisedFrameless(&main);
    // quit() has no effect before exec() runs, so a window that has already ended by now is caught
    // here and gives code 1.
    if (main.ended())
        return 1;
    return app.exec();
}

} // namespace programs
