/*
 * Checks the rows that returns, voids, moves and bill notes put into the print queue table
 * S_PrintList, and the start of a business day that resets lines, dishes and counters. Every test
 * runs once for each database engine on a catalog of its own. A notice test usually builds a
 * SmallBill, takes defaultRow, calls the function under test and compares what queue returns
 * through checkRow. defaultRow has to come before the call because it writes and removes a row
 * itself.
 */
#include "core/logic/KitchenNotice.h"
#include "testsupport/TestCatalog.h"

#include <QTest>

using core::Db;
using core::KitchenOptions;
using core::LineChange;
using core::Money;
using testsupport::TestCatalog;

namespace {

Money m(const char* s) { return Money::parse(QString::fromUtf8(s)); }
QVariant mv(const char* s) { return QVariant::fromValue(m(s)); }

const QDateTime kOpened(QDate(2024, 3, 8), QTime(18, 30, 0));
// Differs from the opening time on purpose: slips about a line must carry 18:42:15 and the move
// notice 18:30:00, so a mix-up of the two shows.
const QDateTime kOrdered(QDate(2024, 3, 8), QTime(18, 42, 15));

// A small open bill on table 101: a fish in two kitchen departments (3 ordered, 1 voided
// earlier) and a drink that no department prints.
struct SmallBill
{
    // Row ids filled by the constructor. fish and drink are lines of the bill in XFDetail, while
    // fishDish and drinkDish are the dishes in B_ChuPin that those lines point to.
    qint64 billId = 0;
    qint64 fish = 0;
    qint64 fishDish = 0;
    qint64 drink = 0;
    qint64 drinkDish = 0;

    // The order of the inserts matters: departments and dishes must exist before the links between
    // them, and billId must be set before line() uses it.
    explicit SmallBill(Db& db)
    {
        // Inserted and linked first, so this is the department whose two printers the slip must
        // name. The second one has other printer names, which makes a wrong choice visible.
        const qint64 hot = db.insert(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo)"
                                                    " VALUES ('热菜', '热菜打印机', '传菜打印机', 4) RETURNING Aut_ID"));
        const qint64 cold = db.insert(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo)"
                                                     " VALUES ('凉菜', '凉菜打印机', '', 0) RETURNING Aut_ID"));
        fishDish = dish(db, "1001", "清蒸鲈鱼");
        drinkDish = dish(db, "9001", "酸梅汤");
        // Only the fish is linked. The drink has no row here, which is what makes it a dish that
        // no department prints.
        for (qint64 dept : {hot, cold})
            db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, MB_Aut_ID) VALUES (:d, '1001', :m)"),
                    {{":d", fishDish}, {":m", dept}});
        // The two remarks differ because they end up in different columns of the move notice:
        // Remark goes to JGWay and MRemark to Remark.
        billId = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, X_Date, OpenUser, Remark,"
                                          " MRemark, isFinish) VALUES ('XF240308001', '101', '牡丹厅', 'K08', :t,"
                                          " '张三', '靠窗', '由 [102]转台转入', 0) RETURNING Aut_ID"),
                           {{":t", kOpened}});
        // The last three values are ordered, returned and voided. The voided 1 is already there
        // before a test starts, so a later return of 1 gives a total of 2.
        fish = line(db, 1, fishDish, "1001", "清蒸鲈鱼", "3", "0", "1");
        drink = line(db, 2, drinkDish, "9001", "酸梅汤", "2", "0", "0");
    }

    static qint64 dish(Db& db, const char* code, const char* name)
    {
        return db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES (:c, :n) RETURNING Aut_ID"),
                         {{":c", QString::fromUtf8(code)}, {":n", QString::fromUtf8(name)}});
    }

    // Ordered on the bill's second table, so a slip that prints the line's table is caught.
    qint64 line(Db& db, int no, qint64 dishId, const char* code, const char* name, const char* amount,
                const char* returned, const char* voided)
    {
        // Remark1 holds the reason that the item slip prints as its Remark. The department slip
        // must show the text about quantities there instead.
        return db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit,"
                                        " Amount, TuiAmount, FeiAmount, XDate, Operator, JGWay, Remark1, R_ID)"
                                        " VALUES (:b, :d, :no, :c, :n, '份', :a, :t, :f, :x, '王五', '微辣',"
                                        " '客人不要了 李经理', '101-B') RETURNING Aut_ID"),
                         {{":b", billId}, {":d", dishId}, {":no", no}, {":c", QString::fromUtf8(code)},
                          {":n", QString::fromUtf8(name)}, {":a", mv(amount)}, {":t", mv(returned)},
                          {":f", mv(voided)}, {":x", kOrdered}});
    }
};

