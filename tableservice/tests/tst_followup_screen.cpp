#include "core/logic/Errors.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/UBase.h"
#include "core/screens/UBaseInput.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/logic/BillLock.h"
#include "tableservice/screens/UBaseMGenDan.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;
using testsupport::press;
using testsupport::whenModal;

namespace {

Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }

// A stand-in for the screens the follow-up opens: it records the visit it was handed and,
// while shown, does what the test asks of it (a move, an added line) and closes.
class FakeVisitScreen : public core::TFrmBase, public TableVisitScreen
{
public:
    static inline TableVisit lastVisit;
    static inline std::function<QString(const TableVisit&)> work;   // answers the table moved to

    void setVisit(const TableVisit& visit) override { lastVisit = visit; }
    QString resultTable() const override { return m_table; }

protected:
    void showEvent(QShowEvent* e) override
    {
        core::TFrmBase::showEvent(e);
        QTimer::singleShot(0, this, [this] {
            if (work)
                m_table = work(lastVisit);
            accept();
        });
    }

private:
    QString m_table;
};

struct Seeded
{
    qint64 bill = 0;
    qint64 fixed = 0;     // 宫保鸡丁: 5 ordered, 1 returned, 1 voided, released to the kitchen
    qint64 market = 0;    // 时价鱼: priced at the table, held back from the kitchen
};

// Table A01 with bill B1 of two lines; the fixed-price dish prints in one kitchen department.
Seeded seedBill(Db& db)
{
    Seeded s;
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A01', 'A01', 4, 'B1')"));
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A02', 'A02', 1, '')"));
    s.bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, X_Date, MNum, isFinish, Pay, Log) "
                                      "VALUES ('B1', 'A01', 'A01', '88', :x, 2, 0, 0, '') RETURNING Aut_ID"),
                       {{":x", QDateTime::currentDateTime().addSecs(-600)}});
    const auto line = [&](int dish, const char* code, const char* name, const char* amount, const char* tui,
                          const char* fei, const char* price, int isPrice, int isPrint) {
        return db.insert(
            QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, DYPrice, YPrice, SPrice, "
                           "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice, disCount, isPrice, isPrint, "
                           "TypeName, XDate, Operator) "
                           "VALUES (:b, :d, :no, :c, :n, '份', :p, :p, :p, :a, 0, :t, :f, 0, 0, 1, :ip, :pr, '点单', :x, '管理员') "
                           "RETURNING Aut_ID"),
            {{":b", s.bill}, {":d", dish}, {":no", dish - 1000}, {":c", QString::fromLatin1(code)},
             {":n", QString::fromUtf8(name)}, {":p", m(price).toVariant()}, {":a", m(amount).toVariant()},
             {":t", m(tui).toVariant()}, {":f", m(fei).toVariant()}, {":ip", isPrice}, {":pr", isPrint},
             {":x", QDateTime::currentDateTime()}});
    };
    s.fixed = line(1001, "C1", "宫保鸡丁", "5", "1", "1", "20", 0, 1);
    s.market = line(1002, "C2", "时价鱼", "1", "0", "0", "88", 1, 0);
    const qint64 dep = db.insert(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint, SPrint) "
                                                "VALUES ('01', '热菜', 'P1', 'P2') RETURNING Aut_ID"));
    db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, MB_Aut_ID) VALUES (1001, 'C1', :d)"), {{":d", dep}});
    return s;
}

// Types into the next input box with the keyboard and commits it with Enter, as the operator
// does; an empty text closes it instead. Records its prompt and what it started with and
// showed as its maximum. `meanwhile` runs while the box is open, before Enter: what another
// station does while the operator types.
struct InputSeen
{
    bool shown = false;
    QString prompt, initial, maximum;
};

void answerInput(InputSeen* seen, const QString& typed, std::function<void()> meanwhile = {})
{
    whenModal([seen, typed, meanwhile](QDialog* box) {
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("edtInput"));
        QVERIFY(edit);
        seen->shown = true;
        seen->prompt = box->findChild<QLabel*>(QStringLiteral("lblPrompt"))->text();
        seen->maximum = box->findChild<QLabel*>(QStringLiteral("lblMax"))->text();
        seen->initial = edit->text();
        if (typed.isEmpty()) {
            press(box, QStringLiteral("btnClose"));
            return;
        }
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        if (meanwhile)
            meanwhile();
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Closes and counts every input box that opens while it lives, for the paths that must ask
// nothing; unlike a queued script it cannot outlive its test and answer another one's box.
class InputWatch
{
public:
    InputWatch()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<core::TFrmBaseInput*>(QApplication::activeModalWidget())) {
                ++opened;
                box->reject();
            }
        });
        m_timer.start();
    }
    int opened = 0;

