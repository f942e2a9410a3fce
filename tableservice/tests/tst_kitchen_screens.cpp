#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/QtServices.h"
#include "platform/logic/IniFile.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/UBaseXLSale.h"
#include "tableservice/screens/UBaseYYKS.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {
Money m(const char* text) { return Money::parse(QLatin1String(text)); }
} // namespace

class TstKitchenScreens : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    std::shared_ptr<core::ScriptedPrompter> m_prompter;

    Db& db() { return m_cat->db(); }
    void begin(const QString& engine);
    qint64 addBill(const QString& bno, const QString& rid, bool finished);

private slots:
    void cleanup();
    void limitsScreen_data() { testsupport::engineRows(); }
    void limitsScreen();
    void dayStartScreen_data() { testsupport::engineRows(); }
    void dayStartScreen();
};

void TstKitchenScreens::begin(const QString& engine)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    platform::IniFile ini(m_cat->programDir() + "/language.ini");
    ini.writeString("china", "1029", QStringLiteral("保存成功"));
    ini.writeString("china", "1064", QStringLiteral("你没有操作此功能的权限！"));
    ini.writeString("china", "1111", QStringLiteral("是否开市？"));
    ini.writeString("china", "1112", QStringLiteral("还有未结账的单据，不能开市"));
    ini.writeString("china", "1115", QStringLiteral("开市完成"));
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::resetServices();
    core::installQtServices(core::ProgramKind::Corvane, m_prompter);
    core::services().grids.localDictionary = [this] { return &db(); };
    tableservice::registerScreens();
    m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Corvane);
    m_pub->setDb(&db());
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("管理员");
    m_pub->currentOperator.RType = 1;
    core::setGolPub(m_pub.get());
}

void TstKitchenScreens::cleanup()
{
    core::setGolPub(nullptr);
    m_pub.reset();
    core::resetServices();
    m_folder.reset();
    m_cat.reset();
}

qint64 TstKitchenScreens::addBill(const QString& bno, const QString& rid, bool finished)
{
    return db().insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, isFinish) "
                                      "VALUES (:b, :r, :r, '8', :f) RETURNING Aut_ID"),
                       {{":b", bno}, {":r", rid}, {":f", finished ? 1 : 0}});
}

void TstKitchenScreens::limitsScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, isXL, isStop, XlAmount, ysAmount, isGQ) VALUES "
                             "('1001', '鱼', 'Y', 1, 0, 10, 6, 0), ('1010', '虾', 'X', 1, 0, 10, 2, 0), "
                             "('2200', '蟹', 'P', 1, 0, 5, 0, 0), ('1011', '停', 'T', 1, 1, 5, 0, 0), "
                             "('3100', '饭', 'F', 0, 0, 0, 0, 0)"));
    std::unique_ptr<core::TFrmBase> form{core::createFunctionScreen(3106)};
    auto* limits = qobject_cast<TFrmBaseXLSale*>(form.get());
    QVERIFY(limits);
    limits->setRightsMask(4095);
    limits->show();
    QApplication::processEvents();
    core::GridModel* model = limits->grid()->model();
    QCOMPARE(model->rowCount(), 3);

    // Typing "10" keeps the codes that contain 10; an edit there survives clearing the box.
    QTest::keyClicks(limits->codeBox(), QStringLiteral("10"));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->value(1, QStringLiteral("C_ID")).toString(), QStringLiteral("1010"));
    QVERIFY(model->setData(model->index(0, model->fieldIndex(QStringLiteral("XlAmount"))), QStringLiteral("6")));
    QVERIFY(!model->setData(model->index(0, model->fieldIndex(QStringLiteral("ysAmount"))), QStringLiteral("0")));
    limits->codeBox()->clear();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->value(0, QStringLiteral("XlAmount")).toString(), QStringLiteral("6"));

    // Without right 8 nothing is written.
    limits->setRightsMask(4095 & ~8);
    testsupport::press(limits, QStringLiteral("btnSave"));
    QCOMPARE(m_prompter->texts().last(), QStringLiteral("你没有操作此功能的权限！"));
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT XlAmount FROM B_ChuPin WHERE C_ID = '1001'"))), m("10"));

    limits->setRightsMask(4095);
    QTest::keyClick(limits, Qt::Key_F4);
    QCOMPARE(m_prompter->texts().last(), QStringLiteral("保存成功"));
    const auto fish = db().one(QStringLiteral("SELECT XlAmount, isGQ FROM B_ChuPin WHERE C_ID = '1001'"));
    QCOMPARE(fish->money(QStringLiteral("XlAmount")), m("6"));
    QVERIFY(fish->flag(QStringLiteral("isGQ")));   // the limit now equals what was sold
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin WHERE isGQ = 1")).toInt(), 1);
}

void TstKitchenScreens::dayStartScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, isXL, XlAmount, ysAmount, isGQ) VALUES ('T901', 1, 5, 5, 1)"));
    const qint64 open = addBill(QStringLiteral("B1"), QStringLiteral("A1"), false);
    db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, TuiAmount, FeiAmount, ChuPinAmount, "
                             "isChuPin, isPrint) VALUES (:b, '鱼', 2, 0, 0, 0, 0, 0)"),
              {{":b", open}});

    std::unique_ptr<core::TFrmBase> form{core::createFunctionScreen(3108)};
    auto* day = qobject_cast<TFrmBaseYYKS*>(form.get());
    QVERIFY(day);
    day->show();

    // Without right 2048: refused before the question.
    day->setRightsMask(4095 & ~2048);
    testsupport::press(day, QStringLiteral("btnStart"));
    QVERIFY(m_prompter->questions.isEmpty());
    QCOMPARE(m_prompter->texts().last(), QStringLiteral("你没有操作此功能的权限！"));

    // A "no" to the question changes nothing.
    day->setRightsMask(4095);
    m_prompter->queueConfirm(false);
    testsupport::press(day, QStringLiteral("btnStart"));
    QCOMPARE(m_prompter->questions.size(), 1);

    // An open bill refuses it and leaves the day as it was.
    m_prompter->queueConfirm(true);
    testsupport::press(day, QStringLiteral("btnStart"));
    QCOMPARE(m_prompter->texts().last(), QStringLiteral("还有未结账的单据，不能开市"));
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'T901'"))), m("5"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isChuPin = 1")).toInt(), 0);
    QVERIFY(day->isVisible());

    // Settled, the day starts, the counters are cleared and the form closes.
    db().exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1"));
    m_prompter->queueConfirm(true);
    testsupport::press(day, QStringLiteral("btnStart"));
    QCOMPARE(m_prompter->texts().last(), QStringLiteral("开市完成"));
    QCOMPARE(day->progress()->value(), 100);
    QVERIFY(!day->isVisible());
    QCOMPARE(day->result(), int(QDialog::Accepted));
    const auto dish = db().one(QStringLiteral("SELECT ysAmount, isGQ FROM B_ChuPin WHERE C_ID = 'T901'"));
    QCOMPARE(dish->money(QStringLiteral("ysAmount")), Money());
    QVERIFY(!dish->flag(QStringLiteral("isGQ")));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isChuPin = 1 AND isPrint = 1 "
                                        "AND ChuPinAmount = 2")).toInt(),
             1);
}

QTEST_MAIN(TstKitchenScreens)
#include "tst_kitchen_screens.moc"
