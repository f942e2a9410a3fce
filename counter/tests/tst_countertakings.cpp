#include "core/screens/FunctionRegistry.h"
#include "core/screens/UReportDesign.h"
#include "counter/logic/CounterTakings.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBaseYJCollect.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace counter;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

const QDate kDay(2024, 5, 6);

// A saved bill for the takings: "HH:mm:ss" of the day (or "-1 23:59:59", "+1 00:00:00" for
// the days around), settled and change, kind, its payments "P_ID:PName:YTotal" and its
// lines "Amount,FeiAmount,TuiAmount,Total".
struct SeedBill
{
    QString at;
    QString gath, change;
    int kType = 0;
    int finished = 1;
    QStringList pays;
    QStringList lines;
};

QDateTime at(const QString& text)
{
    int dayShift = 0;
    QString time = text;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        dayShift = text.section(QLatin1Char(' '), 0, 0).toInt();
        time = text.section(QLatin1Char(' '), 1);
    }
    return QDateTime(kDay.addDays(dayShift), QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

void seed(Db& db, const QList<SeedBill>& bills)
{
    int n = 0;
    for (const SeedBill& b : bills) {
        const qint64 key = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, GathTotal, Return, KType, isFinish, isZF) "
                                                    "VALUES (:b, :d, :g, :r, :k, :f, :z) RETURNING Aut_ID"),
                                     {{":b", QStringLiteral("KC%1").arg(++n, 8, 10, QLatin1Char('0'))},
                                      {":d", at(b.at)},
                                      {":g", Money::parse(b.gath).toVariant()},
                                      {":r", Money::parse(b.change).toVariant()},
                                      {":k", b.kType},
                                      {":f", b.finished},
                                      {":z", b.kType == 1 ? 1 : 0}});
        for (const QString& p : b.pays)
            db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, YTotal) VALUES (:b, :i, :n, :t)"),
                    {{":b", key}, {":i", p.section(':', 0, 0)}, {":n", p.section(':', 1, 1)},
                     {":t", Money::parse(p.section(':', 2, 2)).toVariant()}});
        for (const QString& l : b.lines) {
            const QStringList v = l.split(QLatin1Char(','));
            db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, FeiAmount, TuiAmount, Total) "
                                   "VALUES (:b, 'A01', '米饭', :a, :f, :t, :s)"),
                    {{":b", key}, {":a", Money::parse(v[0]).toVariant()}, {":f", Money::parse(v[1]).toVariant()},
                     {":t", Money::parse(v[2]).toVariant()}, {":s", Money::parse(v[3]).toVariant()}});
        }
    }
}

// Two bills collected 30 and 50, the second giving 5 back.
QList<SeedBill> twoBills()
{
    return {{"12:00:00", "30", "0", 0, 1, {"01:现金:30"}, {"2,0,0,30"}},
            {"13:00:00", "50", "5", 0, 1, {"01:现金:40", "03:刷卡:10"}, {"4,1,0,36", "2,0,1,12"}}};
}

} // namespace

Q_DECLARE_METATYPE(QList<SeedBill>)

class TstCounterTakings : public QObject
{
    Q_OBJECT
private slots:
    void takings_data();
    void takings();
    void screenQueriesAndPrints_data() { testsupport::engineRows(); }
    void screenQueriesAndPrints();
};

void TstCounterTakings::takings_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QList<SeedBill>>("bills");
    QTest::addColumn<QString>("expected");   // bills collected average | pay ways | portions sales concession
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("empty period") << QList<SeedBill>{{"-1 12:00:00", "30", "0", 0, 1, {"01:现金:30"}, {"1,0,0,30"}}}
                            << QStringLiteral("0 0 0 |  | 0 0 0");
        row("30 and 50 with 5 change") << twoBills() << QStringLiteral("2 75 37.5 | 现金:65 刷卡:10 | 6 78 3");
        // A voided bill is a bill of the period, with nothing collected, paid or sold.
        row("a void in the bills only")
            << QList<SeedBill>{{"12:00:00", "30", "0", 0, 1, {"01:现金:30"}, {"2,0,0,30"}},
                               {"12:30:00", "0", "0", 1, 1, {"01:现金:20", "02:会员卡:5"}, {"1,0,0,25"}}}
            << QStringLiteral("2 30 15 | 现金:30 | 2 30 0");
        // Both ends belong to the period; an average of half a cent goes to the even cent;
        // an unsettled bill pays but sells nothing yet; a payment without an amount is none.
        row("bounds, half to even, unsettled")
            << QList<SeedBill>{{"-1 23:59:59", "9", "0", 0, 1, {"01:现金:9"}, {"1,0,0,9"}},
                               {"00:00:00", "0.05", "0", 0, 1, {"01:现金:0.05"}, {"1,0,0,0.05"}},
                               {"23:59:59", "0.20", "0", 0, 0, {"02:微信:0.20"}, {"1,0,0,0.2"}},
                               {"+1 00:00:00", "7", "0", 0, 1, {"01:现金:7"}, {"1,0,0,7"}}}
            << QStringLiteral("2 0.25 0.12 | 现金:0.05 微信:0.2 | 1 0.05 -0.2");
    });
}

