/*
 * Tests the maintenance, backup and training-account screens by driving real widgets against
 * database files in a program folder made for each test. The databases are built once for the
 * whole run, and init copies them, so what one test clears, repairs or restores does not reach the
 * next. Screens get the data module directly and reach the operator through the global set by
 * setGolPub. Their questions, messages and file choices go to a scripted prompter, whose answers
 * must be queued before the button is pressed. The administrator dialog is a real one, answered by
 * a handler that is armed beforehand.
 */
#include "core/logic/DataMaintenance.h"
#include "core/logic/DataModule.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UDataUpgrade.h"
#include "core/screens/UUser1.h"
#include "platform/logic/IniFile.h"
#include "schema/Catalog.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace core;

namespace {

// Finds a child widget by its object name. A wrong name or type stops the whole run through
// qFatal, so callers use the result without a null check.
template <typename T>
T* part(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// The catalog is created with this password and the confirmation dialog is typed with it, so both
// must use the same constant.
const QString kAdminPassword = QStringLiteral("unused");

// Answers the administrator confirmation that opens next: with an id and password it types
// them and presses "登陆"; with none it cancels.
void confirmAsAdministrator(const QString& id = schema::defaultAdminId(), const QString& password = kAdminPassword)
{
    // Call this before the press that opens the dialog: a modal dialog holds that press until
    // something answers it. The id and password are captured by value because the handler runs
    // after this function has returned.
    testsupport::whenModal([id, password](QDialog* d) {
        // A modal dialog of another type is left unanswered.
        if (!qobject_cast<TFrmUser1*>(d))
            return;
        // Leaving out the arguments logs in as the default administrator; just an explicitly empty
        // id cancels.
        if (id.isEmpty()) {
            QTest::mouseClick(part<QPushButton>(d, "btnCancel"), Qt::LeftButton);
            return;
        }
        QTest::keyClicks(part<QLineEdit>(d, "edtUserID"), id);
        QTest::keyClicks(part<QLineEdit>(d, "edtPwd"), password);
        QTest::mouseClick(part<QPushButton>(d, "btnLogin"), Qt::LeftButton);
    });
}

} // namespace

class TstMaintenanceScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir m_shipped;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // Owns the connections. m_pub keeps a plain pointer to DBCon, so this must outlive it.
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TZuzOvoPublic> m_pub;
    std::shared_ptr<ScriptedPrompter> m_prompter;
    // Counts the calls to programEnder, so a test can see that a screen asked the program to end
    // while the test process goes on.
    int m_ends = 0;

