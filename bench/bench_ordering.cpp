// What saving an order costs over the bare statements of the same rows: ten lines, one of
// them a limited dish, onto an open table bill. Both sides end with the bill's
// recalculation, which the save runs inside its transaction. The front desk's save adds a
// saved line's change with its lock and re-read. Target: at most 1.5x bare.
#include "bench/BenchSupport.h"
#include "core/logic/BillCalc.h"
#include "core/logic/Db.h"
#include "tableservice/logic/Ordering.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Seeding, adding and the hand-written inserts all loop to this count, so both sides write equally
// many lines.
constexpr int kLines = 10;

// Each call of a benchmark function builds its own Fixture: one table, one open bill on it and the
// dishes to order. The constructor commits all of it before any timing starts.
struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        // The row carries the bill's number in BNo because the bare side's room update matches on
        // both R_ID and BNo; without it that update would touch no row.
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('101', '101', 2, 'XF0001')"));
        // Keeps the generated Aut_ID, by which the lines and the loaded order refer to the bill.
        // The recalculation takes the BNo instead.
        bill = db.insertRow(QStringLiteral("XFMaster"),
                            {{QStringLiteral("BNo"), QStringLiteral("XF0001")}, {QStringLiteral("R_ID"), QStringLiteral("101")},
                             {QStringLiteral("MNum"), 4}, {QStringLiteral("isFinish"), 0}},
                            QStringLiteral("Aut_ID"));
        // Prices run from 10 to 19, and C0 alone has isXL set. Each run books one more portion of
        // C0 and nothing resets ysAmount, so XlAmount is set far beyond any realistic number of
        // iterations.
        for (int i = 0; i < kLines; ++i)
            db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, isStop, isXL, XlAmount, ysAmount) "
                                   "VALUES (:c, :c, '份', :p, 0, :xl, 1000000000, 0)"),
                    {{":c", QStringLiteral("C%1").arg(i)}, {":p", 10 + i}, {":xl", i == 0 ? 1 : 0}});
        // The bare side sends its own BEGIN through the same Db, so the seeding transaction has to
        // be closed by then.
        tx.commit();
    }

    // Keeps the bill at the same size for every run; without it ten lines would pile up per
    // iteration and the recalculation would grow. While savedLine is 0 no generated key equals it,
    // so all lines go. The table's iType and the dish's ysAmount stay as the last run left them.
    void clearLines() { catalog.db().exec(QStringLiteral("DELETE FROM XFDetail WHERE Aut_ID <> :s"), {{":s", savedLine}}); }

    // A market-price line saved by an earlier order, whose price the front desk changes.
    void addSavedLine()
    {
        // Call this once, before the loop: clearLines spares the row by the key stored here. The
        // line takes No 1, and both price columns start at 50, the value the front desk loops
        // count up from.
        savedLine = catalog.db().insertRow(
            QStringLiteral("XFDetail"),
            {{QStringLiteral("XFMasterAut_ID"), bill}, {QStringLiteral("No"), 1}, {QStringLiteral("C_ID"), QStringLiteral("SEA")},
             {QStringLiteral("Amount"), 1}, {QStringLiteral("SPrice"), 50}, {QStringLiteral("YPrice"), 50},
             {QStringLiteral("disCount"), 1}, {QStringLiteral("isPrice"), 1}},
            QStringLiteral("Aut_ID"));
    }

    testsupport::TestCatalog catalog;
    qint64 bill = 0;
    // Stays 0 unless addSavedLine is called.
    qint64 savedLine = 0;
};

// Times the save alone: clearing the bill, loading it and adding the dishes all happen while the
// clock is paused.
void orderLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    core::Db& db = f.catalog.db();
    tableservice::OrderOptions opts;
    opts.isBillMan = true;
    opts.operatorName = QStringLiteral("张三");
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        state.PauseTiming();
        f.clearLines();
        // A new order for every run, loaded after the clearing, so each save starts from the same
        // bill with ten dishes not yet written.
        tableservice::DishOrder order(tableservice::loadOrderBill(db, f.bill), opts);
        for (int i = 0; i < kLines; ++i)
            order.addDish(db, QStringLiteral("C%1").arg(i), {}, now);
        state.ResumeTiming();
        order.save(db);
    }
}

