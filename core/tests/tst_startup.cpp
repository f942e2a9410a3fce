/*
 * Runs the program's start-up against real files and databases: a throw-away program folder, a
 * throw-away settings store and, where a server engine is available, a catalog on a test
 * PostgreSQL cluster. ProgramFolder, freshPrompter and storeServerSettings lay out the
 * surroundings of a case, and a TDM or a TFrmMain is then started in them. Dialogs, program
 * launches and today's date are reached through core::services(), so a case replaces them with
 * lambdas and checks what they recorded. Those hooks are process-wide and must be set before the
 * call that uses them; cleanup() drops them after each row. The later cases build on the same
 * parts, up to the whole FormCreate sequence with login and shutdown.
 */
#include "core/logic/Branding.h"
#include "core/logic/DataModule.h"
#include "core/logic/ServerAddress.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/Secrets.h"
#include "core/logic/StartUp.h"
#include "core/screens/GolPub.h"
#include "core/screens/UAppError.h"
#include "core/screens/UBG.h"
#include "core/screens/ULinkDB.h"
#include "core/screens/UMain.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/IniFile.h"
#include "platform/logic/SettingsStore.h"
#include "schema/Catalog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using core::ProgramKind;
using core::ScriptedPrompter;
using core::TDM;

namespace {

// Used both to seed the administrator in the catalogs and to answer the login form, so the two
// stay in step. It mixes ASCII with Chinese characters, which means the login has to carry the
// password as Unicode from the line edit down to the comparison.
const QString kAdminPassword = QStringLiteral("t3st-口令");

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to a caller. Cases that care about the difference ask QFile::exists as well.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, because opening a file for writing does not create them, and
// replaces the content of a file that is already there. A failing QVERIFY in here marks the test
// as failed but returns from this helper only; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // The execute bit is added to the permissions the new file already has, so its read and write
    // bits stay as they were.
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// A program folder of its own and a settings store of its own, with the shipped files
// (catalog templates, branding file, grid dictionary) copied in.
class ProgramFolder
{
public:
    // Points KALO_SETTINGS_DIR at this object's own directory. The variable belongs to the
    // process, so the ProgramFolder built last decides where settings are read and written; build
    // it before the first writeRegistryValue of a case. With withFiles false the folder starts
    // without any of the shipped files.
    explicit ProgramFolder(const QString& shipped, bool withFiles = true)
    {
        qputenv("KALO_SETTINGS_DIR", m_settings.path().toLocal8Bit());
        if (withFiles)
            for (const char* rel : {"Template/Template", "Template/Sample", "tmp/Temp.db", "Report/sysDit.mdb"})
                writeFile(path(rel), fileBytes(shipped + "/" + rel));
    }
    QString path(const QString& rel) const { return m_dir.filePath(rel); }
    // Writes a one-byte file whose presence is what counts: "net" and "sample" choose the mode of
    // the start-up, and names with the executable flag stand for installed front-desk programs.
    void touch(const QString& rel, bool executable = false) { writeFile(path(rel), "x", executable); }

private:
    testsupport::ProgramFolderFixture m_dir;
    // QTemporaryDir deletes its directory when the object goes. The tests declare the
    // ProgramFolder ahead of the TDM, so the TDM is destroyed first and its connections are gone
    // before the directories are.
    QTemporaryDir m_settings;
};

// Installs a new prompter in the global services and returns the same object, so the test can
// queue answers and read the messages that the code under test produced. Starting each case with a
// new one keeps texts from an earlier row out of the comparisons.
std::shared_ptr<ScriptedPrompter> freshPrompter()
{
    auto p = std::make_shared<ScriptedPrompter>();
    core::services().prompter = p;
    return p;
}

// Stores the password exactly as it is handed in. Callers choose the form: netConnectsToServer
// passes it in clear to see it sealed on connecting, while the full start-up cases pass the result
// of sealSecret.
void storeServerSettings(const QString& password)
{
    const core::ServerAddress a = testsupport::postgresServer();
    platform::writeRegistryValue("DBServer", a.host);
    platform::writeRegistryValue("DBPort", QString::number(a.port));
    platform::writeRegistryValue("DBUser", a.user);
    platform::writeRegistryValue("DBPWD", password);
}

// A catalog on the test cluster whose first administrator has the test's password.
std::unique_ptr<testsupport::TestCatalog> serverCatalog()
{
    auto cat = std::make_unique<testsupport::TestCatalog>("postgres", testsupport::TestCatalog::Options{false, false});
    schema::CatalogSettings settings;
    settings.adminPassword = kAdminPassword;
    // The catalog is created here with explicit settings so that its administrator gets
    // kAdminPassword; driveLogin can then log in with the same password as on the SQLite
    // templates.
    schema::createCatalog(cat->db(), schema::CatalogKind::Live, settings);
    return cat;
}

} // namespace

// Answers the login form that the start-up shows: each password in turn for the seeded
// operator, then 确定; no passwords means the operator leaves the login.
void driveLogin(const QStringList& passwords)
{
    // Has to be called before the code that opens the form: a modal dialog blocks its caller, so
    // the answers must already be waiting when it appears. The lambda copies the password list
    // because it runs after driveLogin has returned.
    testsupport::whenModal(
        [passwords](QDialog* form) {
            if (passwords.isEmpty()) {
                testsupport::press(form, QStringLiteral("btnExit"));
                return;
            }
            // All passwords are typed into the same form, because a refused login leaves it open
            // for another try. With {"wrong", kAdminPassword} the first press of btnOK brings the
            // error message and the second one ends the login.
            for (const QString& pw : passwords) {
                auto* id = form->findChild<QLineEdit*>(QStringLiteral("edtUserID"));
                auto* pass = form->findChild<QLineEdit*>(QStringLiteral("edtPassword"));
                QVERIFY(id && pass);
                id->setText(QStringLiteral("admin"));
                pass->setText(pw);
                testsupport::press(form, QStringLiteral("btnOK"));
            }
        },
        500);
}

