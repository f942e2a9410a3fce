/*
 * Runs gifts, returns, voids and the other changes of a bill line or bill header against a real
 * test database, one run per engine, and checks the stored row, the operation log and the queue of
 * kitchen slips. A test builds a fresh catalog with one fish bill, takes a reading of the line as
 * a screen would have it, and hands that reading to the change together with the typed text. The
 * reading matters because a change is refused when the row has moved on since, so tests making
 * several changes read the line again before each. The executable has a second role: started with
 * the station flag it acts as one competing till, reports its outcome through its exit code, and
 * lets the race test run real separate processes.
 */
#include "core/logic/Errors.h"
#include "tableservice/logic/LineChanges.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QTest>
#include <cstdio>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

Money m(const char* text) { return Money::parse(QLatin1String(text)); }
// Keeps the amount a Money inside the QVariant, so it is bound as that type and not as text.
QVariant mv(const char* text) { return QVariant::fromValue(m(text)); }

// An open bill on table 101 with one fish line that a kitchen department prints.
struct FishBill
{
    qint64 bill = 0;
    qint64 line = 0;

    // The amounts are ordered, given, returned and voided, as decimal text. Prices are the same
    // whatever the amounts: 88 for the dish, 5 for its notes (JPrice) and 2 for the line's own
    // surcharge (AddPrice). Tests rely on these numbers, so changing one here breaks expectations
    // further down.
    FishBill(Db& db, const char* amount, const char* given, const char* returned, const char* voided, bool closed = false)
    {
        // Department and dish come first because the link row below needs both ids; likewise the
        // bill must exist before its line.
        const qint64 dept = db.insert(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo)"
                                                     " VALUES ('热菜', '热菜打印机', '', 0) RETURNING Aut_ID"));
        const qint64 dish = db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('1001', '清蒸鲈鱼') RETURNING Aut_ID"));
        db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, MB_Aut_ID) VALUES (:d, '1001', :m)"),
                {{":d", dish}, {":m", dept}});
        // Guests 4 and card K08 are the "shown" values that the header tests pass back. isFinish
        // is the one thing that sets a closed bill apart.
        bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, MNum, Log, isFinish) "
                                        "VALUES ('XF1', '101', '牡丹厅', 'K08', 4, '', :f) RETURNING Aut_ID"),
                         {{":f", closed ? 1 : 0}});
        // isPrice 0 marks a dish priced in the menu, whose unit price cannot be changed; tests
        // that change the price set it to 1 first.
        line = db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, Amount, "
                                        "SongAmount, TuiAmount, FeiAmount, SPrice, YPrice, JPrice, AddPrice, isPrice, isPrint) "
                                        "VALUES (:b, :d, 1, '1001', '清蒸鲈鱼', '条', :a, :s, :t, :f, 88, 88, 5, 2, 0, 1) "
                                        "RETURNING Aut_ID"),
                         {{":b", bill}, {":d", dish}, {":a", mv(amount)}, {":s", mv(given)}, {":t", mv(returned)},
                          {":f", mv(voided)}});
    }
};

core::Row lineRow(Db& db, qint64 line)
{
    return db.one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", line}}).value();
}

// Ordered by id, so the rows come back in the order they were written and tests may compare them
// by position.
core::Rows logRows(Db& db)
{
    return db.query(QStringLiteral("SELECT sType, Log FROM S_Log ORDER BY Aut_ID"));
}

QString slipKinds(Db& db)
{
    QString kinds;
    for (const core::Row& r : db.query(QStringLiteral("SELECT SelPrint FROM S_PrintList ORDER BY Aut_ID")))
        kinds += r.integer(QStringLiteral("SelPrint")) == 0 ? QLatin1Char('D') : QLatin1Char('I');
    return kinds;
}

// The parent passes this as the first argument and main() compares it with argv[1], so both sides
// share the one constant.
const char* const kStationMode = "--return-station";