// The same rows by hand: the line count, the table's state, the limited dish's booking,
// one prepared insert reused for the lines, and the same recalculation.
void orderBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    core::Db& db = f.catalog.db();
    QSqlDatabase& h = db.handle();
    const bool sqlite = db.isSqlite();
    // Hands the engine flag on to bareMoney, so the bindings below need give just the decimal
    // text.
    const auto money = [sqlite](const char* s) { return benchsupport::bareMoney(sqlite, s); };
    // Taken once, so reading the clock is not part of the timed work.
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        state.PauseTiming();
        f.clearLines();
        state.ResumeTiming();
        // IMMEDIATE takes SQLite's write lock at the start instead of at the first write, so the
        // reads below already run under it. The temporary query object may go at once, as the
        // transaction belongs to the connection.
        QSqlQuery(h).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        benchsupport::readAllBare(h, QStringLiteral("SELECT BNo, R_ID FROM XFMaster WHERE Aut_ID = :k"), {{":k", f.bill}});
        // The result is not used: after clearLines the count is 0, which is why the numbering
        // below starts at 1.
        benchsupport::readAllBare(h, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", f.bill}});
        benchsupport::readAllBare(h, QStringLiteral("SELECT Aut_ID, iType, BNo FROM B_CRoom WHERE R_ID = '101'"));
        QSqlQuery room(h);
        // The first run changes iType from 2 to 4. Later runs find 4 already there, but the
        // statement still matches the row and is executed.
        room.prepare(QStringLiteral("UPDATE B_CRoom SET iType = 4 WHERE R_ID = '101' AND BNo = 'XF0001'"));
        room.exec();
        QSqlQuery limit(h);
        // Check and booking are one statement, so no other booking can slip in between. With
        // ysAmount 0 and one portion, 0 + 1 is within XlAmount and ysAmount becomes 1; a portion
        // over the limit would match no row. The name :q occurs twice but is bound once.
        limit.prepare(QStringLiteral("UPDATE B_ChuPin SET ysAmount = ysAmount + :q WHERE C_ID = 'C0' AND ysAmount + :q <= XlAmount"));
        limit.bindValue(QStringLiteral(":q"), money("1"));
        limit.exec();
        QSqlQuery line(h);
        // Prepared once per order, outside the line loop, so parsing is paid once for ten rows.
        // The value :p fills both prices, DYPrice and Total, which agrees with an amount of 1 at
        // rate 1: 12 * 1 * 1 = 12.
        line.prepare(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, DYPrice, "
                                    "YPrice, SPrice, Amount, disCount, Total, TypeName, Operator, XDate, isPrint) "
                                    "VALUES (:b, :d, :n, :c, :c, '份', :p, :p, :p, :a, :r, :p, '点单', '张三', :x, 0)"));
        for (int i = 0; i < kLines; ++i) {
            line.bindValue(QStringLiteral(":b"), f.bill);
            line.bindValue(QStringLiteral(":d"), i + 1);
            line.bindValue(QStringLiteral(":n"), i + 1);
            line.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i));
            line.bindValue(QStringLiteral(":p"), money("12"));
            line.bindValue(QStringLiteral(":a"), money("1"));
            line.bindValue(QStringLiteral(":r"), money("1"));
            line.bindValue(QStringLiteral(":x"), now);
            line.exec();
        }
        QSqlQuery(h).exec(QStringLiteral("COMMIT"));
        // Still inside the timed part, but after the COMMIT, so it does not share the transaction
        // above.
        core::RecalcBill(db, QStringLiteral("XF0001"), {});
    }
}

// The front desk's save: ten new lines numbered at adding and one saved line's new price,
// with the bill, table and line locks and the re-read of the changed line.
void frontDeskLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    // Has to come before the loop, so that each loaded order finds the saved line.
    f.addSavedLine();
    core::Db& db = f.catalog.db();
    tableservice::OrderOptions opts = tableservice::frontDeskOrderOptions(core::ProgramKind::Mesaro);
    opts.operatorName = QStringLiteral("张三");
    const QDateTime now = QDateTime::currentDateTime();
    int price = 50;
    for (auto _ : state) {
        state.PauseTiming();
        f.clearLines();
        tableservice::DishOrder order(tableservice::loadOrderBill(db, f.bill), opts);
        for (int i = 0; i < kLines; ++i)
            order.addDish(db, QStringLiteral("C%1").arg(i), {}, now);
        // Counts up before use: 51 in the first run, 52 in the second. The price thus differs from
        // the stored one each time and the save has a change to write. Index 0 is the one line
        // clearLines leaves on the bill.
        order.setSavedPrice(0, core::Money::fromInt(++price));
        state.ResumeTiming();
        order.save(db);
    }
}