// Qt Test calls initTestCase once, then every other slot, with a slot named like a test plus _data
// supplying its rows. m_shipped holds the pristine set of shipped files; the cases work on copies
// of it in their ProgramFolder, so damaging or deleting a copy does not reach the next case.
class TstStartUp : public QObject
{
    Q_OBJECT
    QTemporaryDir m_shipped;

private slots:
    // The hooks of a case capture its locals.
    void cleanup()
    {
        // Runs after each row, including one that failed half-way. Assigning an empty value
        // destroys the stored lambda; left in place, it would be called by a later case through
        // references to locals that no longer exist. The prompter is not reset here, as
        // freshPrompter replaces it.
        core::services().showLinkDB = {};
        core::services().showLearnAccount = {};
        core::services().mainWindow = {};
    }

    void initTestCase()
    {
        // SQLite creates a missing database file but not the folder around it, so the three
        // folders must be there before the files are opened.
        QDir().mkpath(m_shipped.filePath("Template"));
        QDir().mkpath(m_shipped.filePath("tmp"));
        QDir().mkpath(m_shipped.filePath("Report"));
        schema::CatalogSettings settings;
        settings.adminPassword = kAdminPassword;
        {
            // The extra braces close each database at the end of its block. The files are later
            // copied byte by byte, so everything must have been written out and no connection may
            // still be open on them.
            auto db = core::Db::openSqlite(m_shipped.filePath("Template/Template"));
            schema::createCatalog(*db, schema::CatalogKind::Live, settings);
        }
        {
            auto db = core::Db::openSqlite(m_shipped.filePath("Template/Sample"));
            schema::createCatalog(*db, schema::CatalogKind::Sample, settings);
        }
        {
            auto db = core::Db::openSqlite(m_shipped.filePath("tmp/Temp.db"));
            schema::createTempFile(*db);
        }
        {
            // Despite its extension the grid dictionary is a SQLite database, opened and created
            // the same way as the others.
            auto db = core::Db::openSqlite(m_shipped.filePath("Report/sysDit.mdb"));
            schema::createDitFile(*db);
        }
    }

    // ------------------------------------------------------------ single machine

    void firstStartCopiesTemplatesOnce()
    {
        ProgramFolder pf(m_shipped.path());
        freshPrompter();
        TDM dm;
        QVERIFY(dm.ConnectDatabase());
        QCOMPARE(dm.catalogName, QStringLiteral("KaloDB101"));
        QCOMPARE(QFileInfo(dm.DBCon->databaseName()).fileName(), QStringLiteral("KaloDB101"));
        // Comparing whole files shows that the catalog is an exact copy of the template and that
        // connecting has not written to it yet. Both the live and the sample catalog are laid out
        // on the first start, although just the live one is opened.
        QCOMPARE(fileBytes(pf.path("Data/KaloDB101")), fileBytes(pf.path("Template/Template")));
        QCOMPARE(fileBytes(pf.path("Data/KaloDBSample")), fileBytes(pf.path("Template/Sample")));
        QVERIFY(!dm.Title.isEmpty());
        // No file with the .part suffix may be left beside the catalog once the start has
        // succeeded.
        QVERIFY(!QFile::exists(pf.path("Data/KaloDB101.part")));

        // Work done on the catalog survives the next start: nothing is copied over it.
        dm.DBCon->exec("INSERT INTO B_Memo (Memo, mType) VALUES (:m, :t)", {{":m", "保留"}, {":t", "赠送"}});
        // The first connection is dropped before a second TDM opens the same file, so the second
        // start reads what was stored on disk, as after a real restart.
        dm.DBCon.reset();
        TDM again;
        QVERIFY(again.ConnectDatabase());
        QCOMPARE(again.DBCon->scalar("SELECT COUNT(*) FROM B_Memo WHERE Memo = :m", {{":m", "保留"}}).toInt(), 1);
    }

    // A catalog file that is already present is opened as it stands, even when it lacks the
    // program's tables: OwnData is still there and S_Option has not been added. The check is made
    // per file, so the absent sample catalog is still copied from its template.
    void existingCatalogFileKept()
    {
        ProgramFolder pf(m_shipped.path());
        freshPrompter();
        QDir().mkpath(pf.path("Data"));
        {
            auto own = core::Db::openSqlite(pf.path("Data/KaloDB101"));
            own->execStored("CREATE TABLE OwnData (Aut_ID INTEGER PRIMARY KEY)");
        }
        TDM dm;
        QVERIFY(dm.ConnectDatabase());
        QVERIFY(dm.DBCon->hasTable("OwnData"));
        QVERIFY(!dm.DBCon->hasTable("S_Option"));
        QCOMPARE(fileBytes(pf.path("Data/KaloDBSample")), fileBytes(pf.path("Template/Sample")));
    }

