/*
 * Runs cashier shifts in S_PosClass: a shift starts with a cash float, is found again while open,
 * is totalled from the bills booked under its id, and is closed by a hand-over that stores its
 * takings. Starting and closing each run in one transaction that checks the current rows before
 * writing. An open shift is also known by the number stored on the station and by openShift in
 * TZuzOvoPublic; LoadOpenShift fills the latter from the table, and IsOnShift compares the two
 * without a query.
 */
#include "core/logic/Shifts.h"

#include "core/logic/Columns.h"
#include "core/logic/DataModule.h"
#include "core/logic/MachineCode.h"
#include "core/logic/ZuzOvoPublic.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>

namespace core {

namespace {

// The same list builds the SELECT and fills the fields from its rows, so a column added here
// reaches both.
const Columns<Shift> kShiftColumns = {
    {QStringLiteral("Aut_ID"), &Shift::Aut_ID, ColumnUse::Key},
    {QStringLiteral("ClassName"), &Shift::ClassName},
    {QStringLiteral("U_ID"), &Shift::U_ID},
    {QStringLiteral("UName"), &Shift::UName},
    {QStringLiteral("PosID"), &Shift::PosID},
    {QStringLiteral("BDate"), &Shift::BDate},
    {QStringLiteral("EDate"), &Shift::EDate},
    {QStringLiteral("BeginDate"), &Shift::BeginDate},
    {QStringLiteral("EndDate"), &Shift::EndDate},
    {QStringLiteral("InMoney"), &Shift::InMoney},
    {QStringLiteral("GathTotal"), &Shift::GathTotal},
    {QStringLiteral("isFinish"), &Shift::isFinish},
};

// "SELECT <the shift's columns> FROM S_PosClass " and the caller's WHERE.
QString selectShifts(const QString& where)
{
    return QStringLiteral("SELECT %1 FROM S_PosClass %2").arg(selectList(kShiftColumns), where);
}

Shift shiftOf(const Row& r)
{
    return fromRow(r, kShiftColumns);
}

// Operator keys are numbers kept as text; anything else matches no shift.
qint64 operatorKey(const QString& operatorId)
{
    bool ok = false;
    const qint64 key = operatorId.trimmed().toLongLong(&ok);
    return ok ? key : -1;
}

QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

QList<MealPeriod> mealPeriods(Db& db)
{
    // Aut_ID breaks ties between equal B_ID values, which keeps the order stable from call to
    // call.
    QList<MealPeriod> out;
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, B_ID, B_Name, BeginDate, EndDate FROM B_BC "
                                                "ORDER BY B_ID, Aut_ID")))
        out << MealPeriod{r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("B_ID")),
                          r.text(QStringLiteral("B_Name")), r.dateTime(QStringLiteral("BeginDate")),
                          r.dateTime(QStringLiteral("EndDate"))};
    return out;
}

std::optional<Shift> shiftById(Db& db, qint64 id)
{
    const std::optional<Row> r = db.one(selectShifts(QStringLiteral("WHERE Aut_ID = :id")), {{":id", id}});
    if (!r)
        return std::nullopt;
    return shiftOf(*r);
}

std::optional<Shift> openShiftOf(Db& db, const QString& operatorId, const QString& stationShift)
{
    // Read again by every counter sale under its lock: kept prepared.
    const Rows rows = db.queryKept(selectShifts(QStringLiteral("WHERE U_ID = :u AND isFinish = 0 ORDER BY Aut_ID")),
                                   {{":u", operatorKey(operatorId)}});
    if (rows.isEmpty())
        return std::nullopt;
    // Empty or non-numeric text converts to 0, which the loop's here > 0 test rejects. With open
    // shifts 12 and 15, a station number of 15 picks 15, while 9 or an empty text falls back to
    // 12, the lowest Aut_ID.
    const qint64 here = stationShift.trimmed().toLongLong();
    for (const Row& r : rows)
        if (here > 0 && r.integer(QStringLiteral("Aut_ID")) == here)
            return shiftOf(r);
    return shiftOf(rows.first());
}