    QString path(const QString& rel) const { return m_folder->filePath(rel); }
    Db& db() { return *m_dm->DBCon; }
    // Counts just the memos of type 't', the type these tests insert, so rows of other types
    // cannot disturb the numbers.
    qint64 memos() { return db().scalar("SELECT COUNT(*) FROM B_Memo WHERE mType = 't'").toLongLong(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void maintenanceScreenClearsAndRepairs();
    void clearingNeedsAdministratorAndAnswer_data();
    void clearingNeedsAdministratorAndAnswer();
    void backupAndRestoreThroughTheScreen();
    void accountChooserWithoutSets();
};

void TstMaintenanceScreens::initTestCase()
{
    schema::CatalogSettings settings;
    settings.adminPassword = kAdminPassword;
    // SQLite creates a missing file but not a missing folder, so both folders have to exist before
    // the databases are opened.
    QDir().mkpath(m_shipped.filePath("Template"));
    QDir().mkpath(m_shipped.filePath("tmp"));
    schema::createCatalog(*Db::openSqlite(m_shipped.filePath("Template/Template")), schema::CatalogKind::Live, settings);
    schema::createTempFile(*Db::openSqlite(m_shipped.filePath("tmp/Temp.db")));
}

void TstMaintenanceScreens::init()
{
    // The folder comes first because path() reads through m_folder.
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>();
    for (const char* rel : {"Template/Template", "tmp/Temp.db"}) {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        QVERIFY(QFile::copy(m_shipped.filePath(rel), path(rel)));
    }
    // Sample starts as an exact copy of the template.
    QVERIFY(QFile::copy(path("Template/Template"), path("Template/Sample")));
    m_prompter = std::make_shared<ScriptedPrompter>();
    installQtServices(ProgramKind::Corvane, m_prompter);
    registerScreens();
    m_dm = std::make_unique<TDM>();
    // The connection has to be up before its pointer is handed to m_pub below.
    QVERIFY(m_dm->ConnectDatabase());
    m_pub = std::make_unique<TZuzOvoPublic>(ProgramKind::Corvane);
    m_pub->setDb(m_dm->DBCon.get());
    m_pub->currentOperator.U_ID = "1";
    m_pub->currentOperator.UName = QStringLiteral("系统管理员");
    // Role 1 is accepted as administrator by the screens; the first test switches to 2 to see them
    // refuse.
    m_pub->currentOperator.RType = 1;
    setGolPub(m_pub.get());
    m_ends = 0;
    // The lambda refers to this object's counter and stays installed until cleanup resets the
    // services.
    services().programEnder = [this] { ++m_ends; };
}

void TstMaintenanceScreens::cleanup()
{
    // Teardown runs from user to used: the global pointer is cleared before its object goes, m_pub
    // goes before the data module whose connection it points to, and the folder goes last, after
    // the databases in it are no longer in use.
    setGolPub(nullptr);
    m_pub.reset();
    m_dm.reset();
    resetServices();
    m_folder.reset();
}

void TstMaintenanceScreens::maintenanceScreenClearsAndRepairs()
{
    QVERIFY(isFunctionRegistered(1006));
    // The unique_ptr owns the screen; the cast pointer below only borrows it and is null if the
    // registry gives another class for 1006.
    std::unique_ptr<TFrmBase> base(createFunctionScreen(1006));
    auto* form = qobject_cast<TFrmDataUpgrade*>(base.get());
    QVERIFY(form);
    form->setDataModule(m_dm.get());
    form->show();
    QVERIFY(part<QTabWidget>(form, "PageControl1")->isTabVisible(part<QTabWidget>(form, "PageControl1")->indexOf(part<QWidget>(form, "tsLearn"))));

    // One bill, one master-data row and one room tied to the bill. Clearing must remove the first,
    // keep the second and set the room's iType from 2 back to 1.
    db().exec("INSERT INTO XFMaster (BNo, R_ID) VALUES ('XF1', 'A01')");
    db().exec("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('001', '鱼')");
    db().exec("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES ('A01', 2, 'XF1')");
    // Both answers are prepared before the press: first the login dialog, then the yes to the
    // question.
    confirmAsAdministrator();
    m_prompter->queueConfirm(true);
    testsupport::press(form, "btnClear");
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM XFMaster").toInt(), 0);
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM B_ChuPin").toInt(), 1);
    QCOMPARE(db().scalar("SELECT iType FROM B_CRoom").toInt(), 1);

    // The repair's question names the rows it leaves behind: a table not in the list.
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('kept', 't')");
    db().exec("INSERT INTO B_Vendor (V_ID, V_Name) VALUES ('V1', 'lost')");
    // Takes B_Vendor off the list while it holds one row, so the question must name it with a
    // count of 1. B_Memo stays listed, so it is not named and its row survives.
    m_dm->OEMCon->exec("DELETE FROM UpGradeTable WHERE Name = 'B_Vendor'");
    // Drops what clearing recorded, so the question count below belongs to the repair alone.
    m_prompter->clear();
    confirmAsAdministrator();
    m_prompter->queueConfirm(true);
    testsupport::press(form, "btnRepair");
    QCOMPARE(m_prompter->questions.size(), 1);
    QVERIFY2(m_prompter->questions.first().contains(QStringLiteral("B_Vendor（1 行）")),
             qPrintable(m_prompter->questions.first()));
    QVERIFY(!m_prompter->questions.first().contains(QStringLiteral("B_Memo")));
    // One end in total: the repair asked for it, and the clearing before it did not.
    QCOMPARE(m_ends, 1);
    QVERIFY(m_prompter->texts().contains(QStringLiteral("修复数据完成，程序退出，请重新软件！")));
    QCOMPARE(memos(), 1);
    QCOMPARE(part<QProgressBar>(form, "ProgressBar1")->value(), part<QProgressBar>(form, "ProgressBar1")->maximum());

    // The hidden list rebuild, by a double click on the bottom panel.
    m_dm->OEMCon->exec("DELETE FROM UpGradeTable");
    QTest::mouseDClick(part<QLabel>(form, "pnlBottom"), Qt::LeftButton);
    QVERIFY(m_dm->OEMCon->scalar("SELECT COUNT(*) FROM UpGradeTable").toInt() > 50);
    QVERIFY(m_prompter->texts().contains(QStringLiteral("Finish")));

    // Only an administrator repairs or clears.
    m_pub->currentOperator.RType = 2;
    db().exec("INSERT INTO XFMaster (BNo, R_ID) VALUES ('XF2', 'A01')");
    testsupport::press(form, "btnClear");
    testsupport::press(form, "btnRepair");
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM XFMaster").toInt(), 1);
    QCOMPARE(m_ends, 1);
}

void TstMaintenanceScreens::clearingNeedsAdministratorAndAnswer_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("masterToo");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("cleared");
    const QString admin = schema::defaultAdminId();
    // The first two rows queue a yes that must never be reached: a cancelled or failed login ends
    // the matter before the question is asked.
    QTest::newRow("confirmation cancelled") << QString() << QString() << true << false << false << false;
    QTest::newRow("wrong password") << admin << "wrong" << true << false << false << false;
    QTest::newRow("question answered no") << admin << kAdminPassword << false << false << true << false;
    QTest::newRow("both answered") << admin << kAdminPassword << true << false << true << true;
    QTest::newRow("master data too") << admin << kAdminPassword << true << true << true << true;
}

void TstMaintenanceScreens::clearingNeedsAdministratorAndAnswer()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, answer);
    QFETCH(bool, masterToo);
    QFETCH(bool, asked);
    QFETCH(bool, cleared);
    TFrmDataUpgrade form;
    form.setDataModule(m_dm.get());
    form.show();
    // The checkbox decides whether master data is cleared along with the bills.
    part<QCheckBox>(&form, "chkNoBase")->setChecked(masterToo);
    db().exec("INSERT INTO XFMaster (BNo, R_ID) VALUES ('XF1', 'A01')");
    db().exec("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('001', '鱼')");

    confirmAsAdministrator(id, password);
    m_prompter->queueConfirm(answer);
    testsupport::press(&form, "btnClear");
    QCOMPARE(m_prompter->questions.size(), asked ? 1 : 0);
    if (asked) {
        const QString question = m_prompter->questions.first();
        QVERIFY2(question.contains(QStringLiteral("所有单据")), qPrintable(question));
        // The question must mention the master data exactly when it is going to be cleared.
        QCOMPARE(question.contains(QStringLiteral("基本资料")), masterToo);
    }
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM XFMaster").toInt(), cleared ? 0 : 1);
    // With "both answered" the bills drop to 0 and the dish stays at 1; with "master data too"
    // both are 0; in the other rows both stay at 1.
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM B_ChuPin").toInt(), cleared && masterToo ? 0 : 1);
}