// Child mode: a station returning one dish of line `argv[5]`, having seen none returned.
int returnStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const qint64 line = QByteArray(argv[5]).toLongLong();
    try {
        // A station opens its own connection to the parent's catalog, so the two returns meet in
        // the database and not inside one process.
        auto db = testsupport::openCatalogAt(engine, where);
        core::KitchenOptions o;
        // With this option a saved return queues a department slip; the parent counts those slips
        // to see that only the winner printed.
        o.ZFZHCB = true;
        // Must be read before the wait. If a station read after the other had saved, it would see
        // 1 returned already, its typed 1 would be an unchanged total, and it would finish without
        // a conflict: two winners and no race tested.
        const ChangedLine seen = readOpenLine(*db, line);
        testsupport::waitForRace(startAt);
        try {
            grantLineQuantity(*db, o, QStringLiteral("站点"), seen, LineGrant::Return, QStringLiteral("1"),
                              QStringLiteral("凉了 经理:王"));
        } catch (const core::ConflictError&) {
            // Only a conflict counts as a refusal. Other standard exceptions reach the outer
            // handler and count as a failed station, so a broken connection cannot pass for a lost
            // race.
            return testsupport::StationRefused;
        }
        return testsupport::StationWon;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

// Qt Test runs the private slots as tests and calls the slot with the _data suffix first to get
// its rows. Tests share no state through the object: each row builds its own catalog and bill.
class TstLineChanges : public QObject
{
    Q_OBJECT
private slots:
    void grants_data();
    void grants();
    void returnNotices_data();
    void returnNotices();
    void failingSlipKeepsTheReturn_data();
    void failingSlipKeepsTheReturn();
    // Where the engine is the only thing that varies, the shared rows are enough and the body
    // holds the whole scenario.
    void noteSurchargeFollowsChargedPortions_data() { testsupport::engineRows(); }
    void noteSurchargeFollowsChargedPortions();
    void closedBillRefused_data() { testsupport::engineRows(); }
    void closedBillRefused();
    void headerAndPriceChanges_data() { testsupport::engineRows(); }
    void headerAndPriceChanges();
    void changedMeanwhileRefused_data();
    void changedMeanwhileRefused();
    void twoStationsReturnOneDishEach_data() { testsupport::engineRows(); }
    void twoStationsReturnOneDishEach();
};

void TstLineChanges::grants_data()
{
    QTest::addColumn<QString>("engine");
    // The number is cast to LineGrant: 0 gift, 1 return, 2 void. The same number picks the log
    // word in grants().
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("start");     // ordered, given, returned, voided
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");     // given, returned, voided; empty: refused
    QTest::addColumn<bool>("extrasZero");   // the cooking extra and the surcharge went with the last portion
    QTest::addColumn<bool>("logged");
    // Values are streamed in the order the columns were added; a new column has to be added to
    // every row at the same place.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // 5 with 1 returned and 1 voided: the gift limit is 3 and the typed 2 is the new total.
        row("gift within the limit") << 0 << "5 0 1 1" << "2" << "2 1 1" << false << true;
        // 5 - 3 - 1 - 1 leaves no charged portion, so both extras drop to zero.
        row("gift of the whole rest") << 0 << "5 0 1 1" << "3" << "3 1 1" << true << true;
        // One above the limit of 5 - 1 - 1 = 3. The request is refused outright, not cut down to
        // 3.
        row("gift above the limit") << 0 << "5 0 1 1" << "4" << "" << false << false;
        // A second return replaces the first; its limit leaves the current return out.
        row("second return replaces") << 1 << "5 1 2 0" << "4" << "1 4 0" << true << true;
        // Corrected down from wholly returned: the dish is charged at its price again.
        row("return corrected down") << 1 << "2 0 2 0" << "1" << "0 1 0" << false << true;
        // 5 - 1 given - 1 voided leaves 3 charged portions, so the extras stay above zero.
        row("void") << 2 << "5 1 0 0" << "1" << "1 0 1" << false << true;
        // Wholly returned: nothing may be given any more, or the line would charge below nothing.
        row("limit 0 refuses") << 0 << "2 0 2 0" << "1" << "" << false << false;
        // The total typed again as it stands writes nothing: no log row, no second slip.
        row("unchanged total") << 1 << "5 0 2 0" << "2" << "0 2 0" << false << false;
        row("negative") << 1 << "5 0 0 0" << "-1" << "" << false << false;
        // The Chinese word for two is no number to the parser, so it is refused like a negative
        // amount.
        row("not a number") << 2 << "5 0 0 0" << "两" << "" << false << false;
    });
}

