/*
 * Checks the fixed sales reports by their cells, mostly on each database engine in turn. A typical
 * test fetches its engine, skips if that engine can't be used, opens a test catalog and seeds
 * bills through the fixture. It then passes the value made by one of the ...Run builders to
 * runFixedReport and compares the resulting grid as text. Small hand-made bills pin down single
 * rules such as day limits, rounding and shares. One seeded month is shared by the grouping test
 * and by the golden files, so a change to that seed moves both.
 */
#include "core/logic/Errors.h"
#include "reports/logic/FixedReports.h"
#include "reports/tests/SalesFixture.h"
#include "testsupport/TestCatalog.h"

#include <QFile>
#include <QTest>

using namespace reports;
using namespace reports_test;
using core::Db;
using core::GridRows;
using core::Money;
using testsupport::TestCatalog;

namespace {

// The time must match HH:mm:ss exactly. QDateTime takes midnight when the date is valid and the
// time isn't, so a mistyped time would shift a bill without an error.
QDateTime at(int y, int mo, int d, const char* hms)
{
    return QDateTime(QDate(y, mo, d), QTime::fromString(QString::fromLatin1(hms), QStringLiteral("HH:mm:ss")));
}

// Makes cells comparable as strings. Money is shown with four decimals, so an expected "2.0000"
// also tells that the cell holds Money, while "130.00" or "4" in the time slot report comes from a
// cell of another type. Date-times get a fixed format, as the default conversion would write them
// differently.
QString text(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(4);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

QString cell(const GridRows& g, int row, const char* field)
{
    return text(cellOf(g, row, QString::fromLatin1(field)));
}

// One line per row, the fields given, for the golden files.
QString dump(const GridRows& g, const QStringList& fields)
{
    // The header line makes the field list and its order part of the golden text; a grid without
    // rows still gives this line.
    QStringList lines{fields.join(QLatin1Char('|'))};
    for (int r = 0; r < g.rows; ++r) {
        QStringList cells;
        for (const QString& f : fields)
            cells << text(cellOf(g, r, f));
        lines << cells.join(QLatin1Char('|'));
    }
    // The text ends with a line feed, so a golden file must end with one too.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ReportPeriod month(int y, int mo)
{
    // The last day is found by going one month on and one day back: 1 March, 1 April, 31 March.
    // This needs no table of month lengths and also works in December.
    const QDate first(y, mo, 1);
    return reportPeriod(first, QStringLiteral("00:00:00"), first.addMonths(1).addDays(-1), QStringLiteral("23:59:59"));
}

// A month of sales: three dishes of two types and two departments, a bill discount, a line
// with its own rate, returns, gifts and voids, a void bill and a walk-out, a bill paid at
// 23:59:59 and one paid after midnight.
void seedMonth(Db& db)
{
    // The first two dishes name the same type, so the second call reuses the type row made by the
    // first. Each dish names a department of its own.
    const qint64 fish = addDish(db, "CP01", "清蒸鱼", "01热菜", "热厨", "30");
    const qint64 soup = addDish(db, "CP02", "例汤", "01热菜", "汤厨", "4");
    const qint64 beer = addDish(db, "JS01", "啤酒", "02酒水", "吧台", "5");
    struct Day
    {
        int day;
        const char* opened;
        const char* paid;
        int paidDayOffset;
        int guests;
        const char* total;
        const char* gath;
        const char* change;
        int kType;
        const char* discount;
    };
    // Takings less change give the total in each row, for example 200 − 12 = 188 and 261 − 0.75 =
    // 260.25. With the void bill left out, five bills count, with discounts 1, 0.9, 1, 0.88 and 1.
    const Day days[] = {
        {1, "11:30:00", "12:40:00", 0, 4, "188", "200", "12", 0, "1"},
        {1, "18:00:00", "23:59:59", 0, 2, "96.5", "96.5", "0", 0, "0.9"},
        {2, "12:00:00", "13:00:00", 0, 3, "77.35", "80", "2.65", 2, "1"},   // walked out: counts
        {2, "19:00:00", "20:00:00", 0, 6, "500", "500", "0", 1, "1"},       // void: never counts
        {3, "22:30:00", "00:45:00", 1, 5, "260.25", "261", "0.75", 0, "0.88"},
        {15, "12:00:00", "12:30:00", 0, 1, "33.33", "33.33", "0", 0, "1"},
    };
    int n = 0;
    for (const Day& d : days) {
        BillSeed b;
        // n is raised here, before the tests of n == 1 below, so the bills are M1 to M6 and only
        // M1 gets a pay of 10 and a service charge of 8.8.
        b.bno = QStringLiteral("M%1").arg(++n);
        b.opened = at(2026, 3, d.day, d.opened);
        // The offset is added to the day of the month with no carry, so the sum has to stay within
        // March: day 3 with offset 1 is paid on 4 March.
        b.paid = at(2026, 3, d.day + d.paidDayOffset, d.paid);
        b.guests = d.guests;
        b.xfTotal = d.total;
        b.total = d.total;
        b.gathTotal = d.gath;
        b.change = d.change;
        b.kType = d.kType;
        b.discount = d.discount;
        b.pay = n == 1 ? "10" : "0";
        b.service = n == 1 ? "8.8" : "0";
        const qint64 bill = addBill(db, b);
        // All six bills get the same three lines, so expected line sums are simple multiples of
        // five. The line totals come to 180.5 and don't add up to the bill totals; figures taken
        // from bills and from lines can't be checked against each other here.
        addLine(db, bill, {fish, "CP01", "清蒸鱼", "2", "120", "136", "1", "0", "0", "0", "3"});
        addLine(db, bill, {soup, "CP02", "例汤", "3", "24.5", "24.5", "0.85", "1", "0", "0"});
        addLine(db, bill, {beer, "JS01", "啤酒", "6", "36", "36", "1", "0", "1", "1"});
    }
    // A line whose dish is gone still counts, under no type and no department.
    BillSeed orphan;
    orphan.bno = QStringLiteral("M99");
    orphan.opened = at(2026, 3, 20, "12:00:00");
    orphan.paid = at(2026, 3, 20, "12:30:00");
    // The key 999999 must stay unused by the dishes. The line brings a fourth row, XX01, into the
    // groupings, while the bill itself keeps the default total of 100.
    addLine(db, addBill(db, orphan), {999999, "XX01", "停售菜", "1", "18", "18"});
}

// A file that can't be opened yields a message in place of its content, so the caller's comparison
// fails and shows which file is missing. The path depends on KALO_SOURCE_DIR. The file is read
// without text translation, so its line endings must be plain line feeds.
QString golden(const QString& name)
{
    QFile f(QString::fromLocal8Bit(qgetenv("KALO_SOURCE_DIR")) + QStringLiteral("/reports/tests/golden/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(missing golden file %1)").arg(name);
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Qt Test runs a slot once for each row made by its namesake ending in _data. Where the engine is
// the only thing that varies, that function just calls engineRows(). The slot
// startAfterEndIsRefused has no rows because it opens no catalog.
class TstFixedReports : public QObject
{
    Q_OBJECT
private slots:
    void timeSlots_data();
    void timeSlots();
    void daysAndNextMorning_data() { testsupport::engineRows(); }
    void daysAndNextMorning();
    void monthsAcrossTheYear_data() { testsupport::engineRows(); }
    void monthsAcrossTheYear();
    void startAfterEndIsRefused();
    void summaryWithoutBills_data() { testsupport::engineRows(); }
    void summaryWithoutBills();
    void groupings_data();
    void groupings();
    void dishShares_data() { testsupport::engineRows(); }
    void dishShares();
    void goldenMonth_data();
    void goldenMonth();
};

void TstFixedReports::timeSlots_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // The values follow the order of the columns after engine: hours, rows, first, last. A
        // slot ending at midnight is labelled 00:00.
        row("1 hour") << 1 << 24 << "00:00--01:00" << "23:00--00:00";
        // Only whole slots are kept: 24 / 5 gives 4, the last one ends at 20:00 and the remaining
        // four hours have no row.
        row("5 hours leave the evening out") << 5 << 4 << "00:00--05:00" << "15:00--20:00";
        row("24 hours") << 24 << 1 << "00:00--00:00" << "00:00--00:00";
        row("0 is taken as 1") << 0 << 24 << "00:00--01:00" << "23:00--00:00";
    });
}

// The opening time decides whether and where a bill counts: the one opened on the 5th and paid at
// midnight is in, the one opened the evening before and paid on the 5th is out. The amounts differ
// within a bill so that the columns can be told apart.
void TstFixedReports::timeSlots()
{
    QFETCH(QString, engine);
    QFETCH(int, hours);
    QFETCH(int, rows);
    QFETCH(QString, first);
    QFETCH(QString, last);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const QDate day(2026, 3, 5);
    // Opened 23:10, at table 48 minutes: the last slot of the day; another bill at 12:00,
    // 2 hours, 3 guests; one of the day before and a void bill never count.
    BillSeed late{QStringLiteral("L"), at(2026, 3, 5, "23:10:00"), at(2026, 3, 6, "00:00:00"), 4, "120", "0", "130", "130"};
    addBill(db, late);
    BillSeed noon{QStringLiteral("N"), at(2026, 3, 5, "12:00:00"), at(2026, 3, 5, "14:00:00"), 3, "100", "0", "100", "120", "20"};
    addBill(db, noon);
    addBill(db, {QStringLiteral("Y"), at(2026, 3, 4, "23:30:00"), at(2026, 3, 5, "00:30:00"), 9, "900", "0", "900", "900"});
    BillSeed voided{QStringLiteral("V"), at(2026, 3, 5, "12:30:00"), at(2026, 3, 5, "13:00:00"), 9, "900", "0", "900", "900"};
    // The positional list above stops at gathTotal, so the type is set by name. Counted by
    // mistake, this bill would raise the noon slot to two bills.
    voided.kType = 1;
    addBill(db, voided);

    const GridRows g = runFixedReport(db, timeSaleRun(day, hours)).main;
    // QCOMPARE leaves the test on a mismatch, so the row indexes used below are valid once this
    // has passed.
    QCOMPARE(g.rows, rows);
    QCOMPARE(cell(g, 0, "T1"), first);
    QCOMPARE(cell(g, rows - 1, "T1"), last);
    // T2 adds up guests. One slot for the whole day holds 4 + 3 = 7; otherwise the first slot is
    // empty, which also shows that the bill paid at 00:30 isn't placed by its payment time.
    QCOMPARE(cell(g, 0, "T2"), QString::fromLatin1(hours == 24 ? "7" : "0"));
    if (hours == 1 || hours == 0) {
        const int lastRow = rows - 1;
        QCOMPARE(cell(g, lastRow, "T2"), QStringLiteral("4"));
        QCOMPARE(cell(g, lastRow, "T3"), QStringLiteral("1"));
        QCOMPARE(cell(g, lastRow, "T4"), QStringLiteral("2"));        // 50 minutes: 50/1440 days × 60
        QCOMPARE(cell(g, lastRow, "T6"), QStringLiteral("130.00"));
        QCOMPARE(cell(g, lastRow, "T8"), QStringLiteral("33"));       // 130 / 4 = 32.5, to a whole number
        QCOMPARE(cell(g, lastRow, "D2"), QStringLiteral("2026-03-06 00:00:00"));
        // With one-hour slots the row index equals the starting hour, so row 12 is 12:00--13:00.
        // The bill is counted there once, though it lasted until 14:00.
        QCOMPARE(cell(g, 12, "T3"), QStringLiteral("1"));
        QCOMPARE(cell(g, 12, "T4"), QStringLiteral("5"));             // 2 hours: 120/1440 × 60
        QCOMPARE(cell(g, 12, "T7"), QStringLiteral("100.00"));         // 0 + 120 − 20
        // A slot without bills shows a plain "0", even in the columns that otherwise have two
        // decimals, and its average doesn't divide by zero guests.
        for (const char* f : {"T2", "T3", "T4", "T5", "T6", "T7", "T8"})
            QCOMPARE(cell(g, 5, f), QStringLiteral("0"));
    }
    if (hours == 5)
        QCOMPARE(cell(g, 2, "T3"), QStringLiteral("1"));              // 10:00--15:00 holds the noon bill
    if (hours == 24) {
        QCOMPARE(cell(g, 0, "T3"), QStringLiteral("2"));
        // T5 adds up XFTotal, 120 + 100; the Total column would have given 230.
        QCOMPARE(cell(g, 0, "T5"), QStringLiteral("220.00"));
    }
}

// Here the payment time places a bill, not the opening time. Bill B is opened on 1 March and paid
// at 01:30 on the 2nd, so it moves between rows depending on the daily time window.
void TstFixedReports::daysAndNextMorning()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, {QStringLiteral("A"), at(2026, 3, 1, "21:00:00"), at(2026, 3, 1, "23:59:59"), 2, "50", "0", "50", "50"});
    addBill(db, {QStringLiteral("B"), at(2026, 3, 1, "23:00:00"), at(2026, 3, 2, "01:30:00"), 3, "90", "0", "90", "95", "5"});
    addBill(db, {QStringLiteral("C"), at(2026, 3, 2, "12:00:00"), at(2026, 3, 2, "13:00:00"), 1, "10", "0", "10", "10"});
    addBill(db, {QStringLiteral("D"), at(2026, 3, 3, "23:00:00"), at(2026, 3, 4, "02:00:00"), 4, "70", "0", "70", "70"});