// Sorted by id, so rows come back in the order they were written. Tests that expect the department
// slip before the item slip rely on this.
core::Rows queue(Db& db)
{
    return db.query(QStringLiteral("SELECT * FROM S_PrintList ORDER BY Aut_ID"));
}

// A queue row with nothing written: what every column not written must still hold.
core::Row defaultRow(Db& db)
{
    // An insert has to name at least one column, so XFMasterAut_ID is given as NULL. It is
    // therefore the one column whose default is not really measured, and every expected map names
    // it.
    const qint64 id = db.insert(QStringLiteral("INSERT INTO S_PrintList (XFMasterAut_ID) VALUES (NULL) RETURNING Aut_ID"));
    const core::Row row = db.one(QStringLiteral("SELECT * FROM S_PrintList WHERE Aut_ID = :id"), {{":id", id}}).value();
    // Removed again so that a test can still count the queue from zero. The id it used up does no
    // harm, since checkRow skips Aut_ID.
    db.exec(QStringLiteral("DELETE FROM S_PrintList WHERE Aut_ID = :id"), {{":id", id}});
    return row;
}

// Compares a queue row with the columns the printing program expects; every column not
// named must have kept the database default, since the printing program tells the kinds
// of row apart by what is filled.
void checkRow(const core::Row& row, const QMap<QString, QString>& expected, const core::Row& defaults)
{
    for (int i = 0; i < row.count(); ++i) {
        const QString column = row.fieldName(i);
        if (column.compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0)
            continue;
        QString key;
        // PostgreSQL folds unquoted column names to lower case, so names are matched without
        // regard to case. The spelling used in the map is kept in key for the lookup of the value.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                key = it.key();
        if (key.isEmpty()) {
            // Null state and text are both compared, so a column that went from NULL to an empty
            // string counts as written.
            QVERIFY2(row.isNull(column) == defaults.isNull(column) && row.text(column) == defaults.text(column),
                     qPrintable(column + QStringLiteral(" should be unwritten, has ") + row.text(column)));
            continue;
        }
        QString actual;
        // Amounts and times are read through their typed readers and then formatted, so the
        // comparison does not depend on how an engine writes out a number or a time.
        if (key == QLatin1String("Amount"))
            actual = row.money(column).toString();
        else if (key == QLatin1String("XDate"))
            actual = row.dateTime(column).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            actual = row.text(column);
        QVERIFY2(!row.isNull(column), qPrintable(column + QStringLiteral(" is unwritten")));
        QCOMPARE(actual, expected.value(key));
    }
    for (const QString& key : expected.keys())
        QVERIFY2(row.has(key), qPrintable(key + QStringLiteral(" missing from the queue table")));
}

// Amount is the 3 stored in the line, whatever quantities the caller passes; those appear only in
// the remark. PrintType is not listed, so checkRow requires it to stay at its default.
QMap<QString, QString> expectedDepartmentSlip(qint64 billId, qint64 dishId, const QString& remark, const QString& word)
{
    return {{"XFMasterAut_ID", QString::number(billId)}, {"B_ChuPinAut_ID", QString::number(dishId)},
            {"No", "1"}, {"R_ID", "101"}, {"R_Name", "牡丹厅"}, {"C_ID", "1001"}, {"C_Name", "清蒸鲈鱼"},
            {"Unit", "份"}, {"Amount", "3"}, {"XDate", "2024-03-08 18:42:15"}, {"SelPrint", "0"},
            {"Printorder", "2"}, {"X_ID", "K08"}, {"OpenUser", "张三"}, {"Operator", "王五"},
            {"JGWay", "微辣"}, {"Remark", remark}, {"fjRemark", word}, {"PrintName", "热菜打印机"},
            {"SPrintName", "传菜打印机"}, {"PrintModel", "StopBill"}};
}

