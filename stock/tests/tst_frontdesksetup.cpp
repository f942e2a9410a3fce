/*
 * Takes front desk setup data (tables, table types, consumption ways with their periods, pay ways,
 * dish prices and memos) through reading, editing and saving, and checks what the database then
 * holds or why a save was refused. The usual path is a list of PendingRow read or made by the
 * setup functions, a change to a row's values and state, a save of the whole list, then plain SQL
 * on the tables. Helpers in the anonymous namespace build the rows that others depend on, so a way
 * or type must be saved before a table or period names its key. A second connection plays another
 * station that changes data between the read and the save. The test class has no data members;
 * each database test makes its own catalog for the engine named in its data row.
 */
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "stock/logic/FrontDeskSetup.h"
#include "tableservice/logic/Checkout.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using State = PendingRow::State;

namespace {

// Parses through Money, so expected amounts and typed ones compare as the same type. The text is
// read as Latin-1, which is enough for digits, sign and point.
Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// Replaces the column's value if it is already there. The state is left alone: a row that was read
// must also be marked Updated by the test, or the edit is not flagged for saving.
void set(PendingRow& row, const QString& column, const QVariant& v)
{
    row.values.insert(column, v);
}

// Gives a reference into the caller's list, so changes to its state and values reach the later
// save. The reference must not be kept across an append, which may move the rows.
PendingRow& rowOf(QList<PendingRow>& rows, qint64 key)
{
    for (PendingRow& r : rows)
        if (r.key == key)
            return r;
    // Ends the whole test program, since a missing key means the test's own set-up is broken. It
    // does not return, so no value is needed after it.
    qFatal("no row");
}

// Saves a way through the setup code, not by raw SQL, and returns its key. The key is looked up by
// code afterwards, so the code must be unused in the catalog. RoomMoney of 10 is the hourly fee
// that the midnight test counts with.
qint64 savedWay(Db& db, const QString& code)
{
    QList<PendingRow> ways = readConsumptionTypes(db);
    PendingRow w = newConsumptionType();
    set(w, "X_ID", code);
    set(w, "XWay", QStringLiteral("包厢") + code);
    set(w, "RoomMoney", QVariant::fromValue(m("10")));
    // The new way joins the rows already read, so the save receives the full set as a screen would
    // hold it.
    ways.append(w);
    saveConsumptionTypes(db, ways);
    return db.scalar("SELECT Aut_ID FROM B_XF WHERE X_ID = :c", {{":c", code}}).toLongLong();
}

// Same path as savedWay, but the row is built by hand, and the name serves as both TypeID and
// TName. The key is found by name, so each call in one catalog needs a different one.
qint64 savedTableType(Db& db, const QString& name)
{
    QList<PendingRow> types = readTableTypes(db);
    PendingRow t;
    // A hand-made row has to be marked as new; this state is what tells the save to insert it.
    t.state = State::Inserted;
    set(t, "TypeID", name);
    set(t, "TName", name);
    types.append(t);
    saveTableTypes(db, types);
    return db.scalar("SELECT Aut_ID FROM B_CRoomType WHERE TName = :n", {{":n", name}}).toLongLong();
}

// Saves one table and returns its key. An exception from saveTables passes straight out, which the
// duplicate number test relies on. A way of 0 means the table names no way.
qint64 savedTable(Db& db, const QString& number, qint64 type, qint64 way)
{
    QList<PendingRow> tables = readTables(db);
    PendingRow t = newTable(type, way);
    set(t, "R_ID", number);
    tables.append(t);
    saveTables(db, tables);
    return db.scalar("SELECT Aut_ID FROM B_CRoom WHERE R_ID = :r", {{":r", number}}).toLongLong();
}

// Deletes through the general saveMasterRows, not through the save function of one screen, so the
// tests show that the refusals hold on that path too. The list is taken by value: marking the row
// as Deleted leaves the caller's rows as they were.
void deleteRow(Db& db, const QString& table, QList<PendingRow> rows, qint64 key)
{
    rowOf(rows, key).state = State::Deleted;
    saveMasterRows(db, table, QString(), rows);
}

} // namespace