    // With false as the last argument each day's window closes on the same day. Bill B then
    // belongs to 2 March, and bill D, paid on the 4th, is in no row.
    const GridRows same = runFixedReport(db, dateSaleRun(QDate(2026, 3, 1), QDate(2026, 3, 3), QStringLiteral("00:00:00"),
                                                         QStringLiteral("23:59:59"), false)).main;
    QCOMPARE(same.rows, 3);
    QCOMPARE(cell(same, 0, "T1"), QStringLiteral("2026-03-01"));
    QCOMPARE(cell(same, 2, "T1"), QStringLiteral("2026-03-03"));
    QCOMPARE(cell(same, 0, "N2"), QStringLiteral("1.0000"));      // paid at 23:59:59: its own day
    QCOMPARE(cell(same, 1, "N2"), QStringLiteral("2.0000"));
    QCOMPARE(cell(same, 1, "N4"), QStringLiteral("100.0000"));
    QCOMPARE(cell(same, 1, "N5"), QStringLiteral("100.0000"));    // 95 − 5 + 10
    QCOMPARE(cell(same, 1, "N6"), QStringLiteral("25.0000"));     // 100 / 4 guests
    // A day without bills keeps its row, and its average per guest is zero rather than a failed
    // division.
    QCOMPARE(cell(same, 2, "N2"), QStringLiteral("0.0000"));
    QCOMPARE(cell(same, 2, "N6"), QStringLiteral("0.0000"));

