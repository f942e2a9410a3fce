/*
 * Reads and updates bill lines and dishes for kitchen output, serving and sold-out marks. The
 * kitchen mark isChuPin and the served quantity ChuPinAmount are kept apart: setting one leaves
 * the other as it was. A serving goes from readUnservedLines through ServingLine::fromRow and
 * setSongAmount to ServeLines. Freeing a dish goes from readDishList through SeenSoldOut::fromRow
 * to makeDishAvailable. Both carry the value the screen saw into the WHERE of the update, so check
 * and write are one statement and the affected row count tells whether it took hold.
 */
#include "tableservice/logic/KitchenFlow.h"

#include "core/logic/Errors.h"
#include "core/logic/KitchenNotice.h"

namespace tableservice {

using core::Db;
using core::Money;
using core::Row;
using core::Rows;

namespace {

// SQLite keeps DECIMAL columns as doubles: amounts are compared with half a unit of the
// fourth decimal to spare.
const QString kRest = QStringLiteral(
    "(COALESCE(d.Amount, 0) - COALESCE(d.TuiAmount, 0) - COALESCE(d.FeiAmount, 0) - COALESCE(d.ChuPinAmount, 0))");

// Returns the placeholders for an IN list and appends their values to the caller's params: two ids
// give ":id0,:id1". The names restart at :id0 with each call, so one statement can take only one
// such list. An empty list gives an empty text, which both callers rule out first.
QString idList(const QList<qint64>& ids, core::Params& params)
{
    QStringList names;
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = QStringLiteral(":id%1").arg(i);
        names << name;
        params.append({name, ids.at(i)});
    }
    return names.join(QLatin1Char(','));
}

} // namespace

Rows readWaitingLines(Db& db)
{
    return db.query(QStringLiteral(
        "SELECT d.Aut_ID, m.R_ID, d.C_Name, d.Amount, d.Unit, d.JGWay, d.CPCS FROM XFDetail d "
        "JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
        "WHERE COALESCE(d.isChuPin, 0) = 0 AND COALESCE(d.isTaoCan, 0) = 0 ORDER BY d.Aut_ID"));
}

Rows readLinesById(Db& db, const QList<qint64>& ids)
{
    // Without ids the statement would contain "IN ()", which not every SQL engine accepts.
    if (ids.isEmpty())
        return {};
    core::Params params;
    const QString in = idList(ids, params);
    return db.query(QStringLiteral(
                        "SELECT d.Aut_ID, m.R_ID, d.C_Name, d.Amount, d.Unit, d.JGWay, d.CPCS FROM XFDetail d "
                        "JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID WHERE d.Aut_ID IN (%1) ORDER BY d.Aut_ID")
                        .arg(in),
                    params);
}

Rows readChefs(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, E_Name FROM B_Employee WHERE isCS = 1 ORDER BY Aut_ID"));
}

bool putLineOut(Db& db, qint64 lineId, const QString& chef)
{
    // The name is cut to ten characters before it is stored, so a longer one reads back shortened.
    return db.exec(QStringLiteral("UPDATE XFDetail SET isChuPin = 1, CPCS = :c "
                                  "WHERE Aut_ID = :id AND COALESCE(isChuPin, 0) = 0"),
                   {{":c", chef.left(10)}, {":id", lineId}})
           == 1;
}

Rows readRunnerBills(Db& db, RunnerList which)
{
    // A set meal's own line is served through its members, so it is no dish to count here.
    QString having;
    // The rest is judged per line and then combined by MAX, hence HAVING and not WHERE. Lines with
    // rests 0 and 2 give 1, so the bill is unfinished; rests 0 and 0 give 0. Summing the rests
    // instead could let an overserved line hide an unserved one.
    switch (which) {
    case RunnerList::Unfinished:
        having = QStringLiteral("HAVING MAX(CASE WHEN %1 > 0.00005 THEN 1 ELSE 0 END) = 1").arg(kRest);
        break;
    case RunnerList::Finished:
        having = QStringLiteral("HAVING MAX(CASE WHEN %1 > 0.00005 THEN 1 ELSE 0 END) = 0").arg(kRest);
        break;
    case RunnerList::All:
        break;
    }
    // Only All tests isFinish; the other two lists go by the serving state alone, whether or not
    // the bill is finished.
    const QString open = which == RunnerList::All ? QStringLiteral("WHERE m.isFinish = 0 ") : QString();
    return db.query(QStringLiteral(
        "SELECT m.Aut_ID, m.BNo, m.R_ID, m.R_Name, m.X_ID, "
        "SUM(COALESCE(d.ChuPinAmount, 0)) AS SAmount, "
        "SUM(COALESCE(d.Amount, 0) - COALESCE(d.TuiAmount, 0) - COALESCE(d.FeiAmount, 0)) AS XAmount "
        "FROM XFMaster m JOIN XFDetail d ON d.XFMasterAut_ID = m.Aut_ID AND COALESCE(d.isTaoCan, 0) = 0 %1"
        "GROUP BY m.Aut_ID, m.BNo, m.R_ID, m.R_Name, m.X_ID %2 ORDER BY m.Aut_ID").arg(open, having));
}