void TstLineChanges::grants()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(bool, extrasZero);
    QFETCH(bool, logged);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const QStringList s = start.split(QLatin1Char(' '));
    // The qPrintable() buffers live until the end of this statement, long enough for the
    // constructor, which parses them and keeps no pointer.
    FishBill b(db, qPrintable(s[0]), qPrintable(s[1]), qPrintable(s[2]), qPrintable(s[3]));
    const ChangedLine seen = readOpenLine(db, b.line);

    const auto grant = [&] {
        return grantLineQuantity(db, {}, QStringLiteral("张三"), seen, LineGrant(kind), typed, QStringLiteral("熟客 李经理"));
    };
    // An empty expectation means refusal: the call must throw, write no log row and leave the
    // notes' price at its initial 5.
    if (after.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(core::UserError, grant());
        QVERIFY(logRows(db).isEmpty());
        QCOMPARE(lineRow(db, b.line).money(QStringLiteral("JPrice")), m("5"));
        return;
    }
    const GrantResult result = grant();
    QVERIFY(!result.slipFailed);
    // "changed" has to agree with the log: a total typed again as it stands reports false and
    // leaves no row.
    QCOMPARE(result.changed, logged);
    const core::Row r = lineRow(db, b.line);
    const QStringList a = after.split(QLatin1Char(' '));
    QCOMPARE(r.money(QStringLiteral("SongAmount")), Money::parse(a[0]));
    QCOMPARE(r.money(QStringLiteral("TuiAmount")), Money::parse(a[1]));
    QCOMPARE(r.money(QStringLiteral("FeiAmount")), Money::parse(a[2]));
    // The reason is stored only when something was written. Qt treats a null and an empty QString
    // as equal, so a NULL and an empty remark both match.
    QCOMPARE(r.text(QStringLiteral("Remark1")), logged ? QStringLiteral("熟客 李经理") : QString());
    // The prices stay whatever is given or returned: the charged quantity carries the zero.
    QCOMPARE(r.money(QStringLiteral("SPrice")), m("88"));
    QCOMPARE(r.money(QStringLiteral("YPrice")), m("88"));
    // Both extras follow the same rule: they are zero exactly when no charged portion is left.
    for (const char* extra : {"JPrice", "AddPrice"})
        QCOMPARE(r.money(QLatin1String(extra)).isZero(), extrasZero);
    const core::Rows log = logRows(db);
    QCOMPARE(log.size(), logged ? 1 : 0);
    if (!logged)
        return;
    const QString word = QStringList{QStringLiteral("赠送"), QStringLiteral("退菜"), QStringLiteral("作废")}[kind];
    QCOMPARE(log[0].text(QStringLiteral("sType")), word);
    // The text holds the ordered quantity and the new total, not the difference. For "gift within
    // the limit" it reads 原数量 5 赠送数量为: 2.
    QCOMPARE(log[0].text(QStringLiteral("Log")),
             QStringLiteral("出品 清蒸鲈鱼 原数量 %1 %2数量为: %3 操作").arg(s[0], word, typed));
}

void TstLineChanges::returnNotices_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ZFZHCB");
    QTest::addColumn<bool>("BFTDL");
    QTest::addColumn<int>("kind");
    // Expected slips in the letters of slipKinds(). ZFZHCB brings the department slip and BFTDL
    // the item slip, independently of each other; a gift queues neither.
    QTest::addColumn<QString>("kinds");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("return, both") << true << true << 1 << "DI";
        row("void, department only") << true << false << 2 << "D";
        row("return, neither") << false << false << 1 << "";
        row("gift never") << true << true << 0 << "";
    });
}

