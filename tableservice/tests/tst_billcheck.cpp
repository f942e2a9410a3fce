/*
 * Tests the bill check: listing and filtering bills, their colours, and the corrections walk-out,
 * void and re-open. The helpers write a bill straight into the tables with openBill, settle it
 * through the real checkout code, and read bill and table rows back for comparison. Tests of the
 * corrections look at both the bill and its tables, since a correction touches the two together.
 * One test races two processes on the same bill; for that, main() lets this executable also run as
 * a station that performs a single action and reports the outcome in its exit code.
 */
#include "tableservice/logic/Checkout.h"
#include "core/logic/Errors.h"
#include "core/logic/Rights.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/BillCheck.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/logic/Vouchers.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }
// One fixed moment is handed to settles, corrections and voucher lookups, so results do not depend
// on when the tests run.
const QDateTime kNow(QDate(2026, 4, 2), QTime(21, 0));
// As the first argument, this makes main() run a race station instead of the tests.
constexpr char kRaceMode[] = "--billcheck-station";

int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// The table name is spliced in because SQL cannot bind an identifier. An empty table gives NULL
// and so key 0.
qint64 firstKey(Db& db, const char* table)
{
    return db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM %1").arg(QLatin1String(table))).toLongLong();
}

// An open bill of one dish on its table (state 4), its table also its first XFRoom row.
qint64 openBill(Db& db, const QString& rid, const QString& bno, const char* price)
{
    // The table row is inserted, not updated, so a test calls this once for each R_ID it uses.
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo) VALUES (:r, 4, :b)"), {{":r", rid}, {":b", bno}});
    // The bill starts half an hour before kNow and takes the first B_XF and disFA rows as its
    // settings, which the catalog has to supply.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_Date, MNum, isFinish, KType, B_XFAut_ID, disFAAut_ID, Pay) "
                       "VALUES (:b, :r, :x, 2, 0, 0, :way, :fa, 0) RETURNING Aut_ID"),
        {{":b", bno}, {":r", rid}, {":x", kNow.addSecs(-1800)}, {":way", firstKey(db, "B_XF")}, {":fa", firstKey(db, "disFA")}});
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, :b, :r)"),
            {{":id", bill}, {":b", bno}, {":r", rid}});
    // One portion at discount 1 with no extras, so the dish alone makes the total: price "50"
    // gives a bill of 50.
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, disCount, "
                           "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) VALUES (:id, 1, :p, :p, :p, 1, 1, 0, 0, 0, 0, 0)"),
            {{":id", bill}, {":p", QVariant::fromValue(m(price))}});
    return bill;
}

struct Table
{
    int state = 0;
    QString bno;
};
// An unknown table gives state 0 and no bill instead of failing here, so the comparison in the
// test reports it.
Table table(Db& db, const char* rid)
{
    const auto r = db.one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = :r"), {{":r", QString::fromLatin1(rid)}});
    return r ? Table{int(r->integer(QStringLiteral("iType"))), r->text(QStringLiteral("BNo"))} : Table{};
}

// The result is dereferenced unchecked: the key must belong to an existing bill.
core::Row billRow(Db& db, qint64 key)
{
    return *db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :id"), {{":id", key}});
}

// The uncontrolled mask lets the rights check pass; refusals() replaces it to test a missing
// right.
CorrectionContext correction(bool clearRoom = false)
{
    return CorrectionContext{core::kUncontrolledMask, clearRoom, QStringLiteral("主管"), kNow};
}