// The same sum as kRest, taken from a row already read. A change to what counts as unserved has to
// reach kRest, ServingLine::rest() and the statements of ServeLines and serveLineFully as well.
Money servingRest(const Row& line)
{
    return line.money(QStringLiteral("Amount")) - line.money(QStringLiteral("TuiAmount"))
           - line.money(QStringLiteral("FeiAmount")) - line.money(QStringLiteral("ChuPinAmount"));
}

void ServingLine::setSongAmount(Money quantity)
{
    // A negative rest counts as 0, so both results stay at or above zero. With 5 ordered, 1
    // returned and 1 served the rest is 3: a quantity of 4 becomes 3 with 0 left, a quantity of 1
    // leaves 2.
    const Money whole = rest() > Money() ? rest() : Money();
    SongAmount = quantity < Money() ? Money() : (quantity > whole ? whole : quantity);
    NoCPAmount = whole - SongAmount;
}

ServingLine ServingLine::fromRow(const Row& line)
{
    ServingLine s;
    s.Aut_ID = line.integer(QStringLiteral("Aut_ID"));
    s.No = int(line.integer(QStringLiteral("No")));
    s.C_ID = line.text(QStringLiteral("C_ID"));
    s.C_Name = line.text(QStringLiteral("C_Name"));
    s.Unit = line.text(QStringLiteral("Unit"));
    s.Amount = line.money(QStringLiteral("Amount"));
    s.FeiAmount = line.money(QStringLiteral("FeiAmount"));
    s.TuiAmount = line.money(QStringLiteral("TuiAmount"));
    s.ChuPinAmount = line.money(QStringLiteral("ChuPinAmount"));
    // Proposes the whole rest as served now. It must follow the four amounts above, since rest()
    // is computed from them.
    s.setSongAmount(s.rest());
    return s;
}

Rows readUnservedLines(Db& db, qint64 billId, const QList<qint64>& listed)
{
    core::Params params{{":bill", billId}};
    QString without;
    // The clause is added only when there are ids to exclude; idList then puts them into the same
    // params as :bill.
    if (!listed.isEmpty())
        without = QStringLiteral(" AND d.Aut_ID NOT IN (%1)").arg(idList(listed, params));
    return db.query(QStringLiteral(
                        "SELECT d.Aut_ID, d.No, d.C_ID, d.C_Name, d.Unit, d.Amount, COALESCE(d.FeiAmount, 0) AS FeiAmount, "
                        "COALESCE(d.TuiAmount, 0) AS TuiAmount, COALESCE(d.ChuPinAmount, 0) AS ChuPinAmount, "
                        "%1 AS NoCPAmount FROM XFDetail d WHERE d.XFMasterAut_ID = :bill "
                        "AND COALESCE(d.isTaoCan, 0) = 0 AND %1 > 0.00005%2 ORDER BY d.No, d.Aut_ID")
                        .arg(kRest, without),
                    params);
}

