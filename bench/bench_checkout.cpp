// What the checkout's recalculation costs: the calculation of a 60-line bill in memory,
// which runs on every key press of the checkout screen (target: far below 1 ms), and
// load-calculate-write over the bare statements the same rows need (target: at most 1.5x).
#include "bench/BenchSupport.h"
#include "core/logic/BillCalc.h"
#include "tableservice/logic/Checkout.h"
#include "core/logic/Db.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Builds one bill of 60 lines in a test catalog and times its recalculation three ways.
// calcInMemory runs CalcBill alone on a bill loaded once; checkoutLayer loads, calculates and
// writes back in a transaction; checkoutBare issues the statements by hand with fixed results. The
// last two call flipRate before each round with the clock paused, so the scheme's rate differs
// from that of the round before.
constexpr int kLines = 60;

core::Money m(const char* s) { return core::Money::parse(QString::fromLatin1(s)); }
// For binding through core::Db, which the fixture uses; checkoutBare goes straight to the driver
// and needs bareMoney instead.
QVariant mv(const char* s) { return QVariant::fromValue(m(s)); }

const QDateTime kOpened{QDate(2026, 3, 5), QTime(18, 0)};
// Passed to CalcBill in place of the clock, so the result doesn't depend on when the benchmark
// runs. From 18:00 to 23:40 is 340 minutes, which covers the fixture's whole 19 to 23 period and
// none of its 11 to 14 one.
const QDateTime kNow{QDate(2026, 3, 5), QTime(23, 40)};

tableservice::CheckoutOptions options()
{
    tableservice::CheckoutOptions o;
    o.RoomTime = 1;
    o.RoomMinuter = 30;
    // The mode is looked up by its Chinese name: round half up to the jiao, a tenth of a yuan.
    o.moLinMode = core::roundingMode(QStringLiteral("四舍五入到角"));
    return o;
}

// A table bill of 60 lines under a scheme, with a cooking fee now and then, free portions,
// a way with tea, service, a minimum and two timed periods, a voucher and four pay rows.
struct Fixture
{
    // Parents go in first, because the later inserts need the keys the earlier ones return: the
    // type and scheme, then the dishes and the way, then the bill with its lines, voucher and pay
    // rows.
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        const qint64 type = db.insert(QStringLiteral("INSERT INTO B_ChuPinType (TName) VALUES ('热菜') RETURNING Aut_ID"));
        scheme = db.insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('八折', :r) RETURNING Aut_ID"),
                           {{":r", mv("0.8")}});
        db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, Discount) VALUES (:f, :t, :r)"),
                {{":f", scheme}, {":t", type}, {":r", mv("0.8")}});
        // A menu larger than the bill, as a scheme covers whole categories.
        QList<qint64> dishes;
        for (int i = 0; i < 200; ++i)
            dishes << db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, isCYZDJ) "
                                               "VALUES (:c, :c, :t, :apart) RETURNING Aut_ID"),
                                {{":c", QStringLiteral("C%1").arg(i)}, {":t", type}, {":apart", int(i % 11 == 0)}});
        way = db.insert(QStringLiteral("INSERT INTO B_XF (X_ID, PerMoney, ZDXF, RoomMoney, FWL) "
                                       "VALUES ('01', :tea, :min, :room, :fwl) RETURNING Aut_ID"),
                        {{":tea", mv("5")}, {":min", mv("500")}, {":room", mv("20")}, {":fwl", mv("10")}});
        // Both ends carry the same date, so only the hours tell the periods apart.
        for (const auto& [from, to, price] : {std::tuple{11, 14, "30"}, std::tuple{19, 23, "40"}})
            db.exec(QStringLiteral("INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XPrice, XDType) "
                                   "VALUES (:w, :b, :e, :p, '')"),
                    {{":w", way}, {":b", QDateTime(QDate(2000, 1, 1), QTime(from, 0))},
                     {":e", QDateTime(QDate(2000, 1, 1), QTime(to, 0))}, {":p", mv(price)}});
        bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, MNum, Pay, disFAAut_ID, B_XFAut_ID, "
                                        "serverRate, isFinish) VALUES ('XF0001', :opened, 6, 100, :f, :way, 10, 0) "
                                        "RETURNING Aut_ID"),
                         {{":opened", kOpened}, {":f", scheme}, {":way", way}});
        for (int i = 0; i < kLines; ++i)
            db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, disCount, SPrice, YPrice, "
                                   "DYPrice, Amount, SongAmount, AddPrice, JPrice) "
                                   "VALUES (:b, :d, 1, :p, :p, :p, :a, :s, :add, :j)"),
                    {{":b", bill}, {":d", dishes.at(i * 3)}, {":p", QVariant::fromValue(m("10.35") + core::Money::fromInt(i))},
                     {":a", mv(i % 4 ? "1" : "2")}, {":s", mv(i % 9 ? "0" : "1")}, {":add", mv(i % 5 ? "0" : "3")},
                     {":j", mv(i % 7 ? "0" : "1.5")}});
        db.exec(QStringLiteral("INSERT INTO XFTicket (BNo, XFMasterAut_ID, T_ID, Money) VALUES ('XF0001', :b, 'Q1', 50)"),
                {{":b", bill}});
        // The names are Chinese, so they need fromUtf8; the fromLatin1 used for amounts would
        // garble them.
        for (const char* pay : {"现金", "储值卡", "银行卡", "支票"})
            db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate) VALUES (:b, '01', :n, 1)"),
                    {{":b", bill}, {":n", QString::fromUtf8(pay)}});
        tx.commit();
    }

    // Each run sees another rate, so every line has to be written again.
    void flipRate(bool odd)
    {
        // Only the category rate changes; disFA.discount stays at 0.8. Callers start with odd
        // false and negate it before the call, so the first round sets 0.9 against the seeded 0.8.
        catalog.db().exec(QStringLiteral("UPDATE disFADetail SET Discount = :r WHERE disFAAut_ID = :f"),
                          {{":r", mv(odd ? "0.9" : "0.8")}, {":f", scheme}});
    }

    testsupport::TestCatalog catalog;
    qint64 scheme = 0, bill = 0, way = 0;
};

