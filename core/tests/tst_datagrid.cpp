#include "core/screens/DataGrid.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QtTest>

using namespace core;

namespace {

// A colour at the right end of a row's first cell, where no text is drawn.
QColor paintedAt(DataGrid& grid, int row)
{
    GridView* v = grid.view();
    const QImage shot = v->viewport()->grab().toImage();
    const QRect cell = v->visualRect(grid.model()->index(row, 0));
    return shot.pixelColor(cell.right() - 3, cell.center().y());
}

// Set-meal rows: "Member" set on the members.
void fillSetMeal(DataGrid& grid)
{
    grid.setRows({"Name", "Member", "Total"},
                 {{QStringLiteral("套餐A"), QVariant(), 30}, {QStringLiteral("鸡腿"), 1, 0},
                  {QStringLiteral("可乐"), 1, 0}, {QStringLiteral("青菜"), QVariant(), 8}});
}

} // namespace

class TstDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void rowColoursFollowTheValues();
};

void TstDataGrid::rowColoursFollowTheValues()
{
    DataGrid grid;
    grid.resize(400, 300);
    fillSetMeal(grid);
    grid.view()->setColumnWidth(0, 120);
    const QColor silver(0xC0, 0xC0, 0xC0);
    grid.setRowColours([&grid, silver](int row) {
        RowColours c;
        if (!grid.model()->value(row, "Member").isNull())
            c.background = silver;
        return c;
    });
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.view()->clearSelection();
    grid.view()->setCurrentIndex({});
    QCOMPARE(paintedAt(grid, 1), silver);
    QCOMPARE(paintedAt(grid, 2), silver);
    QVERIFY(paintedAt(grid, 0) != silver);
    QVERIFY(paintedAt(grid, 3) != silver);

    // The painting asks the values: a changed row and a reload repaint by what they hold.
    grid.model()->setValue(3, "Member", 1);
    QCOMPARE(paintedAt(grid, 3), silver);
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
    auto* editor = grid.view()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QVERIFY(editor->validator());
}

QTEST_MAIN(TstDataGrid)
#include "tst_datagrid.moc"
