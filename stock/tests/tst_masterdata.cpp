/*
 * Checks the general handling of master data: choosing rows by a category tree, deleting rows that
 * others may refer to, saving pending edits, numbering new codes and building list statements.
 * Most cases put rows in by direct SQL, call one function of the stock library, then query the
 * tables to see what was kept. Saves work on a list of PendingRow whose key and state are updated
 * by a successful save and left pending by a refused one. Database tests run for each engine row
 * with a catalog of their own, and a second connection makes the changes of another station.
 */
#include "core/logic/Errors.h"
#include "stock/logic/MasterData.h"
#include "stock/logic/MasterTables.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace stock;
using core::Db;

namespace {

// Returns the new Aut_ID, which is what dishes refer to. The tree itself is built from the code in
// ID, so 0101 lies under 01 by its text alone and no parent key is stored.
qint64 category(Db& db, const QString& code, const QString& name)
{
    return db.insertRow("B_ChuPinType", {{"ID", code}, {"TName", name}}, "Aut_ID");
}

// The type is the category's key and not its code. The dish belongs to that one category; the
// levels above find it through the code prefix.
qint64 dish(Db& db, const QString& code, qint64 type)
{
    return db.insertRow("B_ChuPin", {{"C_ID", code}, {"C_Name", QStringLiteral("菜") + code}, {"B_ChuPinTypeAut_ID", type}},
                        "Aut_ID");
}

} // namespace

class TstMasterData : public QObject
{
    Q_OBJECT
private slots:
    void treeSelection_data();
    void treeSelection();
    void categoryDeleteLooksAtSubCategories_data() { testsupport::engineRows(); }
    void categoryDeleteLooksAtSubCategories();
    void referencedRowsAreNotDeleted_data();
    void referencedRowsAreNotDeleted();
    void rowChangedMeanwhileIsRefused_data() { testsupport::engineRows(); }
    void rowChangedMeanwhileIsRefused();
    void usedCodeIsRefused_data() { testsupport::engineRows(); }
    void usedCodeIsRefused();
    void numberingKeyIgnoresCase_data() { testsupport::engineRows(); }
    void numberingKeyIgnoresCase();
    // Works on text alone, so it has no engine rows and runs once.
    void findConditionGoesBeforeOrder();
};

// Codes 01, 0101, 010203 and 02, one dish each: a node selects its own category and every
// category whose code begins with its code.
void TstMasterData::treeSelection_data()
{
    // The expected dishes are written as one text with spaces between them, which the test splits
    // again.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("shown");       // the dishes' codes the node shows
    QTest::addColumn<QString>("TValueOf");    // the category whose key is TValue ("" none)
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // The root node carries no code in brackets, so it selects all dishes and has no key.
        row("all") << QStringLiteral("全部") << "D01 D0101 D010203 D02" << "";
        row("branch") << QStringLiteral("[01]热菜") << "D01 D0101 D010203" << "01";
        row("sub-branch") << QStringLiteral("[0101]川菜") << "D0101" << "0101";   // 010203 is under 0102
        row("leaf") << QStringLiteral("[010203]麻辣") << "D010203" << "010203";
        row("other top") << QStringLiteral("[02]凉菜") << "D02" << "02";
    });
}

void TstMasterData::treeSelection()
{
    // Builds the four categories, asks for the selection of one node and applies it to every dish,
    // so both the accepted and the rejected ones are tested.
    QFETCH(QString, engine);
    QFETCH(QString, node);
    QFETCH(QString, shown);
    QFETCH(QString, TValueOf);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // The catalog's own dishes and categories would add to the result, so they are cleared first;
    // dishes go before the categories they refer to.
    db.exec("DELETE FROM B_ChuPin");
    db.exec("DELETE FROM B_ChuPinType");
    QHash<QString, qint64> keys;
    for (const char* code : {"01", "0101", "010203", "02"}) {
        keys.insert(code, category(db, code, code));
        dish(db, QStringLiteral("D") + code, keys.value(code));
    }
    // The namespace is written out because the test method of the same name would otherwise hide
    // the function.
    const TreeSelection sel = stock::treeSelection(db, node, "B_ChuPinType", "B_ChuPinTypeAut_ID", "ID");
    // TValue holds the category's key as decimal text, not the code shown in the node.
    QCOMPARE(sel.TValue, TValueOf.isEmpty() ? QString() : QString::number(keys.value(TValueOf)));
    QStringList got;
    for (const core::Row& r : db.query("SELECT C_ID, B_ChuPinTypeAut_ID FROM B_ChuPin ORDER BY C_ID"))
        if (sel.accepts(r.value("B_ChuPinTypeAut_ID")))
            got.append(r.text("C_ID"));
    QStringList want = shown.split(' ');
    // Both lists have to be in the same order to compare equal, and the query sorts by code.
    want.sort();
    QCOMPARE(got, want);
}