    // With true the end time lies on the following morning: the row of 1 March runs from 22:00 to
    // 02:00 on the 2nd and takes in bills A and B.
    const GridRows night = runFixedReport(db, dateSaleRun(QDate(2026, 3, 1), QDate(2026, 3, 3), QStringLiteral("22:00:00"),
                                                          QStringLiteral("02:00:00"), true)).main;
    QCOMPARE(night.rows, 3);
    QCOMPARE(cell(night, 0, "N2"), QStringLiteral("2.0000"));     // 23:59:59 and 01:30 next morning
    QCOMPARE(cell(night, 0, "N1"), QStringLiteral("5.0000"));
    QCOMPARE(cell(night, 1, "N2"), QStringLiteral("0.0000"));     // noon is outside 22:00–02:00
    QCOMPARE(cell(night, 2, "N2"), QStringLiteral("1.0000"));     // 02:00:00 the next morning is in
    QCOMPARE(cell(night, 2, "N3"), QStringLiteral("70.0000"));
}

void TstFixedReports::monthsAcrossTheYear()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addBill(db, {QStringLiteral("A"), at(2010, 11, 30, "20:00:00"), at(2010, 11, 30, "23:59:59"), 2, "10.005", "0", "10.005", "10"});
    addBill(db, {QStringLiteral("B"), at(2011, 1, 31, "20:00:00"), at(2011, 2, 1, "00:00:00"), 3, "20", "0", "20", "20"});
    const GridRows g = runFixedReport(db, monthSaleRun(QDate(2010, 11, 15), QDate(2011, 2, 3), QStringLiteral("00:00:00"),
                                                       QStringLiteral("23:59:59"))).main;
    // Every month the range touches has a row, including December, in which nothing was paid.
    QCOMPARE(g.rows, 4);
    const char* const months[] = {"2010-11", "2010-12", "2011-01", "2011-02"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(cell(g, i, "T1"), QString::fromLatin1(months[i]));
    QCOMPARE(cell(g, 1, "D2"), QStringLiteral("2010-12-31 00:00:00"));
    // D2 is the last day of the month, even though the range asked for ends on 3 February.
    QCOMPARE(cell(g, 3, "D2"), QStringLiteral("2011-02-28 00:00:00"));
    QCOMPARE(cell(g, 0, "N3"), QStringLiteral("10.0100"));        // rounded to cents (half away from zero)
    QCOMPARE(cell(g, 0, "N7"), QStringLiteral("0.0100"));         // total − takings
    // The difference follows from the rounded total: 10.01 − 10 = 0.01.
    QCOMPARE(cell(g, 2, "N2"), QStringLiteral("0.0000"));
    QCOMPARE(cell(g, 3, "N2"), QStringLiteral("1.0000"));         // paid at midnight of 1 February
}

