/*
 * Checks the voiding of saved counter bills at three levels: direct calls to voidableCounterBills
 * and voidCounterBill, separate processes working on one catalog, and the screen driven by clicks
 * and keys. addBill writes the bills straight into the tables, and the outcome of a void is read
 * back with SQL. For the process tests the program is started again with a mode argument; main
 * then runs a station instead of the tests, and the station either reports through its return
 * value or is killed.
 */
#include "core/logic/Errors.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/Keypad.h"
#include "core/screens/UBaseMemo.h"
#include "counter/logic/CounterVoid.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBaseZuoFeiBill.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

using namespace counter;
using core::Db;
using testsupport::TestCatalog;

namespace {

// First argument of a child that voids one bill. After it come the engine, the catalog's location,
// the race start and the bill's key, read by voidStation as argv[2] to argv[5].
constexpr const char kVoidMode[] = "--void-station";
constexpr const char kVoidLoopMode[] = "--void-loop-station";

// A saved counter bill as the sale leaves it, with a line, a payment and, for a delivery, its
// delivery record.
qint64 addBill(Db& db, const QString& bno, int kType = 0, bool delivery = false)
{
    // The amounts agree with the payment below: 30 collected and 2 given back make the 32 paid.
    // They are not zero, and isZF starts at 0, so that a void shows in these columns. RETURNING
    // hands back the key the other rows hang on.
    const qint64 key = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, KType, isFinish, isZF, "
                                                "GathTotal, Return, GathRemark) "
                                                "VALUES (:b, 'No.1', 'No.1', :d, :k, 1, 0, 30, 2, '') RETURNING Aut_ID"),
                                 {{":b", bno}, {":d", QDateTime(QDate(2024, 5, 6), QTime(12, 0))}, {":k", kType}});
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, Total) VALUES (:b, 'A01', '米饭', 2, 30)"),
            {{":b", key}});
    db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, YTotal) VALUES (:b, '01', '现金', 32)"),
            {{":b", key}});
    if (delivery)
        db.exec(QStringLiteral("INSERT INTO XFSongCan (XFMasterAut_ID, BNo, Tel, Address, isFinish, isGath) "
                               "VALUES (:b, :n, '13800000000', '中山路1号', 0, 0)"),
                {{":b", key}, {":n", bno}});
    return key;
}

QStringList numbers(const QList<VoidableBill>& bills)
{
    QStringList out;
    for (const VoidableBill& b : bills)
        out << b.billNo;
    return out;
}

int count(Db& db, const QString& sql, const core::Params& params = {})
{
    return db.scalar(sql, params).toInt();
}