// The checkout's settle of a bill, paid whole by one pay way (the stored-value card when
// `card` is given), with the vouchers given.
void settle(Db& db, const QString& bno, const QString& rid, const QString& member, const QString& card,
            const QList<BillVoucher>& vouchers = {}, bool clearRoom = false)
{
    // The first load is only for the key. The bill is loaded again after ensurePayRows, so that
    // its payRows include the rows just ensured.
    const qint64 key = tableservice::loadCheckoutBill(db, bno)->header.Aut_ID;
    ensurePayRows(db, key);
    SettleInput in;
    in.bill = *tableservice::loadCheckoutBill(db, bno);
    // The caller's vouchers replace whatever the bill carried, and this has to happen before
    // CalcBill so that the total allows for them: a dish of 50 with a voucher of 10 leaves 40 to
    // pay.
    in.bill.vouchers.clear();
    for (const BillVoucher& v : vouchers)
        in.bill.vouchers << v.Money;
    in.bill = tableservice::CalcBill(in.bill, tableservice::CheckoutOptions(), kNow);
    in.vouchers = vouchers;
    in.header.R_ID = rid;
    in.header.V_ID = member;
    // The pay way is found by name, so a row of exactly this name must be among the bill's pay
    // rows; otherwise nothing would be paid.
    const QString way = card.isEmpty() ? QStringLiteral("现金") : QString::fromUtf8(kStoredValuePayWay);
    // Each pay row is passed on, the unused ones with zero amounts; only the matching row carries
    // the total, with the card in its remark.
    for (const tableservice::CheckoutPayRow& p : in.bill.payRows) {
        SettlePay pay{p.Aut_ID, p.PName, p.Rate, Money(), Money(), QString()};
        if (p.PName == way) {
            pay.YTotal = pay.PTotal = in.bill.header.Total;
            pay.Remark = card;
        }
        in.pays << pay;
    }
    in.received = in.bill.header.Total;
    SettleContext ctx;
    ctx.operatorId = QStringLiteral("1");
    ctx.operatorName = QStringLiteral("收银员");
    ctx.boardMask = core::kUncontrolledMask;
    ctx.clearRoom = clearRoom;
    ctx.now = kNow;
    settleBill(db, in, ctx);
}