std::optional<Shift> openShiftOnStation(Db& db, const QString& stationId)
{
    // The operator plays no part here: anyone's open shift occupies the station, which is what
    // startShift relies on to refuse a second one.
    const std::optional<Row> r = db.one(
        selectShifts(QStringLiteral("WHERE PosID = :pos AND isFinish = 0 ORDER BY Aut_ID")), {{":pos", stationId}});
    if (!r)
        return std::nullopt;
    return shiftOf(*r);
}

QString shiftMoneyText(Money m)
{
    return m.toString(2);
}

QStringList ShiftTotals::summaryLines() const
{
    QStringList lines{QStringLiteral("收单总数:  ") + QString::number(billCount),
                      QStringLiteral("收单总额:  ") + shiftMoneyText(takings), QStringLiteral(" "),
                      QStringLiteral("------收款明细------")};
    for (const PayWayTotal& w : ways)
        lines << w.PName + QStringLiteral(":    ") + shiftMoneyText(w.total);
    return lines;
}

ShiftTotals shiftTotals(Db& db, const Shift& shift)
{
    ShiftTotals t;
    // An aggregate without GROUP BY yields one row even when the shift has no bills, so value()
    // has a row to return.
    const Row bills = db.one(QStringLiteral("SELECT COUNT(*) AS n, SUM(GathTotal) AS g, SUM(Return) AS r "
                                            "FROM XFMaster WHERE ClassID = :id"),
                             {{":id", shift.Aut_ID}})
                          .value();
    t.billCount = int(bills.integer(QStringLiteral("n")));
    t.change = bills.money(QStringLiteral("r"));
    // GathTotal is what was received before change. With 500 received, 20 returned and a float of
    // 200, takings are 480 and 680 is to be handed over.
    t.takings = bills.money(QStringLiteral("g")) - t.change;
    t.toHandOver = shift.InMoney + t.takings;

    // Voided and merged bills (KType 1) and walk-outs keep no money of a pay way.
    const Rows ways = db.query(QStringLiteral("SELECT p.P_ID, p.PName, SUM(p.YTotal) AS total "
                                              "FROM XFPayList p INNER JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID "
                                              "WHERE m.KType = 0 AND m.ClassID = :id AND p.YTotal IS NOT NULL "
                                              "GROUP BY p.P_ID, p.PName ORDER BY p.P_ID, p.PName"),
                               {{":id", shift.Aut_ID}});
    // The query's order by P_ID decides which way stands first and bears the change below: with
    // ways of 300 and 200 and change of 20, the first ends at 280.
    for (const Row& r : ways)
        t.ways << PayWayTotal{r.text(QStringLiteral("P_ID")), r.text(QStringLiteral("PName")),
                              r.money(QStringLiteral("total"))};
    // The change went out of the first way's drawer (cash comes first).
    if (!t.ways.isEmpty())
        t.ways.first().total -= t.change;
    return t;
}

QString stationIdOf(const QList<QHostAddress>& addresses)
{
    QString id;
    // Each match replaces the one before, so the last non-loopback IPv4 address in the list wins.
    // A list without one gives an empty text, which stationId takes as the sign to try the network
    // interfaces.
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            id = a.toString();
    return id;
}

QString stationId(const QString& programDir)
{
    // The mere presence of an entry named CPU in the program directory switches the id to the
    // machine code. The id is stored as the shift's PosID and compared again at hand-over, so a
    // station whose id changes in between is refused there.
    if (QFileInfo::exists(QDir(programDir).filePath(QStringLiteral("CPU"))))
        return GetMachineCode();
    QString id = stationIdOf(QHostInfo::fromName(QHostInfo::localHostName()).addresses());
    if (id.isEmpty())
        id = stationIdOf(QNetworkInterface::allAddresses());
    return id;
}