// Child mode: a station voiding one bill at the race's start.
int voidStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // The catalog is opened before the wait, so that the time a connection takes does not
        // decide the race. After waitForRace nothing is left to do but the void.
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        const qint64 bill = QByteArray(argv[5]).toLongLong();
        testsupport::waitForRace(QByteArray(argv[4]).toLongLong());
        voidCounterBill(*db, bill, QStringLiteral("经理%1 点错菜").arg(QCoreApplication::applicationPid()));
        return testsupport::StationWon;
    } catch (const core::ConflictError&) {
        return testsupport::StationRefused;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

// Child mode: a station voiding the listed bills one after another until it is killed.
int voidLoopStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        auto db = testsupport::openCatalogAt(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        // The parent waits for this output before it times the kill. Stdout to a pipe is usually
        // buffered, so without the flush the line could stay in the child and the parent would run
        // into its timeout.
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            // The list is read afresh each time and its first bill taken. A voided bill leaves the
            // list, so the loop moves on by itself; running out of bills ends it with a normal
            // exit, which the parent does not accept.
            const QList<VoidableBill> bills = voidableCounterBills(*db);
            if (bills.isEmpty())
                break;
            voidCounterBill(*db, bills.first().key, QStringLiteral("经理 点错菜"));
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// Voiding a saved counter bill: which bills may be voided, the void, two stations, a crash.
class TstCounterVoid : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a _data slot before the test of the same name, then the test once per row; the
    // rows bring the engine column that QFETCH reads.
    void listAndSearch_data() { testsupport::engineRows(); }
    void listAndSearch();
    void voidOnceKeepingTheSale_data() { testsupport::engineRows(); }
    void voidOnceKeepingTheSale();
    void twoProcessesVoidOneBill_data() { testsupport::engineRows(); }
    void twoProcessesVoidOneBill();
    void killedStationVoidsWhollyOrNot_data() { testsupport::engineRows(); }
    void killedStationVoidsWhollyOrNot();
    void screenVoidsWithApproval_data() { testsupport::engineRows(); }
    void screenVoidsWithApproval();
};

// Opening lists the five newest counter bills not voided; a search the five newest whose
// number holds the text taken literally; the front desk's bills never.
void TstCounterVoid::listAndSearch()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Padding i to four digits gives KC24050001 to KC24050008; the seventh is stored as voided
    // already. The bills share one X_Date, so the expected order cannot come from the date.
    for (int i = 1; i <= 8; ++i)
        addBill(db, QStringLiteral("KC2405%1").arg(i, 4, 10, QLatin1Char('0')), i == 7 ? 1 : 0);
    addBill(db, QStringLiteral("P24050099"));
    addBill(db, QStringLiteral("KC24_0%01"));
    // Number 7 is left out without using up one of the five places, so the list reaches down to
    // number 4.
    QCOMPARE(numbers(voidableCounterBills(db)),
             (QStringList{"KC24_0%01", "KC24050008", "KC24050006", "KC24050005", "KC24050004"}));
    // The search is applied before the limit: KC24050003 comes up here though it is not in the
    // opening list.
    QCOMPARE(numbers(voidableCounterBills(db, QStringLiteral("000"))),
             (QStringList{"KC24050008", "KC24050006", "KC24050005", "KC24050004", "KC24050003"}));
    QCOMPARE(numbers(voidableCounterBills(db, QStringLiteral("99"))), QStringList{});
    QCOMPARE(numbers(voidableCounterBills(db, QStringLiteral("0007"))), QStringList{});
    // As a pattern, _0% would match the ordinary numbers too, and 4%0 would match KC24050008
    // through its 4, 05, 0. Taken as text, the first fits one bill and the second none.
    QCOMPARE(numbers(voidableCounterBills(db, QStringLiteral("_0%"))), QStringList{"KC24_0%01"});
    QCOMPARE(numbers(voidableCounterBills(db, QStringLiteral("4%0"))), QStringList{});
}

// A void marks the bill and drops its delivery record only: lines, payments and the other
// bills' deliveries stay; the bill leaves the list and a second void writes nothing.
void TstCounterVoid::voidOnceKeepingTheSale()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 other = addBill(db, QStringLiteral("KC24050001"), 0, true);
    const qint64 bill = addBill(db, QStringLiteral("KC24050002"), 0, true);
    QCOMPARE(voidCounterBill(db, bill, QStringLiteral("王经理 点错菜")), QStringLiteral("KC24050002"));
    const core::Row r = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :k"), {{":k", bill}}).value();
    // KType and isZF go from 0 to 1 while isFinish stays 1; the 30 collected and the 2 given back
    // become zero.
    QCOMPARE(r.integer(QStringLiteral("KType")), 1);
    QVERIFY(r.flag(QStringLiteral("isFinish")));
    QVERIFY(r.flag(QStringLiteral("isZF")));
    QCOMPARE(r.money(QStringLiteral("GathTotal")), core::Money());
    QCOMPARE(r.money(QStringLiteral("Return")), core::Money());
    QCOMPARE(r.text(QStringLiteral("GathRemark")), QStringLiteral("王经理 点错菜"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = :k"), {{":k", bill}}), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = :k"), {{":k", other}}), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", bill}}), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = :k"), {{":k", bill}}), 1);
    QCOMPARE(numbers(voidableCounterBills(db)), QStringList{"KC24050001"});

    QVERIFY_THROWS_EXCEPTION(core::ConflictError, voidCounterBill(db, bill, QStringLiteral("李经理 重复点单")));
    QCOMPARE(db.scalar(QStringLiteral("SELECT GathRemark FROM XFMaster WHERE Aut_ID = :k"), {{":k", bill}}).toString(),
             QStringLiteral("王经理 点错菜"));
    // Only counter bills are voided here.
    const qint64 desk = addBill(db, QStringLiteral("P24050001"), 0, true);
    // This bill has KType 0 like a voidable one and differs from those above in its number, so the
    // refusal rests on the number. Its delivery record must survive the refused call.
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, voidCounterBill(db, desk, QStringLiteral("王经理 点错菜")));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = :k"), {{":k", desk}}), 1);
}