// A station of the race: walks the bill out, or settles it in cash.
int raceStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    // Both stations get the same start value, which waitForRace uses to let them go together.
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const bool walkOut = qstrcmp(argv[5], "walkout") == 0;
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        // Opening the database and finding the key come before the wait, so that only the
        // correction and the settle compete.
        const qint64 key = db->scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = 'B1'")).toLongLong();
        testsupport::waitForRace(startAt);
        try {
            if (walkOut)
                correctBill(*db, key, BillCorrection::WalkOut, QStringLiteral("客人走了"), correction());
            else
                settle(*db, QStringLiteral("B1"), QStringLiteral("A1"), {}, {});
            return testsupport::StationWon;
        } catch (const core::UserError&) {
            // A UserError from the action itself is the loser's expected answer. Whatever fails
            // outside that inner block counts as a broken station, which keeps a setup error from
            // passing as a refusal.
            return testsupport::StationRefused;
        }
    } catch (const std::exception& e) {
        qWarning("station: %s", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// Slots ending in _data supply the rows for the test of the same name, in most cases one per
// database engine. Each test builds its own TestCatalog and relies on it starting without bills,
// which is why several updates below need no WHERE.
class TstBillCheck : public QObject
{
    Q_OBJECT
private slots:
    void loadAndFilter_data() { testsupport::engineRows(); }
    void loadAndFilter();
    void colours();
    void refusals_data();
    void refusals();
    void closeFreesOnlyItsTables_data();
    void closeFreesOnlyItsTables();
    void billWithoutTable_data() { testsupport::engineRows(); }
    void billWithoutTable();
    void staleListChangesNothing_data() { testsupport::engineRows(); }
    void staleListChangesNothing();
    void reopenReversesCardSettle_data() { testsupport::engineRows(); }
    void reopenReversesCardSettle();
    void reopenTable_data();
    void reopenTable();
    void reopenVoidedBill_data() { testsupport::engineRows(); }
    void reopenVoidedBill();
    void walkOutRacesSettle_data() { testsupport::engineRows(); }
    void walkOutRacesSettle();
};

// Checks the time window of loadBillCheck on the database, then runs filterBillCheck over the rows
// already loaded. The bill numbers, ids and member codes contain % and _ on purpose, to show that
// typed text is not read as a pattern.
void TstBillCheck::loadAndFilter()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const QDateTime from(kNow.date(), QTime(11, 0));
    const QDateTime to(kNow.date(), QTime(14, 0));
    auto add = [&](const char* bno, const char* xid, const char* name, const char* vid, QDateTime at, int finished, int gd) {
        db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, X_ID, C_Name, V_ID, X_Date, isFinish, isGD, KType) "
                               "VALUES (:b, :x, :n, :v, :d, :f, :g, 0)"),
                {{":b", QString::fromUtf8(bno)}, {":x", QString::fromUtf8(xid)}, {":n", QString::fromUtf8(name)},
                 {":v", QString::fromUtf8(vid)}, {":d", at}, {":f", finished}, {":g", gd}});
    };
    add("X%01", "T1", "Wang 王", "V100", from, 0, 0);                  // first second of the window
    add("X_02", "T2", "李", "V200", to, 1, 0);                         // last second
    add("XA03", "%", "Zhao", "V_1", from.addSecs(3600), 1, 0);
    add("XB04", "T4", "王五", "", from.addSecs(600), 1, 1);             // on account
    add("EARLY", "T5", "王", "", from.addSecs(-1), 0, 0);
    add("LATE", "T6", "王", "", to.addSecs(1), 0, 0);
    // Both ends of the window belong to it: 11:00:00 and 14:00:00 are listed, while 10:59:59 and
    // 14:00:01 are not.
    const core::Rows all = loadBillCheck(db, from, to);
    QStringList order;
    for (const core::Row& r : all)
        order << r.text(QStringLiteral("BNo"));
    // The order is by time, not by insertion: 11:00, 11:10, 12:00, 14:00.
    QCOMPARE(order, (QStringList{"X%01", "XB04", "XA03", "X_02"}));

    // Typed wildcards are plain characters; letters match in either case.
    struct Case
    {
        BillCheckFilter filter;
        QStringList expected;
    };
    // The last argument picks one of two separate lists: false shows bills not on account, true
    // only those on account, so XB04 never appears together with the others.
    auto f = [](QString bno, QString xid, QString name, QString vid, BillListFilter state, bool gd) {
        return BillCheckFilter{bno, xid, name, vid, state, gd};
    };
    // Filled fields must all match. In the last case "0", "T" and "V" leave out XA03, whose X_ID
    // is "%" and holds no T.
    const QList<Case> cases{
        {f({}, {}, {}, {}, BillListFilter::All, false), {"X%01", "XA03", "X_02"}},
        {f({}, {}, {}, {}, BillListFilter::All, true), {"XB04"}},
        {f("%", {}, {}, {}, BillListFilter::All, false), {"X%01"}},
        {f("_", {}, {}, {}, BillListFilter::All, false), {"X_02"}},
        {f({}, "%", {}, {}, BillListFilter::All, false), {"XA03"}},
        {f({}, {}, {}, "_", BillListFilter::All, false), {"XA03"}},
        {f({}, {}, "wang", {}, BillListFilter::All, false), {"X%01"}},
        {f({}, {}, "王", {}, BillListFilter::All, false), {"X%01"}},
        {f({}, {}, "王", {}, BillListFilter::All, true), {"XB04"}},
        {f("x", {}, {}, {}, BillListFilter::Finished, false), {"XA03", "X_02"}},
        {f("x", {}, {}, {}, BillListFilter::Open, false), {"X%01"}},
        {f("0", "T", {}, "V", BillListFilter::All, false), {"X%01", "X_02"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const core::Row& r : filterBillCheck(all, c.filter))
            got << r.text(QStringLiteral("BNo"));
        QCOMPARE(got, c.expected);
    }
}

// An open bill is Open whatever its KType, as the pair 0, 2 shows. Once finished, KType 0 is Paid
// and 2 is WalkOut, while 1 and also 7 count as Void.
void TstBillCheck::colours()
{
    TestCatalog cat(QStringLiteral("sqlite"));
    Db& db = cat.db();
    const QList<std::tuple<int, int, BillCheckColour>> cases{
        {0, 0, BillCheckColour::Open},    {0, 2, BillCheckColour::Open},   {1, 0, BillCheckColour::Paid},
        {1, 2, BillCheckColour::WalkOut}, {1, 1, BillCheckColour::Void},   {1, 7, BillCheckColour::Void},
    };
    // The rows share one BNo, so each is read back by the key its insert returned.
    for (const auto& [finished, kind, colour] : cases) {
        const qint64 key = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, isFinish, KType) VALUES ('C', :f, :k) "
                                                    "RETURNING Aut_ID"),
                                     {{":f", finished}, {":k", kind}});
        QCOMPARE(billCheckColour(billRow(db, key)), colour);
    }
}

