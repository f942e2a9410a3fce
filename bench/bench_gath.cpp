// What settling a table bill costs: a 20-line bill paid in cash, by bank card and from a
// member's stored value, recalculated from its lines under the bill's lock inside the settle,
// against the bare statements the same rows need (target: at most 1.5x). "PosSettle" is the
// front desk's settle of the same bill: its own recalculation and payment right.
#include "bench/BenchSupport.h"
#include "tableservice/logic/Checkout.h"
#include "core/logic/Db.h"
#include "core/logic/Rights.h"
#include "tableservice/logic/Settle.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

constexpr int kLines = 20;

// Amounts are parsed from decimal text, so a price such as 8.5 enters the bill without passing
// through a double.
core::Money m(const char* s) { return core::Money::parse(QString::fromLatin1(s)); }
QVariant mv(const char* s) { return QVariant::fromValue(m(s)); }

// Both instants are fixed, two hours apart. The screen's calculation and the settle are both given
// kNow, so anything that depends on elapsed time comes out the same on every pass, however long
// the benchmark runs.
const QDateTime kOpened{QDate(2026, 3, 5), QTime(18, 0)};
const QDateTime kNow{QDate(2026, 3, 5), QTime(20, 0)};

// A table with its bill of 20 dishes, the catalog's pay ways and a member with money on the card.
struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        // The lowest way and scheme in the catalog serve the bill. settleBare names both by the
        // literal 1, so the two sides read the same rows as long as the catalog's lowest keys are
        // 1.
        const qint64 way = db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM B_XF")).toLongLong();
        const qint64 scheme = db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM disFA")).toLongLong();
        // State 4 together with the bill's number marks the table as held by this bill; the bare
        // check-out moves a table on only from state 4.
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES ('A01', 4, 'XF0001')"));
        bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, Pay) "
                                        "VALUES ('XF0001', 'A01', :x, 4, 0, :way, :fa, 0) RETURNING Aut_ID"),
                         {{":x", kOpened}, {":way", way}, {":fa", scheme}});
        // The check-out finds the tables of a bill through this row, not through the R_ID in the
        // bill's header.
        db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, 'XF0001', 'A01')"), {{":id", bill}});
        // Prices run from 8.5 to 27.5 and every third line, starting with the first, has amount 2.
        // The prices add up to 360 and the seven doubled lines add 122.5, so the dishes come to
        // 482.5 before the way or the scheme changes anything. That leaves plenty for the member's
        // card after 100 in cash and 50 by bank card.
        for (int i = 0; i < kLines; ++i)
            db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, disCount, "
                                   "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                                   "VALUES (:id, :d, :p, :p, :p, 1, :a, 0, 0, 0, 0, 0)"),
                    {{":id", bill}, {":d", 1000 + i}, {":p", QVariant::fromValue(m("8.5") + core::Money::fromInt(i))},
                     {":a", mv(i % 3 ? "1" : "2")}});
        // The balance has to outlast the whole run: every pass draws on it and reopen() does not
        // put the money back. Once it ran short, the guarded debit in settleBare would match no
        // row and the pass would measure less work.
        db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, YMoney, XFTotal, RecordTotal, GZTotal) "
                               "VALUES ('V1', '会员', 'CARD-V1', 100000000, 0, 0, 0)"));
        // The shift is left open because the settle holds it with a condition on isFinish; its key
        // goes into the context as the class.
        shift = db.insert(QStringLiteral("INSERT INTO S_PosClass (ClassName, U_ID, UName, PosID, BeginDate, InMoney, isFinish) "
                                         "VALUES ('早班', 1, '收银员', 'P1', :b, 0, 0) RETURNING Aut_ID"),
                          {{":b", kOpened}});
        tx.commit();
        // The fixture inserts no pay rows itself. Both screenInput and the list of pay keys in
        // settleBare work from the rows that exist after this call, so it has to come before
        // either of them.
        tableservice::ensurePayRows(db, bill);
    }

    // Opens the bill and its table again, as they were before the settle.
    void reopen()
    {
        // Only what would stop the next settle is undone. The header's amounts and the pay rows
        // are simply overwritten by the next pass, while the member's balance and totals keep
        // moving from pass to pass.
        core::Db& db = catalog.db();
        // The lock and the closing update match only an unfinished bill, so without this a second
        // bare pass would find nothing to settle.
        db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 0 WHERE Aut_ID = :id"), {{":id", bill}});
        db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 4, BNo = 'XF0001' WHERE R_ID = 'A01'"));
        // The journal is emptied so that each pass inserts into a table of the same size, and
        // later passes are not slowed by the rows of earlier ones.
        db.exec(QStringLiteral("DELETE FROM P_VIPMoney"));
    }

    testsupport::TestCatalog catalog;
    qint64 bill = 0;
    qint64 shift = 0;
};