// The screen's recalculation on a key press: the bill is in memory already.
void calcInMemory(benchmark::State& state)
{
    // One engine is enough, as the database serves only to load the bill and the loop runs no
    // statement.
    Fixture f(QStringLiteral("sqlite"));
    // Held const, so each round calculates from the loaded values and not from the results of the
    // round before.
    const tableservice::CheckoutBill bill = *tableservice::loadCheckoutBill(f.catalog.db(), QStringLiteral("XF0001"));
    const tableservice::CheckoutOptions opts = options();
    for (auto _ : state) {
        tableservice::CheckoutBill out = tableservice::CalcBill(bill, opts, kNow);
        // Without a use of the result the compiler could drop the calculation being timed.
        benchmark::DoNotOptimize(out.header.Total);
    }
}

void checkoutLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    core::Db& db = f.catalog.db();
    const tableservice::CheckoutOptions opts = options();
    bool odd = false;
    for (auto _ : state) {
        state.PauseTiming();
        f.flipRate(odd = !odd);
        state.ResumeTiming();
        // The transaction opens after flipRate has run, so the timed part is the load, the
        // calculation, the write and the commit.
        core::Transaction tx(db);
        const tableservice::CheckoutBill bill = tableservice::CalcBill(*tableservice::loadCheckoutBill(db, QStringLiteral("XF0001")), opts, kNow);
        tableservice::writeCheckoutBill(db, bill);
        tx.commit();
    }
}