// Qt Test runs each private slot as a test, and runs it once for every row of the slot with the
// same name plus _data. Renaming one of such a pair without the other leaves the test without its
// engine column, and QFETCH then fails.
class TstFrontDeskSetup : public QObject
{
    Q_OBJECT
private slots:
    void periodAcrossMidnightIsCharged_data() { testsupport::engineRows(); }
    void periodAcrossMidnightIsCharged();
    void periodNeedsASavedType_data() { testsupport::engineRows(); }
    void periodNeedsASavedType();
    void newTableIsFree_data() { testsupport::engineRows(); }
    void newTableIsFree();
    void usedTableNumberIsRefused_data() { testsupport::engineRows(); }
    void usedTableNumberIsRefused();
    void referencedRowsAreNotDeleted_data();
    void referencedRowsAreNotDeleted();
    void unusedRowsAreDeleted_data() { testsupport::engineRows(); }
    void unusedRowsAreDeleted();
    void payWayWithoutRateCountsAtOne_data() { testsupport::engineRows(); }
    void payWayWithoutRateCountsAtOne();
    void failingThirdTableWritesNone_data() { testsupport::engineRows(); }
    void failingThirdTableWritesNone();
    void changedMeanwhileIsRefused_data() { testsupport::engineRows(); }
    void changedMeanwhileIsRefused();
    void dishValues_data() { testsupport::engineRows(); }
    void dishValues();
    void badAmountsAreRefused_data();
    void badAmountsAreRefused();
    // Has no data slot because it needs no database; it runs once.
    void memoKinds();
};

// A period from 22:00 to 02:00 of the next day, typed as times of day, charged by the
// checkout's calculation: one hour at the hourly fee before it, three inside it.
void TstFrontDeskSetup::periodAcrossMidnightIsCharged()
{
    QFETCH(QString, engine);
    // Comes before the catalog is made, so that an engine not available for this run is skipped
    // before anything tries to open it.
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 way = savedWay(db, "01");
    QList<PendingRow> periods = readPeriods(db, way);
    PendingRow p = newPeriod(way);
    set(p, "XBDate", QTime(22, 0));
    set(p, "XEDate", QTime(2, 0));
    set(p, "XDType", QStringLiteral("次日"));
    set(p, "XPrice", QVariant::fromValue(m("30")));
    periods.append(p);
    savePeriods(db, way, periods);
    // Guards the rest of the test: if the period were not stored, the amount below would be wrong
    // for another reason than the calculation.
    QCOMPARE(readPeriods(db, way).size(), 1);

    // Opened at 21:00, one hour before the period begins, so the bill covers time on both sides of
    // its start.
    const QDateTime opened(QDate(2026, 3, 5), QTime(21, 0));
    // The bill is inserted directly, with serverRate 0 to keep a service charge out of the
    // expected sum. It names the way by key, which is how the bill finds the fee and the period.
    db.exec("INSERT INTO XFMaster (BNo, X_Date, MNum, Pay, B_XFAut_ID, serverRate, isFinish, Total) "
            "VALUES ('XF9', :o, 1, 0, :w, 0, 0, 0)",
            {{":o", opened}, {":w", way}});
    const std::optional<tableservice::CheckoutBill> bill = tableservice::loadCheckoutBill(db, "XF9");
    QVERIFY(bill);
    QCOMPARE(bill->periods.size(), 1);
    // Shows that the text 次日 typed in XDType came back as the next-day flag; without it an end of
    // 02:00 would lie before the start of 22:00.
    QVERIFY(bill->periods.first().nextDay);
    tableservice::CheckoutOptions opts;
    // Charges by units of 60 minutes, so the four hours divide evenly and no rounding enters the
    // result.
    opts.RoomMinuter = 60;
    // 4 * 3600 seconds after 21:00 is 01:00 on the next day, still inside the period that ends at
    // 02:00.
    const tableservice::CheckoutBill done = tableservice::CalcBill(*bill, opts, opened.addSecs(4 * 3600));
    // One hour from 21:00 at 10 plus three hours from 22:00 at 30 gives 10 + 90 = 100.
    QCOMPARE(done.header.RoomTotal, m("100"));
}