// What the screen hands over: the recalculated bill, 100 in cash, 50 by bank card, the rest
// from the member's card.
tableservice::SettleInput screenInput(core::Db& db, tableservice::CheckoutCopy copy)
{
    tableservice::SettleInput in;
    // The loaded bill is dereferenced without a check, which relies on the fixture having stored
    // XF0001 and on it being still open. The copy chosen here must be the one later put in the
    // context, so that the screen and the settle calculate by the same rules.
    in.bill = tableservice::CalcBill(*tableservice::loadCheckoutBill(db, QStringLiteral("XF0001"), copy),
                                     tableservice::CheckoutOptions(), kNow, copy);
    in.calculatedAt = kNow;
    in.header.R_ID = QStringLiteral("A01");
    const core::Money total = in.bill.header.Total;
    const core::Money cash = m("100"), bank = m("50");
    // Every pay row is handed over, also the ways that take no money: they keep an empty amount,
    // so the input covers the bill's whole list of pay rows.
    for (const tableservice::CheckoutPayRow& p : in.bill.payRows) {
        tableservice::SettlePay pay{p.Aut_ID, p.PName, p.Rate, {}, {}, {}};
        // The ways are told apart by their names in the catalog. If one of the three were renamed
        // there, its share would be missing from the sum received.
        if (p.PName == QStringLiteral("现金"))
            pay.YTotal = cash;
        else if (p.PName == QStringLiteral("银行卡"))
            pay.YTotal = bank;
        else if (p.PName == QString::fromUtf8(tableservice::kStoredValuePayWay)) {
            // The card takes whatever cash and bank leave open: a total of 482.5 would give 332.5.
            // The remark carries the member's C_ID, which tells the settle whose balance to draw
            // on.
            pay.YTotal = total - cash - bank;
            pay.Remark = QStringLiteral("V1");
        }
        // YTotal is the amount in the way's own terms and PTotal that amount times the way's rate,
        // rounded half to even. The sum received adds up PTotal, so it equals the bill's total
        // only when the ways used have rate 1.
        pay.PTotal = core::mulHalfEven(pay.YTotal, pay.Rate);
        in.received += pay.PTotal;
        in.pays << pay;
    }
    return in;
}

tableservice::SettleContext context(qint64 shift, tableservice::CheckoutCopy copy)
{
    tableservice::SettleContext ctx;
    ctx.copy = copy;
    // Only the front desk's copy is given rights of its own here, to log in and to take payment;
    // for the back office posRight keeps its default.
    if (copy == tableservice::CheckoutCopy::TableFrontDesk)
        ctx.posRight = core::kPosRightLogin | core::kPosRightPay;
    ctx.operatorId = QStringLiteral("1");
    ctx.operatorName = QStringLiteral("收银员");
    ctx.classId = int(shift);
    ctx.boardMask = core::kUncontrolledMask;
    ctx.now = kNow;
    return ctx;
}

void settleLayer(benchmark::State& state, QString engine, tableservice::CheckoutCopy copy)
{
    Fixture f(engine);
    core::Db& db = f.catalog.db();
    // The input is built once, outside the timing, since it is the screen's work. It stays valid
    // for every pass because reopen() brings back the same bill and no pass changes the prices or
    // amounts it was calculated from.
    const tableservice::SettleInput in = screenInput(db, copy);
    const tableservice::SettleContext ctx = context(f.shift, copy);
    for (auto _ : state) {
        // The clock stands still while the bill is reopened, so only the settle itself is counted.
        state.PauseTiming();
        f.reopen();
        state.ResumeTiming();
        tableservice::settleBill(db, in, ctx);
    }
}

