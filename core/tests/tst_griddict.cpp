/*
 * Checks how stored column settings shape a DataGrid. Rows of dit_Grid are written with addRow, a
 * query fills the grid, ApplyGridDict lays the rows over its columns, and the tests read back
 * titles, widths, order, formats and footers. Two stores take part: the local dictionary and the
 * shared database, which the front desk program reads instead. SaveGridDict and CopyGridDict go
 * the other way, from grid to rows and from store to store. ApplyGridDict has to follow setQuery,
 * since it works on the columns the query brings.
 */
#include "core/logic/GridDict.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "core/logic/Services.h"
#include "testsupport/ScreenEnvironment.h"

#include <QHeaderView>
#include <QtTest>

using namespace core;

namespace {

// Takes the target database as an argument, so the same row can go to the local dictionary or to
// the shared one. The flags are bound as 0 or 1, not as booleans. A new field of GridDictRow needs
// a column, a placeholder and a binding here, or the tests would store its default unnoticed.
void addRow(Db& db, const GridDictRow& r)
{
    db.exec("INSERT INTO dit_Grid (TableName, Fileld, Caption, CusterCaption, isShow, isOrder, iWidth, isMoney, "
            "isGridMoney, isFoot, isLable, isSum, isCount, isCursor, isReadOnly, isSet, DataType, ECaption) VALUES (:t, :f, "
            ":c, :cc, :s, :o, :w, :m, :gm, :ft, :l, :sum, :cnt, :cur, :ro, :set, :dt, :ec)",
            {{":t", r.TableName}, {":f", r.Fileld}, {":c", r.Caption}, {":cc", r.CusterCaption},
             {":s", int(r.isShow)}, {":o", r.isOrder}, {":w", r.iWidth}, {":m", int(r.isMoney)},
             {":gm", int(r.isGridMoney)}, {":ft", int(r.isFoot)}, {":l", int(r.isLable)}, {":sum", int(r.isSum)},
             {":cnt", int(r.isCount)}, {":cur", int(r.isCursor)}, {":ro", int(r.isReadOnly)},
             {":set", int(r.isSet)}, {":dt", r.DataType}, {":ec", r.ECaption}});
}

// The table name is fixed to FrmTest and must match the name the tests give to ApplyGridDict, or
// the row is not found. Flags not set here keep the defaults of GridDictRow, and a test switches
// on what it needs.
GridDictRow row(const QString& field, int order, bool show = true)
{
    GridDictRow r;
    r.TableName = "FrmTest";
    r.Fileld = field;
    r.Caption = field + QStringLiteral("标题");
    r.isShow = show;
    r.isOrder = order;
    // Ties the width to the order, so each column gets its own: order 0 gives 60, order 3 gives
    // 63.
    r.iWidth = 60 + order;
    r.isCursor = true;
    return r;
}

// A grid of four bill lines: name, quantity, price, amount.
void fillBillLines(Db& db)
{
    // The totals add up to 25 + 8.8 + 3.3 + 0 = 37.10, and the footer checks depend on that. The
    // quantities add up to 7 over 4 rows, so a sum and a count can be told apart.
    db.exec("INSERT INTO XFDetail (R_ID, C_Name, Amount, Price, Total) VALUES "
            "('B1', :a, 2, 12.5, 25), ('B1', :b, 1, 8.8, 8.8), ('B1', :c, 3, 1.1, 3.3), ('B1', :d, 1, 0, 0)",
            {{":a", QStringLiteral("宫保鸡丁")}, {":b", QStringLiteral("青菜")}, {":c", QStringLiteral("米饭")},
             {":d", QStringLiteral("茶位")}});
}

// The query's column order fixes the logical indexes: R_ID 0, C_Name 1, Amount 2, Price 3, Total
// 4. The sort keeps the rows in a known order, as some checks address row 0 and row 1.
const char* kLines = "SELECT R_ID, C_Name, Amount, Price, Total FROM XFDetail WHERE R_ID = 'B1' ORDER BY Aut_ID";

} // namespace