// Each row gives a kind of correction, the state of the bill, the operator's mask and the reason
// typed, followed by the expected answer. A paid bill on account is refused with a text although a
// plain paid bill gives "-", so the account check has to come before the paid or open check.
void TstBillCheck::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("finished");
    QTest::addColumn<int>("gd");
    QTest::addColumn<int>("cal");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("reason");
    // Empty: the correction is made; "-": nothing to do; "#N": message N; else the text shown.
    QTest::addColumn<QString>("refusal");
    // The rows start from the full mask; "all & ~8" takes away just the bit of value 8 and leaves
    // the other rights in place.
    const int all = core::kUncontrolledMask;
    const int walk = int(BillCorrection::WalkOut), voidIt = int(BillCorrection::Void), reopen = int(BillCorrection::Reopen);
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("walk-out of an open bill") << walk << 0 << 0 << 0 << all << "跑了" << "";
        row("void of an open bill") << voidIt << 0 << 0 << 0 << all << "错单" << "";
        row("re-open of a paid bill") << reopen << 1 << 0 << 0 << all << "收错" << "";
        row("walk-out of a paid bill") << walk << 1 << 0 << 0 << all << "x" << "-";
        row("void of a paid bill") << voidIt << 1 << 0 << 0 << all << "x" << "-";
        row("re-open of an open bill") << reopen << 0 << 0 << 0 << all << "x" << "-";
        row("without right 8") << walk << 0 << 0 << 0 << (all & ~8) << "x" << "#1064";
        row("on account") << voidIt << 1 << 1 << 0 << all << "x" << "挂账单不可以特殊处理！";
        row("on account, re-open") << reopen << 1 << 1 << 0 << all << "x" << "挂账单不可以补救！";
        row("costed") << walk << 0 << 0 << 1 << all << "x" << "账单已经很核算用料，不可以特殊处理！";
        row("costed, re-open") << reopen << 1 << 0 << 1 << all << "x" << "账单已经很核算用料，不可以补救！";
        // A reason of blanks alone counts as none. The number of the message differs by kind: 1110
        // for a walk-out, 1117 for a re-open.
        row("no reason") << walk << 0 << 0 << 0 << all << "  " << "#1110";
        row("no reason, re-open") << reopen << 1 << 0 << 0 << all << "" << "#1117";
    });
}

// Takes the same two steps for each row: correctionApplies judges the row as listed, and
// correctBill runs only if that says yes. A refusal may come from either step, so both stand in
// one try block.
void TstBillCheck::refusals()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(int, finished);
    QFETCH(int, gd);
    QFETCH(int, cal);
    QFETCH(int, mask);
    QFETCH(QString, reason);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = openBill(db, QStringLiteral("A1"), QStringLiteral("B1"), "10");
    // The bill is forced into the state of the row directly, without a settle, so on account and
    // costed can be combined freely with paid or open.
    db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = :f, isGD = :g, isCal = :c"), {{":f", finished}, {":g", gd}, {":c", cal}});
    const auto correct = BillCorrection(kind);
    CorrectionContext ctx = correction();
    ctx.mask = mask;
    QString shown;
    bool applies = false;
    try {
        applies = correctionApplies(billRow(db, key), correct, mask);
        if (applies)
            correctBill(db, key, correct, reason, ctx);
    } catch (const core::UserError& e) {
        // Brings the error into the notation of the refusal column: "#1064" for a numbered
        // message, otherwise the text itself.
        shown = e.messageNumber().isEmpty() ? QString::fromUtf8(e.what()) : QLatin1Char('#') + e.messageNumber();
    }
    // With nothing to do, correctionApplies must answer false quietly; an error text here would be
    // a failure too.
    if (refusal == QLatin1String("-")) {
        QVERIFY(!applies);
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown, refusal);
    }
    // Whatever the refusal, the stored bill must be untouched: isFinish flips and the reason is
    // written only when the correction was made.
    const core::Row after = billRow(db, key);
    const bool changed = refusal.isEmpty();
    QCOMPARE(after.flag(QStringLiteral("isFinish")), changed ? !finished : bool(finished));
    QCOMPARE(after.text(QStringLiteral("GathRemark")), changed ? reason : QString());
}