// The same rows by hand with the amounts already known: the bill's lock and the reads its
// recalculation needs (header, lines, way, periods, scheme, room time, vouchers, pay rows),
// the shift held, the calculated header and lines, the closing of the header, the pay rows
// and their sum, the member's balance and journal row, the member's totals, and the table
// checked out.
void settleBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.catalog.db().handle();
    const bool sqlite = f.catalog.db().isSqlite();
    // How an amount is bound depends on the engine, so every literal goes through bareMoney with
    // the engine's flag, found once before the loop.
    const auto money = [sqlite](const char* s) { return benchsupport::bareMoney(sqlite, s); };
    const auto readAll = [&h](const QString& sql, const QList<std::pair<QString, QVariant>>& params) {
        benchsupport::readAllBare(h, sql, params);
    };
    // Prepares its statement anew on each call, and that cost is part of the measured time. The
    // updates of the lines and pay rows below are instead prepared once per pass and bound again
    // for each row.
    const auto run = [&h](const QString& sql, const QList<std::pair<QString, QVariant>>& params) {
        QSqlQuery q(h);
        q.prepare(sql);
        for (const auto& [k, v] : params)
            q.bindValue(k, v);
        q.exec();
    };
    // The keys are read before the clock starts and stay the same for all passes, as reopen()
    // neither deletes nor inserts lines, pay rows or members.
    const QList<qint64> lineIds = benchsupport::bareKeys(h, QStringLiteral("SELECT Aut_ID FROM XFDetail ORDER BY Aut_ID"));
    const QList<qint64> payIds = benchsupport::bareKeys(h, QStringLiteral("SELECT Aut_ID FROM XFPayList ORDER BY Aut_ID"));
    const qint64 member = benchsupport::bareKeys(h, QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = 'V1'")).value(0);
    for (auto _ : state) {
        state.PauseTiming();
        f.reopen();
        state.ResumeTiming();
        // SQLite's plain BEGIN takes no write lock until the first write; IMMEDIATE takes it at
        // once. On the other engine the update that follows locks the bill's row.
        QSqlQuery(h).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        // Sets isFinish to itself: no value changes, but the row is locked until the commit and
        // the condition lets only an open bill through. All reads come after it, so they see the
        // bill as it will be settled.
        run(QStringLiteral("UPDATE XFMaster SET isFinish = isFinish WHERE Aut_ID = :k AND COALESCE(isFinish, 0) = 0"),
            {{":k", f.bill}});
        readAll(QStringLiteral("SELECT Aut_ID, BNo, R_ID, MNum, X_ID, Log FROM XFMaster WHERE Aut_ID = :k"), {{":k", f.bill}});
        readAll(QStringLiteral("SELECT Aut_ID, BNo, isFinish, X_Date, MNum, Pay, disFAAut_ID, B_XFAut_ID, isMJG, isMServer, "
                               "isMTea, isMZDXF, disCount, TeaRate, XFTotal, ZDXFMoney, PerRoom, JGMoney, serverRate, "
                               "ServerMoney, TeaMoney, UseTime, RoomTotal, YTotal, Total, GathTotal, GathRate, disTotal "
                               "FROM XFMaster WHERE BNo = :bno ORDER BY Aut_ID"),
                {{":bno", QStringLiteral("XF0001")}});
        // The left join keeps lines whose dish is not in B_ChuPin; the fixture's lines use keys
        // 1000 to 1019 without adding such dishes.
        readAll(QStringLiteral("SELECT d.Aut_ID, d.B_ChuPinAut_ID, d.DYPrice, d.YPrice, d.SPrice, d.disCount, d.isTJ, "
                               "d.isZJ, d.Amount, d.SongAmount, d.TuiAmount, d.FeiAmount, d.AddPrice, d.JPrice, "
                               "d.YTotal, d.Total, c.isCYZDJ, d.TypeName, d.C_Name, d.Unit, d.B_TaoCanAut_ID, d.isTaoCan "
                               "FROM XFDetail d LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
                               "WHERE d.XFMasterAut_ID = :id ORDER BY d.Aut_ID"),
                {{":id", f.bill}});
        readAll(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney, FWL FROM B_XF WHERE Aut_ID = 1"), {});
        readAll(QStringLiteral("SELECT XBDate, XEDate, XPrice, XDType FROM B_XFTime WHERE B_XFAut_ID = 1 ORDER BY Aut_ID"), {});
        readAll(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = 1"), {});
        readAll(QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = 1 AND Expr1 IN "
                               "(SELECT B_ChuPinAut_ID FROM XFDetail WHERE XFMasterAut_ID = :id)"),
                {{":id", f.bill}});
        readAll(QStringLiteral("SELECT BBTime, TTime, HPrice, HAmount, HTotal FROM XFTime WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                {{":id", f.bill}});
        readAll(QStringLiteral("SELECT Money FROM XFTicket WHERE BNo = :bno ORDER BY Aut_ID"), {{":bno", QStringLiteral("XF0001")}});
        readAll(QStringLiteral("SELECT Aut_ID, P_ID, PName, Rate, YTotal, PTotal FROM XFPayList WHERE XFMasterAut_ID = :id "
                               "ORDER BY Aut_ID"),
                {{":id", f.bill}});
        // The shift is held in the same way as the bill, by an update that changes nothing, so no
        // other session can close it before the commit.
        run(QStringLiteral("UPDATE S_PosClass SET isFinish = isFinish WHERE Aut_ID = :id AND COALESCE(isFinish, 0) = 0"),
            {{":id", f.shift}});
        QSqlQuery hdr(h);
        hdr.prepare(QStringLiteral("UPDATE XFMaster SET disFAAut_ID = 1, B_XFAut_ID = 1, isMJG = 0, isMServer = 0, "
                                   "isMTea = 0, isMZDXF = 0, disCount = :a, TeaRate = :b, XFTotal = :c, ZDXFMoney = :d, "
                                   "PerRoom = :e, JGMoney = :f, serverRate = :g, ServerMoney = :h, TeaMoney = :i, "
                                   "UseTime = :j, RoomTotal = :k, YTotal = :l, Total = :m, GathTotal = :n, "
                                   "GathRate = :o, disTotal = :p WHERE Aut_ID = :id AND (isFinish = 0 OR isFinish IS NULL)"));
        // All sixteen amounts get the same value. Only the cost of writing the row matters here,
        // so the header need not agree with its lines.
        for (const char* k : {":a", ":b", ":c", ":d", ":e", ":f", ":g", ":h", ":i", ":j", ":k", ":l", ":m", ":n", ":o", ":p"})
            hdr.bindValue(QString::fromLatin1(k), money("12.5"));
        hdr.bindValue(QStringLiteral(":id"), f.bill);
        hdr.exec();
        QSqlQuery line(h);
        line.prepare(QStringLiteral("UPDATE XFDetail SET disCount = :rate, SPrice = :sPrice, YTotal = :yTotal, "
                                    "Total = :total WHERE Aut_ID = :id"));
        for (qint64 id : lineIds) {
            line.bindValue(QStringLiteral(":rate"), money("1"));
            line.bindValue(QStringLiteral(":sPrice"), money("16"));
            line.bindValue(QStringLiteral(":yTotal"), money("16"));
            line.bindValue(QStringLiteral(":total"), money("16"));
            line.bindValue(QStringLiteral(":id"), id);
            line.exec();
        }
        // The closing has to follow the update of the calculated amounts: that one matches only an
        // open bill and would find no row once isFinish is 1.
        run(QStringLiteral("UPDATE XFMaster SET isFinish = 1, isGD = 0, GathTotal = :g, NoGath = :n, Return = :r, "
                           "iGathType = 0, GathUID = 1, GathName = :u, GathDate = :now, ClassID = 1, V_ID = NULL, "
                           "C_Name = NULL, CAut_ID = NULL, tcB_EmployeeAut_ID = NULL, disMemo = NULL, GathRemark = NULL, "
                           "Remark = NULL, isTicket = 0, TicketNo = NULL, TicketTotal = :t "
                           "WHERE Aut_ID = :id AND COALESCE(isFinish, 0) = 0"),
            {{":g", money("300")}, {":n", money("0")}, {":r", money("0")}, {":u", QStringLiteral("收银员")},
             {":now", kNow}, {":t", money("0")}, {":id", f.bill}});
        readAll(QStringLiteral("SELECT Aut_ID, Rate FROM XFPayList WHERE XFMasterAut_ID = :bill"), {{":bill", f.bill}});
        QSqlQuery pay(h);
        pay.prepare(QStringLiteral("UPDATE XFPayList SET YTotal = :y, PTotal = :p, Remark = :r "
                                   "WHERE Aut_ID = :k AND XFMasterAut_ID = :bill"));
        for (qint64 id : payIds) {
            pay.bindValue(QStringLiteral(":y"), money("50"));
            pay.bindValue(QStringLiteral(":p"), money("50"));
            // A null that still has the type of a string, so the remark is written as NULL.
            pay.bindValue(QStringLiteral(":r"), QVariant(QMetaType(QMetaType::QString)));
            pay.bindValue(QStringLiteral(":k"), id);
            pay.bindValue(QStringLiteral(":bill"), f.bill);
            pay.exec();
        }
        // Summed only after every pay row is written, so it covers the amounts of this pass.
        readAll(QStringLiteral("SELECT COALESCE(SUM(PTotal), 0) FROM XFPayList WHERE XFMasterAut_ID = :bill"), {{":bill", f.bill}});
        readAll(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = :c"), {{":c", QStringLiteral("V1")}});
        // The check of the balance and the debit are one statement, so two settles at once cannot
        // both spend the same money. A balance of NULL counts as 0 and is refused.
        run(QStringLiteral("UPDATE B_Client SET YMoney = COALESCE(YMoney, 0) - :amt WHERE Aut_ID = :k AND COALESCE(YMoney, 0) >= :amt"),
            {{":amt", money("150")}, {":k", member}});
        readAll(QStringLiteral("SELECT YMoney FROM B_Client WHERE Aut_ID = :k"), {{":k", member}});
        // The amount is negative because money leaves the card, matching the 150 debited above.
        // M_ID is the same on every pass, and reopen() clears the row in between.
        run(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, YMoney, MDate, XFID, Operator) "
                           "VALUES ('V1', 'V1', '', '', '20260305200000-1', '消费', :c, :y, :now, 'XF0001', '收银员')"),
            {{":c", money("-150")}, {":y", money("1000")}, {":now", kNow}});
        readAll(QStringLiteral("SELECT Aut_ID, disFAAut_ID FROM B_Client WHERE C_ID = :c ORDER BY Aut_ID"), {{":c", QStringLiteral("V1")}});
        readAll(QStringLiteral("SELECT Record, Total FROM B_ClientRecordRule ORDER BY Aut_ID"), {});
        run(QStringLiteral("UPDATE B_Client SET XFTotal = COALESCE(XFTotal, 0) + :t, RecordTotal = COALESCE(RecordTotal, 0) + :p, "
                           "ZhXFDate = :now WHERE Aut_ID = :k"),
            {{":t", money("300")}, {":p", money("0")}, {":now", kNow}, {":k", member}});
        readAll(QStringLiteral("SELECT RecordTotal FROM B_Client WHERE Aut_ID = :k"), {{":k", member}});
        readAll(QStringLiteral("SELECT disFAAut_ID FROM B_ClientRecordRuleDetail WHERE Record <= :r ORDER BY disFAAut_ID DESC"),
                {{":r", money("0")}});
        readAll(QStringLiteral("SELECT R_ID FROM XFRoom WHERE BNo = :b ORDER BY Aut_ID"), {{":b", QStringLiteral("XF0001")}});
        readAll(QStringLiteral("SELECT Aut_ID, iType, BNo FROM B_CRoom WHERE R_ID = :r ORDER BY Aut_ID"), {{":r", QStringLiteral("A01")}});
        // The table is checked out only if it is still in state 4, which reopen() restores before
        // the next pass.
        run(QStringLiteral("UPDATE B_CRoom SET iType = 6, BNo = :b WHERE R_ID = :r AND iType = 4"),
            {{":b", QStringLiteral("XF0001")}, {":r", QStringLiteral("A01")}});
        // The commit is inside the measured time, so the cost of making the rows durable counts as
        // well.
        QSqlQuery(h).exec(QStringLiteral("COMMIT"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        // The bare statements do not depend on the copy, yet they are registered under both names
        // so that each layer run has a bare partner with the same prefix, such as
        // "PosSettle/sqlite/layer" and "PosSettle/sqlite/bare".
        for (const auto copy : {tableservice::CheckoutCopy::BackOffice, tableservice::CheckoutCopy::TableFrontDesk}) {
            const std::string name =
                (copy == tableservice::CheckoutCopy::BackOffice ? "Settle/" : "PosSettle/") + e.toStdString();
            benchmark::RegisterBenchmark((name + "/layer").c_str(), settleLayer, e, copy)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/bare").c_str(), settleBare, e)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
        }
    }
    return benchsupport::runWithRatios(argc, argv);
}