// The amount given here is the sum of returned and voided, not the ordered 3. The slip goes to
// @allPrint and names no second printer, so SPrintName must stay unwritten.
QMap<QString, QString> expectedItemSlip(qint64 billId, qint64 dishId, const QString& amount)
{
    return {{"XFMasterAut_ID", QString::number(billId)}, {"B_ChuPinAut_ID", QString::number(dishId)},
            {"No", "1"}, {"R_ID", "101"}, {"R_Name", "牡丹厅"}, {"C_ID", "1001"}, {"C_Name", "清蒸鲈鱼"},
            {"Unit", "份"}, {"Amount", amount}, {"XDate", "2024-03-08 18:42:15"}, {"SelPrint", "1"},
            {"PrintType", "4"}, {"X_ID", "K08"}, {"OpenUser", "张三"}, {"Operator", "王五"},
            {"JGWay", "微辣"}, {"Remark", "客人不要了 李经理"}, {"PrintName", "@allPrint"}};
}

// Sets the returned total of the line and does not add to it: a call with "1" and then "1.5"
// leaves 1.5.
void setReturned(Db& db, qint64 lineId, const char* returned)
{
    db.exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = :t WHERE Aut_ID = :id"), {{":t", mv(returned)}, {":id", lineId}});
}

} // namespace

class TstKitchenNotice : public QObject
{
    Q_OBJECT
private slots:
    // Tests without further columns take their rows straight from engineRows; the others add an
    // engine column themselves and combine each case with each engine.
    void newLineAndRelease_data() { testsupport::engineRows(); }
    void newLineAndRelease();
    void departmentSlip_data();
    void departmentSlip();
    void itemSlipCarriesTheTotal_data() { testsupport::engineRows(); }
    void itemSlipCarriesTheTotal();
    void lineChangeOptions_data();
    void lineChangeOptions();
    void olderQueueTable_data() { testsupport::engineRows(); }
    void olderQueueTable();
    void moveNotice_data();
    void moveNotice();
    void billNoteNotice_data();
    void billNoteNotice();
    void failures_data() { testsupport::engineRows(); }
    void failures();
    void opensBusinessDay_data() { testsupport::engineRows(); }
    void opensBusinessDay();
    void openBusinessDayRefusedWithOpenBill_data() { testsupport::engineRows(); }
    void openBusinessDayRefusedWithOpenBill();
};

void TstKitchenNotice::newLineAndRelease()
{
    QFETCH(QString, engine);
    // Comes before the catalog is opened, so a row for an engine that is not available ends here.
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();

    // isPrint follows the option isCFPrint, while isChuPin and the served amount start at false
    // and 0 either way.
    for (bool cf : {false, true}) {
        KitchenOptions o;
        o.isCFPrint = cf;
        const core::NewLineKitchen k = core::newLineKitchen(o);
        QCOMPARE(k.isPrint, cf);
        QVERIFY(!k.isChuPin);
        QCOMPARE(k.ChuPinAmount, Money());
    }

    SmallBill bill(db);
    // Puts both lines into the unreleased state, so the first release below has something to
    // change whatever the column's default is.
    db.exec(QStringLiteral("UPDATE XFDetail SET isPrint = 0"));
    // The result tells whether a line really changed: true for the first release, false for a
    // repeat and for an id that does not exist. The drink stays at 0, so only the named line is
    // touched.
    QVERIFY(core::releaseLineToKitchen(db, bill.fish));
    QVERIFY(!core::releaseLineToKitchen(db, bill.fish));   // already released
    QVERIFY(!core::releaseLineToKitchen(db, 987654));
    QCOMPARE(db.scalar(QStringLiteral("SELECT isPrint FROM XFDetail WHERE Aut_ID = :id"), {{":id", bill.fish}}).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT isPrint FROM XFDetail WHERE Aut_ID = :id"), {{":id", bill.drink}}).toInt(), 0);

    // This mark goes into PrintType of the line itself. The fish must keep its NULL, which shows
    // that the update is limited to one line.
    core::markLineSentWithNotice(db, bill.drink);
    QCOMPARE(db.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = :id"), {{":id", bill.drink}}).toInt(), 1);
    QVERIFY(db.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = :id"), {{":id", bill.fish}}).isNull());
    QVERIFY(queue(db).isEmpty());   // sending a line queues nothing
}

void TstKitchenNotice::departmentSlip_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("ordered");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("remark");
    struct Case { const char* name; LineChange change; const char* ordered; const char* qty; const char* remark; };
    // The remark starts with a blank, then gives the original quantity, the word for the change
    // and the changed quantity. Amounts appear without padding or separators: 2.5 and 0.25, and
    // 1200 rather than 1,200.
    const Case cases[] = {
        {"return 1 of 3", LineChange::Return, "3", "1", " 原数量 3 退菜 数量 1"},
        {"void a fraction", LineChange::Void, "2.5", "0.25", " 原数量 2.5 作废 数量 0.25"},
        {"thousands without separator", LineChange::Return, "1200", "1000", " 原数量 1200 退菜 数量 1000"},
    };
    // row(name) starts a data row and fills the engine column, so the values streamed after it
    // begin with the second column. The engine column must therefore be added first.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << int(c.change) << QString::fromUtf8(c.ordered)
                << QString::fromUtf8(c.qty) << QString::fromUtf8(c.remark);
    });
}