// Walk-out and void are each tried with and without clearing, four rows per engine.
void TstBillCheck::closeFreesOnlyItsTables_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("walkOut");
    QTest::addColumn<bool>("clearRoom");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        for (const bool walkOut : {true, false})
            for (const bool clear : {false, true})
                row(QStringLiteral("%1%2").arg(walkOut ? "walk-out" : "void", clear ? ", clear" : "")) << walkOut << clear;
    });
}

// A bill's XFRoom rows may still name a table that has passed to another party. Closing the bill
// must therefore go by the bill number a table carries now, not by those rows alone.
void TstBillCheck::closeFreesOnlyItsTables()
{
    QFETCH(QString, engine);
    QFETCH(bool, walkOut);
    QFETCH(bool, clearRoom);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // B1 is a banquet on A1 with the side table A3; its old table A2 now seats B2.
    const qint64 key = openBill(db, QStringLiteral("A1"), QStringLiteral("B1"), "10");
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, iType, BNo, isGroup, GR_ID) VALUES ('A3', 7, 'B1', 1, 'A1')"));
    // Together with the A1 row from openBill, B1 now names three tables, of which A2 is no longer
    // its own.
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID) VALUES (:id, 'B1', 'A2'), (:id, 'B1', 'A3')"),
            {{":id", key}});
    openBill(db, QStringLiteral("A2"), QStringLiteral("B2"), "20");

    QVERIFY(correctionApplies(billRow(db, key), walkOut ? BillCorrection::WalkOut : BillCorrection::Void,
                              core::kUncontrolledMask));
    correctBill(db, key, walkOut ? BillCorrection::WalkOut : BillCorrection::Void, QStringLiteral("说明"),
                correction(clearRoom));
    const core::Row bill = billRow(db, key);
    QVERIFY(bill.flag(QStringLiteral("isFinish")));
    // Both corrections finish the bill; KType 2 marks the walk-out and 1 the void, and only the
    // void sets isZF.
    QCOMPARE(bill.integer(QStringLiteral("KType")), walkOut ? 2 : 1);
    QCOMPARE(bill.flag(QStringLiteral("isZF")), !walkOut);
    QCOMPARE(bill.text(QStringLiteral("GathRemark")), QStringLiteral("说明"));
    // Without clearing, main and side table go to checked out and keep the bill number; with
    // clearing they become free and lose it.
    for (const char* rid : {"A1", "A3"}) {
        const Table t = table(db, rid);
        QCOMPARE(t.state, clearRoom ? int(core::RoomFree) : int(core::RoomCheckedOut));
        QCOMPARE(t.bno, clearRoom ? QString() : QStringLiteral("B1"));
    }
    // A2 is named by B1 but carries B2, so it must stay as openBill left it.
    const Table other = table(db, "A2");
    QCOMPARE(other.state, int(core::RoomOrdered));
    QCOMPARE(other.bno, QStringLiteral("B2"));
}