void TstMaintenanceScreens::backupAndRestoreThroughTheScreen()
{
    std::unique_ptr<TFrmBase> base(createFunctionScreen(1003));
    auto* form = qobject_cast<TFrmBaseDataBR*>(base.get());
    QVERIFY(form);
    form->setDataModule(m_dm.get());
    form->show();
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('first', 't')");

    // The file is chosen in the backup folder: a name to write on this page.
    m_prompter->queueFile(path("BackUp/daily"));
    QTest::mouseClick(part<QToolButton>(form, "btnFile"), Qt::LeftButton);
    QCOMPARE(m_prompter->filesAsked.size(), 1);
    QCOMPARE(m_prompter->filesAsked.last().mode, Prompter::FileMode::Save);
    QCOMPARE(QDir(m_prompter->filesAsked.last().proposed).absolutePath(), QDir(path("BackUp")).absolutePath());
    QCOMPARE(m_prompter->filesAsked.last().filter, QStringLiteral("备份文件 (*.cbt)"));
    // The chosen name has no suffix and is shown as chosen; the backup is then found under
    // daily.cbt.
    QCOMPARE(part<QLineEdit>(form, "edtFile")->text(), path("BackUp/daily"));

    // Without the save right nothing happens.
    testsupport::press(form, "btnOK");
    QVERIFY(!QFileInfo::exists(path("BackUp/daily.cbt")));

    // Grants the rights missing in the press above; the same press now writes the file.
    form->setRightsMask(0xffff);
    QCOMPARE(part<QPushButton>(form, "btnOK")->text(), QStringLiteral("备份数据"));
    testsupport::press(form, "btnOK");
    QVERIFY(QFileInfo::exists(path("BackUp/daily.cbt")));
    // A finished backup also ends the program, which is why the restore further down brings the
    // count to 2.
    QCOMPARE(m_ends, 1);

    // Written after the backup, so it tells the two states apart: 2 memos before the restore, 1
    // after it.
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('second', 't')");
    part<QTabWidget>(form, "PageControl1")->setCurrentWidget(part<QWidget>(form, "tsRestore"));
    QCOMPARE(part<QPushButton>(form, "btnOK")->text(), QStringLiteral("恢复数据"));
    // A file that does not exist must neither end the program nor touch the data.
    part<QLineEdit>(form, "edtFile")->setText(path("BackUp/nothing.cbt"));
    testsupport::press(form, "btnOK");
    QCOMPARE(m_ends, 1);
    QCOMPARE(memos(), 2);
    m_prompter->queueFile(path("BackUp/daily.cbt"));
    QTest::mouseClick(part<QToolButton>(form, "btnFile"), Qt::LeftButton);   // an existing file to read here
    QCOMPARE(m_prompter->filesAsked.last().mode, Prompter::FileMode::Open);
    testsupport::press(form, "btnOK");
    QCOMPARE(m_ends, 2);
    QCOMPARE(memos(), 1);
    QVERIFY(m_prompter->texts().contains(QStringLiteral("数据恢复成功！程序退出，请重新启动软件！")));
}

