/*
 * Drives DataGrid with mouse clicks, key presses and grabbed pixels, and checks that colours,
 * sorting, filtering, footers, export, print and background loading all agree on the same rows.
 * Two numberings run through the tests. A row number is the place in the list as read, used by the
 * model's value calls, the colour rule and rowActivated; a shown position is what view indexes
 * use, and sorting and filtering change it. The fill helpers call setRows first and adjust the
 * column states afterwards, and the tests then read the result back by shown position or by row
 * number.
 */
#include "core/logic/BackgroundQuery.h"
#include "core/logic/PrintLayout.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "core/screens/QueryProgress.h"
#include "testsupport/TestCatalog.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace core;

namespace {

// A colour at the right end of a row's first cell, where no text is drawn.
QColor paintedAt(DataGrid& grid, int row)
{
    GridView* v = grid.view();
    const QImage shot = v->viewport()->grab().toImage();
    // The row here is a shown position, since it goes into a view index. After a sort, position 0
    // may hold row number 2, so callers must pass the place on screen and not the number the
    // colour rule gets.
    const QRect cell = v->visualRect(grid.model()->index(row, 0));
    return shot.pixelColor(cell.right() - 3, cell.center().y());
}

// Set-meal rows: "Member" set on the members.
void fillSetMeal(DataGrid& grid)
{
    // A null "Member" marks a row that is not a member, because the colour rule tests isNull and
    // not the value. Rows 1 and 2 are therefore coloured, rows 0 and 3 are not.
    grid.setRows({"Name", "Member", "Total"},
                 {{QStringLiteral("套餐A"), QVariant(), 30}, {QStringLiteral("鸡腿"), 1, 0},
                  {QStringLiteral("可乐"), 1, 0}, {QStringLiteral("青菜"), QVariant(), 8}});
}

// Dishes as the engines hand them: amounts as texts, dates as texts, one of each empty.
void fillDishes(DataGrid& grid)
{
    grid.setSortable(true);
    grid.setFilterable(true);
    // The row numbers 0 to 3 used in the tests come from this order. Compared as texts the amounts
    // would run 10.5000, 100.0000, 9.0000, so a right order proves that they are compared as
    // numbers.
    grid.setRows({"C_Name", "Total", "XDate", "Kind", "Code"},
                 {{QStringLiteral("张记鸡丁"), QStringLiteral("10.5000"), QStringLiteral("2024-05-03 09:00:00"), 1, "C2"},
                  {QStringLiteral("安康鸡汤"), QStringLiteral("9.0000"), QStringLiteral("2024-05-01 18:30:00"), 2, "C10"},
                  {QStringLiteral("白菜"), QVariant(), QStringLiteral("2024-05-02 12:00:00"), 1, "C1"},
                  {QStringLiteral("凉面"), QStringLiteral("100.0000"), QVariant(), 2, "C9"}});
    // The states follow the order of the fields given to setRows, so they can be read only after
    // it. "Kind" is hidden here so that the filter and the export can be checked to pass over it.
    QList<GridColumnState> s = grid.columnStates();
    s[0].footer = FooterKind::Count;
    s[1].format = ColumnFormat::Money;
    s[1].footer = FooterKind::Sum;
    s[2].format = ColumnFormat::DateTime;
    s[3].visible = false;
    grid.setColumnStates(s);
}

void clickTitle(DataGrid& grid, const QString& field)
{
    QHeaderView* h = grid.view()->horizontalHeader();
    const int l = grid.logicalColumn(field);
    // Aims at the middle of the title, away from the section's edges, where a press would drag the
    // column width instead of sorting.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(l) + h->sectionSize(l) / 2, h->height() / 2));
}

// Typed as key presses that carry the text, as an input method hands over Chinese.
void typeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The names of the rows in the order shown.
QStringList shownNames(DataGrid& grid)
{
    QStringList out;
    GridModel* m = grid.model();
    // rowCount gives only the rows that pass the filter, so the list gets shorter while a filter
    // is set; totalRows is the count that stays.
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->index(i, grid.logicalColumn("C_Name")).data().toString();
    return out;
}

} // namespace

// Each test builds its own grid and the class holds no fields, so the tests don't depend on their
// order. The preview hook in services() outlives a test, and the print test therefore clears it
// again.
class TstDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void rowColoursFollowTheValues();
    void titleSort_data();
    void titleSort();
    void sortedRowsKeepTheirNumbers();
    void filterAndWhatFollowsIt();
    void printsTheRowsShown();
    void loadsInTheBackground_data() { testsupport::engineRows(); }
    void loadsInTheBackground();
};