// Voids and then re-opens a bill whose R_ID is the code for no table. Clearing is requested for
// the void, so a table that still changes would show at once.
void TstBillCheck::billWithoutTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // A bill of no table of its own leaves every table as it is, even one its rows name.
    const qint64 key = openBill(db, QStringLiteral("A5"), QStringLiteral("B9"), "10");
    db.exec(QStringLiteral("UPDATE XFMaster SET R_ID = :none"), {{":none", QString::fromLatin1(kNoTableCode)}});
    correctBill(db, key, BillCorrection::Void, QStringLiteral("作废"), correction(true));
    QCOMPARE(table(db, "A5").state, int(core::RoomOrdered));
    correctBill(db, key, BillCorrection::Reopen, QStringLiteral("补救"), correction());
    QCOMPARE(table(db, "A5").state, int(core::RoomOrdered));
    QCOMPARE(table(db, "A5").bno, QStringLiteral("B9"));
    QVERIFY(!billRow(db, key).flag(QStringLiteral("isFinish")));
}

// Another station changes the bill after this one has read its list. correctionApplies sees only
// the old row and agrees, so correctBill has to judge by the stored bill and refuse.
void TstBillCheck::staleListChangesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = openBill(db, QStringLiteral("A1"), QStringLiteral("B1"), "10");
    // A copy of the row from before the settle plays the part of the list still on screen.
    const core::Row listed = billRow(db, key);
    auto other = cat.openAnother();
    settle(*other, QStringLiteral("B1"), QStringLiteral("A1"), {}, {});
    QVERIFY(correctionApplies(listed, BillCorrection::Void, core::kUncontrolledMask));
    QVERIFY_THROWS_EXCEPTION(core::UserError, correctBill(db, key, BillCorrection::Void, QStringLiteral("错"), correction(true)));
    const core::Row bill = billRow(db, key);
    // The refused void leaves no trace: KType is still 0, and the table is checked out from the
    // settle instead of free, although clearing was asked for.
    QCOMPARE(bill.integer(QStringLiteral("KType")), 0);
    QVERIFY(!bill.flag(QStringLiteral("isZF")));
    QCOMPARE(table(db, "A1").state, int(core::RoomCheckedOut));

    // Nor can a list that shows it paid re-open it after another station has.
    correctBill(*other, key, BillCorrection::Reopen, QStringLiteral("补"), correction());
    // The bill is open again by now, so a second re-open has nothing to reverse and must raise an
    // error rather than pay money back twice.
    QVERIFY_THROWS_EXCEPTION(core::UserError, correctBill(db, key, BillCorrection::Reopen, QStringLiteral("补"), correction()));
    QVERIFY(!billRow(db, key).flag(QStringLiteral("isFinish")));
}