    void sampleMarkerAndChooser_data()
    {
        QTest::addColumn<QString>("notRun");
        QTest::addColumn<bool>("chooser");
        // A null string means that the setting is not written at all, which is a different case
        // from a stored "false". Both bring up the chooser; just a stored "true" suppresses it.
        QTest::newRow("missing") << QString() << true;
        QTest::newRow("false") << "false" << true;
        QTest::newRow("true") << "true" << false;
    }
    void sampleMarkerAndChooser()
    {
        QFETCH(QString, notRun);
        QFETCH(bool, chooser);
        ProgramFolder pf(m_shipped.path());
        freshPrompter();
        pf.touch("sample");
        if (!notRun.isNull())
            platform::writeRegistryValue("LearnAccountNotRun", notRun);
        TDM dm;
        int shown = 0;
        // Counting the calls, instead of setting a flag, also catches a chooser that opens twice.
        // A QVERIFY in the lambda returns from the lambda alone, yet the failure is still recorded
        // for the row.
        core::services().showLearnAccount = [&](TDM& d) {
            ++shown;
            QVERIFY(d.DBCon);      // the chooser works on the training catalog
        };
        QVERIFY(dm.ConnectDatabase());
        QCOMPARE(dm.catalogName, QStringLiteral("KaloDBSample"));
        QCOMPARE(QFileInfo(dm.DBCon->databaseName()).fileName(), QStringLiteral("KaloDBSample"));
        QCOMPARE(shown, chooser ? 1 : 0);
    }