// The same reads and writes by hand, with the results already known: one prepared
// statement reused for the lines, no arithmetic.
void checkoutBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.catalog.db().handle();
    const bool sqlite = f.catalog.db().isSqlite();
    const auto money = [sqlite](const char* s) { return benchsupport::bareMoney(sqlite, s); };
    // readAllBare prepares its statement on each call, so every read below pays for a prepare in
    // every round. The row count is not needed here.
    const auto readAll = [&h](const QString& sql, const QList<std::pair<QString, QVariant>>& params) {
        benchsupport::readAllBare(h, sql, params);
    };
    // Fetched before the loop, since the timed reads keep nothing that the line updates could use.
    // No filter by bill is needed: the lines the fixture inserts all belong to f.bill.
    const QList<qint64> lineIds = benchsupport::bareKeys(h, QStringLiteral("SELECT Aut_ID FROM XFDetail ORDER BY Aut_ID"));
    const QString bno = QStringLiteral("XF0001");
    bool odd = false;
    for (auto _ : state) {
        state.PauseTiming();
        f.flipRate(odd = !odd);
        state.ResumeTiming();
        // Queries made on h share its connection, so the reads and updates below all run inside
        // this transaction.
        QSqlQuery(h).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        readAll(QStringLiteral("SELECT Aut_ID, BNo, isFinish, X_Date, MNum, Pay, disFAAut_ID, B_XFAut_ID, isMJG, "
                               "isMServer, isMTea, isMZDXF, disCount, TeaRate, XFTotal, ZDXFMoney, PerRoom, JGMoney, "
                               "serverRate, ServerMoney, TeaMoney, UseTime, RoomTotal, YTotal, Total, GathTotal, "
                               "GathRate, disTotal FROM XFMaster WHERE BNo = :bno ORDER BY Aut_ID"),
                {{":bno", bno}});
        readAll(QStringLiteral("SELECT d.Aut_ID, d.B_ChuPinAut_ID, d.DYPrice, d.YPrice, d.SPrice, d.disCount, d.isTJ, "
                               "d.isZJ, d.Amount, d.SongAmount, d.TuiAmount, d.FeiAmount, d.AddPrice, d.JPrice, "
                               "d.YTotal, d.Total, c.isCYZDJ FROM XFDetail d "
                               "LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
                               "WHERE d.XFMasterAut_ID = :id ORDER BY d.Aut_ID"),
                {{":id", f.bill}});
        readAll(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney, FWL FROM B_XF WHERE Aut_ID = :w"), {{":w", f.way}});
        readAll(QStringLiteral("SELECT XBDate, XEDate, XPrice, XDType FROM B_XFTime WHERE B_XFAut_ID = :w ORDER BY Aut_ID"),
                {{":w", f.way}});
        readAll(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = :f"), {{":f", f.scheme}});
        // The scheme covers a category of 200 dishes; the subquery narrows the answer to the 60 on
        // the bill.
        readAll(QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = :f AND Expr1 IN "
                               "(SELECT B_ChuPinAut_ID FROM XFDetail WHERE XFMasterAut_ID = :id)"),
                {{":f", f.scheme}, {":id", f.bill}});
        // The fixture adds no XFTime rows and this loop writes none, so what counts here is the
        // cost of the statement itself.
        readAll(QStringLiteral("SELECT BBTime, TTime, HPrice, HAmount, HTotal FROM XFTime WHERE XFMasterAut_ID = :id "
                               "ORDER BY Aut_ID"),
                {{":id", f.bill}});
        readAll(QStringLiteral("SELECT Money FROM XFTicket WHERE BNo = :bno ORDER BY Aut_ID"), {{":bno", bno}});
        readAll(QStringLiteral("SELECT Aut_ID, P_ID, PName, Rate, YTotal, PTotal FROM XFPayList "
                               "WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                {{":id", f.bill}});
        QSqlQuery hdr(h);
        // The WHERE clause leaves a finished bill untouched. The fixture seeds isFinish as 0 and
        // the loop never sets it, so the row matches in every round.
        hdr.prepare(QStringLiteral("UPDATE XFMaster SET disFAAut_ID = :sc, B_XFAut_ID = :w, isMJG = 0, isMServer = 0, "
                                   "isMTea = 0, isMZDXF = 0, disCount = :a, TeaRate = :b, XFTotal = :c, ZDXFMoney = :d, "
                                   "PerRoom = :e, JGMoney = :f, serverRate = :g, ServerMoney = :h, TeaMoney = :i, "
                                   "UseTime = :j, RoomTotal = :k, YTotal = :l, Total = :m, GathTotal = :n, "
                                   "GathRate = :o, disTotal = :p WHERE Aut_ID = :id AND (isFinish = 0 OR isFinish IS NULL)"));
        hdr.bindValue(QStringLiteral(":sc"), f.scheme);
        hdr.bindValue(QStringLiteral(":w"), f.way);
        // Sixteen columns, :a to :p, all get the same amount: the cost of writing them is
        // measured, not their values.
        for (const char* k : {":a", ":b", ":c", ":d", ":e", ":f", ":g", ":h", ":i", ":j", ":k", ":l", ":m", ":n",
                              ":o", ":p"})
            hdr.bindValue(QString::fromLatin1(k), money("12.5"));
        hdr.bindValue(QStringLiteral(":id"), f.bill);
        hdr.exec();
        QSqlQuery line(h);
        line.prepare(QStringLiteral("UPDATE XFDetail SET disCount = :rate, SPrice = :sPrice, YTotal = :yTotal, "
                                    "Total = :total WHERE Aut_ID = :id"));
        for (qint64 id : lineIds) {
            // The rate follows flipRate, while the other values stay fixed. 16 is 20 at 0.8, and
            // it is written in the 0.9 rounds too, since nothing is calculated here.
            line.bindValue(QStringLiteral(":rate"), money(odd ? "0.9" : "0.8"));
            line.bindValue(QStringLiteral(":sPrice"), money("16"));
            line.bindValue(QStringLiteral(":yTotal"), money("20"));
            line.bindValue(QStringLiteral(":total"), money("16"));
            line.bindValue(QStringLiteral(":id"), id);
            line.exec();
        }
        // Must come before the next flipRate, which uses the same connection and would otherwise
        // run inside this transaction.
        QSqlQuery(h).exec(QStringLiteral("COMMIT"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's SQL drivers are plugins and need the application object, so it is created before any
    // fixture opens a catalog and lives until the run ends.
    QCoreApplication app(argc, argv);
    // With no "/layer" in its name, this one appears in the normal report but gets no ratio line.
    benchmark::RegisterBenchmark("CalcBill/memory/60 lines", calcInMemory)->Unit(benchmark::kMicrosecond);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "Checkout/" + e.toStdString();
        // Both sides of a pair need the same unit, because the ratio divides times already scaled
        // to it. They also need the same MinTime, which the library adds to the name that
        // runWithRatios matches.
        benchmark::RegisterBenchmark((name + "/layer").c_str(), checkoutLayer, e)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), checkoutBare, e)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
    }
    return benchsupport::runWithRatios(argc, argv);
}