// Settles by stored-value card with a voucher, re-opens, settles again without the voucher and
// re-opens once more. After each step the client's balance, totals and money journal must agree
// with what the bill holds at that moment.
void TstBillCheck::reopenReversesCardSettle()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, YMoney, XFTotal, RecordTotal) "
                           "VALUES ('M01', '会员', 'CARD-M01', 100, 5, 1)"));
    // One record per 30 spent, counted in fractions: 40 spent adds 1.3333.
    db.exec(QStringLiteral("INSERT INTO B_ClientRecordRule (Total, Record) VALUES (30, 1)"));
    db.exec(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, isUse, isOver) "
                           "VALUES ('Q1', '券', 10, :b, :e, 0, 0)"),
            {{":b", kNow.addDays(-1)}, {":e", kNow.addDays(1)}});
    const qint64 key = openBill(db, QStringLiteral("A1"), QStringLiteral("B1"), "50");
    auto client = [&] { return *db.one(QStringLiteral("SELECT YMoney, XFTotal, RecordTotal FROM B_Client")); };
    // Charges and refunds are both journal rows, so after a full reversal the sum is 0 although
    // the rows remain.
    auto journal = [&] { return Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(CMoney) FROM P_VIPMoney"))); };

    settle(db, QStringLiteral("B1"), QStringLiteral("A1"), QStringLiteral("M01"), QStringLiteral("M01"),
           {*findUsableVoucher(db, QStringLiteral("Q1"), kNow.date())}, true);
    // The dish of 50 less the voucher of 10 leaves 40 on the card: 100 - 40 = 60. The record goes
    // from 1 to 1 + 40 / 30 = 2.3333.
    QCOMPARE(client().money(QStringLiteral("YMoney")), m("60"));
    QCOMPARE(client().money(QStringLiteral("RecordTotal")), m("2.3333"));
    QCOMPARE(table(db, "A1").state, int(core::RoomFree));

    correctBill(db, key, BillCorrection::Reopen, QStringLiteral("刷错卡"), correction());
    QCOMPARE(client().money(QStringLiteral("YMoney")), m("100"));
    QCOMPARE(client().money(QStringLiteral("XFTotal")), m("5"));
    QCOMPARE(client().money(QStringLiteral("RecordTotal")), m("1"));
    QCOMPARE(journal(), Money());
    // The charge is stored as a negative amount, so CMoney > 0 finds the refund: 40 back, with the
    // balance of 100 after it and the bill number as reference.
    const auto back = db.one(QStringLiteral("SELECT CMoney, YMoney, XFID, CZTT, Operator FROM P_VIPMoney WHERE CMoney > 0"));
    QCOMPARE(back->money(QStringLiteral("CMoney")), m("40"));
    QCOMPARE(back->money(QStringLiteral("YMoney")), m("100"));
    QCOMPARE(back->text(QStringLiteral("XFID")), QStringLiteral("B1"));
    QCOMPARE(back->text(QStringLiteral("Operator")), QStringLiteral("主管"));
    // The voucher's link to the bill must go as well, or the voucher could not be used again.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFTicket")), 0);
    QVERIFY(findUsableVoucher(db, QStringLiteral("Q1"), kNow.date()));
    const core::Row bill = billRow(db, key);
    QVERIFY(!bill.flag(QStringLiteral("isFinish")));
    QCOMPARE(bill.text(QStringLiteral("GathRemark")), QStringLiteral("刷错卡"));
    QCOMPARE(table(db, "A1").state, int(core::RoomOrdered));
    QCOMPARE(table(db, "A1").bno, QStringLiteral("B1"));

    // The second settle, without the voucher this time, charges the card once.
    settle(db, QStringLiteral("B1"), QStringLiteral("A1"), QStringLiteral("M01"), QStringLiteral("M01"));
    // Now the full 50 is charged: the balance is 100 - 50 = 50, XFTotal 5 + 50 = 55 and the record
    // 1 + 50 / 30 = 2.6667. The journal holds -40, +40 and -50, in sum -50.
    QCOMPARE(client().money(QStringLiteral("YMoney")), m("50"));
    QCOMPARE(journal(), m("-50"));
    QCOMPARE(client().money(QStringLiteral("XFTotal")), m("55"));
    QCOMPARE(client().money(QStringLiteral("RecordTotal")), m("2.6667"));

    // Re-opened once more, only what the bill still holds goes back.
    correctBill(db, key, BillCorrection::Reopen, QStringLiteral("再补"), correction());
    // Exactly 50 goes back. Reversing the first charge of 40 again would give 140 here.
    QCOMPARE(client().money(QStringLiteral("YMoney")), m("100"));
    QCOMPARE(journal(), Money());
    QCOMPARE(client().money(QStringLiteral("RecordTotal")), m("1"));
}

// A re-opened bill takes its table back only when the table is free or still checked out on this
// very bill. A table that is checked out on B2, ordering for B2 or reserved keeps its state and
// its number.
void TstBillCheck::reopenTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("state");         // the table when the bill is re-opened
    QTest::addColumn<QString>("tableBill");
    QTest::addColumn<int>("expectedState");
    QTest::addColumn<QString>("expectedBill");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("free") << 1 << "" << 4 << "B1";
        row("still checked out on it") << 6 << "B1" << 4 << "B1";
        row("checked out on another bill") << 6 << "B2" << 6 << "B2";
        row("another party ordering") << 4 << "B2" << 4 << "B2";
        row("reserved") << 3 << "17" << 3 << "17";
    });
}