QList<qint64> ServeLines(Db& db, const QList<ServingLine>& lines)
{
    // kRest cannot be used here: its columns carry the alias d, which the UPDATE does not define.
    const QString rest = QStringLiteral(
        "(COALESCE(Amount, 0) - COALESCE(TuiAmount, 0) - COALESCE(FeiAmount, 0) - COALESCE(ChuPinAmount, 0))");
    QList<qint64> taken;
    core::Transaction tx(db);
    for (const ServingLine& s : lines) {
        if (s.SongAmount <= Money())
            continue;
        // Both assignments work from the values before the update. With 5 ordered, 1 seen as
        // served and 2 served now, ChuPinAmount becomes 3 and NoCPAmount 5 - 1 - 2 = 2. If the
        // stored served quantity is 2 by then, the :seen test fails; if returns have cut the rest
        // to 1, the last test fails.
        const int written = db.exec(
            QStringLiteral("UPDATE XFDetail SET ChuPinAmount = COALESCE(ChuPinAmount, 0) + :s, "
                           "NoCPAmount = %1 - :s WHERE Aut_ID = :id "
                           "AND ABS(COALESCE(ChuPinAmount, 0) - :seen) < 0.00005 AND %1 - :s > -0.00005")
                .arg(rest),
            {{":s", QVariant::fromValue(s.SongAmount)}, {":seen", QVariant::fromValue(s.ChuPinAmount)},
             {":id", s.Aut_ID}});
        // A line deleted since it was listed is reported here too, as is the second entry of a
        // line listed twice, because the first one changed its served quantity.
        if (written != 1)
            taken << s.Aut_ID;
    }
    tx.commit();
    return taken;
}

bool serveLineFully(Db& db, qint64 lineId)
{
    // Sets the served total instead of adding to it, so no seen quantity is needed and a repeated
    // call finds no rest and returns false. With 5 ordered, 1 returned and 2 served it becomes 4.
    return db.exec(QStringLiteral(
                       "UPDATE XFDetail SET ChuPinAmount = COALESCE(Amount, 0) - COALESCE(TuiAmount, 0) - COALESCE(FeiAmount, 0), "
                       "NoCPAmount = 0 WHERE Aut_ID = :id AND (COALESCE(Amount, 0) - COALESCE(TuiAmount, 0) "
                       "- COALESCE(FeiAmount, 0) - COALESCE(ChuPinAmount, 0)) > 0.00005"),
                   {{":id", lineId}})
           == 1;
}

Rows readLimitedDishes(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, JianPin, COALESCE(ysAmount, 0) AS ysAmount, "
                                   "COALESCE(XlAmount, 0) AS XlAmount FROM B_ChuPin "
                                   "WHERE isXL = 1 AND COALESCE(isStop, 0) = 0 ORDER BY C_ID, Aut_ID"));
}

void saveLimits(Db& db, const QList<DishLimit>& limits)
{
    // All limits are checked before the transaction starts, so one negative value refuses the
    // whole list with nothing written.
    for (const DishLimit& l : limits)
        if (l.limit < Money())
            throw core::UserError(QStringLiteral("限制数量不能小于0"));
    // Read once, so the dishes marked by this save share one time.
    const QDateTime now = db.serverNow();
    core::Transaction tx(db);
    for (const DishLimit& l : limits) {
        db.exec(QStringLiteral("UPDATE B_ChuPin SET XlAmount = :l WHERE Aut_ID = :id"),
                {{":l", QVariant::fromValue(l.limit)}, {":id", l.dishId}});
        // Runs after the limit is stored because it compares with the new XlAmount. With 10 sold,
        // a limit of 10 marks the dish and 11 does not; a limit of 0 marks even an unsold dish. A
        // dish marked earlier keeps its time, and raising the limit does not lift its mark.
        db.exec(QStringLiteral("UPDATE B_ChuPin SET isGQ = 1, GQTime = :t WHERE Aut_ID = :id AND isXL = 1 "
                               "AND COALESCE(isGQ, 0) = 0 AND COALESCE(ysAmount, 0) >= COALESCE(XlAmount, 0) - 0.00005"),
                {{":t", now}, {":id", l.dishId}});
    }
    tx.commit();
}

// ---------------------------------------------------------------- sold-out dishes

namespace {

// The code names exactly one dish: a code shared by several rows changes none of them.
const QString kSingleDish = QStringLiteral("(SELECT COUNT(*) FROM B_ChuPin x WHERE x.C_ID = :code) = 1");
// A dish sold in limited quantity whose limit is used up, as the limited-sale check reckons.
const QString kLimitUsedUp = QStringLiteral(
    "COALESCE(isXL, 0) = 1 AND COALESCE(ysAmount, 0) >= COALESCE(XlAmount, 0) - 0.00005");

} // namespace