// Checks that the colour rule is asked again whenever the grid paints, so that no colour sticks to
// a place after its value changed or the rows were replaced.
void TstDataGrid::rowColoursFollowTheValues()
{
    DataGrid grid;
    grid.resize(400, 300);
    fillSetMeal(grid);
    grid.view()->setColumnWidth(0, 120);
    const QColor silver(0xC0, 0xC0, 0xC0);
    // The rule stays with the grid across later setRows calls, and it holds the grid by reference,
    // so it must not outlive it. It gets a row number, which is what value() expects.
    grid.setRowColours([&grid, silver](int row) {
        RowColours c;
        if (!grid.model()->value(row, "Member").isNull())
            c.background = silver;
        return c;
    });
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The highlight of a selected or current cell would cover the row's own colour and spoil the
    // pixel test.
    grid.view()->clearSelection();
    grid.view()->setCurrentIndex({});
    QCOMPARE(paintedAt(grid, 1), silver);
    QCOMPARE(paintedAt(grid, 2), silver);
    QVERIFY(paintedAt(grid, 0) != silver);
    QVERIFY(paintedAt(grid, 3) != silver);

    // The painting asks the values: a changed row and a reload repaint by what they hold.
    grid.model()->setValue(3, "Member", 1);
    QCOMPARE(paintedAt(grid, 3), silver);
    // Row 0 was plain before and its new content is a member, so silver here can come only from
    // the value just loaded.
    grid.setRows({"Name", "Member", "Total"}, {{QStringLiteral("套餐B"), 1, 30}});
    QCOMPARE(paintedAt(grid, 0), silver);

    // The grid's own editors stay: a number column still takes only numbers.
    grid.model()->setEditable(true);
    QList<GridColumnState> s = grid.columnStates();
    s[2].format = ColumnFormat::Money;
    grid.setColumnStates(s);
    const QModelIndex total = grid.model()->index(0, 2);
    grid.view()->setCurrentIndex(total);
    QTest::keyClick(grid.view(), Qt::Key_F2);
    // An item view creates its editor as a child of the viewport, so the search from the view has
    // to go down through the children to find it.
    auto* editor = grid.view()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QVERIFY(editor->validator());
}

// Each row gives a field, a number of clicks on its title, the names expected from top to bottom,
// and whether the header should still show a sort arrow.
void TstDataGrid::titleSort_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("marker");
    const QString zhang = QStringLiteral("张记鸡丁"), an = QStringLiteral("安康鸡汤"), bai = QStringLiteral("白菜"),
                  liang = QStringLiteral("凉面");
    // Order by pronunciation: an, bai, liang, zhang. By character code it would be 凉, 安, 张, 白, so
    // a plain string comparison fails this row.
    QTest::newRow("names in reading order") << "C_Name" << 1 << QStringList{an, bai, liang, zhang} << true;
    QTest::newRow("second click turns it round") << "C_Name" << 2 << QStringList{zhang, liang, bai, an} << true;
    QTest::newRow("third click: the order read") << "C_Name" << 3 << QStringList{zhang, an, bai, liang} << false;
    // An empty amount counts as less than any number, so 白菜 comes before 9, 10.5 and 100.
    // Descending is the exact reverse, which puts it last.
    QTest::newRow("amounts by value, empty first") << "Total" << 1 << QStringList{bai, an, zhang, liang} << true;
    QTest::newRow("amounts descending, empty last") << "Total" << 2 << QStringList{liang, zhang, an, bai} << true;
    QTest::newRow("date-times by time") << "XDate" << 1 << QStringList{liang, an, bai, zhang} << true;
    // Digits inside a code compare as numbers: C1, C2, C9, C10. As plain text C10 would follow C1
    // directly and 安康鸡汤 would be second.
    QTest::newRow("codes with numbers in them") << "Code" << 1 << QStringList{bai, zhang, liang, an} << true;
}