// Checks the two moments at which a period can lack its type: when the row is made with key 0, and
// when the type has gone by the time of the save.
void TstFrontDeskSetup::periodNeedsASavedType()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    try {
        newPeriod(0);
        QFAIL("a period of an unsaved type was made");
    } catch (const core::UserError& e) {
        // Compares the message number and not the text, so a change of wording does not break the
        // test.
        QCOMPARE(e.messageNumber(), QStringLiteral("1147"));
    }
    // A type deleted on another station meanwhile takes no period.
    const qint64 way = savedWay(db, "02");
    PendingRow p = newPeriod(way);
    set(p, "XBDate", QTime(11, 0));
    set(p, "XEDate", QTime(14, 0));
    QList<PendingRow> periods{p};
    // The second connection is a temporary and closes at the end of this statement, so the
    // deletion is done before the save below starts.
    cat.openAnother()->exec("DELETE FROM B_XF WHERE Aut_ID = :w", {{":w", way}});
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, savePeriods(db, way, periods));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_XFTime").toInt(), 0);
    // A refused save must leave the row as Inserted. Were it marked as saved, a later save would
    // pass over it and the operator's entry would be lost.
    QCOMPARE(periods.first().state, State::Inserted);
}

// Checks what a new table starts with and which columns the save leaves to others.
void TstFrontDeskSetup::newTableIsFree()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    try {
        // The way is given as 1, so the missing type is the reason for the refusal.
        newTable(0, 1);
        QFAIL("a table without a type was made");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1121"));
    }
    const qint64 way = savedWay(db, "01"), type = savedTableType(db, QStringLiteral("大厅"));
    PendingRow t = newTable(type, way);
    set(t, "R_ID", " A01 ");
    set(t, "iType", 4);           // never written by the setup
    QList<PendingRow> tables{t};
    saveTables(db, tables);
    // The query has no condition and so relies on the table just saved being the one in B_CRoom.
    const core::Row r = *db.one("SELECT R_ID, MNum, TAut_ID, fAut_ID, iType, BNo FROM B_CRoom");
    // Typed as " A01 " with spaces and stored without them, so that the number matches when bills
    // name it by R_ID.
    QCOMPARE(r.text("R_ID"), QStringLiteral("A01"));
    // The test never sets MNum; 8 is the default that a new table gets.
    QCOMPARE(r.integer("MNum"), 8);
    QCOMPARE(r.integer("TAut_ID"), type);
    QCOMPARE(r.integer("fAut_ID"), way);
    // Stored as 1 although the row held 4: the setup must not change whether a table is free or in
    // use.
    QCOMPARE(r.integer("iType"), 1);
    QVERIFY(r.isNull("BNo"));
}

// The number must be unique both for a new table and for an edited one, and blank text is no
// number.
void TstFrontDeskSetup::usedTableNumberIsRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 type = savedTableType(db, QStringLiteral("大厅"));
    savedTable(db, "A01", type, 0);
    // The exception comes from the save inside savedTable, so the key lookup after it is not
    // reached.
    QVERIFY_THROWS_EXCEPTION(core::UserError, savedTable(db, "A01", type, 0));
    // Nor may an edit take a number in use, nor may a table have none.
    savedTable(db, "A02", type, 0);
    // Index 1 is A02, which relies on readTables giving A01 first.
    QList<PendingRow> tables = readTables(db);
    tables[1].state = State::Updated;
    set(tables[1], "R_ID", "A01");
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveTables(db, tables));
    set(tables[1], "R_ID", " ");
    // A single space counts as no number once trimmed. The same list can be saved again because
    // the refused save before it left the row pending.
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveTables(db, tables));
    // A02 still has its number, so neither refused edit was written.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_CRoom WHERE R_ID = 'A02'").toInt(), 1);
}

// What still names a row keeps it, whatever screen deletes it; the message says what.
void TstFrontDeskSetup::referencedRowsAreNotDeleted_data()
{
    // Each case pairs the kind of reference with a piece of the message that must name it; the
    // test looks for that piece within the full text.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("said");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("table with an open bill") << "openBill" << QStringLiteral("未结账");
        row("table not free") << "reserved" << QStringLiteral("不是空台");
        row("table type with tables") << "type" << QStringLiteral("房台");
        row("way of a table") << "wayOfTable" << QStringLiteral("房台");
        row("way of an open bill") << "wayOfBill" << QStringLiteral("未结账");
        row("the options' default way") << "defaultWay" << QStringLiteral("系统参数");
        row("pay way paid with") << "payWay" << QStringLiteral("付款");
    });
}