// The builders themselves refuse the range, before any report is run, so neither a catalog nor an
// engine is needed. Only a UserError is caught; another exception type would not pass as a
// refusal.
void TstFixedReports::startAfterEndIsRefused()
{
    for (int report : {kDateSale, kMonthSale}) {
        try {
            if (report == kDateSale)
                dateSaleRun(QDate(2026, 3, 2), QDate(2026, 3, 1), QStringLiteral("00:00:00"), QStringLiteral("23:59:59"), false);
            else
                monthSaleRun(QDate(2026, 3, 2), QDate(2026, 3, 1), QStringLiteral("00:00:00"), QStringLiteral("23:59:59"));
            QFAIL("a start after the end must be refused");
        } catch (const core::UserError& e) {
            QCOMPARE(e.messageNumber(), QStringLiteral("1082"));
        }
    }
}

void TstFixedReports::summaryWithoutBills()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    const FixedResult r = runFixedReport(cat.db(), saleCollectRun(month(2026, 3)));
    // The nine rows are fixed lines of the summary and appear without sales, whereas the two side
    // grids have a row only for what was sold.
    QCOMPARE(r.main.rows, 9);
    QCOMPARE(cell(r.main, 0, "T1"), QStringLiteral("总单数:"));
    // text() gives "0.0000" only for a Money value, so sums over no bills must arrive as zero and
    // not as null.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(cell(r.main, i, "N1"), QStringLiteral("0.0000"));
    QCOMPARE(cell(r.main, 0, "N2"), QStringLiteral("0.0000"));
    QCOMPARE(cell(r.main, 1, "N2"), QStringLiteral("0.0000"));
    QCOMPARE(r.byDepartment.rows, 0);
    QCOMPARE(r.byType.rows, 0);
}