// One slip per change, to the first department's printers even for a dish in two, with
// the bill's table rather than the line's.
void TstKitchenNotice::departmentSlip()
{
    QFETCH(QString, engine);
    QFETCH(int, change);
    QFETCH(QString, ordered);
    QFETCH(QString, quantity);
    QFETCH(QString, remark);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    SmallBill bill(db);
    const core::Row defaults = defaultRow(db);

    const auto ch = LineChange(change);
    // The ordered quantity is passed in and not read from the line: the row with 2.5 expects 2.5
    // in the remark although the stored line says 3.
    QVERIFY(core::QueueKitchenPrint(db, bill.fish, Money::parse(ordered), Money::parse(quantity), ch));
    const core::Rows rows = queue(db);
    QCOMPARE(rows.size(), 1);
    checkRow(rows[0], expectedDepartmentSlip(bill.billId, bill.fishDish, remark, core::lineChangeWord(ch)), defaults);

    // No department for the drink, no such line: nothing written.
    QVERIFY(!core::QueueKitchenPrint(db, bill.drink, m("2"), m("1"), ch));
    QVERIFY(!core::QueueKitchenPrint(db, 987654, m("2"), m("1"), ch));
    QCOMPARE(queue(db).size(), 1);
}

void TstKitchenNotice::itemSlipCarriesTheTotal()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    SmallBill bill(db);
    const core::Row defaults = defaultRow(db);

    setReturned(db, bill.fish, "1");
    QVERIFY(core::QueueKitchenChange(db, bill.fish));
    setReturned(db, bill.fish, "1.5");
    // Both entry points must give the same kind of slip. Although this one is named for voids, its
    // amount includes the returned part: 1.5 returned and 1 voided give 2.5.
    QVERIFY(core::QueueVoidSlip(db, bill.fish));
    QVERIFY(!core::QueueKitchenChange(db, 987654));

    const core::Rows rows = queue(db);
    QCOMPARE(rows.size(), 2);
    checkRow(rows[0], expectedItemSlip(bill.billId, bill.fishDish, "2"), defaults);     // 1 returned + 1 voided
    checkRow(rows[1], expectedItemSlip(bill.billId, bill.fishDish, "2.5"), defaults);   // the total again, not the step
}

void TstKitchenNotice::lineChangeOptions_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ZFZHCB");
    QTest::addColumn<bool>("BFTDL");
    QTest::addColumn<bool>("drink");
    QTest::addColumn<QString>("kinds");   // the rows written, in order: D department, I item
    struct Case { const char* name; bool zf; bool bf; bool drink; const char* kinds; };
    // ZFZHCB switches the department slip and BFTDL the item slip, each on its own. In the last
    // row the drink has no department, so just the item slip is left although both are on.
    const Case cases[] = {
        {"both off", false, false, false, ""},
        {"department only", true, false, false, "D"},
        {"item only", false, true, false, "I"},
        {"both, department first", true, true, false, "DI"},
        {"unprinted dish, both on", true, true, true, "I"},
    };
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const Case& c : cases)
            row(c.name) << c.zf << c.bf << c.drink << QString::fromLatin1(c.kinds);
    });
}

