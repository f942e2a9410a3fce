// What saving a counter sale costs: 10 lines, one of a limited dish, paid in cash and from a
// member's stored value, against the bare statements the same rows need at least (target: at
// most 1.5x).
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "counter/logic/CounterSale.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

constexpr int kLines = 10;

core::Money m(const char* s) { return core::Money::parse(QString::fromLatin1(s)); }

// One fixed time for the shift, the sale and its lines, so that no run depends on the clock.
const QDateTime kNow{QDate(2026, 3, 5), QTime(12, 0)};

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        // Prices run from 8.5 to 17.5 in steps of 1. Only dish 0 is limited (isXL), with a limit
        // so high that booking 2 in each sale does not use it up however many sales the benchmark
        // makes.
        for (int i = 0; i < kLines; ++i)
            dishes << db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, isXL, XlAmount, ysAmount, isGQ) "
                                               "VALUES (:c, :n, '份', :p, :xl, 100000000, 0, 0) RETURNING Aut_ID"),
                                {{":c", QStringLiteral("D%1").arg(i)}, {":n", QStringLiteral("菜%1").arg(i)},
                                 {":p", QVariant::fromValue(m("8.5") + core::Money::fromInt(i))}, {":xl", i == 0 ? 1 : 0}});
        // The balance is large for the same reason: each sale takes money off the card, and it
        // must not run out halfway through a measurement.
        db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, YMoney, XFTotal, RecordTotal, GZTotal) "
                               "VALUES ('V1', '会员', 'CARD-V1', 100000000, 0, 0, 0)"));
        // The shift is open (isFinish 0) and began an hour before the sale. Its id goes into the
        // layer's context and into the bare header.
        shift = db.insert(QStringLiteral("INSERT INTO S_PosClass (ClassName, U_ID, UName, PosID, BeginDate, InMoney, isFinish) "
                                         "VALUES ('早班', 1, '收银员', 'P1', :b, 0, 0) RETURNING Aut_ID"),
                          {{":b", kNow.addSecs(-3600)}});
        tx.commit();
    }

    testsupport::TestCatalog catalog;
    QList<qint64> dishes;
    qint64 shift = 0;
};

// Puts the sale together as it stands before settling. The lines come first, then the totals, then
// the payments, because the card's share is worked out from due(), which needs the totals.
counter::CounterSale screenSale(Fixture& f)
{
    core::Db& db = f.catalog.db();
    counter::CounterSale s;
    s.header.BNo = QStringLiteral("KC0");
    s.header.X_Date = kNow;
    s.header.R_ID = s.header.R_Name = QStringLiteral("No.1");
    s.header.disFAAut_ID = db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM disFA")).toLongLong();
    for (int i = 0; i < kLines; ++i) {
        tableservice::OrderLine l;
        l.B_ChuPinAut_ID = f.dishes[i];
        l.C_ID = QStringLiteral("D%1").arg(i);
        l.C_Name = QStringLiteral("菜%1").arg(i);
        l.Unit = QStringLiteral("份");
        l.DYPrice = l.YPrice = l.SPrice = m("8.5") + core::Money::fromInt(i);
        l.Amount = core::Money::fromInt(i % 3 ? 1 : 2);
        l.Total = core::mulHalfEven(l.SPrice, l.Amount);
        l.XDate = kNow;
        s.lines << l;
    }
    counter::CalcCounterTotals(db, s, {});
    // The pay rows come from the catalog, so the two in use are found by name and not by position.
    // Cash takes 50 and the stored value of member V1 takes the rest of what is due, while the
    // other rows get no payment.
    s.pays = counter::buildCounterPayRows(db, 1);
    const core::Money cash = m("50");
    for (int i = 0; i < s.pays.size(); ++i) {
        if (s.pays[i].PName == QStringLiteral("现金"))
            counter::payOnRow(s, i, cash);
        else if (s.pays[i].PName == QString::fromUtf8(tableservice::kStoredValuePayWay))
            counter::payOnRow(s, i, s.due() - cash, QStringLiteral("V1"));
    }
    return s;
}

void saleLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    core::Db& db = f.catalog.db();
    // Built once and settled again in each pass, so putting the sale together is not part of the
    // measured time.
    counter::CounterSale s = screenSale(f);
    QTemporaryDir dir;
    counter::CounterSaleContext ctx;
    ctx.settle.operatorId = QStringLiteral("1");
    ctx.settle.operatorName = QStringLiteral("收银员");
    // The shift's 64-bit row id is narrowed to int for the context.
    ctx.settle.classId = int(f.shift);
    ctx.settle.now = kNow;
    ctx.programDir = dir.path();
    int n = 0;
    for (auto _ : state) {
        // Each sale gets a number of its own. The counter starts at 1 in each call of this
        // function, which is no clash because the fixture's catalog is new as well.
        s.header.BNo = QStringLiteral("KC%1").arg(++n);
        counter::SettleCounterBill(db, s, ctx);
    }
}

// The same rows by hand with the amounts known: the shift held, the header, the limited
// dish booked, the lines, one pay row per pay way, the card's balance and journal row and the
// member's totals.
void saleBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.catalog.db().handle();
    const bool sqlite = f.catalog.db().isSqlite();
    const auto money = [sqlite](const char* s) { return benchsupport::bareMoney(sqlite, s); };
    // Prepares, binds and runs one statement, and hands the query back so that a caller can read a
    // RETURNING row from it. Parameter names carry their colon, and a name used more than once in
    // the text, such as :now or :t, is bound once for all its places.
    const auto run = [&h](const QString& sql, const QList<std::pair<QString, QVariant>>& params) {
        QSqlQuery q(h);
        q.prepare(sql);
        for (const auto& [k, v] : params)
            q.bindValue(k, v);
        q.exec();
        return q;
    };
    // The pay ways do not change during the run, so they are counted once before the loop.
    const int ways = benchsupport::countRowsBare(h, QStringLiteral("SELECT Aut_ID FROM B_PayWay"), 1);
    int n = 0;
    for (auto _ : state) {
        const QString bno = QStringLiteral("KB%1").arg(++n);
        QSqlQuery(h).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        // Sets isFinish to the value it already has. The point is the write itself: it holds the
        // shift's row until the commit, so the shift cannot be closed in the middle of the sale. A
        // shift that is already finished matches no row.
        run(QStringLiteral("UPDATE S_PosClass SET isFinish = isFinish WHERE Aut_ID = :id AND COALESCE(isFinish, 0) = 0"),
            {{":id", f.shift}});
        // The header and the lines with every column the sale writes.
        QSqlQuery hdr = run(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, MRemark, X_Date, MNum, Remark, TCWay, "
                                           "B_XFAut_ID, disFAAut_ID, disCount, disMemo, GathRemark, CAut_ID, C_Name, V_ID, "
                                           "tcB_EmployeeAut_ID, YTotal, XFTotal, Total, JGMoney, disTotal, Pay, GathTotal, GathRate, "
                                           "NoGath, Return, GathDate, GathUID, GathName, ClassID, OpenUser, isFinish, KType, iGathType) "
                                           "VALUES (:b, 'No.1', 'No.1', '前台快餐', '', :now, 0, NULL, NULL, NULL, 1, 1, NULL, NULL, "
                                           "NULL, NULL, NULL, NULL, :t, :t, :t, 0, 0, 0, :g, 100, 0, 0, :now, 1, '收银员', :c, "
                                           "'收银员', 1, 0, 0) RETURNING Aut_ID"),
                            {{":b", bno}, {":now", kNow}, {":t", money("120")}, {":g", money("120")}, {":c", f.shift}});
        // The new row has to be fetched before its id can be read, and the lines and pay rows
        // below need that id.
        hdr.next();
        const qint64 bill = hdr.value(0).toLongLong();
        // Releases the statement. The query object lives until the end of the pass, and on SQLite
        // a RETURNING statement still open would be in the way of the COMMIT.
        hdr.finish();
        // The limit is tested in the same statement that books the amount, so no other sale can
        // come between the two. If the 2 pieces would go over XlAmount, no row changes.
        run(QStringLiteral("UPDATE B_ChuPin SET ysAmount = ysAmount + :q WHERE Aut_ID = :d AND ysAmount + :q <= XlAmount"),
            {{":q", money("2")}, {":d", f.dishes[0]}});
        QSqlQuery line(h);
        // Prepared once per sale and then run ten times with new values, so the text is not parsed
        // again for each line.
        line.prepare(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, DYPrice, YPrice, "
                                    "SPrice, isTJ, Amount, SongAmount, disCount, Total, TypeName, Remark1, JGWay, JPrice, tcEAut_ID, "
                                    "TCEName, Operator, XDate, isPrice, isZJ, isTaoCan, B_TaoCanAut_ID, TNO, isPrint, isChuPin, "
                                    "ChuPinAmount, YTotal, TuiAmount, FeiAmount, AddPrice) "
                                    "VALUES (:b, :d, 0, :c, :n, '份', :p, :p, :p, 0, :a, 0, 1, :t, '点单', '', '', 0, 0, '', "
                                    "'收银员', :now, 0, 0, 0, NULL, 0, 0, 0, 0, :t, 0, 0, 0)"));
        for (int i = 0; i < kLines; ++i) {
            line.bindValue(QStringLiteral(":b"), bill);
            line.bindValue(QStringLiteral(":d"), f.dishes[i]);
            line.bindValue(QStringLiteral(":c"), QStringLiteral("D%1").arg(i));
            line.bindValue(QStringLiteral(":n"), QStringLiteral("菜%1").arg(i));
            // Price, amount and total are the same for all the lines. The bare side measures the
            // writing of the rows and leaves out the arithmetic.
            line.bindValue(QStringLiteral(":p"), money("9.5"));
            line.bindValue(QStringLiteral(":a"), money("1"));
            line.bindValue(QStringLiteral(":t"), money("9.5"));
            line.bindValue(QStringLiteral(":now"), kNow);
            line.exec();
        }
        QSqlQuery pay(h);
        pay.prepare(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal, Remark) "
                                   "VALUES (:b, '01', '现金', 1, :y, :y, NULL)"));
        // One row for each pay way, used or not. The values repeat, since only the number of rows
        // matters here.
        for (int i = 0; i < ways; ++i) {
            pay.bindValue(QStringLiteral(":b"), bill);
            pay.bindValue(QStringLiteral(":y"), money("50"));
            pay.exec();
        }
        // The balance is tested in the WHERE of the same update, so it cannot go below zero: with
        // less than 70 on the card no row changes. The 70 and the 50 in cash make up the 120 in
        // the header.
        run(QStringLiteral("UPDATE B_Client SET YMoney = COALESCE(YMoney, 0) - :amt WHERE C_ID = 'V1' AND COALESCE(YMoney, 0) >= :amt"),
            {{":amt", money("70")}});
        // The journal row carries the amount with a minus sign, as money leaving the card, and the
        // bill's number in XFID.
        run(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, YMoney, MDate, XFID, Operator) "
                           "VALUES ('V1', 'V1', '20260305120000-1', '消费', :c, :y, :now, :b, '收银员')"),
            {{":c", money("-70")}, {":y", money("1000")}, {":now", kNow}, {":b", bno}});
        QSqlQuery(h).exec(QStringLiteral("COMMIT"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "CounterSale/" + e.toStdString();
        // At least a second of sales on each side. Nothing is reset between them, so the tables
        // grow during the run, but each function fills a catalog of its own.
        benchmark::RegisterBenchmark((name + "/layer").c_str(), saleLayer, e)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), saleBare, e)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
    }
    return benchsupport::runWithRatios(argc, argv);
}