void TstFixedReports::groupings_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QString>("first");       // the first row's grouping column and dish
    QTest::addColumn<int>("rows");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // Four rows in each grouping: the three dishes and XX01. By type or department XX01 comes
        // first with an empty name, hence "|XX01". The grouping travels as an int and is turned
        // back into the enum in the test.
        row("by dish") << int(SaleGrouping::Dish) << "CP01" << 4;
        row("by dish type") << int(SaleGrouping::DishType) << "|XX01" << 4;
        row("by department") << int(SaleGrouping::Department) << "|XX01" << 4;
    });
}

void TstFixedReports::groupings()
{
    QFETCH(QString, engine);
    QFETCH(int, grouping);
    QFETCH(QString, first);
    QFETCH(int, rows);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    seedMonth(cat.db());
    const auto g = SaleGrouping(grouping);
    const GridRows r = runFixedReport(cat.db(), saleStatisticsRun(month(2026, 3), g)).main;
    QCOMPARE(r.rows, rows);
    // By dish the code alone is compared; otherwise the group name is put before it, so the check
    // covers both the order of the groups and the dish within.
    const QString head = g == SaleGrouping::Dish ? cell(r, 0, "C_ID")
                                                 : cell(r, 0, g == SaleGrouping::DishType ? "TName" : "DepCName") +
                                                       QLatin1Char('|') + cell(r, 0, "C_ID");
    QCOMPARE(head, first);
    // The fish: 5 counted bills × 2, and (120 + 3) × the bill's discount, as its line rate
    // is 1: 123 × (1 + 0.9 + 1 + 0.88 + 1) = 587.94.
    for (int i = 0; i < r.rows; ++i)
        if (cell(r, i, "C_ID") == QLatin1String("CP01")) {
            // 2 in each of five counted bills. Including the void bill would give 12.
            QCOMPARE(cell(r, i, "Amount"), QStringLiteral("10.0000"));
            QCOMPARE(cell(r, i, "SAmount"), QStringLiteral("10.0000"));
            QCOMPARE(cell(r, i, "sTotal"), QStringLiteral("587.9400"));
        } else if (cell(r, i, "C_ID") == QLatin1String("CP02")) {
            // The soup has its own rate: its total already carries it, so no factor.
            QCOMPARE(cell(r, i, "SAmount"), QStringLiteral("10.0000"));   // 15 − 5 returned
            // 24.5 × 5. If the bill discounts were applied as well, the sum would be 24.5 × 4.78 =
            // 117.11.
            QCOMPARE(cell(r, i, "sTotal"), QStringLiteral("122.5000"));
        } else if (cell(r, i, "C_ID") == QLatin1String("JS01")) {
            QCOMPARE(cell(r, i, "SAmount"), QStringLiteral("20.0000"));   // 30 − 5 given − 5 voided
        }
    // Row 0 is the line without a type, so the first named type starts at row 1.
    if (g == SaleGrouping::DishType)
        QCOMPARE(cell(r, 1, "TName"), QStringLiteral("01热菜"));
}