qint64 startShift(Db& db, const Operator& op, const std::optional<MealPeriod>& period, const QString& floatText,
                  const QString& stationId, const StationShiftWriter& storeOnStation, ProgramKind program)
{
    if (!period)
        throw UserError::numbered(1152, program);
    // A blank float is refused rather than read as zero; an operator starting without cash has to
    // type 0.
    const QString typed = floatText.trimmed();
    if (typed.isEmpty())
        throw UserError::numbered(1153, program);
    const Money inMoney = Money::parse(typed);
    if (inMoney.isNegative())
        throw UserError(QStringLiteral("备用金不能小于零！"));

    Transaction tx(db);
    if (openShiftOnStation(db, stationId))
        throw UserError::numbered(1159, program);
    qint64 id = 0;
    try {
        // PostgreSQL rejects further statements in a transaction after an error, yet the catch
        // block must still query it. The savepoint confines a failed insert, and sp goes out of
        // scope before the catch block begins.
        Savepoint sp(db);
        id = db.insert(QStringLiteral("INSERT INTO S_PosClass (ClassName, U_ID, UName, PosID, BDate, EDate, InMoney, "
                                      "BeginDate, isFinish) VALUES (:name, :uid, :uname, :pos, :bdate, :edate, :money, "
                                      ":now, 0) RETURNING Aut_ID"),
                       {{":name", period->B_Name}, {":uid", operatorKey(op.U_ID)}, {":uname", op.UName},
                        {":pos", stationId}, {":bdate", period->BeginDate}, {":edate", period->EndDate},
                        {":money", QVariant::fromValue(inMoney)}, {":now", db.serverNow()}});
        sp.release();
    } catch (const DbError&) {
        // Under PostgreSQL the check above cannot see another station's start that has not
        // committed yet; the unique index of the open shifts refuses the second one, and once
        // the first has committed the station's open shift is there to see.
        if (openShiftOnStation(db, stationId))
            throw UserError::numbered(1159, program);
        // The insert failed but the station shows no open shift, so the cause is something else
        // and gets the general message.
        throw UserError::numbered(1155, program);
    }
    // A shift the station does not know of could not take payment here: keep neither.
    if (!storeOnStation || !storeOnStation(QString::number(id)))
        throw UserError::numbered(1155, program);
    // The commit comes after the station has stored the number, so each throw above leaves the new
    // row uncommitted.
    tx.commit();
    return id;
}

void checkHandOver(const Shift& shift, const Operator& op, const QString& stationId, ProgramKind program)
{
    // The checks run from the shift's own state to its owner to its station, and the first that
    // fails chooses the message. Returning normally means the hand-over may go on.
    if (shift.isFinish)
        throw UserError(QStringLiteral("此班次已经交班，不可以再交班！"));
    // The row keeps a number and the operator a text, so they are compared as numbers: "007"
    // matches 7.
    if (shift.U_ID != operatorKey(op.U_ID))
        throw UserError(QStringLiteral("此班次不是你的当班，不可以交班！"));
    if (shift.PosID != stationId)
        throw UserError::numbered(1160, program);
}

