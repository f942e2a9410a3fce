/*
 * Checks the formatting of grid values without any window. The first tests put single values
 * through capitalAmount and formatCell, one table row per case. The last one drives a GridModel
 * and checks that its footers cover all rows and follow edits, even while the model has handed out
 * only its first batch.
 */
#include "core/logic/CapitalAmount.h"
#include "core/logic/GridFormat.h"
#include "core/logic/GridModel.h"

#include <QDateTime>
#include <QtTest>

using namespace core;

class TstGridFormat : public QObject
{
    Q_OBJECT
private slots:
    void chineseCapital_data();
    void chineseCapital();
    void cells_data();
    void cells();
    void footers();
};

// Each group of four digits is read with its own unit, 万 or 亿, and a run of zeros inside the
// number is read as one 零. So 10005 is 壹万 and 零伍, and 1000100 is 壹佰万 and 零壹佰. The closing 整
// appears when no fen follow.
void TstGridFormat::chineseCapital_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << "0" << "零元整";
    QTest::newRow("whole") << "123" << "壹佰贰拾叁元整";
    QTest::newRow("jiao and fen") << "123.45" << "壹佰贰拾叁元肆角伍分";
    QTest::newRow("ten reads 壹拾") << "10" << "壹拾元整";
    QTest::newRow("zero inside") << "1005" << "壹仟零伍元整";
    QTest::newRow("zero run over wan") << "10005" << "壹万零伍元整";
    QTest::newRow("whole wan") << "100000" << "壹拾万元整";
    QTest::newRow("wan then hundreds") << "1000100" << "壹佰万零壹佰元整";
    QTest::newRow("yi and wan") << "100100000" << "壹亿零壹拾万元整";
    QTest::newRow("yi and units") << "100000005" << "壹亿零伍元整";
    QTest::newRow("wan yi") << "1000000000000" << "壹万亿元整";
    QTest::newRow("no jiao") << "1.05" << "壹元零伍分";
    QTest::newRow("jiao only") << "100.5" << "壹佰元伍角整";
    QTest::newRow("fen only") << "0.05" << "伍分";
    // Rounding carries over into the yuan: 0.995 becomes 1.00.
    QTest::newRow("rounds to the fen") << "0.995" << "壹元整";
    QTest::newRow("below half a fen") << "0.004" << "零元整";
    QTest::newRow("negative") << "-12.3" << "负壹拾贰元叁角整";
}

void TstGridFormat::chineseCapital()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    QCOMPARE(capitalAmount(Money::parse(amount)), expected);
}

void TstGridFormat::cells_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("money from text") << QVariant("12.5000") << int(ColumnFormat::Money) << "￥12.50";
    // The double nearest to 2.675 is slightly smaller, so rounding its binary value would give
    // 2.67.
    QTest::newRow("money from a SQLite double") << QVariant(2.675) << int(ColumnFormat::Money) << "￥2.68";
    QTest::newRow("negative money") << QVariant(-3) << int(ColumnFormat::Money) << "-￥3.00";
    QTest::newRow("quantity shortest") << QVariant("3.5000") << int(ColumnFormat::Quantity) << "3.5";
    QTest::newRow("quantity whole") << QVariant(qlonglong(4)) << int(ColumnFormat::Quantity) << "4";
    QTest::newRow("capital") << QVariant("88.8") << int(ColumnFormat::ChineseCapital) << "捌拾捌元捌角整";
    QTest::newRow("null shows empty") << QVariant() << int(ColumnFormat::Money) << "";
    // A text that is no number is shown as it is, neither emptied nor turned into zero.
    QTest::newRow("text in a money column stands") << QVariant("免单") << int(ColumnFormat::Money) << "免单";
    QTest::newRow("date of a timestamp") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5)))
                                         << int(ColumnFormat::Date) << "2024-03-05";
    QTest::newRow("SQLite date-time text") << QVariant("2024-03-05 13:04:05") << int(ColumnFormat::DateTime)
                                           << "2024-03-05 13:04:05";
}

void TstGridFormat::cells()
{
    QFETCH(QVariant, value);
    QFETCH(int, format);
    QFETCH(QString, expected);
    QCOMPARE(formatCell(value, ColumnFormat(format)), expected);
}

// Footers over all rows read, whether the view has fetched them or not; sums are exact.
void TstGridFormat::footers()
{
    GridModel m;
    // A batch of 2 against 6 rows keeps most of them unfetched while the footers are checked.
    m.setBatchSize(2);
    QList<QVariantList> rows;
    for (int i = 0; i < 5; ++i)
        rows.append({QStringLiteral("菜%1").arg(i), 0.1, QStringLiteral("1.10")});
    // A row of nulls adds nothing to the sums but does count as a row, so the count below is 6.
    rows.append({QStringLiteral("空"), QVariant(), QVariant()});
    m.setRows({"C_Name", "Amount", "Total"}, rows);
    QCOMPARE(m.rowCount(), 2);
    QVERIFY(m.canFetchMore({}));

    // Reads the column, changes two settings and writes it back, so the rest of the column stays
    // as it was.
    auto set = [&](int c, FooterKind k, ColumnFormat f) {
        GridModel::Column col = m.column(c);
        col.footer = k;
        col.format = f;
        m.setColumn(c, col);
    };
    set(0, FooterKind::Label, ColumnFormat::Text);
    set(1, FooterKind::Sum, ColumnFormat::Quantity);
    set(2, FooterKind::Sum, ColumnFormat::Money);
    QCOMPARE(m.footerText(0), "合计");
    QCOMPARE(m.footerText(1), "0.5");            // five doubles of 0.1, exact
    // The footer takes the format of its column: five times 1.10 shows as money here and in
    // capital words after the next change.
    QCOMPARE(m.footerText(2), "￥5.50");
    set(2, FooterKind::Sum, ColumnFormat::ChineseCapital);
    QCOMPARE(m.footerText(2), "伍元伍角整");
    set(0, FooterKind::Count, ColumnFormat::Text);
    QCOMPARE(m.footerText(0), "6");

    // An edit changes the sum at once.
    m.setEditable(true);
    QVERIFY(m.setData(m.index(0, 1), "2.9"));
    // The sum was 0.5; taking out the old 0.1 and adding 2.9 gives 3.3.
    QCOMPARE(m.footerText(1), "3.3");
    QVERIFY(!m.setData(m.index(0, 1), "abc"));   // refused, the sum stays
    QCOMPARE(m.footerText(1), "3.3");
    m.fetchAll();
    QCOMPARE(m.rowCount(), 6);
}

// No widget is used here, so the application is made without a GUI.
QTEST_GUILESS_MAIN(TstGridFormat)
#include "tst_gridformat.moc"
