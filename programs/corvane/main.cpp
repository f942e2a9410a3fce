#include "core/logic/Prompter.h"
#include "core/screens/QtPrompter.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    app.setApplicationDisplayName(QStringLiteral("餐饮管理后台"));
    core::installPrompter(std::make_shared<core::QtPrompter>());

    QMainWindow main;
    main.setObjectName(QStringLiteral("FrmMain"));
    main.setWindowTitle(QStringLiteral("餐饮管理后台"));
    main.resize(1024, 768);
    main.show();
    return app.exec();
}
