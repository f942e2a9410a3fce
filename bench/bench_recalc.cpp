// What the bill recalculation costs over the bare statements it needs: a 60-line table bill
// under a discount scheme whose rate changes between runs, so every line is rewritten each
// time. Target: at most 2x bare.
#include "bench/BenchSupport.h"
#include "core/logic/BillCalc.h"
#include "core/logic/Db.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Lines take every third of the 200 seeded dishes, so 67 is the most this can be without seeding
// more.
constexpr int kLines = 60;

// Amounts are given as decimal text, not as floating-point literals, and wrapped so that they can
// be bound as parameters.
QVariant mv(const char* s) { return QVariant::fromValue(core::Money::parse(QString::fromLatin1(s))); }

// Holds one open bill with its discount scheme, menu and charges. Nothing is deleted between runs,
// so the keys stored here stay valid for the whole benchmark.
struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        // The rows are inserted in the order of their references: the category and the scheme come
        // first, because the scheme's detail, the dishes and the bill need their keys.
        const qint64 type = db.insert(QStringLiteral("INSERT INTO B_ChuPinType (TName) VALUES ('热菜') RETURNING Aut_ID"));
        scheme = db.insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('八折', :r) RETURNING Aut_ID"),
                           {{":r", mv("0.8")}});
        // This row ties the scheme to the category that all the dishes belong to, so one rate
        // covers every line. It is the row flipRate changes; the rate in disFA stays at 0.8.
        db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, Discount) VALUES (:f, :t, :r)"),
                {{":f", scheme}, {":t", type}, {":r", mv("0.8")}});
        // A menu larger than the bill, as a scheme covers whole categories.
        QList<qint64> dishes;
        for (int i = 0; i < 200; ++i)
            dishes << db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID) "
                                               "VALUES (:c, :c, :t) RETURNING Aut_ID"),
                                {{":c", QStringLiteral("C%1").arg(i)}, {":t", type}});
        way = db.insert(QStringLiteral("INSERT INTO B_XF (X_ID, PerMoney, ZDXF, RoomMoney) "
                                                    "VALUES ('01', :tea, 0, :room) RETURNING Aut_ID"),
                                     {{":tea", mv("5")}, {":room", mv("20")}});
        // Member initializers run before the constructor's body, so opened already has its value
        // here although it is declared further down.
        bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, MNum, disFAAut_ID, B_XFAut_ID, serverRate, "
                                        "isFinish) VALUES ('XF0001', :opened, 6, :f, :way, :rate, 0) RETURNING Aut_ID"),
                         {{":opened", opened}, {":f", scheme}, {":way", way}, {":rate", mv("10")}});
        for (int i = 0; i < kLines; ++i)
            db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, disCount, SPrice, YPrice, "
                                   "Amount, SongAmount, AddPrice, JPrice) VALUES (:b, :d, 1, :p, :p, :a, :s, :add, :j)"),
                    {{":b", bill}, {":d", dishes.at(i * 3)}, {":p", QVariant::fromValue(core::Money::fromInt(10 + i))},
                     {":a", mv(i % 4 ? "1" : "2")}, {":s", mv(i % 9 ? "0" : "1")}, {":add", mv(i % 5 ? "0" : "3")},
                     {":j", mv(i % 7 ? "0" : "1.5")}});
        // The timed code opens transactions of its own, so the seeding has to be finished first.
        tx.commit();
    }

    // Each run sees another rate, so every line has to be written again.
    void flipRate(bool odd)
    {
        catalog.db().exec(QStringLiteral("UPDATE disFADetail SET Discount = :r WHERE disFAAut_ID = :f"),
                          {{":r", mv(odd ? "0.9" : "0.8")}, {":f", scheme}});
    }

    testsupport::TestCatalog catalog;
    qint64 scheme = 0, bill = 0, way = 0;
    // Fixed opening and calculation times, 130 minutes apart, keep charges that depend on time
    // equal from run to run and from day to day.
    const QDateTime opened{QDate(2026, 3, 5), QTime(18, 0)};
    const QDateTime now{QDate(2026, 3, 5), QTime(20, 10)};
};

// Times RecalcBill alone; the change of rate is made while the clock is paused.
void recalcLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    core::RecalcOptions opts;
    opts.RoomTime = 1;
    opts.moLin = QStringLiteral("四舍五入到角");
    bool odd = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The flag starts false and is flipped before use, so the first run sets 0.9 against the
        // seeded 0.8. Starting from true would leave the first run with an unchanged rate.
        f.flipRate(odd = !odd);
        state.ResumeTiming();
        core::RecalcBill(f.catalog.db(), QStringLiteral("XF0001"), opts, core::RecalcCopy::BackOffice, f.now);
    }
}