private:
    QTimer m_timer;
};

} // namespace

class TstFollowUpScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    QStringList m_errors;
    QStringList m_refusals;
    Seeded m_seed;

    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    std::unique_ptr<TFrmBaseMGenDan> openFollowUp();
    int logRows(const QString& sType);
    QString lastLog(const QString& sType);

private slots:
    void cleanup();
    void billCommands_data();
    void billCommands();
    void lineCommands_data();
    void lineCommands();
    void unitPriceOnlyAtTablePrice_data() { testsupport::engineRows(); }
    void unitPriceOnlyAtTablePrice();
    void grants_data();
    void grants();
    void slipFailureShown_data() { testsupport::engineRows(); }
    void slipFailureShown();
    void releaseToKitchen_data() { testsupport::engineRows(); }
    void releaseToKitchen();
    void changedMeanwhile_data() { testsupport::engineRows(); }
    void changedMeanwhile();
    void movesAndAddedDishes_data();
    void movesAndAddedDishes();
    void openedFromTheRegistry_data() { testsupport::engineRows(); }
    void openedFromTheRegistry();
};

void TstFollowUpScreen::begin(const QString& engine)
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine);
    m_errors.clear();
    core::services().errorHandler = [this](const QString& text) { m_errors << text; };
    m_refusals.clear();
    core::services().refusalHandler = [this](const core::UserError& refusal) { m_refusals << refusal.text(); };
    tableservice::registerScreens();
    m_seed = seedBill(db());
    FakeVisitScreen::lastVisit = {};
    FakeVisitScreen::work = nullptr;
}

void TstFollowUpScreen::cleanup()
{
    FakeVisitScreen::work = nullptr;
    m_env.reset();
}

std::unique_ptr<TFrmBaseMGenDan> TstFollowUpScreen::openFollowUp()
{
    auto form = std::make_unique<TFrmBaseMGenDan>();
    form->setRightsMask(4095);
    TableVisit v;
    v.R_ID = QStringLiteral("A01");
    v.BNo = QStringLiteral("B1");
    form->setVisit(v);
    form->resize(1000, 640);
    form->show();
    QApplication::processEvents();
    return form;
}

int TstFollowUpScreen::logRows(const QString& sType)
{
    return db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE BNo = 'B1' AND sType = :t"), {{":t", sType}}).toInt();
}

QString TstFollowUpScreen::lastLog(const QString& sType)
{
    const auto r = db().one(QStringLiteral("SELECT Log, R_ID FROM S_Log WHERE BNo = 'B1' AND sType = :t ORDER BY Aut_ID DESC"),
                            {{":t", sType}});
    return r ? r->text(QStringLiteral("R_ID")) + QLatin1Char('|') + r->text(QStringLiteral("Log")) : QString();
}

void TstFollowUpScreen::billCommands_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("sType");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("guests") << "sbtGuests" << "4" << "修改人数" << "2" << "MNum" << "4" << "人数";
        row("guests, input closed") << "sbtGuests" << "" << "修改人数" << "2" << "MNum" << "2" << "人数";
        row("card") << "sbtCard" << "99" << "改卡号" << "88" << "X_ID" << "99" << "卡号";
        row("card, input closed") << "sbtCard" << "" << "改卡号" << "88" << "X_ID" << "88" << "卡号";
    });
}

// "人数" and "改卡号" ask through the input box started with the bill's value; a typed value
// is written at once with its log row and shown in the header, a closed box changes nothing.
void TstFollowUpScreen::billCommands()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, prompt);
    QFETCH(QString, initial);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(QString, sType);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edt") + column)->text(), initial);
    InputSeen seen;
    answerInput(&seen, typed);
    press(form.get(), button);
    QVERIFY(seen.shown);
    QCOMPARE(seen.prompt, prompt);
    QCOMPARE(seen.initial, initial);
    QCOMPARE(db().scalar(QStringLiteral("SELECT %1 FROM XFMaster WHERE BNo = 'B1'").arg(column)).toString(), expected);
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edt") + column)->text(), expected);
    QCOMPARE(logRows(sType), typed.isEmpty() ? 0 : 1);
    if (!typed.isEmpty())
        QVERIFY2(lastLog(sType).startsWith(QStringLiteral("A01|")), qPrintable(lastLog(sType)));
    if (column == QLatin1String("X_ID")) {
        const QString log = db().scalar(QStringLiteral("SELECT Log FROM XFMaster WHERE BNo = 'B1'")).toString();
        QCOMPARE(log.contains(QStringLiteral("改卡号原号:88")), !typed.isEmpty());
    }
}