// The same rows by hand, with the line's lock, its re-read and its price written.
void frontDeskBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    f.addSavedLine();
    core::Db& db = f.catalog.db();
    QSqlDatabase& h = db.handle();
    const bool sqlite = db.isSqlite();
    const auto money = [sqlite](const char* s) { return benchsupport::bareMoney(sqlite, s); };
    const QDateTime now = QDateTime::currentDateTime();
    int price = 50;
    for (auto _ : state) {
        state.PauseTiming();
        f.clearLines();
        state.ResumeTiming();
        QSqlQuery(h).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        benchsupport::readAllBare(h, QStringLiteral("SELECT BNo, R_ID FROM XFMaster WHERE Aut_ID = :k"), {{":k", f.bill}});
        QSqlQuery lock(h);
        // Setting Amount to itself changes no value, but the update locks the row until COMMIT on
        // an engine with row locks. On SQLite, BEGIN IMMEDIATE already keeps other writers out.
        lock.prepare(QStringLiteral("UPDATE XFDetail SET Amount = Amount WHERE Aut_ID = :l"));
        lock.bindValue(QStringLiteral(":l"), f.savedLine);
        lock.exec();
        // Read after the lock, not before, so that nobody can change these values between the read
        // and the price update.
        benchsupport::readAllBare(h, QStringLiteral("SELECT Amount, SPrice, SongAmount, TuiAmount, FeiAmount FROM XFDetail WHERE Aut_ID = :l"),
                                  {{":l", f.savedLine}});
        benchsupport::readAllBare(h, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"), {{":k", f.bill}});
        benchsupport::readAllBare(h, QStringLiteral("SELECT Aut_ID, iType, BNo FROM B_CRoom WHERE R_ID = '101'"));
        QSqlQuery room(h);
        room.prepare(QStringLiteral("UPDATE B_CRoom SET iType = 4 WHERE R_ID = '101' AND BNo = 'XF0001'"));
        room.exec();
        QSqlQuery limit(h);
        limit.prepare(QStringLiteral("UPDATE B_ChuPin SET ysAmount = ysAmount + :q WHERE C_ID = 'C0' AND ysAmount + :q <= XlAmount"));
        limit.bindValue(QStringLiteral(":q"), money("1"));
        limit.exec();
        QSqlQuery line(h);
        line.prepare(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, DYPrice, "
                                    "YPrice, SPrice, Amount, disCount, Total, TypeName, Operator, XDate, isPrint) "
                                    "VALUES (:b, :d, :n, :c, :c, '份', :p, :p, :p, :a, :r, :p, '点单', '张三', :x, 0)"));
        for (int i = 0; i < kLines; ++i) {
            line.bindValue(QStringLiteral(":b"), f.bill);
            line.bindValue(QStringLiteral(":d"), i + 1);
            // The saved line holds number 1, so the new ones run from 2 to 11.
            line.bindValue(QStringLiteral(":n"), i + 2);
            line.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i));
            line.bindValue(QStringLiteral(":p"), money("12"));
            line.bindValue(QStringLiteral(":a"), money("1"));
            line.bindValue(QStringLiteral(":r"), money("1"));
            line.bindValue(QStringLiteral(":x"), now);
            line.exec();
        }
        QSqlQuery set(h);
        set.prepare(QStringLiteral("UPDATE XFDetail SET SPrice = :p, YPrice = :p WHERE Aut_ID = :l"));
        // Continues from 50 across the runs like the layer's price, so the update writes a new
        // value each time.
        set.bindValue(QStringLiteral(":p"), ++price);
        set.bindValue(QStringLiteral(":l"), f.savedLine);
        set.exec();
        QSqlQuery(h).exec(QStringLiteral("COMMIT"));
        core::RecalcBill(db, QStringLiteral("XF0001"), {}, core::RecalcCopy::TableFrontDesk);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs an application object before it loads its SQL drivers.
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        // The layer and bare endings pair two runs for the ratio, so both names must share the
        // part before them.
        const std::string name = "SaveOrder/" + e.toStdString();
        benchmark::RegisterBenchmark((name + "/layer").c_str(), orderLayer, e)->MinTime(1.0);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), orderBare, e)->MinTime(1.0);
        const std::string desk = "SaveFrontDeskOrder/" + e.toStdString();
        benchmark::RegisterBenchmark((desk + "/layer").c_str(), frontDeskLayer, e)->MinTime(1.0);
        benchmark::RegisterBenchmark((desk + "/bare").c_str(), frontDeskBare, e)->MinTime(1.0);
    }
    // Registering runs nothing; the benchmarks execute in this call, while app still exists.
    return benchsupport::runWithRatios(argc, argv);
}