void TstMaintenanceScreens::accountChooserWithoutSets()
{
    platform::IniFile ini(path("Account.ini"));
    // A count of 0 must leave the group box without a single button.
    ini.writeInt("Account", "Count", 0);
    TFrmBaseLearnAccount dlg(*m_dm);
    dlg.show();
    QVERIFY(part<QGroupBox>(&dlg, "rgAccount")->findChildren<QAbstractButton*>().isEmpty());
    // It says there are none, and "确定" goes on with the training catalog as it is.
    QVERIFY(part<QLabel>(&dlg, "lblNoSets")->text().contains(QStringLiteral("没有准备好的学习帐套")));
    db().exec("INSERT INTO B_Memo (Memo, mType) VALUES ('as it was', 't')");
    testsupport::press(&dlg, "btnOK");
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(m_prompter->texts().isEmpty());
    QCOMPARE(memos(), 1);
    // The setting follows the checkbox at once, in both directions, with no button pressed.
    part<QCheckBox>(&dlg, "chkNotRun")->setChecked(true);
    QVERIFY(LearnAccountNotRun());
    part<QCheckBox>(&dlg, "chkNotRun")->setChecked(false);
    QVERIFY(!LearnAccountNotRun());
}

// These tests create widgets, so they need the full QApplication that this macro sets up.
QTEST_MAIN(TstMaintenanceScreens)
#include "tst_maintenancescreens.moc"