void TstCounterTakings::takings()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QList<SeedBill>, bills);
    QFETCH(QString, expected);
    TestCatalog cat(engine);
    seed(cat.db(), bills);
    // A payment row without an amount counts for no pay way.
    cat.db().exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, YTotal) VALUES (:b, '00', '挂账', :t)"),
                  {{":b", cat.db().scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM XFMaster"))}, {":t", QVariant()}});
    const CounterTakings t = countCounterTakings(cat.db(), QDateTime(kDay, QTime(0, 0)), QDateTime(kDay, QTime(23, 59, 59)));
    QStringList ways;
    for (const PayWayTakings& p : t.payWays)
        ways << p.PName + QLatin1Char(':') + p.total.toString();
    QCOMPARE(QStringLiteral("%1 %2 %3 | %4 | %5 %6 %7")
                 .arg(t.bills)
                 .arg(t.collected.toString(), t.average.toString(), ways.join(QLatin1Char(' ')), t.portions.toString(),
                      t.sales.toString(), t.concession().toString()),
             expected);
}

// "营业汇总" through the registry: the day as the period, "查询" with an end time still being
// typed, the summary line by line, "打印" into the preview read back from PDF (nothing while
// the summary is empty; a missing template made), "设计小票" for an administrator only.
void TstCounterTakings::screenQueriesAndPrints()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine, {{"1064", "你没有操作此功能的权限！"}}, core::ProgramKind::Quillet);
    counter::registerScreens();
    QList<SeedBill> bills = twoBills();
    bills.append({"20:00:00", "100", "0", 0, 1, {"01:现金:100"}, {"1,0,0,100"}});
    seed(env.db(), bills);
    env.pub().currentOperator.UName = QStringLiteral("收银员甲");
    QVERIFY(QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/PosYYCollect.rmf"),
                        QDir(env.dir()).filePath(QStringLiteral("PosYYCollect.rmf"))));

    std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(kCounterTakingsScreen));
    auto* form = qobject_cast<TFrmBaseYJCollect*>(screen.get());
    QVERIFY(form);
    form->now = [] { return QDateTime(kDay, QTime(21, 30, 5)); };
    form->show();
    QApplication::processEvents();
    auto button = [&](const char* name) { return form->findChild<QPushButton*>(QString::fromLatin1(name)); };
    QCOMPARE(form->findChild<QDateEdit*>(QStringLiteral("dtBegin"))->date(), kDay);
    QCOMPARE(form->findChild<QTimeEdit*>(QStringLiteral("tmBegin"))->time(), QTime(0, 0));
    QCOMPARE(form->findChild<QTimeEdit*>(QStringLiteral("tmEnd"))->time(), QTime(23, 59, 59));

    QTest::mouseClick(button("btnPrint"), Qt::LeftButton);
    QVERIFY(env.previewed.isEmpty());

    // The end typed as 19 o'clock, the field not left: the bill of 20:00 is out.
    auto* end = form->findChild<QTimeEdit*>(QStringLiteral("tmEnd"));
    end->setFocus();
    end->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(end, QStringLiteral("19"));
    QTest::mouseClick(button("btnQuery"), Qt::LeftButton);
    const QString expected = QStringList{
        "     【营业收入】", "----------------------", "营业时间:", "从 2024-05-06 00:00:00", "到 2024-05-06 19:59:59",
        "----------------------", "查询时间:", "2024-05-06 21:30:05", "查询操作员:", "收银员甲", "", "",
        "----------------------", "【收款情况】", "收单总数:  2", "收单总额:  75", "每单平均消费:  37.5", " -收款明细-",
        "现金:    65", "刷卡:    10", "", "", "----------------------", "【营业分析】", "出品总数量:  6",
        "出品总金额:  78", "", "让利金额:  3"}.join('\n');
    QCOMPARE(form->summary(), expected);

    QTest::mouseClick(button("btnPrint"), Qt::LeftButton);
    QCOMPARE(env.previewed.size(), 1);
    const QString printed = testsupport::pdfText(env.previewed.first());
    if (!printed.isEmpty()) {
        QCOMPARE(testsupport::lineOf(printed, QStringLiteral("收单总额")), QStringLiteral("收单总额:75"));
        QCOMPARE(testsupport::lineOf(printed, QStringLiteral("现金")), QStringLiteral("现金:65"));
        QCOMPARE(testsupport::lineOf(printed, QStringLiteral("让利金额")), QStringLiteral("让利金额:3"));
    }

    // A station without the template gets an empty one stored, and previews nothing on it.
    QVERIFY(QFile::remove(form->templatePath()));
    QTest::mouseClick(button("btnPrint"), Qt::LeftButton);
    QVERIFY(QFile::exists(form->templatePath()));
    QCOMPARE(env.previewed.size(), 2);

    // The design: a cashier is refused; an administrator gets the designer on the template.
    auto* design = form->findChild<QCheckBox*>(QStringLiteral("chkDesign"));
    env.pub().currentOperator.RType = 0;
    bool designerShown = false;
    testsupport::whenModal([&](QDialog* d) { designerShown = qobject_cast<core::TFrmReportDesign*>(d) != nullptr; });
    QTest::mouseClick(design, Qt::LeftButton);
    QVERIFY(env.shown().contains(QStringLiteral("你没有操作此功能的权限！")));
    env.pub().currentOperator.RType = 1;
    QTest::mouseClick(design, Qt::LeftButton);
    QVERIFY(designerShown);

    QTest::mouseClick(button("btnClose"), Qt::LeftButton);
    QVERIFY(!form->isVisible());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstCounterTakings t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_countertakings.moc"