void TstFixedReports::dishShares()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 a = addDish(db, "A1", "甲", "01热菜", "热厨", "4");
    const qint64 b = addDish(db, "B1", "乙", "01热菜", "热厨", "1");
    BillSeed bill{QStringLiteral("S"), at(2026, 3, 5, "12:00:00"), at(2026, 3, 5, "13:00:00")};
    bill.discount = "0.5";
    const qint64 k = addBill(db, bill);
    // 4 sold less 1 returned leaves 3. The line's own rate is 1, so the bill's 0.5 applies and 40
    // becomes 20.
    addLine(db, k, {a, "A1", "甲", "4", "40", "40", "1", "1"});     // 3 net, factor 0.5
    addLine(db, k, {b, "B1", "乙", "6", "30", "30", "0.8"});        // 6 net, own rate: factor 1
    const GridRows r = runFixedReport(db, dishEvaluationRun(month(2026, 3))).main;
    QCOMPARE(r.rows, 2);
    // Q = 10 gross; A = 20 + 30 = 50; P = 70 − (3×4 + 6×1) = 52.
    QCOMPARE(cell(r, 0, "SAmount"), QStringLiteral("3.0000"));
    // sTotal stays at 40, before the bill discount, while the share and the profit below are
    // worked out from the discounted 20.
    QCOMPARE(cell(r, 0, "sTotal"), QStringLiteral("40.0000"));
    // Net over gross quantity: 3 / 10. The next share is 20 / 50.
    QCOMPARE(cell(r, 0, "ARate"), QStringLiteral("0.3000"));
    QCOMPARE(cell(r, 0, "TRate"), QStringLiteral("0.4000"));
    QCOMPARE(cell(r, 0, "MaoLi"), QStringLiteral("8.0000"));       // 20 − 12
    // 8 / 52 is about 0.1538; the share is rounded to two decimals before it is shown with four.
    QCOMPARE(cell(r, 0, "MRate"), QStringLiteral("0.1500"));       // 8 / 52
    QCOMPARE(cell(r, 1, "ARate"), QStringLiteral("0.6000"));
    QCOMPARE(cell(r, 1, "TRate"), QStringLiteral("0.6000"));
    QCOMPARE(cell(r, 1, "MaoLi"), QStringLiteral("24.0000"));      // 30 − 6
    // The shares of quantity need not add up to 1: 3 and 6 of a gross 10.
    const GridRows found = filterDishEvaluation(r, QStringLiteral("b"), QString());
    // The lower-case "b" finds code B1, so case doesn't matter. The filter works on the grid
    // already fetched and needs no database.
    QCOMPARE(found.rows, 1);
    QCOMPARE(cell(found, 0, "C_Name"), QStringLiteral("乙"));
    // The search text is compared as it stands, quotes included, and no dish matches it.
    QCOMPARE(filterDishEvaluation(r, QStringLiteral("A1' OR '1'='1"), QString()).rows, 0);
    // Two empty texts mean no filter, and both rows stay.
    QCOMPARE(filterDishEvaluation(r, QString(), QString()).rows, 2);
}