// Sets up one reference for each case, then tries to delete the row it points to. The defaults aim
// at the table, and the other branches change target, key and rows together, since the key has to
// be found in the rows of that same table.
void TstFrontDeskSetup::referencedRowsAreNotDeleted()
{
    QFETCH(QString, engine);
    QFETCH(QString, what);
    QFETCH(QString, said);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 way = savedWay(db, "01"), type = savedTableType(db, QStringLiteral("大厅"));
    // The table names the way in just one case. Otherwise the way would be held by the table too,
    // and the cases for a bill or the options could be refused for the wrong reason.
    const qint64 table = savedTable(db, "A01", type, what == "wayOfTable" ? way : 0);
    QString target = "B_CRoom";
    qint64 key = table;
    QList<PendingRow> rows = readTables(db);
    if (what == "openBill") {
        db.exec("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('XF1', 'A01', 0)");
    } else if (what == "reserved") {
        // The rows were read before this update and still hold the earlier iType, so the refusal
        // has to come from what the database holds at the save.
        db.exec("UPDATE B_CRoom SET iType = 3");
    } else if (what == "type") {
        target = "B_CRoomType", key = type, rows = readTableTypes(db);
    } else if (what == "wayOfTable" || what == "wayOfBill" || what == "defaultWay") {
        if (what == "wayOfBill")
            db.exec("INSERT INTO XFMaster (BNo, B_XFAut_ID, isFinish) VALUES ('XF1', :w, 0)", {{":w", way}});
        if (what == "defaultWay")
            db.exec("UPDATE S_Option SET XFAut_ID = :w", {{":w", way}});
        target = "B_XF", key = way, rows = readConsumptionTypes(db);
    } else {
        // The bill is closed here on purpose: a pay way with 50 paid in it is kept even when no
        // open bill uses it.
        const qint64 bill = db.insertRow("XFMaster", {{"BNo", "XF1"}, {"isFinish", 1}}, "Aut_ID");
        db.exec("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                "VALUES (:b, '02', 'x', 1, 50, 50)",
                {{":b", bill}});
        target = "B_PayWay", rows = readPayWays(db);
        key = db.scalar("SELECT Aut_ID FROM B_PayWay WHERE P_ID = '02'").toLongLong();
    }
    try {
        deleteRow(db, target, rows, key);
        QFAIL("deleted");
    } catch (const core::UserError& e) {
        // The second argument prints the actual message when the expected piece is not in it.
        QVERIFY2(QString::fromUtf8(e.what()).contains(said), e.what());
    }
    // The row must still be there, as an error alone would not show that the deletion was undone.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Aut_ID = :k").arg(target), {{":k", key}}).toInt(), 1);
}

// A free table, an unused way (with its periods) and a pay way only listed on closed bills
// with nothing paid in it go.
void TstFrontDeskSetup::unusedRowsAreDeleted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 way = savedWay(db, "01"), type = savedTableType(db, QStringLiteral("大厅"));
    const qint64 table = savedTable(db, "A01", type, 0);
    // A closed bill still names A01, but unlike an open one it does not hold the table.
    db.exec("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('XF0', 'A01', 1)");
    deleteRow(db, "B_CRoom", readTables(db), table);
    QList<PendingRow> periods{newPeriod(way)};
    set(periods[0], "XBDate", QTime(11, 0));
    set(periods[0], "XEDate", QTime(14, 0));
    savePeriods(db, way, periods);
    deleteRow(db, "B_XF", readConsumptionTypes(db), way);
    // The way took its period with it, so no period is left pointing to a key that is gone.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_XFTime").toInt(), 0);
    const qint64 bill = db.insertRow("XFMaster", {{"BNo", "XF1"}, {"isFinish", 1}}, "Aut_ID");
    // Both amounts are 0, so the pay way is listed on the bill without being paid with. This is
    // the counterpart of the 50 in the refused case.
    db.exec("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) VALUES (:b, '04', 'x', 1, 0, 0)",
            {{":b", bill}});
    deleteRow(db, "B_PayWay", readPayWays(db), db.scalar("SELECT Aut_ID FROM B_PayWay WHERE P_ID = '04'").toLongLong());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_PayWay WHERE P_ID = '04'").toInt(), 0);
}

