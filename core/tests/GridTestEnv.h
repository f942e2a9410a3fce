// A program folder, catalog, local grid dictionary and operator for the grid tests.
#pragma once
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/QtServices.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/IniFile.h"
#include "schema/Catalog.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace gridtest {

// Sets up the process-wide state the grid screens rely on and takes it down again: services, the
// public object and the grid registration. Since that state is global, keep one Env alive at a
// time. The registered lambdas hold this, so the object must stay where it was built.
struct Env
{
    std::unique_ptr<testsupport::TestCatalog> cat;
    std::unique_ptr<testsupport::ProgramFolderFixture> folder;
    std::unique_ptr<core::Db> local;
    std::unique_ptr<core::TZuzOvoPublic> pub;
    std::shared_ptr<core::ScriptedPrompter> prompter = std::make_shared<core::ScriptedPrompter>();

    explicit Env(const QString& engine, core::GridProgram program = core::GridProgram::BackOffice,
                 bool admin = true)
    {
        // Comes first: the folder fixture, the dictionary and language.ini are all placed by its
        // program folder.
        cat = std::make_unique<testsupport::TestCatalog>(engine);
        folder = std::make_unique<testsupport::ProgramFolderFixture>(cat->programDir());
        QDir(cat->programDir()).mkpath("Report");
        // Opened as SQLite whatever the file extension says and whichever engine the catalog uses.
        local = core::Db::openSqlite(cat->programDir() + "/Report/sysDit.mdb");
        schema::createDitFile(*local);
        platform::IniFile ini(cat->programDir() + "/language.ini");
        ini.writeString("china", "1113", QStringLiteral("只有系统管理员才可以操作此功能！"));
        // FrontDesk gives Mesaro; any other program gives Corvane.
        const core::ProgramKind kind = program == core::GridProgram::FrontDesk ? core::ProgramKind::Mesaro
                                                                               : core::ProgramKind::Corvane;
        // Clears what an earlier test may have left before the new set goes in.
        core::resetServices();
        core::installQtServices(kind, prompter);
        pub = std::make_unique<core::TZuzOvoPublic>(kind);
        pub->setDb(&cat->db());
        pub->currentOperator.U_ID = "1";
        pub->currentOperator.UName = QStringLiteral("管理员");
        // Both cases keep U_ID 1 and differ in RType alone: 1 with admin, else 2.
        pub->currentOperator.RType = admin ? 1 : 2;
        core::setGolPub(pub.get());
        core::GridServiceSettings s;
        s.program = program;
        s.localDictionary = [this] { return local.get(); };
        s.business = [this] { return &cat->db(); };
        core::registerGridScreens(s);
    }
    ~Env()
    {
        core::registerGridScreens({});      // drops the dictionary file it may have opened
        core::resetServices();
        core::setGolPub(nullptr);
        // Closes the dictionary before cat goes, because the file lies in cat's temporary folder
        // and an open file can block its removal on Windows.
        local.reset();
        folder.reset();
        cat.reset();
    }
    core::Db& db() { return cat->db(); }
    QString dir() const { return cat->programDir(); }
    // What the file dialogs were given: "proposed|filter" for a save, the filter for an open.
    QStringList filters() const
    {
        QStringList out;
        // A save proposing a.xls with the filter *.xls yields a.xls|*.xls; an open with the same
        // filter yields *.xls.
        for (const auto& f : prompter->filesAsked)
            out << (f.mode == core::Prompter::FileMode::Save ? f.proposed + "|" + f.filter : f.filter);
        return out;
    }
};

} // namespace gridtest