void TstFixedReports::goldenMonth_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("report");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // Each name serves as row label, as the choice of report and as the golden file's base
        // name. The file name has no engine in it, so all engines must give identical text.
        for (const char* r : {"207", "302", "302-departments", "302-types", "303-dish", "303-type", "303-department"})
            row(r) << r;
    });
}

void TstFixedReports::goldenMonth()
{
    QFETCH(QString, engine);
    QFETCH(QString, report);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    seedMonth(db);
    QString out;
    const QStringList day = {QStringLiteral("T1"), QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"),
                             QStringLiteral("N4"), QStringLiteral("N5"), QStringLiteral("N6"), QStringLiteral("N7")};
    const QStringList sums = {QStringLiteral("Amount"), QStringLiteral("TuiAmount"), QStringLiteral("SongAmount"),
                              QStringLiteral("FeiAmount"), QStringLiteral("SAmount"), QStringLiteral("sYTotal"),
                              QStringLiteral("sTotal")};
    if (report == QLatin1String("207")) {
        out = dump(runFixedReport(db, dateSaleRun(QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("00:00:00"),
                                                  QStringLiteral("23:59:59"), false)).main, day);
    } else if (report.startsWith(QLatin1String("302"))) {
        // One run yields the summary and both side grids; the report name only picks which of them
        // is dumped.
        const FixedResult r = runFixedReport(db, saleCollectRun(month(2026, 3)));
        const QStringList side{QStringLiteral("Amount"), QStringLiteral("YTotal"), QStringLiteral("Total")};
        if (report == QLatin1String("302"))
            out = dump(r.main, {QStringLiteral("T1"), QStringLiteral("N1"), QStringLiteral("N2")});
        else if (report == QLatin1String("302-departments"))
            out = dump(r.byDepartment, QStringList{QStringLiteral("depCName")} + side);
        else
            out = dump(r.byType, QStringList{QStringLiteral("TName")} + side);
    } else {
        // Any name not matched here falls to the grouping by dish, which is how "303-dish" gets
        // there.
        const SaleGrouping g = report == QLatin1String("303-type")         ? SaleGrouping::DishType
                               : report == QLatin1String("303-department") ? SaleGrouping::Department
                                                                          : SaleGrouping::Dish;
        QStringList fields{QStringLiteral("C_ID"), QStringLiteral("C_Name")};
        if (g == SaleGrouping::DishType)
            fields.prepend(QStringLiteral("TName"));
        if (g == SaleGrouping::Department)
            fields.prepend(QStringLiteral("DepCName"));
        out = dump(runFixedReport(db, saleStatisticsRun(month(2026, 3), g)).main, fields + sums);
    }
    // The variable only has to be set; its value isn't looked at. The file is then overwritten and
    // read back below, so such a run compares the output with itself. With several engines the
    // last one run leaves its text.
    if (qEnvironmentVariableIsSet("KALO_WRITE_GOLDEN")) {
        // The file object lives in this block only, so it is flushed and closed before golden()
        // opens the same path.
        QFile f(QString::fromLocal8Bit(qgetenv("KALO_SOURCE_DIR")) + QStringLiteral("/reports/tests/golden/") + report + QStringLiteral(".txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(out.toUtf8());
    }
    QCOMPARE(out, golden(report + QStringLiteral(".txt")));
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included after it because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstFixedReports)
#include "tst_fixedreports.moc"