void TstKitchenNotice::lineChangeOptions()
{
    QFETCH(QString, engine);
    QFETCH(bool, ZFZHCB);
    QFETCH(bool, BFTDL);
    QFETCH(bool, drink);
    QFETCH(QString, kinds);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    SmallBill bill(db);
    const core::Row defaults = defaultRow(db);

    KitchenOptions o;
    o.ZFZHCB = ZFZHCB;
    o.BFTDL = BFTDL;
    o.isCFPrint = true;
    o.ZDTDL = true;   // neither of these two has a say in a return
    const qint64 lineId = drink ? bill.drink : bill.fish;
    // The item slip reads its total from the stored line, so the new returned amount has to be
    // saved before the notices are queued.
    setReturned(db, lineId, "1");
    {
        core::Transaction tx(db);   // the follow-up's save and its notices commit together
        core::queueLineChangeNotices(db, o, lineId, m("3"), m("1"), LineChange::Return);
        tx.commit();
    }
    QString written;
    // The two kinds of slip are told apart by SelPrint: 0 for the department slip and 1 for the
    // item slip.
    for (const core::Row& r : queue(db))
        written += r.integer(QStringLiteral("SelPrint")) == 0 ? QLatin1Char('D') : QLatin1Char('I');
    QCOMPARE(written, kinds);
    // The content is checked only where both slips are written. The return of 1 appears as 1 in
    // the department remark, but as 2 in the item slip, which adds the 1 voided earlier.
    if (kinds == QLatin1String("DI")) {
        const core::Rows rows = queue(db);
        checkRow(rows[0], expectedDepartmentSlip(bill.billId, bill.fishDish, QStringLiteral(" 原数量 3 退菜 数量 1"),
                                                 QStringLiteral("退菜")), defaults);
        checkRow(rows[1], expectedItemSlip(bill.billId, bill.fishDish, "2"), defaults);
    }
}

void TstKitchenNotice::olderQueueTable()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    SmallBill bill(db);
    // A queue table without these three columns must still accept the slip, so the writer has to
    // leave out what the table does not have.
    for (const char* column : {"X_ID", "OpenUser", "Operator"})
        db.execStored(QStringLiteral("ALTER TABLE S_PrintList DROP COLUMN ") + QLatin1String(column));
    // Taken after the columns are dropped, so that the defaults describe the table as it now is.
    const core::Row defaults = defaultRow(db);

    QVERIFY(core::QueueKitchenPrint(db, bill.fish, m("3"), m("1"), LineChange::Void));
    QMap<QString, QString> expected = expectedDepartmentSlip(bill.billId, bill.fishDish,
                                                             QStringLiteral(" 原数量 3 作废 数量 1"), QStringLiteral("作废"));
    // The names must leave the map as well, since checkRow reports any expected column that the
    // table lacks.
    expected.remove("X_ID");
    expected.remove("OpenUser");
    expected.remove("Operator");
    const core::Rows rows = queue(db);
    QCOMPARE(rows.size(), 1);
    checkRow(rows[0], expected, defaults);
}

void TstKitchenNotice::moveNotice_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("ZDTDL");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("ZDTDL on") << true;
        row("ZDTDL off") << false;
    });
}

void TstKitchenNotice::moveNotice()
{
    QFETCH(QString, engine);
    QFETCH(bool, ZDTDL);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    SmallBill bill(db);
    const core::Row defaults = defaultRow(db);

    KitchenOptions o;
    o.ZDTDL = ZDTDL;
    // The other options are set to the opposite of ZDTDL. A notice that followed one of them would
    // appear when it must not, or be missing when it is due.
    o.ZFZHCB = o.BFTDL = o.isCFPrint = !ZDTDL;   // the other options do not stand in for it
    // The return value says whether a notice was written, so it must agree with the row count
    // below.
    QCOMPARE(core::QueueMoveNotice(db, o, bill.billId), ZDTDL);
    const core::Rows rows = queue(db);
    // The notice is built from the bill alone: Operator is the user who opened it and not the
    // waiter of a line, XDate is the opening time, and Remark1 carries the bill number.
    QCOMPARE(rows.size(), ZDTDL ? 1 : 0);
    if (ZDTDL)
        checkRow(rows[0], {{"XFMasterAut_ID", QString::number(bill.billId)}, {"R_ID", "101"},
                           {"R_Name", "牡丹厅"}, {"XDate", "2024-03-08 18:30:00"}, {"SelPrint", "1"},
                           {"PrintType", "5"}, {"X_ID", "K08"}, {"OpenUser", "张三"}, {"Operator", "张三"},
                           {"JGWay", "靠窗"}, {"Remark", "由 [102]转台转入"}, {"Remark1", "XF240308001"},
                           {"PrintName", "@allPrint"}}, defaults);
}

