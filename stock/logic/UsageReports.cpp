/*
 * Builds the material-usage reports from costed rows and compares kitchens' documents and stock
 * with them or with the goods' limits. One function makes the SQL and another maps its result to
 * lines by column name, so a background read and a direct read end in the same lines. The summary
 * works on those lines alone and needs no second query. The requisition report first nets the
 * documents into a map, then adds usage from the costed rows to the entries it finds. Both stock
 * limit reports share one reader, which picks the limit column and the direction of the
 * subtraction.
 */
#include "stock/logic/UsageReports.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Errors.h"
#include "core/logic/QueryPanel.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <tuple>

namespace stock {

using core::Db;
using core::Money;

namespace {

// Days are compared as a range of times, so the statement is the same on both engines and
// an index on the time column serves it.
core::Params dayRange(const QDate& from, const QDate& to)
{
    // The upper bound is midnight after the last day and is compared with <, so a row at 23:59:59
    // on that day still counts. With both days 5 March the range runs from 5 March 00:00 up to,
    // but not including, 6 March 00:00.
    return {{QStringLiteral(":from"), from.startOfDay()}, {QStringLiteral(":to"), to.addDays(1).startOfDay()}};
}

// Sum and count of the values that are there, for an average worked out once.
struct Average
{
    // Only values that are present enter the sum and the count, so an empty price doesn't pull the
    // average down: 10, empty and 11 give 21 / 2 = 10.50.
    Money sum;
    qint64 count = 0;
    void add(const std::optional<Money>& v)
    {
        if (v) {
            sum += *v;
            ++count;
        }
    }
    std::optional<Money> value() const
    {
        // A group in which no row had a price gets an empty average instead of 0, and the division
        // by zero is avoided.
        if (count == 0)
            return std::nullopt;
        return core::divHalfEven(sum, Money::fromInt(count), 2);
    }
};

// A total stays empty until the first value arrives: empty plus empty is still empty, empty plus 3
// is 3. This keeps "no sale" apart from a sale of 0.
void addTo(std::optional<Money>& total, const std::optional<Money>& v)
{
    if (v)
        total = total.value_or(Money()) + *v;
}

// Each larger or smaller unit has its own rate straight to the first unit; the rates are not
// chained. Amounts 2, 3 and 1 with rates 0.5 and 0.1 give 2 + 1.5 + 0.1 = 3.6. The arguments are
// column names that the row must hold.
Money firstUnitQuantity(const core::Row& r, const char* a1, const char* a2, const char* r2, const char* a3,
                        const char* r3)
{
    const auto m = [&](const char* f) { return r.money(QString::fromLatin1(f)); };
    return m(a1) + core::mulHalfEven(m(a2), m(r2)) + core::mulHalfEven(m(a3), m(r3));
}

} // namespace

core::Statement usageDetailStatement(const UsageQuery& query)
{
    core::Statement st;
    // The left joins keep a costed row whose sale line, goods or department row is gone; those
    // columns are then null. usageLines looks the columns up by these names, so a renamed or
    // dropped one makes it throw.
    st.sql = QStringLiteral(
        "SELECT t.X_Date, t.B_ChuPinTypeAut_ID, k.DepCName, t.CC_ID, t.CC_Name, t.Unit, t.CAmount, "
        "d.SPrice, d.Total, t.G_ID, t.G_Name, t.G_Unit, t.GAmount, g.Price "
        "FROM tmpBOMStore t "
        "LEFT JOIN XFDetail d ON d.Aut_ID = t.BillAut_ID "
        "LEFT JOIN B_ChuPin g ON g.Aut_ID = t.GAut_ID "
        "LEFT JOIN B_DepartMentChuPin k ON k.Aut_ID = t.B_DepartMentChuPinAut_ID "
        "WHERE t.X_Date >= :from AND t.X_Date < :to");
    st.params = dayRange(query.from, query.to);
    // The escape character has to agree with the one core::escapeLike writes. Only the appended %
    // acts as a wildcard: code 12 finds 1201 but not 0112.
    if (!query.dishCode.isEmpty()) {
        st.sql += QStringLiteral(" AND t.CC_ID LIKE :code ESCAPE '!'");
        st.params.append({QStringLiteral(":code"), core::escapeLike(query.dishCode) + QLatin1Char('%')});
    }
    // The two keys after the time keep the materials of one sale line together and make the order
    // repeatable for equal times.
    st.sql += QStringLiteral(" ORDER BY t.X_Date, t.BillAut_ID, t.Aut_ID");
    return st;
}

QList<UsageLine> usageLines(const core::GridRows& rows)
{
    const int width = int(rows.fields.size());
    // The lookup runs before the row loop, so a missing column throws even when the result has no
    // rows. If a name occurs twice, the first column is taken.
    auto column = [&](const char* name) {
        // PostgreSQL answers the names in lower case.
        for (int c = 0; c < width; ++c)
            if (rows.fields.at(c).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return c;
        throw core::DbError(QStringLiteral("usage rows without %1").arg(QString::fromLatin1(name)));
    };
    const int cDate = column("X_Date"), cType = column("B_ChuPinTypeAut_ID"), cDep = column("DepCName"),
              cCode = column("CC_ID"), cName = column("CC_Name"), cUnit = column("Unit"), cAmount = column("CAmount"),
              cSPrice = column("SPrice"), cTotal = column("Total"), cGID = column("G_ID"), cGName = column("G_Name"),
              cGUnit = column("G_Unit"), cGAmount = column("GAmount"), cPrice = column("Price");
    QList<UsageLine> out;
    out.reserve(rows.rows);
    for (int i = 0; i < rows.rows; ++i) {
        // The cells lie in one flat list, row after row: with 14 columns, column 2 of row 3 is
        // cell 44. The product is worked out in qsizetype so that a large result can't overflow
        // int.
        const auto at = [&](int c) -> const QVariant& { return rows.cells.at(qsizetype(i) * width + c); };
        // A null stays empty here instead of turning into 0, because the averages have to tell the
        // two apart.
        const auto money = [&](int c) -> std::optional<Money> {
            if (at(c).isNull())
                return std::nullopt;
            return Money::fromVariant(at(c));
        };
        UsageLine l;
        l.X_Date = core::parseDbDateTime(at(cDate));
        l.category = at(cType).toLongLong();
        l.DepCName = at(cDep).toString();
        l.CC_ID = at(cCode).toString();
        l.CC_Name = at(cName).toString();
        l.Unit = at(cUnit).toString();
        // Rows without a dish name carry no sale of their own: their dish values stay
        // empty and add nothing to the sums.
        if (!l.CC_Name.isEmpty()) {
            l.CAmount = money(cAmount);
            l.SPrice = money(cSPrice);
            l.Total = money(cTotal);
        }
        l.G_ID = at(cGID).toString();
        l.G_Name = at(cGName).toString();
        l.G_Unit = at(cGUnit).toString();
        // An empty quantity counts as 0, while an empty price stays empty and only makes the row's
        // cost 0.
        l.GAmount = money(cGAmount).value_or(Money());
        l.Price = money(cPrice);
        l.CTotal = l.Price ? core::mulHalfEven(l.GAmount, *l.Price) : Money();
        out.append(l);
    }
    return out;
}

QList<UsageLine> readUsageDetail(Db& db, const UsageQuery& query)
{
    const core::Statement st = usageDetailStatement(query);
    return usageLines(core::readGridRows(db, st.sql, st.params));
}

// Changes the list in place. The dish code is part of the key in summariseUsage, so nameless rows
// that differ only in that code fall into one group when this runs first.
void blankNamelessDishCodes(QList<UsageLine>& detail)
{
    for (UsageLine& l : detail)
        if (l.CC_Name.isEmpty())
            l.CC_ID.clear();
}

QList<UsageLine> summariseUsage(const QList<UsageLine>& detail, UsageGrouping grouping)
{
    const bool byCategory = grouping == UsageGrouping::Category;
    QList<UsageLine> groups;
    // These two lists run parallel to `groups`, and `index` maps a group's key to the position
    // shared by all three. They must grow together.
    QList<Average> salePrices, costPrices;
    QHash<QString, int> index;
    // The separator keeps neighbouring fields apart in the key: without it "A" + "BC" and "AB" +
    // "C" would be the same group.
    const QChar sep(0x1f);
    for (const UsageLine& l : detail) {
        const QString groupOf = byCategory ? QString::number(l.category) : l.DepCName;
        const QString key = QStringList{groupOf, l.CC_ID, l.CC_Name, l.Unit, l.G_ID, l.G_Name, l.G_Unit}.join(sep);
        auto it = index.find(key);
        if (it == index.end()) {
            UsageLine g;
            // Only the field grouped by is filled; the other keeps its neutral value, since the
            // rows of one group may differ in it.
            g.category = byCategory ? l.category : 0;
            g.DepCName = byCategory ? QString() : l.DepCName;
            g.CC_ID = l.CC_ID;
            g.CC_Name = l.CC_Name;
            g.Unit = l.Unit;
            g.G_ID = l.G_ID;
            g.G_Name = l.G_Name;
            g.G_Unit = l.G_Unit;
            it = index.insert(key, int(groups.size()));
            groups.append(g);
            salePrices.append(Average());
            costPrices.append(Average());
        }
        // The reference is taken after the appends above, because an append may move the elements
        // and leave an earlier reference dangling.
        UsageLine& g = groups[*it];
        addTo(g.CAmount, l.CAmount);
        addTo(g.Total, l.Total);
        salePrices[*it].add(l.SPrice);
        g.GAmount += l.GAmount;
        costPrices[*it].add(l.Price);
        // The cost is summed row by row and need not equal quantity times average price: 1 at 10
        // and 3 at 20 cost 70, while 4 times the average 15 would be 60.
        g.CTotal += l.CTotal;
    }
    for (int i = 0; i < groups.size(); ++i) {
        groups[i].SPrice = salePrices[i].value();
        groups[i].Price = costPrices[i].value();
    }
    // Sorted here rather than by the database, so both engines give one order whatever
    // their collation.
    std::stable_sort(groups.begin(), groups.end(), [](const UsageLine& a, const UsageLine& b) {
        // Descending names put the rows without a dish name last. Within one name the remaining
        // fields sort ascending.
        if (a.CC_Name != b.CC_Name)
            return a.CC_Name > b.CC_Name;
        return std::tie(a.category, a.DepCName, a.CC_ID, a.Unit, a.G_ID, a.G_Name, a.G_Unit)
             < std::tie(b.category, b.DepCName, b.CC_ID, b.Unit, b.G_ID, b.G_Name, b.G_Unit);
    });
    return groups;
}

QString departmentOfNode(const QString& nodeText)
{
    if (nodeText.isEmpty() || nodeText == core::allCategoriesText())
        return QString();
    // The cut is at the first bracket, so "[03]Grill" gives "Grill" and "[1]A]B" gives "A]B".
    const int close = nodeText.indexOf(QLatin1Char(']'));
    return close < 0 ? nodeText : nodeText.mid(close + 1);
}

bool inDepartmentNode(const QString& department, const QString& nodeText)
{
    // The root has to be tested first: departmentOfNode answers an empty text for it, which would
    // otherwise match only rows without a department.
    if (nodeText.isEmpty() || nodeText == core::allCategoriesText())
        return true;
    return department == departmentOfNode(nodeText);
}

QList<RequisitionUse> readRequisitionUse(Db& db, const QDate& from, const QDate& to)
{
    const core::Params range = dayRange(from, to);
    // Kind 10 hands goods to a kitchen, kind 11 takes them back.
    const core::Rows lines = db.query(
        QStringLiteral("SELECT m.B_DepMentChuPinAut_ID, k.DepCName, m.BDate, m.BillType, d.B_GoodsAut_ID, "
                       "COALESCE(g.C_ID, d.G_ID) AS BG_ID, COALESCE(g.C_Name, d.G_Name) AS BG_Name, d.Unit_1, "
                       "d.Amount_1, d.Amount_2, d.Rate_2, d.Amount_3, d.Rate_3 "
                       "FROM BillMaster m JOIN BillDetail d ON d.BNo = m.BNo "
                       "LEFT JOIN B_ChuPin g ON g.Aut_ID = d.B_GoodsAut_ID "
                       "LEFT JOIN B_DepartMentChuPin k ON k.Aut_ID = m.B_DepMentChuPinAut_ID "
                       "WHERE m.BillType IN (10, 11) AND m.isShenHe = 1 AND COALESCE(m.isRed, 0) = 0 "
                       "AND m.BDate >= :from AND m.BDate < :to "
                       "ORDER BY m.BDate, m.Aut_ID, d.Aut_ID"),
        range);
    using Key = std::tuple<qint64, QDate, qint64>;
    // One entry per department, day and goods; several documents of a day meet in it because the
    // time of day is dropped from the key.
    QMap<Key, RequisitionUse> rows;
    for (const core::Row& r : lines) {
        const qint64 dep = r.integer(QStringLiteral("B_DepMentChuPinAut_ID"));
        const QDate day = r.dateTime(QStringLiteral("BDate")).date();
        const qint64 goods = r.integer(QStringLiteral("B_GoodsAut_ID"));
        auto it = rows.find({dep, day, goods});
        // The first document line of a key supplies the names and the unit; later lines only add
        // their quantity.
        if (it == rows.end()) {
            RequisitionUse u;
            u.department = dep;
            u.DepCName = r.text(QStringLiteral("DepCName"));
            u.BDate = day;
            u.goods = goods;
            u.BG_ID = r.text(QStringLiteral("BG_ID"));
            u.BG_Name = r.text(QStringLiteral("BG_Name"));
            u.Unit_1 = r.text(QStringLiteral("Unit_1"));
            it = rows.insert({dep, day, goods}, u);
        }
        const Money q = firstUnitQuantity(r, "Amount_1", "Amount_2", "Rate_2", "Amount_3", "Rate_3");
        // Returns are subtracted: 10 handed out and 3 taken back leave 7. A day with returns alone
        // goes negative.
        it->BAmount += r.integer(QStringLiteral("BillType")) == 11 ? -q : q;
    }
    // Usage is only ever added to an existing entry, so without requisitions the second query is
    // spared.
    if (!rows.isEmpty()) {
        db.forEach(QStringLiteral("SELECT B_DepartMentChuPinAut_ID, GAut_ID, X_Date, GAmount FROM tmpBOMStore "
                                  "WHERE X_Date >= :from AND X_Date < :to"),
                   range, [&](const core::Row& r) {
                       const Key k{r.integer(QStringLiteral("B_DepartMentChuPinAut_ID")),
                                   r.dateTime(QStringLiteral("X_Date")).date(), r.integer(QStringLiteral("GAut_ID"))};
                       auto it = rows.find(k);
                       if (it != rows.end())
                           it->GAmount += r.money(QStringLiteral("GAmount"));
                   });
    }
    QList<RequisitionUse> out;
    out.reserve(rows.size());
    for (RequisitionUse& u : rows) {
        // Worked out only now that both sums are complete. It is negative when more was used than
        // drawn: 5 − 6.5 = −1.5.
        u.SAmount = u.BAmount - u.GAmount;
        out.append(u);
    }
    std::stable_sort(out.begin(), out.end(), [](const RequisitionUse& a, const RequisitionUse& b) {
        // The map ran by department number, the report runs by name; the number as second key
        // keeps two departments of the same name from mixing.
        return std::tie(a.DepCName, a.department, a.BDate, a.BG_ID, a.goods)
             < std::tie(b.DepCName, b.department, b.BDate, b.BG_ID, b.goods);
    });
    return out;
}

bool requisitionShown(const RequisitionUse& row, const QString& departmentNode, const QString& goodsCode)
{
    // An empty goods code lets every code through, and the comparison heeds letter case.
    return inDepartmentNode(row.DepCName, departmentNode) && row.BG_ID.startsWith(goodsCode);
}

namespace {

enum class Limit { Minimum, Maximum };

// Each stock row is held against the limit on its own, so a goods' stores are not added up. The
// column name put into the SQL is one of two literals, and the condition > 0 also drops goods
// whose limit is null.
QList<StockLimitRow> stockBeyond(Db& db, Limit limit)
{
    const QString column = limit == Limit::Minimum ? QStringLiteral("MinStoreSum") : QStringLiteral("MaxStoreSum");
    QList<StockLimitRow> out;
    for (const core::Row& r : db.query(
             QStringLiteral("SELECT s.S_ID, s.S_Name, g.C_ID, g.C_Name, g.Unit1, s.Amount1, s.Amount2, s.Amount3, "
                            "g.Rate2, g.Rate3, g.%1 AS Limit1 "
                            "FROM S_StoreSum s JOIN B_ChuPin g ON g.Aut_ID = s.B_GoodsAut_ID "
                            "WHERE g.%1 > 0 ORDER BY s.B_StoreAut_ID, g.Aut_ID")
                 .arg(column))) {
        const Money onHand = firstUnitQuantity(r, "Amount1", "Amount2", "Rate2", "Amount3", "Rate3");
        const Money bound = r.money(QStringLiteral("Limit1"));
        // Either way a positive result means outside the limit: minimum 10 with 7 on hand gives 3,
        // maximum 50 with 62 on hand gives 12. Stock exactly at the limit gives 0 and is left out.
        const Money beyond = limit == Limit::Minimum ? bound - onHand : onHand - bound;
        if (beyond <= Money())
            continue;
        out.append({r.text(QStringLiteral("S_ID")), r.text(QStringLiteral("S_Name")), r.text(QStringLiteral("C_ID")),
                    r.text(QStringLiteral("C_Name")), r.text(QStringLiteral("Unit1")), onHand, bound, beyond});
    }
    // In code order here, whatever the database's collation.
    std::stable_sort(out.begin(), out.end(), [](const StockLimitRow& a, const StockLimitRow& b) {
        return std::tie(a.S_ID, a.C_ID) < std::tie(b.S_ID, b.C_ID);
    });
    return out;
}

} // namespace

QList<StockLimitRow> readStockShortfalls(Db& db)
{
    return stockBeyond(db, Limit::Minimum);
}

QList<StockLimitRow> readStockExcess(Db& db)
{
    return stockBeyond(db, Limit::Maximum);
}

} // namespace stock