void TstLineChanges::returnNotices()
{
    QFETCH(QString, engine);
    QFETCH(bool, ZFZHCB);
    QFETCH(bool, BFTDL);
    QFETCH(int, kind);
    QFETCH(QString, kinds);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // Starts with 1 of 3 voided, so that the item slip's total can be told apart from the quantity
    // just returned.
    FishBill b(db, "3", "0", "0", "1");
    core::KitchenOptions o;
    o.ZFZHCB = ZFZHCB;
    o.BFTDL = BFTDL;
    // The typed number is the new total. One portion is voided already, so a void has to type 2;
    // typing 1 would change nothing and queue no slip.
    const QString typed = kind == 2 ? QStringLiteral("2") : QStringLiteral("1");
    QVERIFY(!grantLineQuantity(db, o, QStringLiteral("张三"), readOpenLine(db, b.line), LineGrant(kind), typed, QString())
                 .slipFailed);
    QCOMPARE(slipKinds(db), kinds);
    if (kinds.endsWith(QLatin1Char('I'))) {
        // The item slip carries the line's returned and voided total.
        const auto q = db.scalar(QStringLiteral("SELECT Amount FROM S_PrintList WHERE SelPrint <> 0"));
        // 1 returned now plus 1 voided before gives 2.
        QCOMPARE(Money::fromVariant(q), m("2"));
    }
}

void TstLineChanges::failingSlipKeepsTheReturn_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ZFZHCB");
    QTest::addColumn<bool>("BFTDL");
    QTest::addColumn<int>("reasons");   // failed slips named in the answer
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("department slip") << true << false << 1;
        row("item slip") << false << true << 1;
        row("both") << true << true << 2;
    });
}

// A slip the queue refuses never takes the return with it, and the operator hears of every
// slip that did not go, the item slip too.
void TstLineChanges::failingSlipKeepsTheReturn()
{
    QFETCH(QString, engine);
    QFETCH(bool, ZFZHCB);
    QFETCH(bool, BFTDL);
    QFETCH(int, reasons);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    FishBill b(db, "3", "0", "0", "0");
    // The queue refuses every row at the engine, as a full disk or a lost table would.
    if (db.isSqlite()) {
        // SQLite takes the trigger body inline, and ABORT undoes the failing insert but leaves an
        // open transaction usable.
        db.execStored(QStringLiteral("CREATE TRIGGER refuse_slip BEFORE INSERT ON S_PrintList "
                                     "BEGIN SELECT RAISE(ABORT, 'queue refused'); END"));
    } else {
        // PostgreSQL needs a separate trigger function. An error there spoils the whole
        // surrounding transaction unless a savepoint catches it, so a slip queued plainly inside
        // the return's transaction would take the return down with it. This branch is the stricter
        // check of the two.
        db.execStored(QStringLiteral("CREATE FUNCTION refuse_slip() RETURNS trigger AS $$ "
                                     "BEGIN RAISE EXCEPTION 'queue refused'; END $$ LANGUAGE plpgsql"));
        db.execStored(QStringLiteral("CREATE TRIGGER refuse_slip BEFORE INSERT ON S_PrintList "
                                     "FOR EACH ROW EXECUTE FUNCTION refuse_slip()"));
    }
    core::KitchenOptions o;
    o.ZFZHCB = ZFZHCB;
    o.BFTDL = BFTDL;
    const GrantResult r = grantLineQuantity(db, o, QStringLiteral("张三"), readOpenLine(db, b.line), LineGrant::Return,
                                            QStringLiteral("1"), QString());
    QVERIFY(r.slipFailed);
    // Counts the refusal text once per failed slip. The "both" row needs 2, so a failed department
    // slip must not stop the item slip from being tried and reported.
    QCOMPARE(r.slipError.count(QStringLiteral("queue refused")), reasons);
    QCOMPARE(lineRow(db, b.line).money(QStringLiteral("TuiAmount")), m("1"));
    QCOMPARE(logRows(db).size(), 1);
}