void TstKitchenNotice::billNoteNotice_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("frontDesk");
    QTest::addColumn<QString>("printName");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // The two ways in address all printers by different names: @allPrint from the back office
        // and allPrint, without the sign, from the front desk.
        row("back office") << false << "@allPrint";
        row("front desk") << true << "allPrint";
        row("front desk, own printer") << true << "厨房一";
    });
}

// The note sent is the new one, not the one still stored in the bill.
void TstKitchenNotice::billNoteNotice()
{
    QFETCH(QString, engine);
    QFETCH(bool, frontDesk);
    QFETCH(QString, printName);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    SmallBill bill(db);
    const core::Row defaults = defaultRow(db);

    const QString note = QStringLiteral("加快;不要香菜;");
    // The middle branch leaves out the printer name, so that the default of the front desk call is
    // tested and not just a name passed through.
    if (!frontDesk)
        core::QueueBillNoteNotice(db, bill.billId, note, QStringLiteral("李四"));
    else if (printName == core::kFrontDeskAllPrinters)
        core::QueueFrontDeskBillNoteNotice(db, bill.billId, note);
    else
        core::QueueFrontDeskBillNoteNotice(db, bill.billId, note, printName);

    // The note is expected in both Remark and fjRemark. The front desk version writes nothing
    // beyond these columns; order, type and operator belong to the back office version, and
    // checkRow catches any that slip in.
    QMap<QString, QString> expected{{"XFMasterAut_ID", QString::number(bill.billId)}, {"R_ID", "101"},
                                    {"SelPrint", "1"}, {"Remark", note}, {"fjRemark", note},
                                    {"PrintName", printName}};
    if (!frontDesk) {
        expected.insert("Printorder", "2");
        expected.insert("PrintType", "5");
        expected.insert("Operator", "李四");
    }
    const core::Rows rows = queue(db);
    QCOMPARE(rows.size(), 1);
    checkRow(rows[0], expected, defaults);
}

// Slips that must not stop a return or a move drop their failure and leave the caller's
// transaction able to commit; the department slip and the bill note report theirs.
void TstKitchenNotice::failures()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    SmallBill bill(db);
    // With the table renamed, every insert into the queue fails, while the bill and its lines stay
    // usable.
    db.execStored(QStringLiteral("ALTER TABLE S_PrintList RENAME TO S_PrintListGone"));

    KitchenOptions o;
    // ZFZHCB is not turned on here, because the department slip reports its failure instead of
    // dropping it; that case is checked further down.
    o.BFTDL = o.ZDTDL = true;
    {
        core::Transaction tx(db);
        setReturned(db, bill.fish, "1");
        core::queueLineChangeNotices(db, o, bill.fish, m("3"), m("1"), LineChange::Return);
        QVERIFY(!core::QueueMoveNotice(db, o, bill.billId));
        // This update comes after the failed inserts on purpose. PostgreSQL refuses every further
        // statement in a transaction after an error unless it is rolled back to a savepoint, so it
        // succeeds only if the failures were contained.
        db.exec(QStringLiteral("UPDATE XFMaster SET R_ID = '105' WHERE Aut_ID = :id"), {{":id", bill.billId}});
        tx.commit();
    }
    // Both the change before the failed notices and the one after them must have been committed.
    QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT TuiAmount FROM XFDetail WHERE Aut_ID = :id"),
                                          {{":id", bill.fish}})), m("1"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT R_ID FROM XFMaster WHERE Aut_ID = :id"), {{":id", bill.billId}}).toString(),
             QStringLiteral("105"));

    QVERIFY_THROWS_EXCEPTION(core::DbError, core::QueueKitchenPrint(db, bill.fish, m("3"), m("1"), LineChange::Return));
    QVERIFY_THROWS_EXCEPTION(core::DbError, core::QueueBillNoteNotice(db, bill.billId, QStringLiteral("加快"), QStringLiteral("李四")));
    // The table is put back so that the last call fails because of the unknown bill, with a
    // UserError, and not because of the missing table.
    db.execStored(QStringLiteral("ALTER TABLE S_PrintListGone RENAME TO S_PrintList"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, core::QueueFrontDeskBillNoteNotice(db, 987654, QStringLiteral("加快")));
    QVERIFY(queue(db).isEmpty());
}