// Qt Test calls the slot ending in _data first and then runs its test once for each row that slot
// adds, here one per database engine.
class TstGridDict : public QObject
{
    Q_OBJECT
private slots:
    void seedsOnFirstApply_data() { testsupport::engineRows(); }
    void seedsOnFirstApply();
    void appliesStoredLayout_data() { testsupport::engineRows(); }
    void appliesStoredLayout();
    void frontDeskHidesUnlisted_data() { testsupport::engineRows(); }
    void frontDeskHidesUnlisted();
    void savesPositionsAndWidths_data() { testsupport::engineRows(); }
    void savesPositionsAndWidths();
    void copiesBetweenFileAndCatalog_data() { testsupport::engineRows(); }
    void copiesBetweenFileAndCatalog();
    void footerOfALongList_data() { testsupport::engineRows(); }
    void footerOfALongList();
};

// With nothing stored for the form, ApplyGridDict writes one row per column from what the grid
// shows at that moment, and leaves the captions empty.
void TstGridDict::seedsOnFirstApply()
{
    QFETCH(QString, engine);
    // Stands before the environment is built, so a run without that engine does not try to open
    // it.
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    fillBillLines(env.db());
    DataGrid grid;
    grid.resize(600, 300);
    grid.setQuery(env.db(), kLines);
    // Has to come before ApplyGridDict, because the seed records the widths the grid has then.
    // Section 1 is C_Name.
    grid.view()->setColumnWidth(1, 150);
    ApplyGridDict(&grid, "FrmTest");

    const QList<GridDictRow> rows = readGridDict(env.localDictionary(), "FrmTest");
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].isOrder, i);
        QVERIFY(rows[i].Caption.isEmpty());
        QVERIFY(rows[i].isShow);
    }
    // Compared in lower case, so the check does not depend on how the engine spells column names.
    QCOMPARE(rows[1].Fileld.toLower(), "c_name");
    QCOMPARE(rows[1].iWidth, 150);
    QCOMPARE(rows[2].DataType, 2);      // a number column

    // The second opening looks like the first: every column shown, titles of the screen.
    DataGrid again;
    // This grid never had a width set by hand, so the 150 found below can only come from the
    // stored row.
    again.setQuery(env.db(), kLines);
    ApplyGridDict(&again, "FrmTest");
    for (const GridColumnState& c : again.columnStates())
        QVERIFY2(c.visible, qPrintable(c.field));
    QCOMPARE(again.columnWidth("C_Name"), 150);
    QCOMPARE(readGridDict(env.localDictionary(), "FrmTest").size(), 5);   // no second seed
}