// Tells a blank rate from a zero one: blank is stored as 1, while 0 is refused.
void TstFrontDeskSetup::payWayWithoutRateCountsAtOne()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // The address and telephone lists stay empty, so the combined save has just pay ways to write.
    QList<PendingRow> pays = readPayWays(db), addresses, phones;
    QCOMPARE(newPayWay().values.value("Rate").value<Money>(), m("1"));
    PendingRow p = newPayWay();
    set(p, "P_ID", "09");
    set(p, "PName", QStringLiteral("外币"));
    set(p, "Rate", QVariant());        // cleared by the operator
    pays.append(p);
    savePayWaySetup(db, pays, addresses, phones);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Rate FROM B_PayWay WHERE P_ID = '09'")), m("1"));
    // Goes on with the list that was just saved, without reading it again. If the row were not
    // found here, nothing would be pending and the refusal expected below would not come.
    for (PendingRow& r : pays)
        if (r.values.value("P_ID") == "09") {
            r.state = State::Updated;
            set(r, "Rate", "0");
        }
    QVERIFY_THROWS_EXCEPTION(core::UserError, savePayWaySetup(db, pays, addresses, phones));
}

// Pay ways and addresses saved with the telephone numbers in one transaction: a telephone
// row deleted on another station meanwhile refuses the whole save, and the sets stay pending.
void TstFrontDeskSetup::failingThirdTableWritesNone()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 tel = db.insertRow("B_AddressTel", {{"CTel", "139"}, {"CAddress", QStringLiteral("旧址")}}, "Aut_ID");
    // All three sets are read before the other station deletes the telephone row, so the edit
    // below is based on a row that no longer exists.
    QList<PendingRow> pays = readPayWays(db), addresses = readAddresses(db), phones = readAddressPhones(db);
    PendingRow p = newPayWay();
    set(p, "P_ID", "09");
    set(p, "PName", QStringLiteral("支付宝"));
    pays.append(p);
    PendingRow a;
    a.state = State::Inserted;
    set(a, "CAddress", QStringLiteral("人民路1号"));
    addresses.append(a);
    rowOf(phones, tel).state = State::Updated;
    set(rowOf(phones, tel), "CAddress", QStringLiteral("新址"));
    cat.openAnother()->exec("DELETE FROM B_AddressTel");
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, savePayWaySetup(db, pays, addresses, phones));
    // The new pay way is valid in itself; its absence shows that the conflict in the telephone
    // rows took it back as well.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_PayWay WHERE P_ID = '09'").toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Address").toInt(), 0);
    // Still Inserted, so the operator can repeat the save without typing the rows again.
    QCOMPARE(pays.last().state, State::Inserted);
    QCOMPARE(addresses.last().state, State::Inserted);
}

// A table and a market price changed on another station since they were read are not
// overwritten.
void TstFrontDeskSetup::changedMeanwhileIsRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 type = savedTableType(db, QStringLiteral("大厅"));
    const qint64 table = savedTable(db, "A01", type, 0);
    // Marked isSJ and not stopped, so that readMarketPrices lists it and prices[0] below exists.
    db.insertRow("B_ChuPin", {{"C_ID", "12"}, {"C_Name", QStringLiteral("龙虾")}, {"isSJ", 1}, {"isStop", 0},
                              {"UPrice1", QVariant::fromValue(m("100"))}}, "Aut_ID");
    QList<PendingRow> tables = readTables(db), prices = readMarketPrices(db);
    const auto other = cat.openAnother();
    // The other station changes MNum while the edit here changes TZContent. The save is refused
    // though the columns differ, so the check is on more than the edited column.
    other->exec("UPDATE B_CRoom SET MNum = 12");
    other->exec("UPDATE B_ChuPin SET UPrice1 = 120");
    rowOf(tables, table).state = State::Updated;
    set(rowOf(tables, table), "TZContent", QStringLiteral("一号台"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveTables(db, tables));
    prices[0].state = State::Updated;
    set(prices[0], "UPrice1", "90");
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveMarketPrices(db, prices));
    // The other station's 120 stands; neither the old 100 nor the refused 90 was written over it.
    QCOMPARE(Money::fromVariant(db.scalar("SELECT UPrice1 FROM B_ChuPin")), m("120"));
    QVERIFY(db.scalar("SELECT TZContent FROM B_CRoom").isNull());
}