// A category counts as used when a category below it has rows. 01 has no dish of its own but 0101
// has one, while 02 and 0201 have none.
void TstMasterData::categoryDeleteLooksAtSubCategories()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    db.exec("DELETE FROM B_ChuPin");
    db.exec("DELETE FROM B_ChuPinType");
    category(db, "01", QStringLiteral("热菜"));
    const qint64 sub = category(db, "0101", QStringLiteral("川菜"));
    category(db, "02", QStringLiteral("凉菜"));
    category(db, "0201", QStringLiteral("素菜"));
    dish(db, "D1", sub);
    // A list narrowed by a Find shows nothing of 01, yet its sub-category has a dish.
    try {
        deleteCategory(db, "B_ChuPinType", "01");
        QFAIL("a category whose sub-category has rows was deleted");
    } catch (const core::UserError& e) {
        QCOMPARE(e.text(), QStringLiteral("有数据关联不可以删除！"));
    }
    // All four are left, so the refused deletion removed neither the node nor anything under it.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinType").toInt(), 4);
    // Without rows only the node's own row goes; its sub-categories stay.
    deleteCategory(db, "B_ChuPinType", "02");
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinType WHERE ID = '02'").toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinType WHERE ID = '0201'").toInt(), 1);
}

// Each case carries the SQL of its referring row, so a new kind of reference needs just another
// row here. The message has to name both the deleted row, always x, and the place that uses it.
void TstMasterData::referencedRowsAreNotDeleted_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert");     // the referring row; :k is the row's key
    QTest::addColumn<QString>("message");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("dish in a set meal") << "B_ChuPin" << "INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID) VALUES (1, :k)"
                                   << QStringLiteral("出品“x”已用于套餐，不可以删除");
        row("dish on a bill") << "B_ChuPin" << "INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID) VALUES (1, :k)"
                               << QStringLiteral("出品“x”已用于消费单，不可以删除");
        row("vendor on a stock document") << "B_Vendor" << "INSERT INTO BillMaster (BNo, B_VendorAut_ID) VALUES ('B1', :k)"
                                          << QStringLiteral("供货商“x”已用于进销存单据，不可以删除");
        row("department of an employee") << "B_DepartMent"
                                         << "INSERT INTO B_Employee (E_ID, B_DepartMentChuPinAut_ID) VALUES ('E9', :k)"
                                         << QStringLiteral("部门“x”已用于员工，不可以删除");
        row("store of a kitchen") << "B_Store" << "INSERT INTO B_DepartMentChuPin (DepC_ID, B_StoreAut_ID) VALUES ('K9', :k)"
                                  << QStringLiteral("仓库“x”已用于出品部门，不可以删除");
    });
}

void TstMasterData::referencedRowsAreNotDeleted()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // The name goes into the column that the message takes it from, which differs by table.
    const QHash<QString, QString> nameColumn{{"B_ChuPin", "C_Name"}, {"B_Vendor", "V_Name"},
                                             {"B_DepartMent", "DepName"}, {"B_Store", "S_Name"}};
    const qint64 key = db.insertRow(table, {{nameColumn.value(table), "x"}}, "Aut_ID");
    // Shows first that such a row can be deleted, so the refusal below is due to the reference and
    // not to the table.
    deleteMasterRow(db, table, key);      // nothing refers to it yet
    // The first row is gone, so a second one is made and its own key is bound to :k.
    const qint64 again = db.insertRow(table, {{nameColumn.value(table), "x"}}, "Aut_ID");
    db.exec(insert, {{":k", again}});
    try {
        deleteMasterRow(db, table, again);
        QFAIL("a row others refer to was deleted");
    } catch (const core::UserError& e) {
        QCOMPARE(e.text(), message);
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Aut_ID = :k").arg(table), {{":k", again}}).toInt(), 1);
}

void TstMasterData::rowChangedMeanwhileIsRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 key = db.insertRow("B_Vendor", {{"V_ID", "V1"}, {"V_Name", QStringLiteral("甲")}, {"Tel", "1"}}, "Aut_ID");
    // The third argument narrows the read to the row with this key.
    QList<PendingRow> rows = readMasterRows(db, "B_Vendor", QString::number(key));
    QCOMPARE(rows.size(), 1);

    // Kept open for the whole test, as it is used again for the deletion further down.
    std::unique_ptr<Db> other = cat.openAnother();
    other->exec("UPDATE B_Vendor SET V_Name = :n WHERE Aut_ID = :k", {{":n", QStringLiteral("乙")}, {":k", key}});

    // Edits the telephone while the other station changed the name. Writing it would put the edit
    // on top of a row the operator has not seen.
    rows[0].values.insert("Tel", "2");
    rows[0].state = PendingRow::State::Updated;
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveMasterRows(db, "B_Vendor", "V_ID", rows));
    QCOMPARE(db.scalar("SELECT Tel FROM B_Vendor WHERE Aut_ID = :k", {{":k", key}}).toString(), "1");
    // Still Updated, so the typed value is not lost with the refused save.
    QCOMPARE(rows[0].state, PendingRow::State::Updated);            // kept for the operator

    // Read again, the same edit goes through; a row deleted meanwhile is refused too.
    rows = readMasterRows(db, "B_Vendor", QString::number(key));
    rows[0].values.insert("Tel", "2");
    rows[0].state = PendingRow::State::Updated;
    saveMasterRows(db, "B_Vendor", "V_ID", rows);
    QCOMPARE(db.scalar("SELECT Tel FROM B_Vendor WHERE Aut_ID = :k", {{":k", key}}).toString(), "2");
    other->exec("DELETE FROM B_Vendor WHERE Aut_ID = :k", {{":k", key}});
    // Goes on with the rows from the successful save, so their stored state was current until the
    // other station deleted the row.
    rows[0].values.insert("Tel", "3");
    rows[0].state = PendingRow::State::Updated;
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveMasterRows(db, "B_Vendor", "V_ID", rows));
    // The edit of a missing row must not bring it back as a new one.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Vendor WHERE Aut_ID = :k", {{":k", key}}).toInt(), 0);
}

// The list holds a good row followed by one whose code is taken, so the failure comes after the
// first row has been dealt with.
void TstMasterData::usedCodeIsRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    db.insertRow("B_Store", {{"S_ID", "S1"}, {"S_Name", QStringLiteral("一号")}});
    QList<PendingRow> rows(2);
    rows[0].state = PendingRow::State::Inserted;
    rows[0].values = {{"S_ID", "S2"}, {"S_Name", QStringLiteral("二号")}};
    rows[1].state = PendingRow::State::Inserted;
    rows[1].values = {{"S_ID", "S1"}, {"S_Name", QStringLiteral("重复")}};
    // The count below is 1, for the S1 that was there before; S2 went back with the refused save.
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveMasterRows(db, "B_Store", "S_ID", rows));
    // One transaction: the first row is not kept either.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Store WHERE S_ID IN ('S1', 'S2')").toInt(), 1);
    // With the duplicate gone the same S2 row is saved again, which works because it is still
    // marked as Inserted.
    rows.removeLast();
    saveMasterRows(db, "B_Store", "S_ID", rows);
    // The save fills in the new key and marks the row Unchanged, so saving the list again would
    // not insert it twice.
    QVERIFY(rows[0].key > 0);
    QCOMPARE(rows[0].state, PendingRow::State::Unchanged);
}

// The numbering row and the caller spell the table with a different case in DepartMent. Both have
// to meet in one row, or two counters could give out the same code.
void TstMasterData::numberingKeyIgnoresCase()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // Removes the row in whatever case the catalog has it, so the spelling inserted next is the
    // only one.
    db.exec("DELETE FROM D_BID WHERE lower(BillType) = 'b_departmentchupin'");
    db.exec("INSERT INTO D_BID (BillType, Prex, iLen, LastID, isUse) VALUES ('B_DepartMentChuPin', 'K', 3, 0, 1)");
    // Returns the spelling stored in D_BID, not the one passed in.
    QCOMPARE(masterNumberKey(db, "B_DepartmentChuPin"), "B_DepartMentChuPin");
    const QString first = nextMasterCode(db, "B_DepartmentChuPin", "DepC_ID");
    // Prefix K, then the number after LastID 0, filled with zeros to iLen 3: K001.
    QCOMPARE(first, "K001");
    // Still one row, so asking with the other spelling did not add a second counter.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM D_BID WHERE lower(BillType) = 'b_departmentchupin'").toInt(), 1);
}

// A condition put after the order clause would not be valid SQL, so it has to go in front of it.
// Without an order clause it goes at the end, and an empty condition adds no where.
void TstMasterData::findConditionGoesBeforeOrder()
{
    QCOMPARE(listStatement("Select * from B_ChuPin order by C_ID", "C_ID = :qp0"),
             "Select * from B_ChuPin where C_ID = :qp0 order by C_ID");
    QCOMPARE(listStatement("Select * from B_Store", "S_ID = :qp0"), "Select * from B_Store where S_ID = :qp0");
    QCOMPARE(listStatement("Select * from B_Store", ""), "Select * from B_Store");
}

// Uses the fullest application class that the linked Qt modules offer, unlike the GUI-less main.
QTEST_MAIN(TstMasterData)
#include "tst_masterdata.moc"
