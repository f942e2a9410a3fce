#include "core/logic/Prompter.h"
#include "core/screens/QtPrompter.h"
#include "platform/logic/SingleInstance.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mesaro"));
    core::installPrompter(std::make_shared<core::QtPrompter>());

    platform::SingleInstance instance(QStringLiteral("Mesaro"), QStringLiteral("TFrmMainPOS"));
    if (!instance.acquire()) {
        core::showInfo(QStringLiteral("程序已运行"));
        return 0;
    }

    QMainWindow main;
    main.setObjectName(QStringLiteral("FrmMainPOS"));
    main.setWindowTitle(QStringLiteral("Mesaro"));
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &main, [&main] {
        main.showNormal();
        main.raise();
        main.activateWindow();
    });
    main.resize(1024, 768);
    main.show();
    return app.exec();
}
