#include "core/logic/DataModule.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/QtServices.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UBaseDLG.h"
#include "core/screens/UMain.h"
#include "platform/logic/SingleInstance.h"
#include "reports/screens/RegisterScreens.h"
#include "stock/screens/RegisterScreens.h"
#include "tableservice/screens/RegisterScreens.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    // The back office shows its messages and questions in its own message box.
    core::installQtServices(core::ProgramKind::Corvane, std::make_shared<core::DlgPrompter>());
    core::registerScreens();
    tableservice::registerScreens();
    reports::registerScreens();
    stock::registerScreens();

    // A second copy of the back office starts normally; the instance only answers the front
    // desks' request to bring this window to the front.
    platform::SingleInstance instance(QStringLiteral("Corvane"), QStringLiteral("TFrmMain"));
    instance.acquire();

    QApplication::setApplicationDisplayName(QStringLiteral("餐饮管理后台"));

    core::TDM dm(core::ProgramKind::Corvane);
    core::services().grids.localDictionary = [&dm] { return dm.ConDit.get(); };
    core::TFrmMain main(dm);
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &main, [&main] {
        main.showMaximized();
        main.raise();
        main.activateWindow();
    });
    if (!main.FormCreate())
        return 0;
    main.show();
    return app.exec();
}