void TstFollowUpScreen::lineCommands_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("action");     // a button, or an item of the "改价" menu
    QTest::addColumn<bool>("marketLine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("sType");
    QTest::addColumn<QString>("logHead");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("unit price") << "pmUnitPrice" << true << "95.5" << "88" << "SPrice" << "95.5" << "改价" << "出品 时价鱼 原价格 ";
        row("unit price, closed") << "pmUnitPrice" << true << "" << "88" << "SPrice" << "88" << "改价" << "";
        row("surcharge") << "pmSurcharge" << false << "3" << "0" << "AddPrice" << "3" << "加价" << "出品 宫保鸡丁 原价格 ";
        row("quantity") << "sbtAmount" << false << "6" << "5" << "Amount" << "6" << "改数量" << "出品 宫保鸡丁 原数量 ";
        row("quantity 0 does nothing") << "sbtAmount" << false << "0" << "5" << "Amount" << "5" << "改数量" << "";
    });
}

// The price menu and "改数量" act on the current line: the box starts with its value, a
// typed value is written with its log row; a closed box or a quantity of 0 changes nothing.
void TstFollowUpScreen::lineCommands()
{
    QFETCH(QString, engine);
    QFETCH(QString, action);
    QFETCH(bool, marketLine);
    QFETCH(QString, typed);
    QFETCH(QString, initial);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(QString, sType);
    QFETCH(QString, logHead);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    const qint64 lineId = marketLine ? m_seed.market : m_seed.fixed;
    form->selectLine(lineId);
    QCOMPARE(form->currentLineId(), lineId);
    InputSeen seen;
    answerInput(&seen, typed);
    if (auto* item = form->findChild<QAction*>(action))
        item->trigger();
    else
        press(form.get(), action);
    QVERIFY(seen.shown);
    QCOMPARE(seen.initial, initial);
    const auto line = db().one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", lineId}});
    QCOMPARE(line->money(column), Money::parse(expected));
    if (column == QLatin1String("SPrice"))
        QCOMPARE(line->money(QStringLiteral("YPrice")), Money::parse(expected));
    QCOMPARE(logRows(sType), logHead.isEmpty() ? 0 : 1);
    if (!logHead.isEmpty())
        QVERIFY2(lastLog(sType).startsWith(QStringLiteral("A01|") + logHead), qPrintable(lastLog(sType)));
    // The list shows the line as written and stays on it.
    QCOMPARE(form->currentLineId(), lineId);
    QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(column)), Money::parse(expected));
}

// "改单价" on a dish with a fixed price opens no input and writes nothing.
void TstFollowUpScreen::unitPriceOnlyAtTablePrice()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    form->selectLine(m_seed.fixed);
    InputWatch watch;
    form->pmUnitPrice->trigger();
    QCOMPARE(watch.opened, 0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT SPrice FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.fixed}}).toString().toDouble(), 20.0);
    QCOMPARE(logRows(QStringLiteral("改价")), 0);
}

void TstFollowUpScreen::grants_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("sType");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("slips");      // rows queued in S_PrintList with ZFZHCB and BFTDL on
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // 5 ordered, 1 returned, 1 voided: at most 3 given, 4 returned, 4 voided.
        row("gift") << "sbtGift" << true << "2" << "赠送数量" << "0" << "3" << "SongAmount" << "2" << "赠送" << "老顾客赠送" << 0;
        row("return") << "sbtReturn" << true << "2" << "退菜数量" << "1" << "4" << "TuiAmount" << "2" << "退菜" << "客人不要了" << 2;
        row("void") << "sbtVoid" << true << "3" << "作废数量" << "1" << "4" << "FeiAmount" << "3" << "作废" << "点错菜" << 2;
        row("return above the limit") << "sbtReturn" << true << "5" << "退菜数量" << "1" << "4" << "TuiAmount" << "1" << "退菜" << "" << 0;
        row("return, input closed") << "sbtReturn" << true << "" << "退菜数量" << "1" << "4" << "TuiAmount" << "1" << "退菜" << "" << 0;
        row("gift refused") << "sbtGift" << false << "2" << "" << "" << "" << "SongAmount" << "0" << "赠送" << "" << 0;
        row("void refused") << "sbtVoid" << false << "2" << "" << "" << "" << "FeiAmount" << "1" << "作废" << "" << 0;
    });
}