// The notes' surcharge is per portion: a partial return lowers it in proportion, a return
// corrected down brings it back, and the last portion voided takes it and the line's own
// surcharge.
void TstLineChanges::noteSurchargeFollowsChargedPortions()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    FishBill b(db, "5", "0", "0", "0");   // notes 1 a portion, so 5; the line's surcharge 2
    const QString op = QStringLiteral("张三");
    // Reads the line anew on each call, because the previous grant changed it and an old reading
    // would be refused as a conflict.
    const auto grant = [&](LineGrant kind, const char* typed) {
        QVERIFY(grantLineQuantity(db, {}, op, readOpenLine(db, b.line), kind, QLatin1String(typed), QStringLiteral("经理")).changed);
    };
    // Notes' price and line surcharge as one text. Expected values go through Money::toString()
    // too, so the comparison does not depend on how Money writes its digits.
    const auto extras = [&] {
        const core::Row r = lineRow(db, b.line);
        return r.money(QStringLiteral("JPrice")).toString() + QLatin1Char('|') + r.money(QStringLiteral("AddPrice")).toString();
    };
    // Typed numbers are totals. Returning 2 leaves 3 portions at 1 each, so 3; correcting the
    // return to 1 leaves 4. The line's surcharge of 2 is not per portion and stays.
    grant(LineGrant::Return, "2");
    QCOMPARE(extras(), m("3").toString() + QLatin1Char('|') + m("2").toString());
    grant(LineGrant::Return, "1");
    QCOMPARE(extras(), m("4").toString() + QLatin1Char('|') + m("2").toString());
    // 5 - 1 given - 1 returned leaves 3 charged portions, and with them a notes' price of 3.
    grant(LineGrant::Gift, "1");
    QCOMPARE(extras(), m("3").toString() + QLatin1Char('|') + m("2").toString());
    // 3 is the most that can still be voided. It leaves nothing charged, so the line's surcharge
    // goes as well.
    grant(LineGrant::Void, "3");
    QCOMPARE(extras(), Money().toString() + QLatin1Char('|') + Money().toString());
}

void TstLineChanges::closedBillRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    FishBill b(db, "3", "0", "0", "0", true);
    const QString op = QStringLiteral("张三");
    // Built straight from the row, with no database at hand to check the bill's state, as a screen
    // would still hold it after the bill was closed elsewhere.
    const ChangedLine shown = shownLine(lineRow(db, b.line));
    // The requests below would be valid on an open bill and their shown values match the stored
    // ones, so the conflict can only come from the closed bill.
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, grantLineQuantity(db, {}, op, shown, LineGrant::Void, "1", {}));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, changeQuantity(db, op, shown, "2"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, changeSurcharge(db, op, shown, "3"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, changeGuests(db, op, b.bill, "4", "2"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, changeTableCard(db, op, b.bill, "K08", "K9"));
    QVERIFY(logRows(db).isEmpty());
    const core::Row r = lineRow(db, b.line);
    QCOMPARE(r.money(QStringLiteral("Amount")), m("3"));
    QCOMPARE(r.money(QStringLiteral("FeiAmount")), m("0"));
}

void TstLineChanges::headerAndPriceChanges()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // With 1 given and 1 returned, the ordered quantity may go down to 2 but not to 1.
    FishBill b(db, "5", "1", "1", "0");
    const QString op = QStringLiteral("张三");
    const auto shown = [&] { return readOpenLine(db, b.line); };

    // Empty texts, a quantity of 0, a value typed as it stands and a price change of a dish
    // priced in the menu do nothing.
    QVERIFY(!changeGuests(db, op, b.bill, QStringLiteral("4"), QString()));
    QVERIFY(!changeGuests(db, op, b.bill, QStringLiteral("4"), QStringLiteral("4")));
    QVERIFY(!changeTableCard(db, op, b.bill, QStringLiteral("K08"), QStringLiteral("K08")));
    QVERIFY(!changeQuantity(db, op, shown(), QStringLiteral("0")));
    // "2.0" equals the stored 2 as an amount, so the comparison is by value and not by text.
    QVERIFY(!changeSurcharge(db, op, shown(), QStringLiteral("2.0")));
    // Refused quietly with false, not with an exception, because isPrice is still 0.
    QVERIFY(!changeUnitPrice(db, op, shown(), QStringLiteral("60")));
    QVERIFY(logRows(db).isEmpty());
    // The ordered quantity never drops below what was given and returned.
    QVERIFY_THROWS_EXCEPTION(core::UserError, changeQuantity(db, op, shown(), QStringLiteral("1")));

    QVERIFY(changeGuests(db, op, b.bill, QStringLiteral("4"), QStringLiteral("6")));
    QVERIFY(changeTableCard(db, op, b.bill, QStringLiteral("K08"), QStringLiteral("K12")));
    // Exactly the 1 given plus 1 returned, the lowest quantity allowed.
    QVERIFY(changeQuantity(db, op, shown(), QStringLiteral("2")));
    QVERIFY(changeSurcharge(db, op, shown(), QStringLiteral("3.5")));
    // Set only now, since the no-op check above needs the dish priced in the menu. The shown()
    // call that follows reads the new flag.
    db.exec(QStringLiteral("UPDATE XFDetail SET isPrice = 1 WHERE Aut_ID = :id"), {{":id", b.line}});
    QVERIFY(changeUnitPrice(db, op, shown(), QStringLiteral("60")));

    const core::Row bill = db.one(QStringLiteral("SELECT MNum, X_ID, Log FROM XFMaster WHERE Aut_ID = :k"), {{":k", b.bill}}).value();
    QCOMPARE(bill.integer(QStringLiteral("MNum")), 6);
    QCOMPARE(bill.text(QStringLiteral("X_ID")), QStringLiteral("K12"));
    // The bill's own log keeps the old card number. It starts with a space because the note is
    // appended to a log that was empty.
    QCOMPARE(bill.text(QStringLiteral("Log")), QStringLiteral(" 改卡号原号:K08"));
    const core::Row line = lineRow(db, b.line);
    QCOMPARE(line.money(QStringLiteral("Amount")), m("2"));
    QCOMPARE(line.money(QStringLiteral("AddPrice")), m("3.5"));
    QCOMPARE(line.money(QStringLiteral("SPrice")), m("60"));
    // A price change moves both price columns; if only SPrice moved, this would still be 88.
    QCOMPARE(line.money(QStringLiteral("YPrice")), m("60"));

    QStringList texts;
    for (const core::Row& r : logRows(db))
        texts << r.text(QStringLiteral("sType")) + QLatin1Char('|') + r.text(QStringLiteral("Log"));
    // Five rows for five saved changes, in call order; the calls that did nothing or were refused
    // left none. The surcharge row names the dish's price 88, not the earlier surcharge of 2.
    QCOMPARE(texts, QStringList({
                        QStringLiteral("人数|原人数为 4 修改人数为: 6 操作"),
                        QStringLiteral("卡号|原卡号为 K08 修改卡号为: K12 操作"),
                        QStringLiteral("改数量|出品 清蒸鲈鱼 原数量 5 改数量为: 2 操作"),
                        QStringLiteral("加价|出品 清蒸鲈鱼 原价格 88 另加价为: 3.5 操作"),
                        QStringLiteral("改价|出品 清蒸鲈鱼 原价格 88 修改价格为: 60 操作"),
                    }));
}