void TstBillCheck::reopenTable()
{
    QFETCH(QString, engine);
    QFETCH(int, state);
    QFETCH(QString, tableBill);
    QFETCH(int, expectedState);
    QFETCH(QString, expectedBill);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = openBill(db, QStringLiteral("A1"), QStringLiteral("B1"), "10");
    settle(db, QStringLiteral("B1"), QStringLiteral("A1"), {}, {});
    // Overwrites what the settle left on A1, standing for whatever happened to the table before
    // the re-open.
    db.exec(QStringLiteral("UPDATE B_CRoom SET iType = :s, BNo = :b WHERE R_ID = 'A1'"), {{":s", state}, {":b", tableBill}});
    correctBill(db, key, BillCorrection::Reopen, QStringLiteral("补救"), correction());
    // The bill itself is re-opened in each case, even when its table belongs to someone else by
    // then.
    QVERIFY(!billRow(db, key).flag(QStringLiteral("isFinish")));
    QCOMPARE(table(db, "A1").state, expectedState);
    QCOMPARE(table(db, "A1").bno, expectedBill);
}

// A void is undone like a settle: isFinish, isZF and KType all go back, and the table freed by
// clearing is taken again.
void TstBillCheck::reopenVoidedBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, YMoney, XFTotal, RecordTotal) VALUES ('M01', '会员', 0, 0, 0)"));
    const qint64 key = openBill(db, QStringLiteral("A1"), QStringLiteral("B1"), "10");
    // The member makes the check on XFTotal below meaningful; without one there would be no client
    // totals to get wrong.
    db.exec(QStringLiteral("UPDATE XFMaster SET V_ID = 'M01'"));
    correctBill(db, key, BillCorrection::Void, QStringLiteral("点错"), correction(true));
    QCOMPARE(table(db, "A1").state, int(core::RoomFree));
    correctBill(db, key, BillCorrection::Reopen, QStringLiteral("没点错"), correction());
    const core::Row bill = billRow(db, key);
    QVERIFY(!bill.flag(QStringLiteral("isFinish")));
    QVERIFY(!bill.flag(QStringLiteral("isZF")));
    QCOMPARE(bill.integer(QStringLiteral("KType")), 0);
    // A void gave no totals, so none are taken back.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT XFTotal FROM B_Client"))), Money());
    QCOMPARE(table(db, "A1").state, int(core::RoomOrdered));
}

// Two processes act on one open bill at the same moment, and either may win. The checks therefore
// follow the winner: one success, one refusal, and no mixture of a walk-out with a payment.
void TstBillCheck::walkOutRacesSettle()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    openBill(db, QStringLiteral("A1"), QStringLiteral("B1"), "10");
    // The pay rows exist before the start, so the sum over XFPayList has rows to read whichever
    // station wins.
    ensurePayRows(db, firstKey(db, "XFMaster"));
    const QString start = QString::number(testsupport::raceStart());
    // The order must match what raceStation reads: mode, engine, location, start, then the action
    // as argv[5].
    const QStringList base{QString::fromLatin1(kRaceMode), engine, testsupport::catalogLocation(cat), start};
    const testsupport::StationTally tally =
        testsupport::runStations({base + QStringList{QStringLiteral("walkout")}, base + QStringList{QStringLiteral("settle")}});
    // Two wins would mean both actions were applied to the same bill. A station that failed for
    // another reason is in neither count and breaks one of these checks.
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    const auto bill = db.one(QStringLiteral("SELECT KType, GathRemark FROM XFMaster"));
    // The stored KType tells who won; the remark and the paid sum must then both fit that winner:
    // the reason and 0, or no remark and 10.
    const bool walkedOut = bill->integer(QStringLiteral("KType")) == 2;
    QCOMPARE(bill->text(QStringLiteral("GathRemark")), walkedOut ? QStringLiteral("客人走了") : QString());
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT SUM(PTotal) FROM XFPayList"))), walkedOut ? Money() : m("10"));
    // Neither station asks for clearing, so the table ends as checked out either way.
    QCOMPARE(table(db, "A1").state, int(core::RoomCheckedOut));
}

int main(int argc, char** argv)
{
    // A station needs the program name and five arguments, so argc is at least 6. This is tested
    // before QTest sees the command line, which would not know the mode argument.
    if (argc >= 6 && qstrcmp(argv[1], kRaceMode) == 0)
        return raceStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstBillCheck test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_billcheck.moc"