// "赠菜", "退菜" and "作废" ask the approval first, then the new total of the kind with the
// limit as the box's maximum; the approved change is written with the reason, logged, and a
// return or void queues the kitchen's slips. A refused approval asks nothing and changes
// nothing; a closed box or a quantity above the limit changes nothing either.
void TstFollowUpScreen::grants()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    QFETCH(bool, approved);
    QFETCH(QString, typed);
    QFETCH(QString, prompt);
    QFETCH(QString, initial);
    QFETCH(QString, maximum);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(QString, sType);
    QFETCH(QString, reason);
    QFETCH(int, slips);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_env->pub().option.ZFZHCB = true;
    m_env->pub().option.BFTDL = true;
    auto form = openFollowUp();
    form->selectLine(m_seed.fixed);
    bool approvalShown = false;
    InputSeen seen;
    std::unique_ptr<InputWatch> watch;
    if (!approved)
        watch = std::make_unique<InputWatch>();
    whenModal([&](QDialog* approval) {
        auto* reasons = approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"));
        QVERIFY(reasons && reasons->rowCount() > 0);
        approvalShown = true;
        if (!approved) {
            approval->reject();
            return;
        }
        reasons->setCurrentCell(0, 0);
        answerInput(&seen, typed);
        press(approval, QStringLiteral("btnOK"));
    });
    press(form.get(), button);
    QVERIFY(approvalShown);
    QCOMPARE(seen.shown, approved);
    if (watch)
        QCOMPARE(watch->opened, 0);
    if (approved) {
        QCOMPARE(seen.prompt, prompt);
        QCOMPARE(seen.initial, initial);
        QVERIFY2(seen.maximum.contains(maximum), qPrintable(seen.maximum));
        // A typed quantity that changed nothing was above the box's maximum: message 1081.
        if (!typed.isEmpty() && reason.isEmpty())
            QVERIFY2(m_env->prompter().texts().contains(QStringLiteral("1081")), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    }
    const auto line = db().one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.fixed}});
    QCOMPARE(line->money(column), Money::parse(expected));
    QCOMPARE(line->text(QStringLiteral("Remark1")), reason);
    QCOMPARE(logRows(sType), reason.isEmpty() ? 0 : 1);
    if (!reason.isEmpty())
        QVERIFY2(lastLog(sType).startsWith(QStringLiteral("A01|出品 宫保鸡丁 原数量 ")), qPrintable(lastLog(sType)));
    // Something is still charged, so the prices stay.
    QCOMPARE(line->money(QStringLiteral("SPrice")), m("20"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(), slips);
    if (slips) {
        const auto department = db().one(QStringLiteral("SELECT * FROM S_PrintList WHERE PrintName = 'P1'"));
        QVERIFY(department);
        QCOMPARE(department->text(QStringLiteral("fjRemark")), sType);
    }
    QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(column)), Money::parse(expected));
}

// A department slip the queue cannot take leaves the return written and logged, and the
// operator is told that the kitchen has not heard of it.
void TstFollowUpScreen::slipFailureShown()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_env->pub().option.ZFZHCB = true;
    db().execStored(QStringLiteral("DROP TABLE S_PrintList"));
    auto form = openFollowUp();
    form->selectLine(m_seed.fixed);
    InputSeen seen;
    whenModal([&](QDialog* approval) {
        approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"))->setCurrentCell(0, 0);
        answerInput(&seen, QStringLiteral("2"));
        press(approval, QStringLiteral("btnOK"));
    });
    press(form.get(), QStringLiteral("sbtReturn"));
    QVERIFY(seen.shown);
    QCOMPARE(db().scalar(QStringLiteral("SELECT TuiAmount FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.fixed}}).toString().toDouble(), 2.0);
    QCOMPARE(logRows(QStringLiteral("退菜")), 1);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith(QStringLiteral("退菜已保存，但厨房单未能写入：")), qPrintable(m_errors.first()));
    QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(QStringLiteral("TuiAmount"))), m("2"));
}