void TstCounterVoid::twoProcessesVoidOneBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 bill = addBill(db, QStringLiteral("KC24050001"), 0, true);
    const QStringList args{QString::fromLatin1(kVoidMode), engine, testsupport::catalogLocation(cat),
                           QString::number(testsupport::raceStart(2500)), QString::number(bill)};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(count(db, QStringLiteral("SELECT KType FROM XFMaster WHERE Aut_ID = :k"), {{":k", bill}}), 1);
    // Either station may win, so only the common beginning of their remarks can be checked.
    QVERIFY(db.scalar(QStringLiteral("SELECT GathRemark FROM XFMaster WHERE Aut_ID = :k"), {{":k", bill}})
                .toString()
                .startsWith(QStringLiteral("经理")));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFSongCan")), 0);
}

// Killed at any moment, a station leaves every bill either voided without its delivery
// record or standing with it.
void TstCounterVoid::killedStationVoidsWhollyOrNot()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    {
        core::Transaction tx(db);
        for (int i = 1; i <= 1000; ++i)
            addBill(db, QStringLiteral("KC%1").arg(i, 8, 10, QLatin1Char('0')), 0, true);
        tx.commit();
    }
    // Counts the bills where both sides of the = are alike: voided but still with a delivery
    // record (1 = 1), or standing but without one (0 = 0). This works because each bill was added
    // with a record; a whole void gives 1 against 0.
    const QString halfDone = QStringLiteral("SELECT COUNT(*) FROM XFMaster m WHERE (m.KType = 1) = EXISTS "
                                            "(SELECT 1 FROM XFSongCan s WHERE s.XFMasterAut_ID = m.Aut_ID)");
    // The rounds share one catalog, so a station goes on with the bills left by the earlier ones;
    // there must be enough to outlast all six.
    for (int round = 0; round < 6; ++round) {
        QProcess station;
        station.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(kVoidLoopMode), engine, testsupport::catalogLocation(cat)});
        QVERIFY2(station.waitForReadyRead(30000), qPrintable(station.readAllStandardError()));
        // bounded(120) gives 0 to 119, so the kill falls 20 to 139 ms after the station's first
        // output, at a varying point of its work.
        QThread::msleep(20 + QRandomGenerator::global()->bounded(120));
        station.kill();
        QVERIFY(station.waitForFinished(30000));
        // Qt reports a killed process as CrashExit. A normal exit would mean that the station had
        // run out of bills or stopped on an error, and the round would prove nothing about an
        // interruption.
        QCOMPARE(station.exitStatus(), QProcess::CrashExit);
        QCOMPARE(count(db, halfDone), 0);
    }
    // Had no station voided anything, the counts above would be 0 as well; this makes sure there
    // was work to interrupt.
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE KType = 1")) > 0);
}