void TstGridDict::appliesStoredLayout()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    fillBillLines(env.db());
    // The orders 0 to 4 differ from the query's column order on purpose, so a layout that ignored
    // them would fail the order check below.
    GridDictRow name = row("C_Name", 0);
    name.CusterCaption = QStringLiteral("菜名");
    name.isFoot = name.isLable = true;
    name.isReadOnly = true;
    GridDictRow total = row("Total", 1);
    total.isMoney = total.isFoot = total.isSum = true;
    total.iWidth = 90;
    GridDictRow price = row("Price", 2);
    price.isGridMoney = true;
    price.isCursor = false;
    GridDictRow amount = row("Amount", 3);
    amount.isFoot = amount.isLable = amount.isSum = amount.isCount = true;   // the count wins
    GridDictRow bno = row("R_ID", 4, false);
    // A stored width of 0 on a hidden column must not be taken over; the width noted before the
    // layout is compared with the one after it.
    bno.iWidth = 0;
    // Shares order 0 with C_Name but matches no column of the query. It must be passed over
    // without shifting the others.
    GridDictRow missing = row("NoSuchField", 0);
    for (const GridDictRow& r : {name, total, price, amount, bno, missing})
        addRow(env.localDictionary(), r);

    DataGrid grid;
    grid.resize(700, 300);
    // The footer's isVisible is true only when its window is shown, and the Tab checks need a
    // shown view as well.
    grid.show();
    // Without this no cell could be edited, and the read-only check on C_Name would pass for the
    // wrong reason.
    grid.model()->setEditable(true);
    grid.setQuery(env.db(), kLines);
    const int bnoWidth = grid.columnWidth("R_ID");
    ApplyGridDict(&grid, "FrmTest");

    QStringList order;
    for (const GridColumnState& c : grid.columnStates())
        order << c.field.toLower();
    QCOMPARE(order, QStringList({"c_name", "total", "price", "amount", "r_id"}));
    QVERIFY(!grid.isColumnVisible("R_ID"));
    QCOMPARE(grid.columnWidth("R_ID"), bnoWidth);               // hidden keeps its width
    QCOMPARE(grid.columnWidth("Total"), 90);
    QCOMPARE(grid.model()->headerData(grid.logicalColumn("C_Name"), Qt::Horizontal).toString(), "菜名");
    // Total has no CusterCaption, so its Caption is the title; C_Name has both, and there
    // CusterCaption wins.
    QCOMPARE(grid.model()->headerData(grid.logicalColumn("Total"), Qt::Horizontal).toString(), "Total标题");

    GridModel* m = grid.model();
    QCOMPARE(m->data(m->index(0, grid.logicalColumn("Total"))).toString(), "￥25.00");
    QCOMPARE(m->data(m->index(1, grid.logicalColumn("Price"))).toString(), "捌元捌角整");
    QVERIFY(!(m->flags(m->index(0, grid.logicalColumn("C_Name"))) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->index(0, grid.logicalColumn("Amount"))) & Qt::ItemIsEditable);

    QVERIFY(grid.hasFooter());
    QVERIFY(grid.footer()->isVisible());
    QCOMPARE(grid.footerText("C_Name"), "合计");
    QCOMPARE(grid.footerText("Total"), "￥37.10");
    // Four rows counted. The sum of the quantities would be 7, so this shows which flag won.
    QCOMPARE(grid.footerText("Amount"), "4");
    QCOMPARE(grid.footerText("Price"), "");

    // Tab moves over the columns that are Tab stops only: Price is not one.
    grid.view()->setFocus();
    // Starts at Total. The next column, Price, has isCursor off, so Tab goes on to Amount. After
    // Amount comes only R_ID, which is hidden, so the second Tab wraps to C_Name in the next row;
    // being read-only does not stop C_Name from taking the focus.
    grid.view()->setCurrentIndex(m->index(0, grid.logicalColumn("Total")));
    QTest::keyClick(grid.view(), Qt::Key_Tab);
    QCOMPARE(grid.view()->currentIndex().column(), grid.logicalColumn("Amount"));
    QTest::keyClick(grid.view(), Qt::Key_Tab);
    QCOMPARE(grid.view()->currentIndex().row(), 1);
    QCOMPARE(grid.view()->currentIndex().column(), grid.logicalColumn("C_Name"));

    // The options' grid colours are Windows colour values (blue in the high byte).
    SysOption opt;
    // Read with blue in the high byte, 0xFF0000 is pure blue and 0x0000FF pure red. Taken as
    // ordinary RGB the two would change places.
    opt.DoubleColor = 0xFF0000;
    opt.FooterColor = 0x0000FF;
    opt.RowHeight = 31;
    grid.applyGridOptions(opt);
    QCOMPARE(grid.view()->palette().color(QPalette::AlternateBase), QColor(0, 0, 255));
    QCOMPARE(grid.footerColor(), QColor(255, 0, 0));
    QCOMPARE(grid.view()->rowHeight(0), 31);

    // A row hidden later keeps its other settings; unticking the footer clears it.
    env.localDictionary().exec("UPDATE dit_Grid SET isShow = 0 WHERE Fileld = 'Total'");
    env.localDictionary().exec("UPDATE dit_Grid SET isFoot = 0 WHERE Fileld = 'Amount'");
    // Applied a second time to the same grid, so settings left from the first pass must give way
    // to the new rows.
    ApplyGridDict(&grid, "FrmTest");
    QVERIFY(!grid.isColumnVisible("Total"));
    QCOMPARE(m->column(grid.logicalColumn("Total")).format, ColumnFormat::Money);
    // isSum and isCount are still set in this row: isFoot alone decides whether the column has a
    // footer.
    QCOMPARE(grid.footerText("Amount"), "");
}