void TstDataGrid::titleSort()
{
    QFETCH(QString, field);
    QFETCH(int, clicks);
    QFETCH(QStringList, expected);
    QFETCH(bool, marker);
    DataGrid grid;
    grid.resize(700, 300);
    fillDishes(grid);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int i = 0; i < clicks; ++i)
        clickTitle(grid, field);
    QCOMPARE(shownNames(grid), expected);
    QHeaderView* h = grid.view()->horizontalHeader();
    QCOMPARE(h->isSortIndicatorShown(), marker);
    if (marker) {
        QCOMPARE(h->sortIndicatorSection(), grid.logicalColumn(field));
        // Two cases are enough, because the rows with three clicks expect no marker and don't get
        // here.
        QCOMPARE(h->sortIndicatorOrder(), clicks == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

// A screen that keeps its own list beside the grid finds its rows by the row numbers the
// grid gives, however the user sorted.
void TstDataGrid::sortedRowsKeepTheirNumbers()
{
    DataGrid grid;
    grid.resize(700, 300);
    fillDishes(grid);
    grid.setRowColours([](int row) { return RowColours{{}, row == 2 ? QColor(Qt::yellow) : QColor()}; });
    QList<int> activated;
    connect(&grid, &DataGrid::rowActivated, [&](int row) { activated << row; });
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(grid.model()->index(2, 0));          // 白菜
    // Empty sorts first, so the row numbers now show in the order 2, 1, 0, 3. The checks below
    // rely on that order.
    clickTitle(grid, "Total");                                        // 白菜 goes first
    QCOMPARE(shownNames(grid).first(), QStringLiteral("白菜"));
    QCOMPARE(grid.view()->currentIndex().row(), 0);                   // the cursor went with it
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.currentValue("C_Name").toString(), QStringLiteral("白菜"));
    QTest::keyClick(grid.view(), Qt::Key_Down);
    QTest::keyClick(grid.view(), Qt::Key_Return);
    // Down moved the cursor from position 0 to position 1, which holds row number 1.
    QCOMPARE(activated, QList<int>{1});                                // 安康鸡汤, read second
    grid.view()->clearSelection();
    grid.view()->setCurrentIndex({});
    QCOMPARE(paintedAt(grid, 0), QColor(Qt::yellow));                 // its colour went with it too
    QVERIFY(paintedAt(grid, 2) != QColor(Qt::yellow));

    // An edited row keeps its place; rows added and removed keep the others' numbers.
    grid.model()->setValue(2, "Total", QStringLiteral("500"));
    // With 500 the row would sort last if the edit sorted the list again; it stays first so that
    // it doesn't jump away under the user.
    QCOMPARE(shownNames(grid).first(), QStringLiteral("白菜"));
    // By its amount of 1 the new row would belong second, but it goes to the end, and the row
    // number returned is the next free one, 4. Fields without a value may be left off.
    const int added = grid.model()->appendRow({QStringLiteral("汤圆"), QStringLiteral("1")});
    QCOMPARE(added, 4);
    QCOMPARE(shownNames(grid).last(), QStringLiteral("汤圆"));
    // Removing row 0 moves the higher numbers down by one: 安康鸡汤 becomes 0, 白菜 1, 凉面 2 and 汤圆 3.
    // The order on screen doesn't change, so row 0 now shows at position 1. A list kept beside the
    // grid has to drop the same entry.
    grid.model()->removeRowAt(0);                                      // 张记鸡丁
    QCOMPARE(grid.model()->value(1, "C_Name").toString(), QStringLiteral("白菜"));
    QCOMPARE(grid.model()->shownRow(0), 1);
    QCOMPARE(shownNames(grid), (QStringList{QStringLiteral("白菜"), QStringLiteral("安康鸡汤"),
                                            QStringLiteral("凉面"), QStringLiteral("汤圆")}));

    // A screen puts the cursor on its row wherever it shows.
    grid.setCurrentRow(3);
    QCOMPARE(grid.currentValue("C_Name").toString(), QStringLiteral("汤圆"));
    QCOMPARE(grid.view()->currentIndex().row(), 3);

    // A grid sorts and filters only once its screen says so.
    DataGrid plain;
    fillDishes(plain);
    // Both switches must be turned off after fillDishes, which turns them on.
    plain.setSortable(false);
    plain.setFilterable(false);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    clickTitle(plain, "C_Name");
    QCOMPARE(plain.model()->sortColumn(), -1);
    plain.view()->setFocus();
    QTest::keyClick(plain.view(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!plain.filterEdit()->isVisible());
}

// Follows one filter through everything that depends on it: the rows shown, the footers, the
// export, a reload, and a list with other fields.
void TstDataGrid::filterAndWhatFollowsIt()
{
    DataGrid grid;
    grid.resize(700, 300);
    fillDishes(grid);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* filter = grid.filterEdit();
    QVERIFY(filter->isVisible());
    QVERIFY(filter->hasFocus());
    typeText(filter, QStringLiteral("鸡"));
    QCOMPARE(shownNames(grid), (QStringList{QStringLiteral("张记鸡丁"), QStringLiteral("安康鸡汤")}));
    QCOMPARE(grid.footerText("C_Name"), "2");
    // Footers add up only the rows that pass: 10.50 + 9.00, without the 100.00 of the hidden 凉面.
    // totalRows still counts all four.
    QCOMPARE(grid.footerText("Total"), QStringLiteral("￥19.50"));
    QCOMPARE(grid.model()->totalRows(), 4);

    // Every word must be found, in any shown column: the shown text of amounts and dates.
    filter->clear();
    // "05-0" is found in three dates and "￥100" only in the amount of 凉面, so each word has a match
    // but no row has both.
    typeText(filter, QStringLiteral("05-0 ￥100"));
    QCOMPARE(shownNames(grid), QStringList{});                        // 凉面 has no date
    filter->clear();
    typeText(filter, QStringLiteral("鸡 05-01"));
    QCOMPARE(shownNames(grid), QStringList{QStringLiteral("安康鸡汤")});
    filter->clear();
    typeText(filter, QStringLiteral("2"));                    // the dates of 2024; not 凉面's hidden kind
    QCOMPARE(shownNames(grid), (QStringList{QStringLiteral("张记鸡丁"), QStringLiteral("安康鸡汤"), QStringLiteral("白菜")}));

    // Exports take the rows shown in the order shown, with the footer of those rows.
    filter->clear();
    typeText(filter, QStringLiteral("鸡"));
    clickTitle(grid, "Total");
    const GridExportData d = grid.exportData();
    QCOMPARE(d.rows.size(), 2);
    QCOMPARE(d.rows[0][0].toString(), QStringLiteral("安康鸡汤"));
    QCOMPARE(d.rows[1][0].toString(), QStringLiteral("张记鸡丁"));
    // Four entries for five fields, because the hidden "Kind" is left out of the export.
    QCOMPARE(d.footer, (QStringList{"2", QStringLiteral("￥19.50"), QString(), QString()}));

    // A reload of the same fields keeps sort and filter; Esc shows every row again.
    fillDishes(grid);
    // fillDishes also sets the column states again, so this shows that neither the new rows nor
    // the new states drop the sort or the filter.
    QCOMPARE(shownNames(grid), (QStringList{QStringLiteral("安康鸡汤"), QStringLiteral("张记鸡丁")}));
    QVERIFY(grid.view()->horizontalHeader()->isSortIndicatorShown());
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Escape);
    QVERIFY(!filter->isVisible());
    QCOMPARE(grid.model()->shownRows(), 4);
    // 10.50 + 9.00 + 100.00; the empty amount adds nothing.
    QCOMPARE(grid.footerText("Total"), QStringLiteral("￥119.50"));

    // Other fields: a new list, unsorted.
    grid.setRows({"A", "B"}, {{1, 2}});
    QVERIFY(!grid.view()->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(grid.model()->sortColumn(), -1);
}

// The print is a report of the shown columns and rows, framed cells under titles repeated
// on each page, the footer after the last row, and the page count at each page's foot.
void TstDataGrid::printsTheRowsShown()
{
    DataGrid grid;
    grid.resize(700, 300);
    grid.setSortable(true);
    QList<QVariantList> rows;
    // The number is padded to three digits and odd rows end in 汤, giving names such as 001号汤 with
    // an amount of 1.5000.
    for (int i = 0; i < 200; ++i)
        rows.append({QStringLiteral("%1号%2").arg(i, 3, 10, QLatin1Char('0')).arg(i % 2 ? "汤" : "面"),
                     QStringLiteral("%1.5000").arg(i), QStringLiteral("内部%1").arg(i)});
    grid.setRows({"C_Name", "Total", "Secret"}, rows);
    QList<GridColumnState> s = grid.columnStates();
    s[0].title = QStringLiteral("菜名");
    s[0].footer = FooterKind::Count;
    s[1].title = QStringLiteral("金额");
    s[1].format = ColumnFormat::Money;
    s[1].footer = FooterKind::Sum;
    s[2].title = QStringLiteral("内部");
    s[2].visible = false;
    grid.setColumnStates(s);
    // Set from code, the filter works although setFilterable is not called on this grid.
    grid.setFilterText(QStringLiteral("汤"));                      // the 100 odd rows
    grid.sortByColumn(grid.logicalColumn("Total"), Qt::DescendingOrder);
    grid.show();

    DisplayDocument doc;
    QWidget* parent = nullptr;
    // Catches the document in place of a preview window. The hook writes to local variables by
    // reference, so it must be cleared before this function returns.
    services().previewDocument = [&](QWidget* p, const DisplayDocument& d) {
        parent = p;
        doc = d;
    };
    printGrid(&grid, QStringLiteral("菜品销售"));
    services().previewDocument = {};
    QCOMPARE(parent, grid.window());
    QVERIFY(doc.pages.size() >= 3);

    QStringList names;
    const int m = int(doc.pages.size());
    for (int p = 0; p < m; ++p) {
        const DisplayPage& page = doc.pages[p];
        // A4 upright, in millimetres; the frame limits below are in the same unit.
        QCOMPARE(page.width, 210.0);
        QCOMPARE(page.height, 297.0);
        const QStringList texts = page.texts();
        QVERIFY2(texts.contains(QStringLiteral("菜名")) && texts.contains(QStringLiteral("金额")), qPrintable(QString::number(p)));
        QVERIFY(texts.contains(QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(m)));
        QVERIFY(!texts.contains(QStringLiteral("内部")));
        // Only the name cells contain 号, so this collects the printed rows across the pages in
        // print order.
        for (const QString& t : texts)
            if (t.contains(QStringLiteral("号")))
                names << t;
        // The start values lie outside any real frame, so the first frame on the page replaces
        // them.
        double left = 1e9, bottom = 0, right = 0;
        for (const DisplayItem& it : page.items)
            if (it.kind == DisplayItem::Kind::Frame) {
                left = qMin(left, it.rect.left());
                right = qMax(right, it.rect.right());
                bottom = qMax(bottom, it.rect.bottom());
            }
        QCOMPARE(left, 3.8);
        QVERIFY(right <= 210 - 3.8 + 1e-6);
        QVERIFY(bottom <= 297 - 5.5 + 1e-6);
    }
    // The count together with the first and last name shows that no row was lost or printed twice
    // at a page break.
    QCOMPARE(names.size(), 100);
    QCOMPARE(names.first(), QStringLiteral("199号汤"));
    QCOMPARE(names.last(), QStringLiteral("001号汤"));
    const QStringList last = doc.pages.last().texts();
    QVERIFY(last.contains("100"));
    QVERIFY(last.contains(grid.footerText("Total")));
    // The odd numbers from 1 to 199 add up to 10000, and 100 halves add 50.
    QCOMPARE(grid.footerText("Total"), QStringLiteral("￥10050.00"));
}

// The window stays usable while the rows come; "取消" stops the read and keeps what was shown.
void TstDataGrid::loadsInTheBackground()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    {
        // The inner block ends the transaction before the grid starts to read, so the load finds
        // all 500 rows committed.
        Transaction tx(cat.db());
        for (int i = 0; i < 500; ++i)
            cat.db().exec("INSERT INTO XFDetail (C_ID, C_Name) VALUES (:id, :n)",
                          {{":id", QStringLiteral("C%1").arg(i)}, {":n", QStringLiteral("菜%1").arg(i)}});
        tx.commit();
    }
    DataGrid grid;
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy loaded(&grid, &DataGrid::loaded);
    // Read in the order of insertion, so row 499 is 菜499. Ordered by C_ID as text, C99 would come
    // last.
    grid.loadInBackground(cat.db(), "SELECT C_ID, C_Name FROM XFDetail ORDER BY Aut_ID");
    QVERIFY(loaded.wait(20000));
    QCOMPARE(grid.model()->totalRows(), 500);
    QCOMPARE(grid.model()->value(499, "C_Name").toString(), QStringLiteral("菜499"));
    QVERIFY(!grid.queryProgress()->isVisible());

    BackgroundQuery* q = grid.backgroundQuery();
    // The spies are set up before the second load so that no signal is missed. They also rely on
    // the grid using the same query object for both loads.
    QSignalSpy started(q, &BackgroundQuery::started);
    QSignalSpy finished(q, &BackgroundQuery::finished);
    // Counting to a thousand million keeps the engine busy long enough to be cancelled, and an
    // aggregate gives no row before its end, so nothing of this result can reach the grid first.
    grid.loadInBackground(cat.db(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) "
                                    "SELECT COUNT(*) AS C_ID, 'x' AS C_Name FROM n");
    QVERIFY(started.wait(20000));
    QueryProgress* progress = grid.queryProgress();
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->text(), QStringLiteral("正在读取数据…"));
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    QVERIFY(finished.wait(20000));
    QCOMPARE(q->state(), BackgroundQuery::Cancelled);
    QVERIFY(!progress->isVisible());
    // A cancelled read ends with finished but without loaded, so the count is still the one from
    // the first load.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(grid.model()->totalRows(), 500);
}

// Creates the QApplication that widgets need. The moc file is included below because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(TstDataGrid)
#include "tst_datagrid.moc"