// Through the registry as the counter opens it: keys into the search, "查找", Down to the
// second bill, "作废" approved by a reason, the message, the screen closed.
void TstCounterVoid::screenVoidsWithApproval()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine, {}, core::ProgramKind::Quillet);
    counter::registerScreens();
    Db& db = env.db();
    for (int i = 1; i <= 3; ++i)
        addBill(db, QStringLiteral("KC2405000%1").arg(i));
    addBill(db, QStringLiteral("KC24051001"));
    // The unique_ptr owns the screen to the end of the test; form only points to it and is still
    // read after the screen has closed.
    std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(kCounterVoidScreen));
    auto* form = qobject_cast<TFrmBaseZuoFeiBill*>(screen.get());
    QVERIFY(form);
    form->show();
    QApplication::processEvents();
    core::DataGrid* list = form->billList();
    QCOMPARE(list->model()->rowCount(), 4);

    auto* pad = form->findChild<core::TKeypad*>(QStringLiteral("Keypad"));
    auto* field = form->findChild<QLineEdit*>(QStringLiteral("edtBNo"));
    // An empty search does nothing.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnFind")), Qt::LeftButton);
    QCOMPARE(list->model()->rowCount(), 4);
    // The keys give 00, 0 and 9, so the field holds 0009 until btnBack takes off the last
    // character.
    for (const char* k : {"key_00", "key_0", "key_9"})
        QTest::mouseClick(pad->key(QString::fromLatin1(k)), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnBack")), Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("000"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnFind")), Qt::LeftButton);
    QCOMPARE(list->model()->rowCount(), 3);
    QCOMPARE(list->currentValue(QStringLiteral("BNo")).toString(), QStringLiteral("KC24050003"));
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(list->currentValue(QStringLiteral("BNo")).toString(), QStringLiteral("KC24050002"));

    // Turned down first: nothing changes.
    testsupport::whenModal([](QDialog* d) {
        QVERIFY(qobject_cast<core::TFrmBaseMemo*>(d));
        testsupport::press(d, QStringLiteral("btnExit"));
    });
    // The handler above has to be set before this click, which returns only when the dialog is
    // closed.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnZuoFei")), Qt::LeftButton);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE KType = 1")), 0);
    QVERIFY(form->isVisible());

    QString reason;
    testsupport::whenModal([&](QDialog* d) {
        auto* memo = qobject_cast<core::TFrmBaseMemo*>(d);
        QVERIFY(memo);
        testsupport::press(d, QStringLiteral("btnReason"));
        QVERIFY(!memo->choiceButtons().isEmpty());
        reason = memo->choiceButtons().first()->text();
        QTest::mouseClick(memo->choiceButtons().first(), Qt::LeftButton);
    });
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnZuoFei")), Qt::LeftButton);
    // A QVERIFY that fails inside the handler leaves only the handler. Without this check an empty
    // reason would pass below, as every string contains the empty one.
    QVERIFY(!reason.isEmpty());
    const core::Rows voided = db.query(QStringLiteral("SELECT BNo, GathRemark FROM XFMaster WHERE KType = 1"));
    QCOMPARE(voided.size(), 1);
    QCOMPARE(voided[0].text(QStringLiteral("BNo")), QStringLiteral("KC24050002"));
    QVERIFY(voided[0].text(QStringLiteral("GathRemark")).contains(reason));
    QVERIFY(env.shown().contains(QStringLiteral("KC24050002 单已经作废！")));
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Accepted));
}

int main(int argc, char** argv)
{
    // The modes are handled before the QApplication below, since a station makes its own
    // QCoreApplication and a process may hold only one. The limits follow the highest argument
    // read: argv[5] here, argv[3] for the loop.
    if (argc >= 6 && qstrcmp(argv[1], kVoidMode) == 0)
        return voidStation(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], kVoidLoopMode) == 0)
        return voidLoopStation(argc, argv);
    QApplication app(argc, argv);
    TstCounterVoid t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_countervoid.moc"