void TstLineChanges::changedMeanwhileRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("meanwhile");   // what another station wrote since the screen read the bill
    // Used by the guests and card rows only; changes of the line carry their earlier values in the
    // reading itself.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");      // the column that keeps the other station's value
    QTest::addColumn<QString>("kept");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // A stale "1" after another station voided all five would lower the void to one.
        row("void after a void of all") << "void" << "UPDATE XFDetail SET FeiAmount = 5" << "0" << "1" << "FeiAmount" << "5";
        // Saving the stale 1 would cut the 2 portions given elsewhere down to 1.
        row("gift after another gift") << "gift" << "UPDATE XFDetail SET SongAmount = 2" << "0" << "1" << "SongAmount" << "2";
        // The gift's limit and text were the line's before the return: refused, not squeezed in.
        row("gift after a return elsewhere") << "gift" << "UPDATE XFDetail SET TuiAmount = 1" << "0" << "1" << "TuiAmount" << "1";
        // The surcharge itself was not touched elsewhere, yet the change is refused: a void also
        // changes what the surcharge is charged on. The kept value is therefore the initial 2.
        row("surcharge after a void elsewhere") << "surcharge" << "UPDATE XFDetail SET FeiAmount = 1" << "2" << "3" << "AddPrice" << "2";
        row("quantity") << "quantity" << "UPDATE XFDetail SET Amount = 7" << "5" << "4" << "Amount" << "7";
        row("surcharge") << "surcharge" << "UPDATE XFDetail SET AddPrice = 9" << "2" << "3" << "AddPrice" << "9";
        row("unit price") << "price" << "UPDATE XFDetail SET SPrice = 70" << "88" << "60" << "SPrice" << "70";
        row("guests") << "guests" << "UPDATE XFMaster SET MNum = 6" << "4" << "5" << "MNum" << "6";
        row("card") << "card" << "UPDATE XFMaster SET X_ID = 'K20'" << "K08" << "K09" << "X_ID" << "K20";
    });
}