// Under this program kind the rows come from the shared database, and a column without a row is
// hidden, while the other tests' kind reads the local dictionary.
void TstGridDict::frontDeskHidesUnlisted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine, {}, ProgramKind::Mesaro);
    env.registerGridScreens();
    fillBillLines(env.db());
    GridDictRow name = row("C_Name", 1);
    GridDictRow total = row("Total", 0, false);
    total.isMoney = true;
    total.iWidth = 77;
    addRow(env.db(), name);
    addRow(env.db(), total);

    DataGrid grid;
    grid.setQuery(env.db(), kLines);
    ApplyGridDict(&grid, "FrmTest");
    QVERIFY(grid.isColumnVisible("C_Name"));
    for (const char* f : {"R_ID", "Amount", "Price", "Total"})
        QVERIFY2(!grid.isColumnVisible(f), f);
    // A hidden listed column still takes its format, width and position.
    QCOMPARE(grid.model()->column(grid.logicalColumn("Total")).format, ColumnFormat::Money);
    QCOMPARE(grid.columnWidth("Total"), 77);
    // Hidden columns are still part of the state list, so Total with order 0 stands before C_Name
    // with order 1.
    QCOMPARE(grid.columnStates().first().field.toLower(), "total");
    QCOMPARE(grid.columnStates().at(1).field.toLower(), "c_name");
    QVERIFY(readGridDict(env.localDictionary(), "FrmTest").isEmpty());     // the local file is not used

    // The front desks' column settings open nothing.
    QVERIFY(!services().gridColumnEditor("FrmTest"));
}

void TstGridDict::savesPositionsAndWidths()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    fillBillLines(env.db());
    for (const GridDictRow& r : {row("R_ID", 0), row("C_Name", 1), row("Amount", 2), row("Total", 4, false)})
        addRow(env.localDictionary(), r);
    DataGrid grid;
    grid.resize(600, 300);
    grid.show();
    grid.setQuery(env.db(), kLines);
    ApplyGridDict(&grid, "FrmTest");
    QHeaderView* h = grid.view()->horizontalHeader();
    // moveSection counts in visual positions and resizeSection in logical ones, hence the
    // visualIndex call only here. Moving Amount to the front pushes R_ID to 1 and C_Name to 2.
    h->moveSection(h->visualIndex(grid.logicalColumn("Amount")), 0);
    h->resizeSection(grid.logicalColumn("C_Name"), 222);
    SaveGridDict(&grid, "FrmTest");

    QHash<QString, GridDictRow> byField;
    for (const GridDictRow& r : readGridDict(env.localDictionary(), "FrmTest"))
        byField.insert(r.Fileld, r);
    QCOMPARE(byField.size(), 4);                 // Price has no row and gets none
    QCOMPARE(byField["Amount"].isOrder, 0);
    QCOMPARE(byField["R_ID"].isOrder, 1);
    QCOMPARE(byField["C_Name"].isOrder, 2);
    QCOMPARE(byField["C_Name"].iWidth, 222);
    // A Qt header reports size 0 for a hidden section, so the width has to be asked from the grid
    // and not from the header.
    QCOMPARE(byField["Total"].iWidth, grid.columnWidth("Total"));   // hidden: the width it keeps
}

