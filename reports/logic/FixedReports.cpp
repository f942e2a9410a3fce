/*
 * Turns reads of bills and bill lines into the rows of the fixed sales reports. A run function
 * returns the SQL with its bound values together with a build function, which makes the result
 * from the rows read and does not touch the database itself. Build functions find their reads by
 * statement order and their cells by column number, so a select list and the code that reads it
 * must change together. They capture what they need by value, because they are called after the
 * function that made them has returned.
 */
#include "reports/logic/FixedReports.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/Takings.h"

#include <QHash>
#include <map>
#include <tuple>

namespace reports {

using core::GridRows;
using core::Money;
using core::Params;
using core::Statement;
using core::UserError;

namespace {

// Void and merged bills are left out; walk-outs and open bills count.
const QString kCounted = QStringLiteral("COALESCE(m.KType, 0) <> 1");

// The bill columns the series reports read, in this order.
const QString kBillColumns = QStringLiteral(
    "m.X_Date, m.GathDate, m.MNum, m.XFTotal, m.Pay, m.Total, m.GathTotal, m.Return");
// The values are column numbers into kBillColumns, so a column added, dropped or moved there must
// be matched here. cBillCols stands last and so equals the number of columns, 8.
enum BillCol { cXDate, cGathDate, cMNum, cXFTotal, cPay, cTotal, cGathTotal, cReturn, cBillCols };

// Cells lie row after row in one flat list: row 2, column 3 of an 8-column grid is cell 2 * 8 + 3
// = 19. SUM yields NULL when it has no values to add, so NULL is read as zero.
Money moneyAt(const GridRows& g, int row, int col)
{
    const QVariant& v = g.cells[qsizetype(row) * g.fields.size() + col];
    return v.isNull() ? Money() : Money::fromVariant(v);
}
// The reference points into the grid, which must outlive it; row and column have to be in range.
const QVariant& at(const GridRows& g, int row, int col)
{
    return g.cells[qsizetype(row) * g.fields.size() + col];
}

// The sums of the bills of one row of a series report.
struct BillSums
{
    qint64 guests = 0;
    int bills = 0;
    qint64 secondsAtTable = 0;
    Money sales, total, takings;