namespace {

// Counts the rows each statement really writes, so a day start that rewrote every line
// of history would show.
void countUpdates(Db& db)
{
    db.execStored(QStringLiteral("CREATE TABLE upd_log (t VARCHAR(40))"));
    const char* tables[] = {"XFDetail", "B_ChuPin", "B_DepartMentChuPin"};
    // SQLite takes the logging statement inside the trigger itself, while PostgreSQL needs a
    // function. One function serves all three tables there, because each trigger passes its table
    // name as an argument.
    if (db.isSqlite()) {
        for (const char* t : tables)
            db.execStored(QStringLiteral("CREATE TRIGGER upd_%1 AFTER UPDATE ON %1 BEGIN"
                                         " INSERT INTO upd_log (t) VALUES ('%1'); END").arg(QLatin1String(t)));
    } else {
        db.execStored(QStringLiteral("CREATE FUNCTION upd_note() RETURNS trigger AS $$ BEGIN"
                                     " INSERT INTO upd_log (t) VALUES (TG_ARGV[0]); RETURN NEW; END $$ LANGUAGE plpgsql"));
        for (const char* t : tables)
            db.execStored(QStringLiteral("CREATE TRIGGER upd_%1 AFTER UPDATE ON %1 FOR EACH ROW"
                                         " EXECUTE FUNCTION upd_note('%1')").arg(QLatin1String(t)));
    }
}

int updates(Db& db, const char* table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM upd_log WHERE t = :t"), {{":t", QLatin1String(table)}}).toInt();
}

// Mind the order of the amounts: ordered, voided, returned, served. flags goes into isChuPin,
// isPrint and isDLPrint alike, while isPBPrint is set on its own through pb.
qint64 dayLine(Db& db, qint64 billId, const char* amount, const char* fei, const char* tui, const char* served,
               int flags, int pb)
{
    return db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, Amount, FeiAmount, TuiAmount, ChuPinAmount,"
                                    " isChuPin, isPrint, isDLPrint, isPBPrint) VALUES (:b, '1001', :a, :f, :t, :s,"
                                    " :fl, :fl, :fl, :pb) RETURNING Aut_ID"),
                     {{":b", billId}, {":a", mv(amount)}, {":f", mv(fei)}, {":t", mv(tui)}, {":s", mv(served)},
                      {":fl", flags}, {":pb", pb}});
}

} // namespace

