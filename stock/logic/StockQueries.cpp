/*
 * Composes the SQL for stock on hand and for the history of stock movements, and matches rows
 * against a search text. Quantities are kept in three units, and wholeQuantity folds them into the
 * first unit for both queries. The history is assembled from the same kind table that posting
 * uses, so a kind with new movements appears in it without a change here. Apart from the search
 * match, the functions return statements or conditions and leave running them to the caller.
 */
#include "stock/logic/StockQueries.h"

#include "stock/logic/StockKinds.h"

#include <QMap>
#include <QStringList>
#include <algorithm>

namespace stock {

core::Statement storeSumStatement(const core::SqlCondition& where)
{
    core::Statement st{QStringLiteral("SELECT * FROM vwm_Store_Sum"), where.params};
    if (!where.isEmpty())
        st.sql += QStringLiteral(" WHERE ") + where.sql;
    return st;
}

// The same rule as stockGoodsTypeCondition, but reached through the key, so it can filter a row
// source that has Aut_ID and lacks the two flags.
QString stockCategoryCondition()
{
    return QStringLiteral("Aut_ID IN (SELECT Aut_ID FROM B_GoodsType WHERE isMertic = 1 OR isStore = 1)");
}

// A bare OR: a caller joining it to another condition with AND has to add parentheses.
QString stockGoodsTypeCondition()
{
    return QStringLiteral("isMertic = 1 OR isStore = 1");
}

namespace {

// Rounded alike on both engines: SQLite multiplies doubles, PostgreSQL exact decimals.
QString product(const QString& quantity, const QString& factor)
{
    return QStringLiteral("ROUND(COALESCE(%1, 0) * COALESCE(%2, 0), 4)").arg(quantity, factor);
}

// With 5, 2 and 1 in the three units, Rate2 of 12 and Rate3 of 144, the result is 5 + 24 + 144 =
// 173. A missing quantity or rate counts as 0, so that unit adds nothing. The outer parentheses
// let a caller multiply the whole sum.
QString wholeQuantity(const QString& q1, const QString& q2, const QString& q3)
{
    return QStringLiteral("(COALESCE(%1, 0) + %2 + %3)")
        .arg(q1, product(q2, QStringLiteral("g.Rate2")), product(q3, QStringLiteral("g.Rate3")));
}

} // namespace

core::Statement stockQuantityStatement(QuantityList list)
{
    const QString amount = wholeQuantity(QStringLiteral("s.Amount1"), QStringLiteral("s.Amount2"), QStringLiteral("s.Amount3"));
    QString tail;
    // The stock list gets a value column, such as 173 at a price of 2.5 giving 432.5. The other
    // list gets four empty columns instead, cast so that they have a decimal type although each
    // value is null.
    if (list == QuantityList::Stock)
        tail = QStringLiteral("ROUND(%1 * COALESCE(g.Price, 0), 4) AS Total").arg(amount);
    else
        tail = QStringLiteral("CAST(NULL AS DECIMAL(19,4)) AS A1, CAST(NULL AS DECIMAL(19,4)) AS A2, "
                              "CAST(NULL AS DECIMAL(19,4)) AS A3, CAST(NULL AS DECIMAL(19,4)) AS A");
    // The inner join leaves out stock rows whose goods are no longer in B_ChuPin.
    return {QStringLiteral("SELECT s.S_Name AS S_Name, g.C_ID AS C_ID, g.C_Name AS C_Name, g.CodeBar AS CodeBar, "
                           "g.Unit1 AS Unit1, s.Amount1 AS Amount_1, g.Unit2 AS Unit2, s.Amount2 AS Amount_2, "
                           "g.Unit3 AS Unit3, s.Amount3 AS Amount_3, %1 AS Amount, %2, "
                           "s.B_StoreAut_ID AS B_StoreAut_ID, s.B_GoodsAut_ID AS B_GoodsAut_ID, "
                           "g.B_ChuPinTypeAut_ID AS B_ChuPinTypeAut_ID, g.JianPin AS JianPin "
                           "FROM S_StoreSum s JOIN B_ChuPin g ON g.Aut_ID = s.B_GoodsAut_ID "
                           "ORDER BY s.S_Name, g.C_ID")
                .arg(amount, tail),
            {}};
}

bool stockSearchMatch(const QString& text, const QString& code, const QString& name, const QString& barcode,
                      const QString& initials)
{
    // An empty search keeps all rows. Otherwise one hit anywhere in any of the four texts is
    // enough.
    if (text.isEmpty())
        return true;
    return code.contains(text, Qt::CaseInsensitive) || name.contains(text, Qt::CaseInsensitive)
           || barcode.contains(text, Qt::CaseInsensitive) || initials.contains(text, Qt::CaseInsensitive);
}

namespace {

// The movements of the kind table grouped by the header's store they change and their sign,
// so that the history reads each group of kinds in one pass over the documents.
struct MovementGroup
{
    StockMovement::Store store;
    int sign;
    QList<int> kinds;
};

// With the present kinds this gives four groups: main store out for 3, 4, 7, 10 and 11, main store
// in for 2, 5, 6 and 8, other store out for 5, and other store in for 4, 10 and 11. A transfer
// sits in two groups and so shows as two rows in the history, one for each store.
QList<MovementGroup> movementGroups()
{
    QMap<std::pair<int, int>, QList<int>> byStoreAndSign;
    for (const StockKind& k : stockKinds())
        for (const StockMovement& mv : k.movements)
            byStoreAndSign[{int(mv.store), mv.sign}] << k.billType;
    QList<MovementGroup> groups;
    for (auto it = byStoreAndSign.cbegin(); it != byStoreAndSign.cend(); ++it)
        groups << MovementGroup{StockMovement::Store(it.key().first), it.key().second, it.value()};
    return groups;
}

QString signedQuantity(const QString& column, int sign)
{
    return (sign < 0 ? QStringLiteral("-COALESCE(%1, 0)") : QStringLiteral("COALESCE(%1, 0)")).arg(column);
}

} // namespace

// Works from the inside out: one SELECT for each movement group and one for consumption are joined
// by UNION ALL, and the outer query adds names, units and captions and applies the filter.
core::Statement stockHistoryStatement(const core::Db& db, const QDate& first, const QDate& last,
                                      const HistoryFilter& filter)
{
    core::Statement st;
    // Both end days count; comparing the stored times themselves lets the date indexes serve.
    const QDateTime from = first.startOfDay();
    const QDateTime before = last.addDays(1).startOfDay();
    QStringList parts;
    int n = 0;
    // Each call makes its own pair of names and binds them at once, :from0 and :to0 for the first
    // branch, :from1 and :to1 for the next, so no placeholder name is shared between branches.
    auto period = [&](const QString& column) {
        const QString f = QStringLiteral(":from%1").arg(n), t = QStringLiteral(":to%1").arg(n);
        ++n;
        st.params.append({f, from});
        st.params.append({t, before});
        return QStringLiteral("%1 >= %2 AND %1 < %3").arg(column, f, t);
    };
    for (const MovementGroup& g : movementGroups()) {
        QStringList kinds;
        for (int k : g.kinds)
            kinds << QString::number(k);
        const QString store = g.store == StockMovement::Store::Main ? QStringLiteral("m.B_StoreAut_ID")
                                                                     : QStringLiteral("m.B_StoreAut_ID_O");
        // Only posted documents that are not reversed are read, so a reversal removes the original
        // movement and does not appear as a counter-entry. For a count, the Amount columns hold
        // the settled difference.
        parts << QStringLiteral("SELECT %1 AS StoreID, m.BillType AS BillType, m.BDate AS BDate, d.Aut_ID AS LineID, "
                                "d.B_GoodsAut_ID AS GoodsID, %2 AS Q1, %3 AS Q2, %4 AS Q3 "
                                "FROM BillMaster m JOIN BillDetail d ON d.BNo = m.BNo "
                                "WHERE m.BillType IN (%5) AND m.isShenHe = 1 AND m.isRed = 0 AND %6")
                     .arg(store, signedQuantity(QStringLiteral("d.Amount_1"), g.sign),
                          signedQuantity(QStringLiteral("d.Amount_2"), g.sign),
                          signedQuantity(QStringLiteral("d.Amount_3"), g.sign), kinds.join(QLatin1Char(',')),
                          period(QStringLiteral("m.BDate")));
    }
    // Consumption of sales is dated by its day; its quantity is in the small unit.
    const QString day = db.isSqlite() ? QStringLiteral("substr(t.X_Date, 1, 10) || ' 00:00:00'")
                                      : QStringLiteral("date_trunc('day', t.X_Date)");
    // Columns are matched by position, since the union takes its names from the first branch. The
    // type 9 is not used by any entry of stockKinds, so these rows stay distinguishable. The
    // amount is negated because consumption takes stock away.
    parts << QStringLiteral("SELECT t.B_StoreAut_ID, 9, %1, t.BillAut_ID, t.GAut_ID, -COALESCE(t.GAmount, 0), 0, 0 "
                            "FROM tmpBOMStore t WHERE %2")
                 .arg(day, period(QStringLiteral("t.X_Date")));

    QString where;
    // A search text takes precedence, and the categories are then ignored. The text is lowered
    // like the columns, and escapeLike together with ESCAPE '!' makes a typed % or _ match itself.
    if (!filter.text.isEmpty()) {
        st.params.append({QStringLiteral(":text"),
                          QStringLiteral("%") + core::escapeLike(filter.text.toLower()) + QStringLiteral("%")});
        where = QStringLiteral(" WHERE (LOWER(g.C_ID) LIKE :text ESCAPE '!' OR LOWER(g.C_Name) LIKE :text1 ESCAPE '!' "
                               "OR LOWER(g.CodeBar) LIKE :text2 ESCAPE '!')");
        st.params.append({QStringLiteral(":text1"), st.params.last().second});
        st.params.append({QStringLiteral(":text2"), st.params.last().second});
    } else if (filter.byCategories) {
        // Sorted so that the same selection gives the same binding order. Keys 7, 3 and 12 become
        // :cat0 = 3, :cat1 = 7 and :cat2 = 12.
        QList<qint64> keys(filter.categories.cbegin(), filter.categories.cend());
        std::sort(keys.begin(), keys.end());
        QStringList names;
        for (qint64 k : keys) {
            names << QStringLiteral(":cat%1").arg(names.size());
            st.params.append({names.last(), k});
        }
        // A node without categories selects nothing.
        where = names.isEmpty() ? QStringLiteral(" WHERE 1 = 0")
                                : QStringLiteral(" WHERE g.B_ChuPinTypeAut_ID IN (%1)").arg(names.join(QLatin1Char(',')));
    }

    // The rates come from the goods as they are now, not from the document line, so changing a
    // rate also changes this total for past movements.
    const QString amount = wholeQuantity(QStringLiteral("h.Q1"), QStringLiteral("h.Q2"), QStringLiteral("h.Q3"));
    // The captions' table is read grouped so that a kind entered twice never doubles its
    // movements. The rows stay in the order read: sorting a year of movements costs more
    // than reading them, and the grid sorts by any title.
    st.sql = QStringLiteral("SELECT h.StoreID AS B_StoreAut_ID, s.S_Name AS S_Name, g.B_ChuPinTypeAut_ID AS B_ChuPinTypeAut_ID, "
                            "b.Caption AS Caption, h.BDate AS BDate, g.C_ID AS C_ID, g.C_Name AS C_Name, "
                            "g.Unit1 AS Unit1, h.Q1 AS Amount_1, g.Unit2 AS Unit2, h.Q2 AS Amount_2, "
                            "g.Unit3 AS Unit3, h.Q3 AS Amount_3, g.JianPin AS JianPin, g.CodeBar AS CodeBar, "
                            "%1 AS Amount, h.GoodsID AS B_GoodsAut_ID, h.BillType AS BillType, h.LineID AS LineID "
                            "FROM (%2) h JOIN B_ChuPin g ON g.Aut_ID = h.GoodsID "
                            "LEFT JOIN B_Store s ON s.Aut_ID = h.StoreID "
                            "LEFT JOIN (SELECT iBillType, MIN(Caption) AS Caption FROM S_Bill GROUP BY iBillType) b "
                            "ON b.iBillType = h.BillType%3")
                 .arg(amount, parts.join(QStringLiteral(" UNION ALL ")), where);
    return st;
}

} // namespace stock