    // Adds one bill read with kBillColumns. With Pay 20, Total 100, GathTotal 150 and Return 50,
    // total grows by 20 + 100 = 120 and takings by 20 + 150 - 50 = 120. dayGroups repeats both
    // formulas on summed columns, so a change here belongs there too.
    void add(const GridRows& g, int r)
    {
        guests += at(g, r, cMNum).toLongLong();
        ++bills;
        const QDateTime opened = core::parseDbDateTime(at(g, r, cXDate));
        const QDateTime paid = core::parseDbDateTime(at(g, r, cGathDate));
        // A bill without a payment time still counts in guests, bills and money, but adds no time
        // at table.
        if (opened.isValid() && paid.isValid())
            secondsAtTable += opened.secsTo(paid);
        sales += moneyAt(g, r, cXFTotal);
        total += moneyAt(g, r, cPay) + moneyAt(g, r, cTotal);
        takings += moneyAt(g, r, cPay) + moneyAt(g, r, cGathTotal) - moneyAt(g, r, cReturn);
    }
};

// One row of the 17-column template: eight texts, seven figures and two date-times. What a report
// leaves unset reaches the grid as NULL.
struct RepTmpRow
{
    QString T[8];
    QVariant N[7];
    QDateTime D1, D2;
};

GridRows repTmpRows(const QList<RepTmpRow>& rows)
{
    // Types and cells must follow the order of repTmpFields(): T1 to T8, N1 to N7, then D1 and D2.
    // The grid is flat, so one cell too many or too few would shift whatever comes after it.
    GridRows g;
    g.fields = repTmpFields();
    for (int i = 0; i < 8; ++i)
        g.metaTypes.append(QMetaType::QString);
    for (int i = 0; i < 7; ++i)
        g.metaTypes.append(QMetaType::Double);
    g.metaTypes << QMetaType::QDateTime << QMetaType::QDateTime;
    for (const RepTmpRow& r : rows) {
        for (const QString& t : r.T)
            g.cells.append(t.isNull() ? QVariant() : QVariant(t));
        for (const QVariant& n : r.N)
            g.cells.append(n);
        g.cells.append(r.D1.isValid() ? QVariant(r.D1) : QVariant());
        g.cells.append(r.D2.isValid() ? QVariant(r.D2) : QVariant());
        ++g.rows;
    }
    return g;
}

QVariant money(Money m) { return QVariant::fromValue(m); }

// The day figures of 207 and 214 into N1 to N7.
void putDayFigures(RepTmpRow& row, const BillSums& s)
{
    // Total and takings are rounded before they are used further, so N7 is exactly the difference
    // of the N4 and N5 shown beside it. The total per guest also starts from the rounded total:
    // 100.00 for 3 guests gives 33.33, and a row without guests gives 0 instead of a division by
    // zero.
    const Money total = s.total.rounded(2);
    const Money takings = s.takings.rounded(2);
    row.N[0] = money(Money::fromInt(s.guests));
    row.N[1] = money(Money::fromInt(s.bills));
    row.N[2] = money(s.sales.rounded(2));
    row.N[3] = money(total);
    row.N[4] = money(takings);
    row.N[5] = money(s.guests == 0 ? Money() : (total / Money::fromInt(s.guests)).rounded(2));
    row.N[6] = money(total - takings);
}

// Gives an exclusive upper bound that still takes in the whole last second: an end time of
// 23:59:59 becomes 00:00:00 of the following day, to be compared with "<".
QDateTime endOfSecond(const QDate& day, const QString& typed, const QString& field)
{
    return tableservice::takingsTime(day, typed, field).addSecs(1);
}

// The bills paid in the range, summed per day of payment and per side of the day's two
// times, so a year is a few hundred rows: the text of a date-time is "YYYY-MM-DD HH:MM:SS"
// on both engines once cast, and its parts compare as text.
Statement paidByDay(const QDateTime& from, const QDateTime& to, const QTime& t1, const QTime& t2)
{
    // Characters 1 to 10 of the text are the date and 12 to 19 the time. The two flags are
    // computed independently: with a start of 10:00:00 and an end of 02:00:00, a payment at
    // 01:30:00 has afterStart 0 and beforeEnd 1. A day therefore comes back as at most four
    // groups, and the build functions decide from the flags where each belongs.
    const QString text = QStringLiteral("CAST(m.GathDate AS VARCHAR(19))");
    return {QStringLiteral("SELECT SUBSTR(%1, 1, 10) AS day, "
                           "CASE WHEN SUBSTR(%1, 12, 8) >= :t1 THEN 1 ELSE 0 END AS afterStart, "
                           "CASE WHEN SUBSTR(%1, 12, 8) <= :t2 THEN 1 ELSE 0 END AS beforeEnd, "
                           "SUM(m.MNum), COUNT(*), SUM(m.XFTotal), SUM(m.Pay), SUM(m.Total), SUM(m.GathTotal), "
                           "SUM(m.Return) FROM XFMaster m WHERE %2 AND m.GathDate >= :from AND m.GathDate < :to "
                           "GROUP BY 1, 2, 3")
                .arg(text, kCounted),
            {{QStringLiteral(":t1"), t1.toString(QStringLiteral("HH:mm:ss"))},
             {QStringLiteral(":t2"), t2.toString(QStringLiteral("HH:mm:ss"))},
             {QStringLiteral(":from"), from},
             {QStringLiteral(":to"), to}}};
}

// One group of paidByDay.
struct DayGroup
{
    QDate day;
    bool afterStart = false;
    bool beforeEnd = false;
    // secondsAtTable stays 0 here, as paidByDay does not read times at table.
    BillSums sums;
};

QList<DayGroup> dayGroups(const GridRows& g)
{
    QList<DayGroup> out;
    for (int r = 0; r < g.rows; ++r) {
        // The column numbers follow paidByDay's select list: 0 the day, 1 and 2 the flags, 3
        // guests, 4 bills, 5 XFTotal, 6 Pay, 7 Total, 8 GathTotal, 9 Return.
        DayGroup d;
        d.day = QDate::fromString(at(g, r, 0).toString(), QStringLiteral("yyyy-MM-dd"));
        d.afterStart = at(g, r, 1).toInt() != 0;
        d.beforeEnd = at(g, r, 2).toInt() != 0;
        d.sums.guests = at(g, r, 3).toLongLong();
        d.sums.bills = at(g, r, 4).toInt();
        d.sums.sales = moneyAt(g, r, 5);
        d.sums.total = moneyAt(g, r, 6) + moneyAt(g, r, 7);
        d.sums.takings = moneyAt(g, r, 6) + moneyAt(g, r, 8) - moneyAt(g, r, 9);
        out.append(d);
    }
    return out;
}

// Time at table is not carried over, since the day groups added here hold none.
void addSums(BillSums& to, const BillSums& s)
{
    to.guests += s.guests;
    to.bills += s.bills;
    to.sales += s.sales;
    to.total += s.total;
    to.takings += s.takings;
}

// The statements using these values include :from and exclude :to, so adjoining periods do not
// count a bill twice.
Params periodParams(const ReportPeriod& p)
{
    return {{QStringLiteral(":from"), p.from}, {QStringLiteral(":to"), p.to}};
}

// The lines of the bills opened in the period, with the factor 302 and 303 put on a line's
// amount: the bill's discount for a line sold at the full rate, 1 for a line with a rate of
// its own, which its Total already carries.
// Which catalogue tables a lines statement joins: none for the sums by dish, which the
// lines carry themselves, so a year of lines is not joined three times for nothing.
enum class Joins { None, Dish, DishTypeAndDepartment };
QString linesFrom(Joins joins)
{
    // The bill is joined in every case, because the filter, the period and kFactor read its
    // columns. The catalogue tables are joined with LEFT JOIN so that a line whose dish is no
    // longer found there keeps its amounts and just has NULL names or price.
    QString from = QStringLiteral(" FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID");
    if (joins != Joins::None)
        from += QStringLiteral(" LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID");
    if (joins == Joins::DishTypeAndDepartment)
        from += QStringLiteral(" LEFT JOIN B_DepartMentChuPin dep ON dep.Aut_ID = c.B_DepartMentChuPinAut_ID"
                               " LEFT JOIN B_ChuPinType ty ON ty.Aut_ID = c.B_ChuPinTypeAut_ID");
    return from + QStringLiteral(" WHERE %1 AND m.X_Date >= :from AND m.X_Date < :to").arg(kCounted);
}
// On a bill with discount 0.9, a line with disCount NULL or 1 gets 0.9, while a line with its own
// 0.8 gets 1. The same text goes into SELECT and GROUP BY, so the lines of one group share one
// factor and their sums can be multiplied by it after the read.
const QString kFactor = QStringLiteral(
    "CASE WHEN COALESCE(d.disCount, 1) = 1 THEN COALESCE(m.disCount, 1) ELSE 1 END");

// One single day, with both dates equal, passes; a date that is not valid is refused with the same
// number as a wrong order.
void checkOrder(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        throw UserError::numbered(1082);
}

// Each row must hold exactly as many values as there are fields, in field order, because the rows
// are joined into one flat list without a check.
GridRows makeRows(const QStringList& fields, const QList<int>& types, const QList<QVariantList>& rows)
{
    GridRows g;
    g.fields = fields;
    g.metaTypes = types;
    for (const QVariantList& r : rows) {
        g.cells += r;
        ++g.rows;
    }
    return g;
}

} // namespace

// repTmpRows fills its cells by this order, so the two must be changed together.
QStringList repTmpFields()
{
    return {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4"),
            QStringLiteral("T5"), QStringLiteral("T6"), QStringLiteral("T7"), QStringLiteral("T8"),
            QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"), QStringLiteral("N4"),
            QStringLiteral("N5"), QStringLiteral("N6"), QStringLiteral("N7"), QStringLiteral("D1"),
            QStringLiteral("D2")};
}

// The grids are handed over in statement order, which is how the build functions tell them apart.
FixedResult runFixedReport(core::Db& db, const FixedRun& run)
{
    QList<GridRows> read;
    for (const Statement& st : run.statements)
        read.append(core::readGridRows(db, st.sql, st.params));
    return run.build(read);
}

// Takes the first field whose name matches in any case, so "DepCName" also finds the summary's
// "depCName". An unknown field throws, but the row is not checked and must exist.
QVariant cellOf(const GridRows& rows, int row, const QString& field)
{
    for (int i = 0; i < rows.fields.size(); ++i)
        if (rows.fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return rows.cells[qsizetype(row) * rows.fields.size() + i];
    throw UserError(QStringLiteral("报表结果中没有字段“%1”").arg(field));
}

FixedRun timeSaleRun(const QDate& day, int hours)
{
    const int h = qBound(1, hours, 24);
    FixedRun run;
    run.statements.append(
        {QStringLiteral("SELECT %1 FROM XFMaster m WHERE %2 AND m.X_Date >= :from AND m.X_Date < :to").arg(kBillColumns, kCounted),
         {{QStringLiteral(":from"), QDateTime(day, QTime(0, 0))}, {QStringLiteral(":to"), QDateTime(day.addDays(1), QTime(0, 0))}}});
    run.build = [day, h](const QList<GridRows>& read) {
        const GridRows& bills = read.first();
        // Whole slots only: 5 hours give 24 / 5 = 4 slots up to 20:00, and a bill opened at 21:00
        // falls in slot 21 / 5 = 4, which the test below leaves out.
        const int slotCount = 24 / h;
        QList<BillSums> sums(slotCount);
        for (int r = 0; r < bills.rows; ++r) {
            const QDateTime opened = core::parseDbDateTime(at(bills, r, cXDate));
            // A count that does not divide 24 leaves the end of the day out.
            const int slot = opened.time().hour() / h;
            if (slot < slotCount)
                sums[slot].add(bills, r);
        }
        QList<RepTmpRow> rows;
        for (int i = 0; i < slotCount; ++i) {
            // The last slot may end at 24, which QTime does not accept. With 6 hours the fourth
            // slot has s = 18 and e = 24, so its label reads "18:00--00:00" and D2 becomes
            // midnight of the next day.
            const int s = h * i, e = h * (i + 1);
            RepTmpRow row;
            row.T[0] = QStringLiteral("%1:00--%2:00").arg(s, 2, 10, QLatin1Char('0')).arg(e % 24, 2, 10, QLatin1Char('0'));
            row.D1 = QDateTime(day, QTime(s, 0));
            row.D2 = QDateTime(e == 24 ? day.addDays(1) : day, QTime(e % 24, 0));
            const BillSums& b = sums[i];
            if (b.bills == 0) {
                for (int t = 1; t < 8; ++t)
                    row.T[t] = QStringLiteral("0");
            } else {
                // For T4, a full day of 86400 seconds divided by 1440 gives 60, and one hour gives
                // 3600 / 1440 = 2.5 before rounding to a whole number.
                row.T[1] = QString::number(b.guests);
                row.T[2] = QString::number(b.bills);
                // Days at table × 60, as the report has always shown it.
                row.T[3] = (Money::fromInt(b.secondsAtTable) / Money::fromInt(1440)).rounded(0).toString(0);
                row.T[4] = b.sales.rounded(2).toString(2);
                row.T[5] = b.total.rounded(2).toString(2);
                row.T[6] = b.takings.rounded(2).toString(2);
                // Bills can be entered without guests, so the division is guarded. The amount per
                // guest is rounded to a whole number here, unlike the two decimals of
                // putDayFigures.
                if (b.guests == 0) {
                    row.T[7] = QStringLiteral("0");
                } else {
                    const Money perGuest = (b.total / Money::fromInt(b.guests)).rounded(0);
                    row.T[7] = perGuest == Money() ? QString(QLatin1String("")) : perGuest.toString(0);
                }
            }
            rows.append(row);
        }
        return FixedResult{repTmpRows(rows), {}, {}};
    };
    return run;
}

FixedRun dateSaleRun(const QDate& from, const QDate& to, const QString& fromTime, const QString& toTime, bool nextDay)
{
    checkOrder(from, to);
    const QTime t1 = tableservice::takingsTime(from, fromTime, QStringLiteral("开始时间")).time();
    const QDateTime lastEnd = endOfSecond(nextDay ? to.addDays(1) : to, toTime, QStringLiteral("结束时间"));
    // Taking the added second off again gives the end time itself for the inclusive comparison in
    // SQL, while lastEnd remains the exclusive end of the range read.
    const QTime t2 = lastEnd.addSecs(-1).time();
    FixedRun run;
    run.statements.append(paidByDay(QDateTime(from, t1), lastEnd, t1, t2));
    run.build = [from, to, nextDay](const QList<GridRows>& read) {
        // Both ends count, so equal dates give one row.
        const int days = int(from.daysTo(to)) + 1;
        QList<BillSums> sums(days);
        // Drops sums that fall outside the report. With "次日" a payment on the first morning can
        // point to the day before `from`, which is index -1.
        const auto addTo = [&](const QDate& d, const BillSums& s) {
            const qint64 i = from.daysTo(d);
            if (i >= 0 && i < days)
                addSums(sums[int(i)], s);
        };
        // A day's window runs from its start time to its end time, of the next morning with
        // "次日": a bill paid after the start counts in its own day, one paid up to the end
        // time in the day before.
        for (const DayGroup& g : dayGroups(read.first())) {
            // Within one day a payment must pass both times, so a start later than the end matches
            // nothing and leaves the rows at zero.
            if (!nextDay) {
                if (g.afterStart && g.beforeEnd)
                    addTo(g.day, g.sums);
                continue;
            }
            // With 10:00 to 02:00, a payment on the 2nd at 01:30 goes to the 1st and one at 12:00
            // stays on the 2nd. The two tests are not exclusive: if the end time is not before the
            // start time, the windows of neighbouring days overlap and a payment in the overlap
            // counts in both.
            if (g.afterStart)
                addTo(g.day, g.sums);
            if (g.beforeEnd)
                addTo(g.day.addDays(-1), g.sums);
        }
        QList<RepTmpRow> rows;
        // A day without bills still gets its row, with zero figures.
        for (int i = 0; i < days; ++i) {
            RepTmpRow row;
            const QDate d = from.addDays(i);
            row.T[0] = d.toString(QStringLiteral("yyyy-MM-dd"));
            row.D1 = QDateTime(d, QTime(0, 0));
            putDayFigures(row, sums[i]);
            rows.append(row);
        }
        return FixedResult{repTmpRows(rows), {}, {}};
    };
    return run;
}

FixedRun monthSaleRun(const QDate& from, const QDate& to, const QString& fromTime, const QString& toTime)
{
    // The order is checked on the days as given, before they are widened to whole months, so a
    // later day of the same month as `from` is still refused.
    checkOrder(from, to);
    const QDate first(from.year(), from.month(), 1);
    const QDate last(to.year(), to.month(), 1);
    const QTime t1 = tableservice::takingsTime(from, fromTime, QStringLiteral("开始时间")).time();
    // One month on and one day back from the 1st is the last day of that month, whatever its
    // length.
    const QDateTime end = endOfSecond(last.addMonths(1).addDays(-1), toTime, QStringLiteral("结束时间"));
    const QTime t2 = end.addSecs(-1).time();
    FixedRun run;
    run.statements.append(paidByDay(QDateTime(first, t1), end, t1, t2));
    run.build = [first, last](const QList<GridRows>& read) {
        // November to February of the next year is 1 * 12 + 2 - 11 + 1 = 4 months. The index of a
        // group below uses the same sum without the final 1.
        const int months = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
        QList<BillSums> sums(months);
        // A month runs from its first day's start time to its last day's end time.
        for (const DayGroup& g : dayGroups(read.first())) {
            const int i = (g.day.year() - first.year()) * 12 + g.day.month() - first.month();
            if (i < 0 || i >= months)
                continue;
            // The two times matter on the month's first and last day alone; days between count
            // whole. With a start of 10:00, a payment on the 1st at 09:00 is left out and is not
            // moved to the month before.
            if (g.day.day() == 1 && !g.afterStart)
                continue;
            if (g.day.day() == g.day.daysInMonth() && !g.beforeEnd)
                continue;
            addSums(sums[i], g.sums);
        }
        QList<RepTmpRow> rows;
        for (int i = 0; i < months; ++i) {
            const QDate m = first.addMonths(i);
            RepTmpRow row;
            row.T[0] = m.toString(QStringLiteral("yyyy-MM"));
            row.D1 = QDateTime(m, QTime(0, 0));
            row.D2 = QDateTime(m.addMonths(1).addDays(-1), QTime(0, 0));
            putDayFigures(row, sums[i]);
            rows.append(row);
        }
        return FixedResult{repTmpRows(rows), {}, {}};
    };
    return run;
}

FixedRun saleCollectRun(const ReportPeriod& period)
{
    FixedRun run;
    // Without GROUP BY this returns one row even when no bill matches, so the build can read row
    // 0; its sums are then NULL and read as zero.
    run.statements.append(
        {QStringLiteral("SELECT COUNT(*) AS bills, SUM(m.MNum) AS guests, SUM(m.disCount) AS discounts, "
                        "COUNT(m.disCount) AS discounted, SUM(m.ServerMoney) AS service, SUM(m.TeaMoney) AS tea, "
                        "SUM(m.JGMoney) AS processing, SUM(m.Total) AS receivable, SUM(m.Pay) AS pay, "
                        "SUM(m.NoGath) AS nogath FROM XFMaster m WHERE %1 AND m.X_Date >= :from AND m.X_Date < :to")
             .arg(kCounted),
         periodParams(period)});
    run.statements.append(
        {QStringLiteral("SELECT dep.DepCName, ty.TName, %1 AS factor, SUM(d.Amount) AS a, SUM(d.TuiAmount) AS t, "
                        "SUM(d.FeiAmount) AS f, SUM(d.YTotal) AS y, SUM(d.Total) AS tot, SUM(d.JPrice) AS jp")
                 .arg(kFactor) +
             linesFrom(Joins::DishTypeAndDepartment) + QStringLiteral(" GROUP BY dep.DepCName, ty.TName, %1").arg(kFactor),
         periodParams(period)});
    run.build = [](const QList<GridRows>& read) {
        const GridRows& s = read[0];
        const auto m = [&](int col) { return moneyAt(s, 0, col); };
        const qint64 bills = at(s, 0, 0).toLongLong();
        const qint64 guests = at(s, 0, 1).toLongLong();
        const qint64 discounted = at(s, 0, 3).toLongLong();
        // The order matters, as paid uses receivable. With Total 100, Pay 20 and NoGath 5, paid is
        // 120, the figure "实收金额" is 115 and "让利金额" is 100 - 120 + 5 = -15; the two always add up
        // to the receivable amount.
        const Money receivable = m(7), paid = m(8) + receivable, noGath = m(9);
        // An average over nothing is 0. The average discount divides by the bills that carry one,
        // since SUM and COUNT of a column both skip NULL: 0.8, 0.9 and NULL give 1.7 / 2 = 0.85.
        const auto per = [](Money a, qint64 n) { return n == 0 ? Money() : a / Money::fromInt(n); };
        const std::pair<const char*, std::pair<Money, QVariant>> figures[] = {
            {"总单数:", {Money::fromInt(bills), money(per(receivable, bills))}},
            {"总人数:", {Money::fromInt(guests), money(per(receivable, guests))}},
            {"平均折扣:", {per(m(2), discounted), {}}},
            {"服务金额:", {m(4), {}}},
            {"茶座金额:", {m(5), {}}},
            {"加工金额:", {m(6), {}}},
            {"应收金额:", {receivable, {}}},
            {"实收金额:", {paid - noGath, {}}},
            {"让利金额:", {receivable - paid + noGath, {}}},
        };
        QList<RepTmpRow> rows;
        for (const auto& [label, values] : figures) {
            RepTmpRow row;
            row.T[0] = QString::fromUtf8(label);
            row.N[0] = money(values.first);
            row.N[1] = values.second;
            rows.append(row);
        }

        // Department and dish type sums from the one grouped read of the lines.
        struct Sum { Money amount, yTotal, total; };
        // The maps are ordered by name, and so are the rows of the side tables.
        std::map<QString, Sum> byDep, byType;
        QHash<QString, bool> depNull, typeNull;
        const GridRows& l = read[1];
        for (int r = 0; r < l.rows; ++r) {
            const Money factor = moneyAt(l, r, 2);
            // An Amount of 10 with TuiAmount 1 and FeiAmount 1 counts as 8; Total 100 and JPrice
            // 10 at factor 0.9 give 99. SongAmount is not taken off here, while SAmount in
            // saleStatisticsRun does take it off.
            const Money q = moneyAt(l, r, 3) - moneyAt(l, r, 4) - moneyAt(l, r, 5);
            const Money y = moneyAt(l, r, 6);
            const Money a = (moneyAt(l, r, 7) + moneyAt(l, r, 8)) * factor;
            // Every row read goes once into each map, so both side tables add up to the same sums.
            // A NULL name becomes an empty one, which gathers the lines without a department or
            // type in a row of their own.
            for (auto [col, target] : {std::pair{0, &byDep}, std::pair{1, &byType}}) {
                Sum& sum = (*target)[at(l, r, col).toString()];
                sum.amount += q;
                sum.yTotal += y;
                sum.total += a;
            }
        }
        const auto table = [](const QString& nameField, const std::map<QString, Sum>& sums) {
            QList<QVariantList> rows;
            for (const auto& [name, s] : sums)
                rows.append({name, money(s.amount), money(s.yTotal), money(s.total)});
            return makeRows({nameField, QStringLiteral("Amount"), QStringLiteral("YTotal"), QStringLiteral("Total")},
                            {QMetaType::QString, QMetaType::Double, QMetaType::Double, QMetaType::Double}, rows);
        };
        return FixedResult{repTmpRows(rows), table(QStringLiteral("depCName"), byDep),
                           table(QStringLiteral("TName"), byType)};
    };
    return run;
}

QString saleGroupingKey(SaleGrouping g)
{
    switch (g) {
    case SaleGrouping::DishType: return QStringLiteral("SaleTJRepChuPinType");
    case SaleGrouping::Department: return QStringLiteral("SaleTJRepChuPinDepartment");
    // Dish leaves the switch for the return below, which gives the function a value on every path.
    case SaleGrouping::Dish: break;
    }
    return QStringLiteral("SaleTJRepChuPin");
}

FixedRun saleStatisticsRun(const ReportPeriod& period, SaleGrouping grouping)
{
    const QString group = grouping == SaleGrouping::DishType     ? QStringLiteral("ty.TName")
                          : grouping == SaleGrouping::Department ? QStringLiteral("dep.DepCName")
                                                                 : QStringLiteral("d.C_ID");
    // By dish the code is the grouping itself.
    FixedRun run;
    // The factor is part of the grouping, so a dish sold on bills with different discounts comes
    // back as several rows, which the build merges again. The code and the name are both grouped,
    // so a dish whose name differs between lines shows once per name.
    run.statements.append(
        {QStringLiteral("SELECT %1 AS grp, d.C_ID, d.C_Name, %2 AS factor, SUM(d.Amount) AS a, SUM(d.TuiAmount) AS t, "
                        "SUM(d.SongAmount) AS s, SUM(d.FeiAmount) AS f, SUM(d.YTotal) AS y, SUM(d.Total) AS tot, "
                        "SUM(d.JPrice) AS jp")
                 .arg(group, kFactor) +
             linesFrom(grouping == SaleGrouping::Dish ? Joins::None : Joins::DishTypeAndDepartment) +
                 QStringLiteral(" GROUP BY %1, d.C_ID, d.C_Name, %2").arg(group, kFactor),
         periodParams(period)});
    run.build = [grouping](const QList<GridRows>& read) {
        const GridRows& l = read.first();
        struct Sum { Money a, t, s, f, y, total; };
        std::map<std::tuple<QString, QString, QString>, Sum> sums;
        for (int r = 0; r < l.rows; ++r) {
            // The key sorts the result by group, then code, then name. By dish the first part is
            // the code again and changes nothing.
            Sum& sum = sums[{at(l, r, 0).toString(), at(l, r, 1).toString(), at(l, r, 2).toString()}];
            sum.a += moneyAt(l, r, 4);
            sum.t += moneyAt(l, r, 5);
            sum.s += moneyAt(l, r, 6);
            sum.f += moneyAt(l, r, 7);
            sum.y += moneyAt(l, r, 8);
            // The factor has to be applied before the merge: 100 at 0.9 and 50 at 1 make 140,
            // which could not be worked out from the merged 150.
            sum.total += (moneyAt(l, r, 9) + moneyAt(l, r, 10)) * moneyAt(l, r, 3);
        }
        QStringList fields;
        QList<int> types;
        if (grouping == SaleGrouping::DishType)
            fields << QStringLiteral("TName");
        else if (grouping == SaleGrouping::Department)
            fields << QStringLiteral("DepCName");
        // At this point there is one field or none, the grouping's name.
        for (int i = 0; i < fields.size(); ++i)
            types << QMetaType::QString;
        fields << QStringLiteral("C_ID") << QStringLiteral("C_Name") << QStringLiteral("Amount") << QStringLiteral("TuiAmount")
               << QStringLiteral("SongAmount") << QStringLiteral("FeiAmount") << QStringLiteral("SAmount")
               << QStringLiteral("sYTotal") << QStringLiteral("sTotal");
        types << QMetaType::QString << QMetaType::QString;
        // Whatever follows the text columns is a figure, so the types are filled up to the number
        // of fields.
        while (types.size() < fields.size())
            types << QMetaType::Double;
        QList<QVariantList> rows;
        for (const auto& [key, s] : sums) {
            QVariantList row;
            if (grouping != SaleGrouping::Dish)
                row << std::get<0>(key);
            // SAmount is what remains sold: Amount 10, TuiAmount 1, SongAmount 2 and FeiAmount 1
            // give 6. The values must follow the order in which the fields were listed.
            row << std::get<1>(key) << std::get<2>(key) << money(s.a) << money(s.t) << money(s.s) << money(s.f)
                << money(s.a - s.t - s.s - s.f) << money(s.y) << money(s.total);
            rows.append(row);
        }
        return FixedResult{makeRows(fields, types, rows), {}, {}};
    };
    return run;
}

FixedRun dishEvaluationRun(const ReportPeriod& period)
{
    FixedRun run;
    run.statements.append(
        {QStringLiteral("SELECT d.C_ID, d.C_Name, c.Price AS cost, %1 AS factor, SUM(d.Amount) AS a, "
                        "SUM(d.TuiAmount) AS t, SUM(d.FeiAmount) AS f, SUM(d.Total) AS tot, SUM(d.JPrice) AS jp")
                 .arg(kFactor) +
             linesFrom(Joins::Dish) + QStringLiteral(" GROUP BY d.C_ID, d.C_Name, c.Price, %1").arg(kFactor),
         periodParams(period)});
    run.build = [](const QList<GridRows>& read) {
        const GridRows& l = read.first();
        struct Sum { Money q, lineTotal, a, profit; };
        std::map<std::pair<QString, QString>, Sum> sums;
        Money P, Q, A;
        for (int r = 0; r < l.rows; ++r) {
            // The cost is the catalogue's price; a dish not found there has NULL, so its cost is
            // zero and its whole amount counts as profit.
            const Money cost = moneyAt(l, r, 2);
            const Money q = moneyAt(l, r, 4) - moneyAt(l, r, 5) - moneyAt(l, r, 6);
            const Money lineTotal = moneyAt(l, r, 7);
            const Money a = (lineTotal + moneyAt(l, r, 8)) * moneyAt(l, r, 3);
            // The three totals are the divisors of the shares and are summed over all dishes. P
            // takes the line total before the bill's factor and without JPrice, and Q takes Amount
            // before deductions, while the dish's own figures below are net, so shares need not
            // add up to 1.
            P += lineTotal - q * cost;
            Q += moneyAt(l, r, 4);
            A += a;
            Sum& s = sums[{at(l, r, 0).toString(), at(l, r, 1).toString()}];
            s.q += q;
            s.lineTotal += lineTotal;
            s.a += a;
            s.profit += a - q * cost;
        }
        // A total of zero is replaced by 1 to keep the divisions below defined.
        const Money one = Money::fromInt(1);
        if (P == Money())
            P = one;
        if (Q == Money())
            Q = one;
        if (A == Money())
            A = one;
        QList<QVariantList> rows;
        // For a single line with Amount 10, TuiAmount 1, FeiAmount 1, cost 5, Total 100, no JPrice
        // and factor 0.9, the net quantity is 8 and the profit 90 - 8 * 5 = 50. ARate is then 8 /
        // 10 = 0.80, TRate 90 / 90 = 1 and MRate 50 / (100 - 40) = 0.83.
        for (const auto& [key, s] : sums)
            rows.append({key.first, key.second, money(s.q), money(s.lineTotal), money((s.q / Q).rounded(2)),
                         money((s.a / A).rounded(2)), money(s.profit), money((s.profit / P).rounded(2))});
        return FixedResult{makeRows({QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("SAmount"),
                                     QStringLiteral("sTotal"), QStringLiteral("ARate"), QStringLiteral("TRate"),
                                     QStringLiteral("MaoLi"), QStringLiteral("MRate")},
                                    {QMetaType::QString, QMetaType::QString, QMetaType::Double, QMetaType::Double,
                                     QMetaType::Double, QMetaType::Double, QMetaType::Double, QMetaType::Double},
                                    rows),
                           {}, {}};
    };
    return run;
}

// Works on rows already built, without a new read, so the shares shown still refer to all dishes
// of the period and not to the filtered ones.
GridRows filterDishEvaluation(const GridRows& rows, const QString& code, const QString& name)
{
    PanelFilter f;
    if (!code.isEmpty())
        f.tests.append({QStringLiteral("C_ID"), QStringLiteral("LIKE"), code, true});
    if (!name.isEmpty())
        f.tests.append({QStringLiteral("C_Name"), QStringLiteral("LIKE"), name, true});
    return applyPanelFilter(rows, f);
}

} // namespace reports