Rows readDishList(Db& db, DishList which)
{
    QString filter;
    switch (which) {
    case DishList::SoldOut: filter = QStringLiteral("c.isGQ = 1"); break;
    case DishList::Limited: filter = QStringLiteral("COALESCE(c.XlAmount, 0) <> 0"); break;
    case DishList::Stopped: filter = QStringLiteral("c.isStop = 1"); break;
    }
    return db.query(QStringLiteral("SELECT c.Aut_ID, t.TName, c.C_ID, c.C_Name, c.Unit1, c.GQTime, "
                                   "COALESCE(c.XlAmount, 0) AS XlAmount, COALESCE(c.ysAmount, 0) AS ysAmount "
                                   "FROM B_ChuPin c LEFT JOIN B_ChuPinType t ON t.Aut_ID = c.B_ChuPinTypeAut_ID "
                                   "WHERE %1 ORDER BY c.C_ID, c.Aut_ID")
                        .arg(filter));
}

bool markDishSoldOut(Db& db, const QString& C_ID)
{
    // The single-dish condition has its own :code parameter besides the key column. A renewed time
    // also makes lists read earlier out of date: makeDishAvailable then no longer matches their
    // GQTime.
    return db.updateRow(QStringLiteral("B_ChuPin"),
                        {{QStringLiteral("isGQ"), 1}, {QStringLiteral("GQTime"), db.serverNow()}},
                        {{QStringLiteral("C_ID"), C_ID}}, kSingleDish, {{QStringLiteral(":code"), C_ID}})
           == 1;
}

SeenSoldOut SeenSoldOut::fromRow(const Row& listRow)
{
    // A null time becomes an invalid QDateTime, which makeDishAvailable takes as "marked without a
    // time".
    return {listRow.text(QStringLiteral("C_ID")),
            listRow.isNull(QStringLiteral("GQTime")) ? QDateTime() : listRow.dateTime(QStringLiteral("GQTime"))};
}

Availability makeDishAvailable(Db& db, const SeenSoldOut& seen)
{
    QString condition = kSingleDish + QStringLiteral(" AND isGQ = 1 AND NOT (") + kLimitUsedUp + QStringLiteral(")");
    core::Params params{{QStringLiteral(":code"), seen.C_ID}};
    // In SQL a comparison with NULL is never true, so a mark without a time needs IS NULL instead
    // of an equals test.
    if (seen.GQTime.isValid()) {
        condition += QStringLiteral(" AND GQTime = :seen");
        params.append({QStringLiteral(":seen"), seen.GQTime});
    } else {
        condition += QStringLiteral(" AND GQTime IS NULL");
    }
    if (db.updateRow(QStringLiteral("B_ChuPin"), {{QStringLiteral("isGQ"), 0}, {QStringLiteral("GQTime"), QVariant()}},
                     {{QStringLiteral("C_ID"), seen.C_ID}}, condition, params)
        == 1)
        return Availability::Freed;
    // Nothing was written; the row is read only to say why.
    const Rows rows = db.query(
        QStringLiteral("SELECT isGQ, CASE WHEN %1 THEN 1 ELSE 0 END AS usedUp FROM B_ChuPin WHERE C_ID = :c").arg(kLimitUsedUp),
        {{":c", seen.C_ID}});
    if (rows.size() != 1)
        return Availability::NoDish;
    // A used-up limit is reported first, even if the mark's time has changed as well. What remains
    // is a dish no longer marked, or one marked at another time than the list showed.
    if (rows.first().flag(QStringLiteral("isGQ")) && rows.first().flag(QStringLiteral("usedUp")))
        return Availability::LimitUsedUp;
    return Availability::ChangedMeanwhile;
}

AvailabilityTally makeListedDishesAvailable(Db& db, const QList<SeenSoldOut>& listed)
{
    AvailabilityTally tally;
    // No transaction spans the loop: each dish is decided on its own, and one that cannot be freed
    // does not hold back the others.
    for (const SeenSoldOut& seen : listed) {
        switch (makeDishAvailable(db, seen)) {
        case Availability::Freed: ++tally.freed; break;
        case Availability::LimitUsedUp: tally.limitUsedUp << seen.C_ID; break;
        case Availability::ChangedMeanwhile: tally.changed << seen.C_ID; break;
        // Left out of the tally, so freed and the two lists together can come to less than the
        // number of dishes passed in.
        case Availability::NoDish: break;
        }
    }
    return tally;
}

void startBusinessDay(Db& db, const std::function<void(int)>& progress)
{
    // A refusal is thrown, not returned, so a normal return means the opening succeeded.
    if (!core::openBusinessDay(db, progress))
        throw core::UserError::numbered(1112);
}

} // namespace tableservice