void TstKitchenNotice::opensBusinessDay()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();

    // History: yesterday's closed bill with lines already reset, today's closed bill with
    // new lines, a limited dish sold out, a department counter and queued notices.
    const qint64 old = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, isFinish) VALUES ('XF1', 1) RETURNING Aut_ID"));
    const qint64 today = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, isFinish) VALUES ('XF2', 1) RETURNING Aut_ID"));
    for (int i = 0; i < 3; ++i)
        dayLine(db, old, "2", "0", "0", "2", 1, 1);
    dayLine(db, old, "1", "1", "0", "0", 1, 1);                         // all voided: nothing served
    // What has to be served is ordered less voided less returned, here 3 - 0 - 1 = 2. For the next
    // line it is 2, of which 1 is already recorded.
    const qint64 partly = dayLine(db, today, "3", "0", "1", "0", 0, 0);       // 2 charged
    const qint64 started = dayLine(db, today, "2", "0", "0", "1", 0, 0);       // half served already
    // In binary floating point 0.9 - 0.7 - 0.2 leaves a tiny remainder above zero, which would
    // look like something still to serve and cost one more write. Likewise 0.3 - 0.1 is not
    // exactly 0.2 there, so the next line could be rewritten although it is fully served.
    const qint64 fraction = dayLine(db, today, "0.9", "0.7", "0.2", "0", 0, 0); // nothing left, in binary too
    dayLine(db, old, "0.3", "0", "0.1", "0.2", 1, 1);                   // served, though 0.3 - 0.1 is inexact
    // Only 1001 holds something to reset. 1002 is limited but has sold nothing, and 1003 is not
    // limited, so neither may be written.
    db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, isXL, XlAmount, ysAmount, isGQ, GQTime)"
                           " VALUES ('1001', 1, 10, 10, 1, :t), ('1002', 1, 5, 0, 0, NULL), ('1003', 0, 0, 0, 0, NULL)"),
            {{":t", kOrdered}});
    db.exec(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepCName, CBNo) VALUES ('热菜', 7), ('凉菜', 0)"));
    // One row of each SelPrint kind, since the day start must empty the whole queue.
    db.exec(QStringLiteral("INSERT INTO S_PrintList (XFMasterAut_ID, SelPrint) VALUES (:b, 1), (:b, 0)"), {{":b", today}});
    countUpdates(db);

    QList<int> steps;
    QVERIFY(core::openBusinessDay(db, [&](int p) { steps << p; }));
    // Progress goes up in tens and stops at 90; the end is told by the return value and not by a
    // call with 100.
    QCOMPARE(steps, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));

    QVERIFY(queue(db).isEmpty());
    // All lines of both bills: five of the old bill and three of today's.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isChuPin = 1 AND isPrint = 1"
                                      " AND isDLPrint = 1 AND isPBPrint = 1")).toInt(), 8);
    auto served = [&](qint64 id) {
        return Money::fromVariant(db.scalar(QStringLiteral("SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = :id"), {{":id", id}}));
    };
    QCOMPARE(served(partly), m("2"));
    QCOMPARE(served(started), m("2"));
    QCOMPARE(served(fraction), m("0"));
    // The rows in the reset state are counted against all rows, so a single dish left over makes
    // the two numbers differ.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin WHERE ysAmount = 0 AND isGQ = 0 AND GQTime IS NULL")).toInt(),
             db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin")).toInt());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_DepartMentChuPin WHERE CBNo <> 0")).toInt(), 0);

    // Only today's three lines, the sold-out dish and the counting department were written.
    QCOMPARE(updates(db, "XFDetail"), 4 + 4 + 4 + 2);   // four flags each, and two got a served quantity
    // Two writes but one dish: 1001 is written twice, as its sold quantity and its sold-out mark
    // are reset separately.
    QCOMPARE(updates(db, "B_ChuPin"), 2);
    QCOMPARE(updates(db, "B_DepartMentChuPin"), 1);

    // The next day's start over the same history writes nothing.
    db.exec(QStringLiteral("DELETE FROM upd_log"));
    QVERIFY(core::openBusinessDay(db));
    QCOMPARE(updates(db, "XFDetail") + updates(db, "B_ChuPin") + updates(db, "B_DepartMentChuPin"), 0);
}

void TstKitchenNotice::openBusinessDayRefusedWithOpenBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    SmallBill bill(db);   // still open
    // Gives both dishes values that a day start would clear, so the check below can tell a refusal
    // from a reset.
    db.exec(QStringLiteral("UPDATE B_ChuPin SET isXL = 1, ysAmount = 4, isGQ = 1"));
    core::QueueBillNoteNotice(db, bill.billId, QStringLiteral("加快"), QStringLiteral("李四"));

    bool heard = false;
    QVERIFY(!core::openBusinessDay(db, [&](int) { heard = true; }));
    // The open bill must be noticed before the first step, so no progress may be reported, and no
    // transaction may be left open after the refusal.
    QVERIFY(!heard);
    QVERIFY(!db.inTransaction());
    // The notice queued above, both sold-out dishes and the flags of the lines must all be as they
    // were: a refused start changes nothing.
    QCOMPARE(queue(db).size(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin WHERE ysAmount = 4 AND isGQ = 1")).toInt(), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isChuPin = 1")).toInt(), 0);
}

// Runs on a QCoreApplication without any widgets, so unlike the two form tests it needs no
// display.
QTEST_GUILESS_MAIN(TstKitchenNotice)
#include "tst_kitchennotice.moc"