// Copies in both directions. Rows are matched by field, changed where they exist and added where
// they do not; rows that only the target has stay.
void TstGridDict::copiesBetweenFileAndCatalog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    GridDictRow a = row("C_Name", 0);
    a.ECaption = "Dish";
    a.isMoney = a.isSet = true;
    GridDictRow b = row("Total", 1);
    GridDictRow seeded = row("R_ID", 2);
    seeded.Caption.clear();                      // not copied
    for (const GridDictRow& r : {a, b, seeded})
        addRow(env.localDictionary(), r);
    // Differs from the file's row in both caption and order, so the checks below can tell an
    // edited row from one left alone.
    GridDictRow old = row("Total", 7);
    old.Caption = QStringLiteral("旧标题");
    addRow(env.db(), old);

    CopyGridDict(false, "FrmTest");               // file -> catalog
    QList<GridDictRow> inDb = readGridDict(env.db(), "FrmTest");
    QCOMPARE(inDb.size(), 2);
    QCOMPARE(inDb[0].Fileld, "C_Name");
    QCOMPARE(inDb[0].ECaption, "Dish");
    QVERIFY(inDb[0].isMoney && inDb[0].isSet);
    QCOMPARE(inDb[1].Fileld, "Total");            // the old row edited, not doubled
    QCOMPARE(inDb[1].Caption, "Total标题");
    QCOMPARE(inDb[1].isOrder, 1);

    env.db().exec("UPDATE dit_Grid SET CusterCaption = :c WHERE Fileld = 'Total'", {{":c", QStringLiteral("金额")}});
    // Takes the row out of the file so that the copy back has to insert it, while Total only needs
    // a change.
    env.localDictionary().exec("DELETE FROM dit_Grid WHERE Fileld = 'C_Name'");
    CopyGridDict(true, "FrmTest");                // catalog -> file
    QHash<QString, GridDictRow> local;
    for (const GridDictRow& r : readGridDict(env.localDictionary(), "FrmTest"))
        local.insert(r.Fileld, r);
    // C_Name came back, Total was changed, and R_ID is still there although the catalog never had
    // it.
    QCOMPARE(local.size(), 3);
    QCOMPARE(local["Total"].CusterCaption, "金额");
    QCOMPARE(local["C_Name"].ECaption, "Dish");
    QVERIFY(local["R_ID"].Caption.isEmpty());
}

// A footer sums every row of the list, not the ones the view has fetched so far.
void TstGridDict::footerOfALongList()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    {
        // One transaction around the 2500 inserts, so they are not committed one by one.
        Transaction tx(env.db());
        for (int i = 0; i < 2500; ++i)
            env.db().exec("INSERT INTO XFDetail (R_ID, Amount, Total) VALUES ('B2', 1, :t)", {{":t", QVariant::fromValue(Money::parse("0.01"))}});
        tx.commit();
    }
    GridDictRow total = row("Total", 0);
    total.isMoney = total.isFoot = total.isSum = true;
    GridDictRow amount = row("Amount", 1);
    amount.isFoot = amount.isCount = true;
    addRow(env.localDictionary(), total);
    addRow(env.localDictionary(), amount);
    DataGrid grid;
    grid.setQuery(env.db(), "SELECT Total, Amount FROM XFDetail WHERE R_ID = 'B2'");
    ApplyGridDict(&grid, "FrmTest");
    // The check on the test itself: if the view had fetched all the rows, the footers below would
    // prove nothing. The expected sum is 2500 times 0.01, which is 25.00.
    QVERIFY(grid.model()->rowCount() < 2500);
    QCOMPARE(grid.footerText("Total"), "￥25.00");
    QCOMPARE(grid.footerText("Amount"), "2500");
    // A reload keeps the layout.
    grid.setQuery(env.db(), "SELECT Total, Amount FROM XFDetail WHERE R_ID = 'none'");
    QCOMPARE(grid.model()->columnCount(), 2);
    // Over an empty list a money sum shows zero and not an empty text.
    QCOMPARE(grid.footerText("Total"), "￥0.00");
    QCOMPARE(grid.footerText("Amount"), "0");
}

// The tests create widgets, so they need the application object this macro sets up. The class has
// Q_OBJECT inside a .cpp file, so its moc output must be included at the end.
QTEST_MAIN(TstGridDict)
#include "tst_griddict.moc"