// "安排厨打" shows only on a line held back from the kitchen; pressing it releases the line
// and the button goes.
void TstFollowUpScreen::releaseToKitchen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    auto* button = form->findChild<QPushButton*>(QStringLiteral("sbtKitchen"));
    QVERIFY(button);
    form->selectLine(m_seed.fixed);
    QVERIFY(!button->isVisible());
    form->selectLine(m_seed.market);
    QVERIFY(button->isVisible());
    press(form.get(), QStringLiteral("sbtKitchen"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT isPrint FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.market}}).toInt(), 1);
    QCOMPARE(form->currentLineId(), m_seed.market);
    QVERIFY(!button->isVisible());
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(), 0);

    // Another station pays the bill; a line held back is then not sent to the kitchen.
    db().exec(QStringLiteral("UPDATE XFDetail SET isPrint = 0 WHERE Aut_ID = :id"), {{":id", m_seed.market}});
    form = openFollowUp();
    button = form->findChild<QPushButton*>(QStringLiteral("sbtKitchen"));
    form->selectLine(m_seed.market);
    QVERIFY(button->isVisible());
    m_env->catalog().openAnother()->exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'B1'"));
    press(form.get(), QStringLiteral("sbtKitchen"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT isPrint FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.market}}).toInt(), 0);
    QCOMPARE(m_refusals.size(), 1);
}

// Another station changes the line while the operator types: the change is refused with the
// reload message, the other station's value stands and the list shows it. A total typed as it
// stands writes nothing: no log row and no second kitchen slip.
void TstFollowUpScreen::changedMeanwhile()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_env->pub().option.ZFZHCB = true;
    auto form = openFollowUp();
    form->selectLine(m_seed.fixed);
    auto other = m_env->catalog().openAnother();
    InputSeen grantSeen;
    const auto approveThen = [&](const QString& typed, std::function<void()> meanwhile) {
        whenModal([&, typed, meanwhile](QDialog* approval) {
            approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"))->setCurrentCell(0, 0);
            answerInput(&grantSeen, typed, meanwhile);
            press(approval, QStringLiteral("btnOK"));
        });
    };
    // A stale "1" after the other station voided the four left would lower the void to one.
    approveThen(QStringLiteral("1"), [&] {
        other->exec(QStringLiteral("UPDATE XFDetail SET FeiAmount = 4 WHERE Aut_ID = :id"), {{":id", m_seed.fixed}});
    });
    press(form.get(), QStringLiteral("sbtVoid"));
    QCOMPARE(m_refusals, QStringList{kChangedMeanwhile});
    QCOMPARE(Money::fromVariant(db().scalar(QStringLiteral("SELECT FeiAmount FROM XFDetail WHERE Aut_ID = :id"),
                                            {{":id", m_seed.fixed}})),
             m("4"));
    QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(QStringLiteral("FeiAmount"))), m("4"));
    QCOMPARE(logRows(QStringLiteral("作废")), 0);

    // The returned total typed again as it stands: nothing is logged or sent to the kitchen.
    approveThen(QStringLiteral("1"), {});
    press(form.get(), QStringLiteral("sbtReturn"));
    QCOMPARE(logRows(QStringLiteral("退菜")), 0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(), 0);

    // "改数量" over a quantity the other station changed while the box was open.
    InputSeen seen;
    answerInput(&seen, QStringLiteral("6"), [&] {
        other->exec(QStringLiteral("UPDATE XFDetail SET Amount = 7 WHERE Aut_ID = :id"), {{":id", m_seed.fixed}});
    });
    press(form.get(), QStringLiteral("sbtAmount"));
    QCOMPARE(seen.initial, QStringLiteral("5"));
    QCOMPARE(m_refusals, (QStringList{kChangedMeanwhile, kChangedMeanwhile}));
    QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(QStringLiteral("Amount"))), m("7"));
    QCOMPARE(logRows(QStringLiteral("改数量")), 0);

    // A dish returned elsewhere after the list was read: the gift, limited and typed against
    // the line as it was shown, is refused rather than written over the return.
    other->exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = 2 WHERE Aut_ID = :id"), {{":id", m_seed.fixed}});
    approveThen(QStringLiteral("1"), {});
    press(form.get(), QStringLiteral("sbtGift"));
    QCOMPARE(m_refusals.size(), 3);
    QCOMPARE(m_refusals.last(), kChangedMeanwhile);
    QCOMPARE(logRows(QStringLiteral("赠送")), 0);
    QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(QStringLiteral("TuiAmount"))), m("2"));
}