// Another connection changes the value after the screen showed it: the change is refused
// with the reload message, writes no log row, and the other station's value stands.
void TstLineChanges::changedMeanwhileRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, change);
    QFETCH(QString, meanwhile);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, kept);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    FishBill b(db, "5", "0", "0", "0");
    // Without this the price row would end as a quiet no-op and never reach the conflict check. It
    // has to come before the reading, so that the reading includes it.
    db.exec(QStringLiteral("UPDATE XFDetail SET isPrice = 1"));
    const ChangedLine seen = readOpenLine(db, b.line);
    // The order is the point of the test: the reading above is taken first, then this second
    // connection makes it stale.
    cat.openAnother()->exec(meanwhile);
    const QString op = QStringLiteral("张三");
    const auto apply = [&] {
        if (change == QLatin1String("void"))
            grantLineQuantity(db, {}, op, seen, LineGrant::Void, typed, QStringLiteral("经理"));
        else if (change == QLatin1String("gift"))
            grantLineQuantity(db, {}, op, seen, LineGrant::Gift, typed, QStringLiteral("经理"));
        else if (change == QLatin1String("quantity"))
            changeQuantity(db, op, seen, typed);
        else if (change == QLatin1String("surcharge"))
            changeSurcharge(db, op, seen, typed);
        else if (change == QLatin1String("price"))
            changeUnitPrice(db, op, seen, typed);
        else if (change == QLatin1String("guests"))
            changeGuests(db, op, b.bill, shown, typed);
        else
            changeTableCard(db, op, b.bill, shown, typed);
    };
    try {
        apply();
        // Reached only if no exception came. An exception of another type is not caught below and
        // fails the test as well.
        QFAIL("the stale change went through");
    } catch (const core::ConflictError& e) {
        // Caught by hand because the message is checked too, not just the type.
        QCOMPARE(e.text(), kChangedMeanwhile);
    }
    QVERIFY(logRows(db).isEmpty());
    const bool onBill = change == QLatin1String("guests") || change == QLatin1String("card");
    // There is no WHERE, so this counts on the test's bill and line being the only rows in their
    // tables.
    const QVariant stored = onBill ? db.scalar(QStringLiteral("SELECT %1 FROM XFMaster").arg(column))
                                   : db.scalar(QStringLiteral("SELECT %1 FROM XFDetail").arg(column));
    // A card such as K20 is no amount and the guests are a plain count, so both compare as text.
    // The rest compare as Money, whatever number of decimals the engine returns.
    if (change == QLatin1String("card") || change == QLatin1String("guests"))
        QCOMPARE(stored.toString(), kept);
    else
        QCOMPARE(Money::fromVariant(stored), Money::parse(kept));
}

// Two stations each return one dish of a line they both saw with none returned: one return is
// saved, the other refused, so the line does not end with one dish returned for two returns.
void TstLineChanges::twoStationsReturnOneDishEach()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    FishBill b(cat.db(), "5", "0", "0", "0");
    // The order must match what returnStation() reads from argv[1] to argv[5]. Both stations get
    // the same list, and so the same start time.
    const QStringList args{QString::fromLatin1(kStationMode), engine, testsupport::catalogLocation(cat),
                           QString::number(testsupport::raceStart(2500)), QString::number(b.line)};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    // Checked first, so that a station that could not run shows up as such and not as a wrong
    // count of winners.
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(lineRow(cat.db(), b.line).money(QStringLiteral("TuiAmount")), m("1"));
    // The refused station must leave no trace: one log row here, and one department slip below,
    // belong to the winner.
    QCOMPARE(logRows(cat.db()).size(), 1);
    QCOMPARE(slipKinds(cat.db()), QStringLiteral("D"));
}

int main(int argc, char** argv)
{
    // Has to come before the application object below, because returnStation() makes its own and
    // Qt allows one per process. Six arguments are needed since the station reads up to argv[5];
    // otherwise the arguments go to Qt Test.
    if (argc >= 6 && qstrcmp(argv[1], kStationMode) == 0)
        return returnStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstLineChanges t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_linechanges.moc"