// The same reads and writes by hand, with the results already known: one prepared
// statement reused for the lines, no arithmetic.
void recalcBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.catalog.db().handle();
    const bool sqlite = f.catalog.db().isSqlite();
    const auto money = [sqlite](const char* s) { return benchsupport::bareMoney(sqlite, s); };
    const auto readAll = [&h](const QString& sql, const QList<std::pair<QString, QVariant>>& params) {
        benchsupport::readAllBare(h, sql, params);
    };
    // Read once, before the timing, to address the updates. The select of the lines inside the
    // loop is still made for its cost, and its result is not used.
    const QList<qint64> lineIds = benchsupport::bareKeys(h, QStringLiteral("SELECT Aut_ID FROM XFDetail ORDER BY Aut_ID"));
    bool odd = false;
    for (auto _ : state) {
        state.PauseTiming();
        f.flipRate(odd = !odd);
        state.ResumeTiming();
        // On SQLite the write lock is taken here, before the reads, instead of at the first
        // update.
        QSqlQuery(h).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        readAll(QStringLiteral("SELECT Aut_ID, isFinish, X_Date, MNum, Pay, disFAAut_ID, B_XFAut_ID, serverRate, "
                               "isMJG, isMServer, isMTea, isMZDXF FROM XFMaster WHERE BNo = :bno ORDER BY Aut_ID"),
                {{":bno", QStringLiteral("XF0001")}});
        // The subquery narrows the scheme to the dishes on the bill, 60 of the 200 it covers.
        readAll(QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = :f AND Expr1 IN "
                               "(SELECT B_ChuPinAut_ID FROM XFDetail WHERE XFMasterAut_ID = :id)"),
                {{":f", f.scheme}, {":id", f.bill}});
        readAll(QStringLiteral("SELECT Aut_ID, B_ChuPinAut_ID, disCount, SPrice, YPrice, Amount, SongAmount, "
                               "TuiAmount, FeiAmount, AddPrice, JPrice, YTotal, Total FROM XFDetail "
                               "WHERE XFMasterAut_ID = :id"),
                {{":id", f.bill}});
        readAll(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney FROM B_XF WHERE Aut_ID = :w"), {{":w", f.way}});
        QSqlQuery hdr(h);
        // Restricts the update to an open bill. The NULL test is needed because isFinish = 0 does
        // not match a row where the column was never set.
        hdr.prepare(QStringLiteral("UPDATE XFMaster SET TeaRate = :a, XFTotal = :b, ZDXFMoney = :c, PerRoom = :d, "
                                   "JGMoney = :e, ServerMoney = :f, TeaMoney = :g, UseTime = :h, RoomTotal = :i, "
                                   "Total = :j, YTotal = :k, GathTotal = 0, GathRate = :l, disTotal = :m "
                                   "WHERE Aut_ID = :id AND (isFinish = 0 OR isFinish IS NULL)"));
        // The thirteen result columns all take the same amount, as the values themselves are never
        // checked. The key :id is bound separately.
        for (const char* k : {":a", ":b", ":c", ":d", ":e", ":f", ":g", ":h", ":i", ":j", ":k", ":l", ":m"})
            hdr.bindValue(QString::fromLatin1(k), money("12.5"));
        hdr.bindValue(QStringLiteral(":id"), f.bill);
        hdr.exec();
        QSqlQuery line(h);
        // Prepared once per run and executed for each line, so parsing is paid once for sixty
        // updates.
        line.prepare(QStringLiteral("UPDATE XFDetail SET disCount = :rate, YTotal = :yTotal, Total = :total "
                                    "WHERE Aut_ID = :id"));
        for (qint64 id : lineIds) {
            // The rate follows the flag, so the stored disCount changes in every run: 0.9 first,
            // then 0.8. The two totals stay at 20 and 16, which is 20 * 0.8.
            line.bindValue(QStringLiteral(":rate"), money(odd ? "0.9" : "0.8"));
            line.bindValue(QStringLiteral(":yTotal"), money("20"));
            line.bindValue(QStringLiteral(":total"), money("16"));
            line.bindValue(QStringLiteral(":id"), id);
            line.exec();
        }
        // Part of the timed work, so the cost of making the changes durable is counted.
        QSqlQuery(h).exec(QStringLiteral("COMMIT"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the first database is opened, because Qt loads its SQL drivers through
    // it.
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "RecalcBill/" + e.toStdString();
        // Each benchmark runs for at least a second, which evens out the noise of single runs. The
        // name must equal the bare one up to its ending for the two to be compared.
        benchmark::RegisterBenchmark((name + "/layer").c_str(), recalcLayer, e)->MinTime(1.0);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), recalcBare, e)->MinTime(1.0);
    }
    return benchsupport::runWithRatios(argc, argv);
}