void TstFollowUpScreen::movesAndAddedDishes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("tableShown");
    QTest::addColumn<int>("linesShown");
    testsupport::forEachEngine([](const testsupport::EngineRow& engineRow) {
        const auto row = [&](const char* name) { return &(engineRow(name) << QString::fromLatin1(name)); };
        *row("all lines moved") << true << "A01" << 0;
        *row("some lines moved") << false << "A01" << 1;
        *row("whole bill moved") << false << "A02" << 2;
        *row("dish added") << false << "A01" << 3;
        *row("kitchen notified") << false << "A01" << 2;
    });
}

// The move menu, "加单" and "知会厨部" hand the sub-screen the table and the bill (the
// ordering and the notice also its key), and read the bill again after it: the follow-up closes itself when no line is
// left on its bill, and otherwise shows where the bill stands now and what it holds.
void TstFollowUpScreen::movesAndAddedDishes()
{
    QFETCH(QString, engine);
    QFETCH(QString, what);
    QFETCH(bool, closes);
    QFETCH(QString, tableShown);
    QFETCH(int, linesShown);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const auto fake = [] { return new FakeVisitScreen; };
    core::registerFunction(kTagMoveBill, fake);
    core::registerFunction(kTagMoveLines, fake);
    core::registerFunction(kTagOrderDishes, fake);
    core::registerFunction(kTagNotifyKitchen, fake);
    const qint64 other = db().insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('B2', 'A03', 0) RETURNING Aut_ID"));
    const qint64 market = m_seed.market;
    FakeVisitScreen::work = [&, other, market](const TableVisit&) -> QString {
        if (what == QLatin1String("all lines moved")) {
            db().exec(QStringLiteral("UPDATE XFDetail SET XFMasterAut_ID = :o"), {{":o", other}});
            return QStringLiteral("A03");
        }
        if (what == QLatin1String("some lines moved")) {
            db().exec(QStringLiteral("UPDATE XFDetail SET XFMasterAut_ID = :o WHERE Aut_ID = :id"), {{":o", other}, {":id", market}});
            return QStringLiteral("A03");
        }
        if (what == QLatin1String("whole bill moved")) {
            db().exec(QStringLiteral("UPDATE XFMaster SET R_ID = 'A02' WHERE BNo = 'B1'"));
            return QStringLiteral("A02");
        }
        if (what == QLatin1String("dish added"))
            db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, isPrint) VALUES (:b, 'C3', '米饭', 1, 1)"),
                      {{":b", m_seed.bill}});
        return {};
    };
    auto form = openFollowUp();
    if (what.endsWith(QLatin1String("moved")))
        (what == QLatin1String("whole bill moved") ? form->pmMoveBill : form->pmMoveLines)->trigger();
    else
        press(form.get(), what == QLatin1String("dish added") ? QStringLiteral("sbtAdd") : QStringLiteral("sbtNotify"));
    QCOMPARE(FakeVisitScreen::lastVisit.R_ID, QStringLiteral("A01"));
    QCOMPARE(FakeVisitScreen::lastVisit.BNo, QStringLiteral("B1"));
    // The move screens take the table and the bill number only.
    if (!what.endsWith(QLatin1String("moved")))
        QCOMPARE(FakeVisitScreen::lastVisit.billKey, m_seed.bill);
    QCOMPARE(form->isVisible(), !closes);
    if (closes) {
        QCOMPARE(form->result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtR_ID"))->text(), tableShown);
    QCOMPARE(form->lines().size(), linesShown);
    QCOMPARE(form->grdDetail()->model()->rowCount(), linesShown);
}

// The board's "跟单" reaches the screen through the registry under its tag, with the cell's
// table and bill, and the list shows the bill's lines with their columns.
void TstFollowUpScreen::openedFromTheRegistry()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    int lines = -1;
    QString caption, card, name;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseMGenDan*>(d);
        QVERIFY(form);
        caption = form->windowTitle();
        lines = form->grdDetail()->model()->rowCount();
        card = form->findChild<QLineEdit*>(QStringLiteral("edtX_ID"))->text();
        form->selectLine(m_seed.market);
        name = form->grdDetail()->currentValue(QStringLiteral("C_Name")).toString();
        press(form, QStringLiteral("sbtClose"));
    });
    TableVisit v;
    v.R_ID = QStringLiteral("A01");
    v.BNo = QStringLiteral("B1");
    runVisitScreen(kTagFollowUp, 4095, v);
    QCOMPARE(caption, QStringLiteral("跟单"));
    QCOMPARE(lines, 2);
    QCOMPARE(card, QStringLiteral("88"));
    QCOMPARE(name, QStringLiteral("时价鱼"));
}

QTEST_MAIN(TstFollowUpScreen)
#include "tst_followup_screen.moc"