HandOver handOverShift(Db& db, const Operator& op, qint64 shiftId, const QString& stationId, ProgramKind program)
{
    Transaction tx(db);
    // The shift's row first: a checkout booking into it holds the row until it commits, so
    // the sums below count its takings (or the checkout, coming second, finds it closed).
    db.exec(QStringLiteral("UPDATE S_PosClass SET isFinish = isFinish WHERE Aut_ID = :id"), {{":id", shiftId}});
    // Read only after the row is held, so the checks and sums use its present values and not those
    // the caller saw earlier.
    const std::optional<Shift> now = shiftById(db, shiftId);
    if (!now)
        throw UserError(QStringLiteral("此班次已不存在！"));
    checkHandOver(*now, op, stationId, program);
    // The time is taken once and used for both the row's EndDate and the returned record, so a
    // slip printed from the record agrees with the table.
    HandOver h{*now, shiftTotals(db, *now), db.serverNow()};
    int changed = 0;
    try {
        // The WHERE clause repeats the conditions of checkHandOver, so exactly one changed row
        // proves that the shift was still open, and still this operator's on this station, at the
        // moment of writing.
        changed = db.exec(QStringLiteral("UPDATE S_PosClass SET isFinish = 1, GathTotal = :g, EndDate = :now "
                                         "WHERE Aut_ID = :id AND isFinish = 0 AND U_ID = :uid AND PosID = :pos"),
                          {{":g", QVariant::fromValue(h.totals.takings)}, {":now", h.at}, {":id", shiftId},
                           {":uid", operatorKey(op.U_ID)}, {":pos", stationId}});
    } catch (const DbError&) {
        throw UserError::numbered(1157, program);
    }
    if (changed != 1)
        throw ConflictError(QStringLiteral("此班次已经交班，不可以再交班！"));
    tx.commit();
    // The copy in h was read before the closing update; these lines bring it level with the row
    // without another query.
    h.shift.isFinish = true;
    h.shift.GathTotal = h.totals.takings;
    h.shift.EndDate = h.at;
    return h;
}

QString handOverSlipText(const Shift& shift, const ShiftTotals& totals, const QDateTime& handedOverAt,
                         const Operator& op, ProgramKind program)
{
    QStringList lines{QStringLiteral("班 次 号:") + QString::number(shift.Aut_ID)};
    // The cashier line is printed for this program kind only; the other lines are common to all.
    if (program == ProgramKind::Quillet)
        lines << QStringLiteral("收 银 员:[") + op.U_ID + QStringLiteral("]") + op.UName;
    lines << QStringLiteral("当班机器:") + shift.PosID << QStringLiteral("当班时间:") + timeText(shift.BeginDate)
          << QStringLiteral("交班时间:") + timeText(handedOverAt)
          << QStringLiteral("当班金额:") + shiftMoneyText(shift.InMoney)
          << QStringLiteral("应交金额:") + shiftMoneyText(totals.toHandOver) << QStringLiteral("-------------------");
    lines << totals.summaryLines();
    QString text;
    // Each line, the last included, ends in a bare carriage return, so code that splits the slip
    // must not look for line feeds.
    for (const QString& l : lines)
        text += l + QLatin1Char('\r');
    return text;
}

QString readStationShift()
{
    const QString v = ReadRegistryValue(QString::fromLatin1(kStationShiftSetting)).trimmed();
    // A station that stores no number reads as "0", the same value openShift has when no shift is
    // loaded.
    return v.isEmpty() ? QStringLiteral("0") : v;
}

int LoadOpenShift(TZuzOvoPublic& pub)
{
    return LoadOpenShift(pub, readStationShift());
}

int LoadOpenShift(TZuzOvoPublic& pub, const QString& stationShift)
{
    // Cleared first, so that a logged-out operator, an operator without an open shift or a failing
    // query leaves 0 and not the previous shift.
    pub.openShift = 0;
    if (pub.currentOperator.loggedIn())
        if (const std::optional<Shift> s = openShiftOf(pub.db(), pub.currentOperator.U_ID, stationShift))
            pub.openShift = int(s->Aut_ID);
    return pub.openShift;
}

bool IsOnShift(const TZuzOvoPublic& pub)
{
    // With shifts switched off everyone counts as on shift, and the station's setting is not even
    // read.
    if (!pub.option.GathClass)
        return true;
    return IsOnShift(pub, readStationShift());
}

bool IsOnShift(const TZuzOvoPublic& pub, const QString& stationShift)
{
    if (!pub.option.GathClass)
        return true;
    // Needed before the comparison: without it, no loaded shift (0) would equal a station's "0"
    // and pass as being on shift.
    if (pub.openShift == 0)
        return false;
    // The numbers are compared as text after trimming: for open shift 12, " 12 " matches but "012"
    // does not.
    const QString here = stationShift.trimmed().isEmpty() ? QStringLiteral("0") : stationShift.trimmed();
    return here == QString::number(pub.openShift);
}

} // namespace core