// Market prices list market-price dishes on sale only and write their prices only;
// commissions likewise.
void TstFrontDeskSetup::dishValues()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // Makes a dish with price 10 and commission 1, so that the cases differ just in their three
    // flags; returns its key.
    const auto dish = [&](const char* code, int isSJ, int isTC, int isStop) {
        return db.insertRow("B_ChuPin",
                            {{"C_ID", code}, {"C_Name", code}, {"isSJ", isSJ}, {"isTC", isTC}, {"isStop", isStop},
                             {"UPrice1", QVariant::fromValue(m("10"))}, {"TCTotal", QVariant::fromValue(m("1"))}},
                            "Aut_ID");
    };
    const qint64 market = dish("S1", 1, 1, 0);
    dish("S2", 1, 1, 1);     // stopped
    dish("N3", 0, 0, 0);
    QList<PendingRow> prices = readMarketPrices(db), commissions = readCommissions(db);
    QCOMPARE(prices.size(), 1);
    QCOMPARE(prices[0].key, market);
    // Of the two dishes with isTC set, S2 is stopped and drops out, which leaves S1.
    QCOMPARE(commissions.size(), 1);
    prices[0].state = State::Updated;
    set(prices[0], "UPrice1", "88.5");
    set(prices[0], "C_Name", QStringLiteral("改名"));        // not this screen's to write
    saveMarketPrices(db, prices);
    const core::Row r = *db.one("SELECT C_Name, UPrice1, TCTotal FROM B_ChuPin WHERE Aut_ID = :k", {{":k", market}});
    QCOMPARE(r.money("UPrice1"), m("88.5"));
    // The changed name was in the row but was not stored: the save picks its own column and does
    // not write all values of the row.
    QCOMPARE(r.text("C_Name"), QStringLiteral("S1"));
    // Read again because the price save has changed the dish since the first read, and an edit on
    // the older row could count as a conflict.
    commissions = readCommissions(db);
    commissions[0].state = State::Updated;
    set(commissions[0], "TCTotal", "2.5");
    saveCommissions(db, commissions);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT TCTotal FROM B_ChuPin WHERE Aut_ID = :k", {{":k", market}})), m("2.5"));
}

void TstFrontDeskSetup::badAmountsAreRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("value");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("negative") << "-1";
        row("not a number") << "abc";
    });
}

// Tries the same bad text as a price and as a commission, since each has its own save function.
void TstFrontDeskSetup::badAmountsAreRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, value);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    db.insertRow("B_ChuPin", {{"C_ID", "1"}, {"isSJ", 1}, {"isTC", 1}, {"UPrice1", 10}, {"TCTotal", 1}}, "Aut_ID");
    QList<PendingRow> prices = readMarketPrices(db), commissions = readCommissions(db);
    prices[0].state = commissions[0].state = State::Updated;
    set(prices[0], "UPrice1", value);
    set(commissions[0], "TCTotal", value);
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveMarketPrices(db, prices));
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveCommissions(db, commissions));
    // The price is still 10, so "abc" was not taken as 0 and -1 was not stored.
    QCOMPARE(Money::fromVariant(db.scalar("SELECT UPrice1 FROM B_ChuPin")), m("10"));
}

// A given kind is kept; without one the memo becomes 赠送.
void TstFrontDeskSetup::memoKinds()
{
    QCOMPARE(newMemo(QStringLiteral("退菜")).values.value("mType").toString(), QStringLiteral("退菜"));
    QCOMPARE(newMemo(QString()).values.value("mType").toString(), QStringLiteral("赠送"));
}

// Runs with a core application and no GUI, so no display is needed. The moc file has to be
// included after it because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstFrontDeskSetup)
#include "tst_frontdesksetup.moc"