    // A shipped file that is missing stops the start-up with an error, and no empty file
    // takes its place.
    void missingShippedFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("branding") << "tmp/Temp.db";
        QTest::newRow("live template") << "Template/Template";
        QTest::newRow("sample template") << "Template/Sample";
        QTest::newRow("grid dictionary") << "Report/sysDit.mdb";
    }
    void missingShippedFile()
    {
        QFETCH(QString, file);
        ProgramFolder pf(m_shipped.path());
        freshPrompter();
        QVERIFY(QFile::remove(pf.path(file)));
        TDM dm;
        // ConnectDatabase covers the branding file and both templates, whereas the grid dictionary
        // is opened separately by openConDit. The row's path therefore decides which call has to
        // throw.
        QVERIFY_THROWS_EXCEPTION(core::DbError, {
            if (file.startsWith("Report"))
                dm.openConDit();
            else
                dm.ConnectDatabase();
        });
        // Opening a missing path with SQLite's usual flags would create an empty database there.
        // Such a file would make the next start look as if the shipped file were present.
        QVERIFY(!QFile::exists(pf.path(file)));
    }

    // The branding row is read in one place; a branding file whose table lost its row
    // starts like one with empty texts instead of stopping the start-up.
    void brandingRow_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("seeded row") << false;
        QTest::newRow("empty table") << true;
    }
    void brandingRow()
    {
        QFETCH(bool, empty);
        ProgramFolder pf(m_shipped.path());
        freshPrompter();
        {
            // Changes the folder's own copy of the branding file, and the block closes it before
            // the TDM opens the same file.
            auto temp = core::Db::openSqlite(pf.path("tmp/Temp.db"));
            if (empty)
                temp->exec("DELETE FROM DBOEM");
            else
                temp->exec("UPDATE DBOEM SET Http = :h, Logo = :logo, Version = :v",
                           {{":h", "https://example.com/"}, {":logo", QByteArray("\x89PNG-bytes")},
                            {":v", QVariant::fromValue(core::Money::parse("3.5"))}});
        }
        TDM dm;
        QVERIFY(dm.ConnectDatabase());
        // Reads the row once more through the connection the TDM holds, so the values that the
        // start-up kept in Title and Version are compared with what readBranding returns from the
        // same table.
        const core::Branding b = core::readBranding(*dm.OEMCon);
        QCOMPARE(dm.Title, b.Title);
        QCOMPARE(dm.Version, b.Version);
        if (empty) {
            QVERIFY(b.Title.isEmpty() && b.Version.isEmpty() && b.Http.isEmpty() && b.Company.isEmpty());
            QVERIFY(b.Logo.isEmpty() && b.AboutImg.isEmpty());
        } else {
            QVERIFY(!b.Title.isEmpty());
            // The version is stored as a money value and has to come back as the short text "3.5",
            // without padding zeros.
            QCOMPARE(b.Version, QStringLiteral("3.5"));
            QCOMPARE(b.Http, QStringLiteral("https://example.com/"));
            // The first byte, 0x89, is not valid UTF-8 on its own, so the logo would come back
            // changed if it were handled as text anywhere on the way.
            QCOMPARE(b.Logo, QByteArray("\x89PNG-bytes"));
        }
    }

    // ------------------------------------------------------------ network mode

    void netWithoutServerOpensDialogFirst()
    {
        ProgramFolder pf(m_shipped.path());
        freshPrompter();
        pf.touch("net");
        TDM dm;
        int dialogs = 0;
        core::services().showLinkDB = [&](TDM& d) {
            ++dialogs;
            // The hook's result becomes the result of ConnectDatabase. It is true just when a
            // connection already exists, so the false expected below shows both that the dialog
            // came first and that its answer was passed on.
            return d.DBCon != nullptr;      // nothing was tried before the dialog
        };
        QVERIFY(!dm.ConnectDatabase());
        QCOMPARE(dialogs, 1);
        // In network mode the catalog lives on the server, so no Data folder is made and the
        // templates are not copied.
        QVERIFY(!QFile::exists(pf.path("Data")));
    }

    void netConnectFailureOpensDialog()
    {
        ProgramFolder pf(m_shipped.path());
        freshPrompter();
        pf.touch("net");
        // Port 1 on the loopback address normally has no listener, so the attempt is refused
        // without needing a server. The address is easy to find again in the log entry checked
        // below.
        platform::writeRegistryValue("DBServer", "127.0.0.1:1");
        platform::writeRegistryValue("DBUser", "nobody");
        TDM dm;
        int dialogs = 0;
        core::services().showLinkDB = [&](TDM&) {
            ++dialogs;
            return false;
        };
        QVERIFY(!dm.ConnectDatabase());
        QCOMPARE(dialogs, 1);
        QVERIFY(!dm.DBCon);
        // The dialog does not say why the stored settings failed; the log does.
        const platform::IniFile log(pf.path("errorlog.ini"));
        // Exactly one entry is expected: the failed attempt is logged once, and leaving the dialog
        // without a connection adds nothing.
        const QStringList keys = log.keys("CorvaneALog");
        QCOMPARE(keys.size(), 1);
        QVERIFY2(log.readString("CorvaneALog", keys.first()).contains("127.0.0.1"),
                 qPrintable(log.readString("CorvaneALog", keys.first())));
    }

    void netConnectsToServer()
    {
        KALO_SKIP_UNLESS_ENGINE(QStringLiteral("postgres"));
        testsupport::TestCatalog cat("postgres");
        ProgramFolder pf(m_shipped.path());
        freshPrompter();
        pf.touch("net");
        // A password an older installation left in clear is taken once and sealed.
        const QString password = testsupport::postgresServer().password;
        storeServerSettings(password);
        TDM dm;
        // Replaces the catalog name the program would use by the database made for this test, so
        // the connection goes to the test's own catalog.
        dm.liveCatalog = cat.pgDatabase();
        // Throwing, instead of returning false, makes an unexpected dialog stop the test with a
        // message of its own.
        core::services().showLinkDB = [](TDM&) -> bool { throw core::Error("dialog not expected"); };
        QVERIFY(dm.ConnectDatabase());
        QCOMPARE(dm.DBCon->databaseName(), cat.pgDatabase());
        // The catalog name is kept for single-machine catalogs; on the network it stays empty, and
        // the database name is asked from the connection.
        QVERIFY(dm.catalogName.isEmpty());
        const QString stored = platform::readRegistryValue("DBPWD");
        // Connecting with a clear password rewrites the setting. The three checks belong together:
        // the value has the sealed form, the clear text no longer occurs in it, and opening it
        // gives the original password back.
        QVERIFY(core::isSealedSecret(stored));
        QVERIFY(!stored.contains(password));
        QCOMPARE(core::openSecret(stored), password);
        QVERIFY(!QFile::exists(pf.path("Data")));

        // With "sample" the back office goes to the training catalog.
        pf.touch("sample");
        TDM training;
        // A live catalog that does not exist makes the choice visible: the connection can succeed
        // only if the sample catalog was taken.
        training.liveCatalog = "no_such_catalog";
        training.sampleCatalog = cat.pgDatabase();
        QVERIFY(training.ConnectDatabase());
        QCOMPARE(training.DBCon->databaseName(), cat.pgDatabase());
        // So do the front desks, whose title then says "学习帐套".
        for (const ProgramKind kind : {ProgramKind::Mesaro, ProgramKind::Quillet}) {
            TDM desk(kind);
            desk.liveCatalog = "no_such_catalog";
            desk.sampleCatalog = cat.pgDatabase();
            QVERIFY(desk.ConnectDatabase());
            QCOMPARE(desk.DBCon->databaseName(), cat.pgDatabase());
        }
    }

    // The dialog stores nothing that did not connect; what did connect is stored with the
    // password sealed.
    void linkDialogKeepsSettingsOnWrongPassword()
    {
        KALO_SKIP_UNLESS_ENGINE(QStringLiteral("postgres"));
        testsupport::TestCatalog cat("postgres");
        ProgramFolder pf(m_shipped.path());
        auto prompter = freshPrompter();
        pf.touch("net");
        const core::ServerAddress a = testsupport::postgresServer();
        platform::writeRegistryValue("DBServer", "old-server");
        platform::writeRegistryValue("DBUser", "old-user");
        platform::writeRegistryValue("DBPWD", core::sealSecret("old-password"));
        // A snapshot of the whole settings file, compared byte for byte after the refused attempt.
        // It would also show a setting that was rewritten in a different form, which comparing
        // single values could miss.
        const QByteArray before = fileBytes(platform::settingsFilePath());

        TDM dm;
        dm.liveCatalog = cat.pgDatabase();
        core::TFrmLinkDB dlg(dm);
        dlg.show();
        QCOMPARE(dlg.edtServer->text(), QStringLiteral("old-server"));
        QCOMPARE(dlg.edtPwd->echoMode(), QLineEdit::Password);
        // Host and port go into the one server field as "host:port", and that text is stored
        // unchanged in DBServer after a successful connection.
        const QString server = QStringLiteral("%1:%2").arg(a.host).arg(a.port);
        dlg.edtServer->setText(server);
        dlg.edtUser->setText(a.user);
        dlg.edtPwd->setText("wrong");
        // A refused connection must leave everything as it was: the dialog stays open with a false
        // result, one message is shown, the settings file is unchanged and the TDM has no
        // connection. The operator can then correct the password in the same dialog, as the next
        // step does.
        dlg.btnOK->click();
        QVERIFY(!dlg.result());
        QVERIFY(dlg.isVisible());
        QCOMPARE(prompter->texts(), QStringList{QStringLiteral("无法连接数据库服务器，请检查输入是否正确！")});
        QCOMPARE(fileBytes(platform::settingsFilePath()), before);
        QVERIFY(!dm.DBCon);

        dlg.edtPwd->setText(a.password);
        dlg.btnOK->click();
        QVERIFY(dlg.result());
        QVERIFY(!dlg.isVisible());
        QVERIFY(dm.DBCon);
        QCOMPARE(platform::readRegistryValue("DBServer"), server);
        QCOMPARE(platform::readRegistryValue("DBUser"), a.user);
        // Searches the raw file, not just the DBPWD value, so the clear password may not appear
        // under any other key either.
        QVERIFY(!fileBytes(platform::settingsFilePath()).contains(a.password.toUtf8()));
        QCOMPARE(dm.storedPassword(), a.password);
    }

    // The rows fix an order of precedence for the port: one written behind the host wins, then the
    // separate setting, then PostgreSQL's 5432. For "db1:6000" with the setting "7000" the result
    // is 6000; with "db1" and the unusable setting "x" it is 5432. Blanks around the host are
    // dropped. An IPv6 address needs brackets to carry a port, so the colons of a bare "::1" all
    // belong to the host.
    void serverAddress_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("portSetting");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("name only") << "db1" << "" << "db1" << 5432;
        QTest::newRow("name and port") << "db1:6000" << "7000" << "db1" << 6000;
        QTest::newRow("port setting") << " db1 " << "6001" << "db1" << 6001;
        QTest::newRow("bad port setting") << "db1" << "x" << "db1" << 5432;
        QTest::newRow("v6 with port") << "[::1]:6002" << "" << "::1" << 6002;
        QTest::newRow("v6 bare") << "::1" << "" << "::1" << 5432;
        // Nothing typed becomes a connection option: a ";" stays part of the host name.
        QTest::newRow("no options") << "db1;port=1" << "" << "db1;port=1" << 5432;
    }
    void serverAddress()
    {
        QFETCH(QString, server);
        QFETCH(QString, portSetting);
        QFETCH(QString, host);
        QFETCH(int, port);
        const core::ServerAddress a = core::serverAddressOf(server, portSetting);
        QCOMPARE(a.host, host);
        QCOMPARE(a.port, port);
    }

    void checkServerDate_data() { testsupport::engineRows(); }
    void checkServerDate()
    {
        QFETCH(QString, engine);
        KALO_SKIP_UNLESS_ENGINE(engine);
        testsupport::TestCatalog cat(engine, {false, false});
        auto prompter = freshPrompter();
        // The date is taken from the server itself, so the case does not depend on how the clock
        // of the test machine is set.
        const QDate server = cat.db().serverNow().date();
        QVERIFY(core::CheckServerDate(cat.db(), server));
        // A differing date is reported by an exception, not by a false result, so the QFAIL behind
        // the call is reached only if the date was accepted. One day of difference is enough to be
        // refused.
        try {
            core::CheckServerDate(cat.db(), server.addDays(1));
            QFAIL("a date that differs passed");
        } catch (const core::UserError& e) {
            QCOMPARE(e.text(), QStringLiteral("跟服务器时间不对应，不可以运行，请纠正系统时间！"));
        }
        // Logic refuses; only the error handler shows anything.
        QVERIFY(prompter->messages.isEmpty());
    }

    // ------------------------------------------------------------ sealed secrets

    void sealedSecrets()
    {
        QTemporaryDir settings;
        qputenv("KALO_SETTINGS_DIR", settings.path().toLocal8Bit());
        // The settings directory is new, so there is no site key yet; the first sealSecret below
        // has to create it.
        QVERIFY(!QFile::exists(platform::siteKeyPath()));
        for (const QString plain : {QString(), QStringLiteral("kalo-test"), QStringLiteral("口令;'x\"")}) {
            const QString sealed = core::sealSecret(plain);
            QVERIFY(sealed.startsWith("sealed1:"));
            // Every string contains the empty string, so this check would fail for the empty
            // secret and is left out for it. The prefix and the round trip are still checked,
            // which means an empty password is sealed as well.
            if (!plain.isEmpty())
                QVERIFY(!sealed.contains(plain));
            QCOMPARE(core::openSecret(sealed), plain);
        }
        // The key file is for its owner to read and write; group, others and execution are shut
        // out.
        const QFileDevice::Permissions perms = QFile::permissions(platform::siteKeyPath());
        QVERIFY(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                           | QFileDevice::WriteOther | QFileDevice::ExeOwner)));
        // Two seals of one text differ (fresh nonce), and a plain value passes as it stands.
        QVERIFY(core::sealSecret("a") != core::sealSecret("a"));
        QCOMPARE(core::openSecret("older plain"), QStringLiteral("older plain"));

        const QString sealed = core::sealSecret("secret");
        // "sealed1:" is 8 characters long, so mid(8) leaves the Base64 part. Flipping the lowest
        // bit of its last byte gives a value that still decodes but no longer matches, and
        // openSecret has to throw instead of returning altered text.
        QByteArray raw = QByteArray::fromBase64(sealed.mid(8).toLatin1());
        raw[raw.size() - 1] = char(raw.at(raw.size() - 1) ^ 0x01);
        const QString damaged = "sealed1:" + QString::fromLatin1(raw.toBase64());
        QVERIFY_THROWS_EXCEPTION(core::Error, core::openSecret(damaged));
        // Another site's key opens nothing.
        QVERIFY(QFile::remove(platform::siteKeyPath()));
        QVERIFY_THROWS_EXCEPTION(core::Error, core::openSecret(sealed));
    }

    // ------------------------------------------------------------ start-up scripts

    void splitScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("lines") << "Update B_Model set isNav=1  where BID=1\r\nUpdate B_Model set isNav=0  where BID=2\r\n"
                               << QStringList{"Update B_Model set isNav=1  where BID=1", "Update B_Model set isNav=0  where BID=2"};
        // A semicolon splits statements only outside quotes. In y=''';' the first quote opens the
        // text, the next two stand for one quote character, the semicolon is data and the last
        // quote closes it, so the value is a quote followed by a semicolon. A line end also closes
        // a statement, as the row above shows.
        QTest::newRow("semicolons, quoted kept") << "update a set x='1;2' ; update b set y=''';'"
                                                 << QStringList{"update a set x='1;2'", "update b set y=''';'"};
        // Blank lines yield no statement, and a line holding just "go" is a separator that is
        // dropped, not sent to the database.
        QTest::newRow("blank and GO") << "\n  \nupdate a set x=1\ngo\n\n" << QStringList{"update a set x=1"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void splitScript()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, statements);
        QCOMPARE(core::splitScript(text), statements);
    }

    void startupScripts_data() { testsupport::engineRows(); }
    void startupScripts()
    {
        QFETCH(QString, engine);
        KALO_SKIP_UNLESS_ENGINE(engine);
        testsupport::TestCatalog cat(engine);
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        core::Db& db = cat.db();
        // Without a script file the call returns false and does not throw, as having no script is
        // the normal case. The file name is the given prefix followed by the number, here
        // Template/ver3.
        QVERIFY(!core::runStartupScript(db, "ver", 3));

        // Uses a model row that the catalog already contains, so the UPDATE in the script has
        // something to change.
        const int bid = db.scalar("SELECT MIN(BID) FROM B_Model").toInt();
        writeFile(cat.programDir() + "/Template/ver3",
                  QStringLiteral("Update B_Model set isMenuShow=0,isRight=0,isToolBar=1,isNav=0  where BID=%1\r\n")
                      .arg(bid).toLatin1());
        writeFile(cat.programDir() + "/Template/Rep3", "Update S_Rep set isShow=0  where Aut_ID=-1\r\n");
        QVERIFY(core::runStartupScript(db, "ver", 3));
        QVERIFY(core::runStartupScript(db, "Rep", 3));
        const core::Row r = db.one("SELECT * FROM B_Model WHERE BID = :b", {{":b", bid}}).value();
        QVERIFY(!r.flag("isMenuShow"));
        QVERIFY(r.flag("isToolBar"));

        // Statements run one by one without a transaction: those before a failing one stay.
        writeFile(cat.programDir() + "/Template/ver3",
                  QStringLiteral("Update B_Model set isMenuShow=1,isRight=1,isToolBar=1,isNav=1  where BID=%1\n"
                                 "Update NoSuchTable set x=1\n"
                                 "Update B_Model set isToolBar=0  where BID=%1\n").arg(bid).toLatin1());
        try {
            core::runStartupScript(db, "ver", 3);
            QFAIL("a failing statement passed");
        } catch (const core::DbError& e) {
            // The error names the script file, so the operator and the log can tell which script
            // failed.
            QVERIFY(e.text().contains("ver3"));
        }
        // The first run left isMenuShow at 0, so a 1 here comes from the first statement of the
        // second script and has survived the failure. isToolBar would be 0 if the third statement
        // had run; it is still 1, so the script stopped at the failing one.
        const core::Row after = db.one("SELECT * FROM B_Model WHERE BID = :b", {{":b", bid}}).value();
        QVERIFY(after.flag("isMenuShow"));
        QVERIFY(after.flag("isToolBar"));
    }

    // ------------------------------------------------------------ error handler

    void errorHandler_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("ends");
        const QString memory = QStringLiteral("系统内存地址冲突，系统退出，请重新启动软件！");
        const QString repair = QStringLiteral("如果更新过程序，帐套版本太低，请先备份，再修复帐套！");
        const int back = int(ProgramKind::Corvane);
        // The rows differ in which hints follow the original text. A text with "000000" brings the
        // memory message and ends the program; "not found" brings the repair hint and lets it go
        // on. A text with both gets both, memory first. At the front desk "not found" adds no
        // hint.
        QTest::newRow("plain") << back << "除数为零" << QStringList{} << false;
        QTest::newRow("address") << back << "Access violation at address 00000000" << QStringList{memory} << true;
        QTest::newRow("not found") << back << "Field 'iVer3' not found" << QStringList{repair} << false;
        QTest::newRow("both") << back << "000000 not found" << QStringList{memory, repair} << true;
        QTest::newRow("front desk, not found") << int(ProgramKind::Mesaro) << "Field x not found" << QStringList{} << false;
    }
    void errorHandler()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, extra);
        QFETCH(bool, ends);
        const testsupport::ProgramFolderFixture dir;
        auto prompter = freshPrompter();
        bool ended = false;
        const QDateTime before = QDateTime::currentDateTime();
        // What ends the program is passed in as a callback, so the test can record the request
        // instead of being terminated by it.
        core::ApplicationEvents1Exception(ProgramKind(kind), text, [&] { ended = true; });
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(prompter->texts(), QStringList{text} + extra);
        QCOMPARE(ended, ends);

        platform::IniFile log(dir.filePath("errorlog.ini"));
        const QString section = core::errorLogSection(ProgramKind(kind));
        const QStringList keys = log.keys(section);
        QCOMPARE(keys.size(), 1);
        const QDateTime at = QDateTime::fromString(keys.first(), "yyyy-MM-dd HH:mm:ss");
        QVERIFY(at.isValid());
        // The log key holds whole seconds, so the lower bound is cut down to its second as well.
        // If before is 12:30:05.700 and the entry says 12:30:05, comparing with the full time
        // would reject a correct entry.
        QVERIFY(at >= before.addMSecs(-before.time().msec()) && at <= after);
        QCOMPARE(log.readString(section, keys.first()), text);
    }

    // The time, down to the second, is the key of an entry. "first" at 12:30:05.000 and "second"
    // at 12:30:05.400 share a key and the later text replaces the earlier; "third", one second
    // after the first, gets its own.
    void errorLogSameSecondOverwrites()
    {
        const testsupport::ProgramFolderFixture dir;
        const QDateTime at(QDate(2024, 3, 15), QTime(12, 30, 5));
        core::writeErrorLog(ProgramKind::Corvane, "first", at);
        core::writeErrorLog(ProgramKind::Corvane, "second", at.addMSecs(400));
        core::writeErrorLog(ProgramKind::Corvane, "third", at.addSecs(1));
        platform::IniFile log(dir.filePath("errorlog.ini"));
        QCOMPARE(log.keys("CorvaneALog"), (QStringList{"2024-03-15 12:30:05", "2024-03-15 12:30:06"}));
        QCOMPARE(log.readString("CorvaneALog", "2024-03-15 12:30:05"), QStringLiteral("second"));
    }

    // ------------------------------------------------------------ the whole start-up

    void fullStartUp_data() { testsupport::engineRows(); }
    // Goes through FormCreate from connecting to the finished main window on both engines, then
    // uses the front-desk buttons and closes the window. Everything the start-up looks for, that
    // is marker files, settings, script, login answers and hooks, must be in place before
    // FormCreate is called.
    void fullStartUp()
    {
        QFETCH(QString, engine);
        KALO_SKIP_UNLESS_ENGINE(engine);
        // Declared ahead of the TDM so that it is destroyed after it; the test database can then
        // be removed once the connection to it is closed.
        std::unique_ptr<testsupport::TestCatalog> server;
        ProgramFolder pf(m_shipped.path());
        auto prompter = freshPrompter();
        TDM dm;
        if (engine == "postgres") {
            server = serverCatalog();
            pf.touch("net");
            storeServerSettings(core::sealSecret(testsupport::postgresServer().password));
            dm.liveCatalog = server->pgDatabase();
        }
        // On this path no dialog is expected. If one opened, its false answer would end the
        // start-up and FormCreate would fail below.
        core::services().showLinkDB = [](TDM&) { return false; };
        for (const char* program : {"Quillet", "Mesaro", "Sardeno"})
            pf.touch(program, true);
        // The script also leaves the administrator a shift open, which the start-up loads.
        writeFile(pf.path("Template/ver3"), "Update B_Model set isMenuShow=1,isRight=1,isToolBar=0,isNav=1  where BID=11\r\n"
                                            "INSERT INTO S_PosClass (U_ID, UName, isFinish) VALUES (1, 'admin', 0)\r\n");
        // One wrong attempt comes before the right one, so the case also covers the refusal
        // message, which is looked for further down, and a login that succeeds on the second try.
        driveLogin({QStringLiteral("wrong"), kAdminPassword});

        core::TFrmMain main(dm);
        QStringList calls;
        QList<QStringList> raised;
        // The replacements record the calls in order instead of starting processes or building
        // menus, so the sequence can be compared as one list.
        core::services().mainWindow.startProgram = [&](const QString& p) { calls << "start " + p; return true; };
        core::services().mainWindow.raiseOrStart = [&](const QString& cls, const QString& p) { raised << QStringList{cls, p}; return true; };
        core::services().mainWindow.BuildMenus = [&](core::TFrmMain&) { calls << "menus"; };
        core::services().mainWindow.BuildToolbar = [&](core::TFrmMain&) { calls << "toolbar"; };
        core::services().mainWindow.BuildReportNav = [&](core::TFrmMain&) { calls << "reports"; };

        QVERIFY2(main.FormCreate(), qPrintable(prompter->texts().join('\n')));
        QVERIFY(!main.stopped());
        const bool net = engine == "postgres";
        // The order matters as well as the content: on the network Feltrix.exe is started ahead of
        // the menus, on a single machine it is not started at all.
        QStringList expectedCalls{"menus", "toolbar", "reports"};
        if (net)
            expectedCalls.prepend("start Feltrix.exe");
        QCOMPARE(calls, expectedCalls);
        core::TZuzOvoPublic& pub = main.pub();
        // golPub() has to hand out the very object the main window owns, not a second one with the
        // same values, since both are used to reach the state of the session.
        QCOMPARE(&core::golPub(), &pub);
        QCOMPARE(pub.currentOperator.U_ID, QStringLiteral("1"));
        QVERIFY(pub.currentOperator.isAdmin());
        QCOMPARE(pub.verNo, 3);
        QVERIFY(pub.isMaster);
        QCOMPARE(pub.isNet, net);
        QCOMPARE(pub.dbName, net ? QString() : QStringLiteral("KaloDB101"));
        // The script set isToolBar to 0 for this row, so the value shows that ver3 was run; its
        // number is the verNo checked above.
        QCOMPARE(pub.db().scalar("SELECT isToolBar FROM B_Model WHERE BID = 11").toInt(), 0);
        // The open shift exists only because the script inserted it. Finding it loaded means that
        // the script ran before the shifts of the logged-in operator were read.
        QCOMPARE(pub.openShift, pub.db().scalar("SELECT Aut_ID FROM S_PosClass WHERE U_ID = 1").toInt());
        QVERIFY(pub.openShift > 0);
        QVERIFY(pub.option.EndDate.date() >= QDate::currentDate());
        QVERIFY(main.windowTitle().startsWith(dm.Title + " ver:"));
        QCOMPARE(main.lblOperator->text(), "当前操作员:    [" + pub.currentOperator.UName + "]");
        QVERIFY(main.bsSkinCheckRadioBox1->isChecked());        // Navigartion empty: shown
        QVERIFY(!main.pcNav->isTabVisible(0));
        QVERIFY(main.Timer1.isActive());
        QVERIFY(main.background());
        QVERIFY(prompter->texts().contains(QStringLiteral("用户编号或者密码输入错误，请重新输入")));

        // The front-desk buttons show for installed programs; the takeout one does nothing.
        main.show();
        // A widget counts as visible only when its window is shown, hence the show() before this
        // check.
        QVERIFY(main.sbCKPos->isVisible() && main.sbPos->isVisible() && main.sbSCPos->isVisible());
        main.sbCKPos->click();
        main.sbPos->click();
        main.sbSCPos->click();
        const QList<QStringList> expectedRaised{{"TFrmMainKC", "Quillet.exe"}, {"TFrmMainPOS", "Mesaro.exe"}};
        // Three clicks give two entries: sbCKPos asks for Quillet, sbPos for Mesaro, and sbSCPos
        // adds none.
        QCOMPARE(raised, expectedRaised);

        // Closing asks first.
        prompter->clear();
        // Answers are queued in advance because close() asks while it runs. The first, a no, keeps
        // the window open after one question; the second, a yes, lets it close.
        prompter->queueConfirm(false);
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QCOMPARE(prompter->questions, QStringList{QStringLiteral("是否要退出程序?")});
        prompter->queueConfirm(true);
        QVERIFY(main.close());
    }

    // Every stop ends the start-up before the shell is built, and an error on the way is
    // shown and logged.
    void startUpStops_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("logged");
        // The last column tells failures from ordinary refusals: a broken script, template or
        // catalog is logged, while a cancelled login, an unconnected dialog and a differing date
        // are not. Where no text is expected, the messages are not checked.
        QTest::newRow("sqlite:login cancelled") << "sqlite" << "cancel" << QString() << false;
        QTest::newRow("sqlite:failing script") << "sqlite" << "script" << "ver3" << true;
        QTest::newRow("sqlite:no template") << "sqlite" << "template" << "Template" << true;
        QTest::newRow("sqlite:date ignored off the net") << "sqlite" << "date" << QString() << false;
        QTest::newRow("postgres:date differs") << "postgres" << "date"
                                               << "跟服务器时间不对应，不可以运行，请纠正系统时间！" << false;
        // The driver's reason reaches the operator and the log, not only "cannot connect".
        QTest::newRow("sqlite:broken catalog") << "sqlite" << "broken" << "file is not a database" << true;
        QTest::newRow("postgres:no server") << "postgres" << "dialog" << QString() << false;
    }
    void startUpStops()
    {
        QFETCH(QString, engine);
        QFETCH(QString, stop);
        QFETCH(QString, shown);
        QFETCH(bool, logged);
        KALO_SKIP_UNLESS_ENGINE(engine);
        std::unique_ptr<testsupport::TestCatalog> server;
        ProgramFolder pf(m_shipped.path());
        auto prompter = freshPrompter();
        TDM dm;
        if (engine == "postgres") {
            server = serverCatalog();
            pf.touch("net");
            // In the "dialog" row the server settings stay unwritten, and that is what sends the
            // start-up to the connection dialog. The hook refuses it, so the start ends there.
            if (stop != "dialog")
                storeServerSettings(core::sealSecret(testsupport::postgresServer().password));
            dm.liveCatalog = server->pgDatabase();
        }
        int dialogs = 0;
        core::services().showLinkDB = [&](TDM&) { ++dialogs; return false; };
        // Only the stops after the login see the form; a driver left waiting would answer
        // the next row's login.
        if (stop == "cancel")
            driveLogin({});
        else if (stop == "date")
            driveLogin({kAdminPassword});
        // The script runs before the login form opens, so this row needs no login answers.
        if (stop == "script")
            writeFile(pf.path("Template/ver3"), "Update NoSuchTable set x=1\n");
        // The live template is left in place and the sample one removed. The start-up lays out
        // both catalogs, so it stops although it would open just the live one.
        if (stop == "template")
            QVERIFY(QFile::remove(pf.path("Template/Sample")));
        // A catalog file that exists is kept and not replaced by the template, so these 4096 bytes
        // are what gets opened. They do not begin with SQLite's file header, which leads to the
        // expected driver message.
        if (stop == "broken")
            writeFile(pf.path("Data/KaloDB101"), QByteArray(4096, 'x'));

        core::TFrmMain main(dm);
        bool built = false;
        core::services().mainWindow.BuildMenus = [&](core::TFrmMain&) { built = true; };
        core::services().mainWindow.startProgram = [](const QString&) { return true; };
        // Moves the program's idea of today one day ahead of the server, without touching the
        // clock of the machine.
        if (stop == "date")
            core::services().mainWindow.today = [] { return QDate::currentDate().addDays(1); };

        const bool ready = main.FormCreate();
        if (stop == "date" && engine == "sqlite") {
            QVERIFY(ready);         // no server to compare with on a single machine
            return;
        }
        QVERIFY(!ready);
        QVERIFY(main.stopped());
        // A stopped start-up leaves no background window, even in the date row, where the menus
        // had already been built.
        QVERIFY(!main.background());
        QCOMPARE(built, stop == "date");     // the date is checked after the shell is built
        QCOMPARE(dialogs, stop == "dialog" ? 1 : 0);
        if (!shown.isEmpty())
            QVERIFY2(prompter->texts().join('\n').contains(shown), qPrintable(prompter->texts().join('\n')));
        const platform::IniFile log(pf.path("errorlog.ini"));
        // One entry for a logged failure and none otherwise, so an error that was reported twice
        // on its way up would be noticed here.
        QCOMPARE(log.keys("CorvaneALog").size(), logged ? 1 : 0);
    }
};

// Supplies main() with an application object and runs the slots of TstStartUp. The class carries
// Q_OBJECT in a source file, so the generated tst_startup.moc has to be included after it.
QTEST_MAIN(TstStartUp)
#include "tst_startup.moc"
