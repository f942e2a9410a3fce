#include "tableservice/logic/TableMoves.h"

#include "tableservice/logic/BillLock.h"
#include "tableservice/logic/LineChanges.h"
#include "tableservice/logic/TableRoutines.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace tableservice {

using core::Db;
using core::Money;
using core::Row;
using core::Rows;
using core::SeenTable;

namespace {

// The seats of one table on a bill ("同房多席") are XFRoom rows of this type whose codes are
// the table's code, "-" and a number; they are no tables of their own.
const QString kSeatType = QStringLiteral("多席");

QString bound(const QString& s)
{
    return s.isNull() ? QString("") : s;
}

// A move reads its tables inside its transaction.
using core::TableRow;

// The open bill `BNo` at table `rid`, or nothing.
std::optional<Row> openBillAt(Db& db, const QString& rid, const QString& BNo)
{
    if (BNo.isEmpty())
        return std::nullopt;
    return db.one(QStringLiteral("SELECT Aut_ID, BNo, R_ID, Pay, isFinish, tcB_EmployeeAut_ID FROM XFMaster "
                                 "WHERE R_ID = :r AND BNo = :b ORDER BY Aut_ID"),
                  {{":r", rid}, {":b", BNo}});
}

[[noreturn]] void refuseBillGone()
{
    throw core::ConflictError(
        QStringLiteral("此单已结账或已被其他站点转走，本次移台没有保存，请刷新后重试。"));
}

// The other parties still open at a shared table whose row holds `hostBNo`.
int otherParties(Db& db, const QString& rid, const QString& hostBNo)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDTRoom WHERE R_ID = :r "
                                    "AND COALESCE(BNo, '') <> :b AND COALESCE(isFinish, 0) = 0"),
                     {{":r", rid}, {":b", hostBNo}})
        .toInt();
}

[[noreturn]] void refuseHostWithParties(const QString& rid)
{
    throw core::UserError(
        QStringLiteral("房台 %1 还有其他搭台的客人，主单不能整台转走，请先转走或结清搭台的账单。").arg(rid));
}

// Holds the bill for this transaction: it must still be open and at `rid`. On a server this
// also locks the row, so a checkout of another station waits for the move.
void holdOpenBill(Db& db, qint64 billKey, const QString& rid)
{
    if (db.exec(QStringLiteral("UPDATE XFMaster SET Pay = COALESCE(Pay, 0) WHERE Aut_ID = :k AND R_ID = :r "
                               "AND COALESCE(isFinish, 0) = 0"),
                {{":k", billKey}, {":r", rid}})
        != 1)
        refuseBillGone();
}

void notifyBoards(const MoveOptions& opts, const QString& a, const QString& b)
{
    if (!opts.rooms.redrawBoards)
        return;
    core::BoardNotifier::instance().tableChanged(a);
    core::BoardNotifier::instance().tableChanged(b);
}

void recalcAfterCommit(Db& db, const QStringList& bills, const MoveOptions& opts, MoveResult& result)
{
    for (const QString& bno : bills) {
        try {
            core::RecalcBill(db, bno, opts.recalc, opts.recalcCopy);
        } catch (const std::exception& e) {
            result.recalcError = QString::fromUtf8(e.what());
        }
    }
}

// How the whole-bill moves differ: "转台" writes the kitchen's note MRemark and keeps the
// source's state; the item move's fallback only opens the target. Both log the move.
struct WholeMove
{
    QString remark;              // the bill's new Remark
    bool writeMRemark = true;
    bool keepState = true;       // false: the target is opened (state 2) whatever the source had
};

// The bill leaves `src` for the free table `dst` (read in this transaction). Returns the
// bill's key.
qint64 moveWholeBill(Db& db, const QString& src, const QString& BNo, const QString& dst, const TableRow& target,
                     const WholeMove& how, const MoveOptions& opts)
{
    // The bill first, then both tables: what is read after that is what the move writes from.
    const auto bill = openBillAt(db, src, BNo);
    if (!bill || bill->flag(QStringLiteral("isFinish")))
        refuseBillGone();
    const qint64 billKey = bill->integer(QStringLiteral("Aut_ID"));
    holdOpenBill(db, billKey, src);
    lockTables(db, {src, dst});
    const TableRow source = readTable(db, src);
    if (source.found && source.isGroup && !source.GR_ID.isEmpty() && source.GR_ID != src)
        throw core::UserError(QStringLiteral("房台 %1 是宴会 %2 的副台，请在主台 %2 转台。").arg(src, source.GR_ID));
    if (!source.found)
        refuseBillGone();

    // Where the bill sits at the source: the table's own bill, or one party of a shared table.
    int state = source.iType;
    const bool ownsTable = source.BNo == BNo;
    if (ownsTable) {
        // The other parties of a shared table would be left on a table whose row names a bill
        // that is no longer there.
        if (otherParties(db, src, BNo) > 0)
            refuseHostWithParties(src);
    } else {
        const auto party = db.one(QStringLiteral("SELECT iType FROM XFDTRoom WHERE R_ID = :r AND BNo = :b "
                                                 "AND COALESCE(isFinish, 0) = 0 ORDER BY Aut_ID"),
                                  {{":r", src}, {":b", BNo}});
        if (!party)
            refuseBillGone();
        state = int(party->integer(QStringLiteral("iType")));
    }
    const bool banquetMain = ownsTable && source.isGroup && source.GR_ID.isEmpty();

    // The banquet's side tables follow their main table before the source is cleared, which
    // would otherwise free them.
    if (banquetMain)
        db.exec(QStringLiteral("UPDATE B_CRoom SET GR_ID = :t WHERE GR_ID = :s AND COALESCE(BNo, '') = :b "
                               "AND R_ID <> :s"),
                {{":t", dst}, {":s", src}, {":b", BNo}});
    const QString seatPrefix = src + QLatin1Char('-');
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, R_ID, TName, R_Name FROM XFRoom WHERE BNo = :b"),
                                 {{":b", BNo}})) {
        const QString code = r.text(QStringLiteral("R_ID"));
        const QString type = r.text(QStringLiteral("TName"));
        const qint64 id = r.integer(QStringLiteral("Aut_ID"));
        if (code == src) {
            // The first row of a table with several seats carries the code as type and name.
            const bool seatsRow = type == src;
            db.exec(QStringLiteral("UPDATE XFRoom SET R_ID = :t, TName = :tn, R_Name = :rn WHERE Aut_ID = :id"),
                    {{":t", dst}, {":tn", seatsRow ? dst : target.TName},
                     {":rn", seatsRow ? dst : target.TZContent}, {":id", id}});
        } else if (type == kSeatType && code.startsWith(seatPrefix)) {
            db.exec(QStringLiteral("UPDATE XFRoom SET R_ID = :t WHERE Aut_ID = :id"),
                    {{":t", dst + code.mid(src.size())}, {":id", id}});
        }
    }
    db.exec(QStringLiteral("UPDATE XFDetail SET R_ID = :t, B_CRoomAut_ID = :tid WHERE XFMasterAut_ID = :k AND R_ID = :s"),
            {{":t", dst}, {":tid", target.id}, {":k", billKey}, {":s", src}});

    // The source first: clearing a shared party removes its sub-bill row, which the target's
    // state would otherwise be written to.
    core::SetRoomStatus(db, src, core::KindClear, core::RoomNoState, BNo, source.seen(), opts.rooms);
    core::SetRoomStatus(db, dst, core::KindState, core::RoomOpened, BNo, target.seen(), opts.rooms);
    const bool carried = state == core::RoomOrdered || state == core::RoomServed || state == core::RoomCheckedOut
                         || state == core::RoomBillAsked;
    if (how.keepState && carried)
        core::SetRoomStatus(db, dst, core::KindState, core::RoomState(state), BNo, SeenTable{core::RoomOpened, BNo},
                            opts.rooms);
    if (banquetMain)
        db.exec(QStringLiteral("UPDATE B_CRoom SET isGroup = 1 WHERE Aut_ID = :id"), {{":id", target.id}});

    const QString note = moveText(src);
    core::Params values{{QStringLiteral("R_ID"), dst}, {QStringLiteral("R_Name"), target.TZContent},
                        {QStringLiteral("Remark"), how.remark}};
    if (how.writeMRemark)
        values.append({QStringLiteral("MRemark"), note});
    if (db.updateRow(QStringLiteral("XFMaster"), values, {{QStringLiteral("Aut_ID"), billKey}, {QStringLiteral("R_ID"), src}},
                     QStringLiteral("COALESCE(isFinish, 0) = 0"))
        != 1)
        refuseBillGone();
    WriteBillLog(db, opts.operatorName, dst, BNo, QStringLiteral("转台"), note);
    return billKey;
}

} // namespace

QString moveText(const QString& sourceR_ID)
{
    return QStringLiteral("由 [") + sourceR_ID + QStringLiteral("]转台转入");
}

QString moveNoticeFailureText(const QString& noticeError)
{
    return QStringLiteral("转台已保存，但厨房的转台通知未能写入：%1").arg(noticeError);
}

QList<MoveTable> loadFreeTables(Db& db, const QString& typeName)
{
    QList<MoveTable> out;
    for (const Row& r : db.query(QStringLiteral("SELECT r.R_ID, r.TZContent, r.iType, r.BNo, t.TName FROM B_CRoom r "
                                                "INNER JOIN B_CRoomType t ON r.TAut_ID = t.Aut_ID "
                                                "WHERE r.iType = :free ORDER BY r.R_ID"),
                                 {{":free", int(core::RoomFree)}})) {
        MoveTable m{r.text(QStringLiteral("R_ID")), r.text(QStringLiteral("TZContent")), r.text(QStringLiteral("TName")),
                    int(r.integer(QStringLiteral("iType"))), r.text(QStringLiteral("BNo"))};
        if (typeName.isEmpty() || m.TName == typeName)
            out << m;
    }
    return out;
}

QList<MoveTable> loadMergeTargets(Db& db, const QString& excluded, qint64 typeKey)
{
    QString sql = QStringLiteral("SELECT r.R_ID, r.TZContent, r.iType, r.BNo, t.TName FROM B_CRoom r "
                                 "LEFT JOIN B_CRoomType t ON r.TAut_ID = t.Aut_ID "
                                 "WHERE r.R_ID <> :x AND r.iType IN (%1)")
                              .arg(core::roomStatesSql(core::kTableInUse));
    core::Params p{{":x", bound(excluded)}};
    if (typeKey != 0) {
        sql += QStringLiteral(" AND r.TAut_ID = :t");
        p.append({QStringLiteral(":t"), typeKey});
    }
    sql += QStringLiteral(" ORDER BY r.iType, r.R_ID");
    QList<MoveTable> out;
    for (const Row& r : db.query(sql, p))
        out << MoveTable{r.text(QStringLiteral("R_ID")), r.text(QStringLiteral("TZContent")),
                         r.text(QStringLiteral("TName")), int(r.integer(QStringLiteral("iType"))),
                         r.text(QStringLiteral("BNo"))};
    return out;
}

Rows loadMoveLines(Db& db, const QString& R_ID, const QString& BNo)
{
    return db.query(QStringLiteral("SELECT d.Aut_ID, d.C_ID, d.C_Name, d.Amount, d.Total FROM XFDetail d "
                                   "INNER JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                   "WHERE m.BNo = :b AND m.R_ID = :r ORDER BY d.Aut_ID"),
                    {{":b", bound(BNo)}, {":r", bound(R_ID)}});
}

MoveResult moveBill(Db& db, const QString& R_ID, const QString& BNo, const QString& target, const QString& remark,
                    const MoveOptions& opts)
{
    const QString dst = target.trimmed();
    if (dst.isEmpty())
        throw core::UserError::numbered(QStringLiteral("1057"), opts.program);
    MoveResult result;
    qint64 billKey = 0;
    {
        core::Transaction tx(db);
        // Read again here, so a table another station took since the list was shown is refused.
        const int free = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE R_ID = :r AND iType = :free"),
                                   {{":r", dst}, {":free", int(core::RoomFree)}})
                             .toInt();
        const TableRow t = readTable(db, dst);
        if (free != 1 || dst == R_ID || t.iType != core::RoomFree)
            throw core::UserError::numbered(QStringLiteral("1104"), opts.program);
        WholeMove how;
        how.remark = remark.isEmpty() ? moveText(R_ID) : remark;
        billKey = moveWholeBill(db, R_ID, BNo, dst, t, how, opts);
        tx.commit();
    }
    result.table = dst;
    result.wholeBill = true;
    // The notice stands outside the move: it is written after the commit, and a failure
    // keeps the move.
    result.noticeQueued = core::QueueMoveNotice(db, opts.kitchen, billKey, &result.noticeError);
    if (!result.noticeError.isEmpty())
        qWarning().noquote() << "table-move notice of bill" << BNo << "not queued:" << result.noticeError;
    notifyBoards(opts, R_ID, dst);
    return result;
}

MoveResult moveLines(Db& db, const QString& R_ID, const QString& BNo, const QString& target,
                     const SeenTable& targetSeen, const QList<qint64>& lineIds, const MoveOptions& opts)
{
    MoveResult result;
    if (lineIds.isEmpty())
        return result;
    const QString dst = target.trimmed();
    if (dst.isEmpty())
        throw core::UserError(QStringLiteral("请选择目标房台号！"));
    if (dst == R_ID)
        throw core::UserError(kTargetInUse);

    bool fallback = false;
    QString targetBNo;
    try {
        core::Transaction tx(db);
        const TableRow t = readTable(db, dst);
        const auto targetBill = t.found ? openBillAt(db, dst, t.BNo) : std::nullopt;
        if (targetBill && targetBill->flag(QStringLiteral("isFinish")))
            throw core::UserError(QStringLiteral("房台 %1 的账单已经结账，不可以并入。").arg(dst));
        if (!targetBill) {
            if (!t.found || t.iType != core::RoomFree)
                throw core::UserError(kTargetInUse);
            fallback = true;
            WholeMove how;
            how.remark = moveText(R_ID);
            how.writeMRemark = false;
            how.keepState = false;
            moveWholeBill(db, R_ID, BNo, dst, t, how, opts);
            tx.commit();
            result.table = dst;
            result.wholeBill = true;
            notifyBoards(opts, R_ID, dst);
            return result;
        }
        // The lines go into the bill the operator chose, not into one opened there since.
        if (!targetSeen.nothingSeen && !bound(targetSeen.bno).isEmpty() && targetSeen.bno != t.BNo)
            throw core::ConflictError(
                QStringLiteral("房台 %1 的账单刚被其他站点改变，本次移台没有保存，请刷新后重试。").arg(dst));
        targetBNo = t.BNo;
        const qint64 targetKey = targetBill->integer(QStringLiteral("Aut_ID"));

        const auto seenSource = openBillAt(db, R_ID, BNo);
        if (!seenSource || seenSource->flag(QStringLiteral("isFinish")))
            refuseBillGone();
        const qint64 sourceKey = seenSource->integer(QStringLiteral("Aut_ID"));
        // Both bills by key and then both tables, the order every change takes: two stations
        // moving lines each into the other's bill wait for each other instead of deadlocking,
        // and the one that waited reads what the first one left.
        lockOpenBills(db, sourceKey, targetKey, kChangedMeanwhile);
        lockTables(db, {R_ID, dst});
        const TableRow locked = readTable(db, dst);
        const auto source = openBillAt(db, R_ID, BNo);
        if (!source || source->integer(QStringLiteral("Aut_ID")) != sourceKey || locked.BNo != targetBNo)
            throw core::ConflictError(kChangedMeanwhile);

        // The bill's salesperson is credited with its lines wherever they go; the line holds
        // as much of the name as its column takes.
        const qint64 salesman = source->integer(QStringLiteral("tcB_EmployeeAut_ID"));
        QString salesmanName;
        if (salesman != 0)
            salesmanName = db.scalar(QStringLiteral("SELECT E_Name FROM B_Employee WHERE Aut_ID = :k"), {{":k", salesman}})
                               .toString()
                               .left(kSalespersonNameLength);

        const QSet<qint64> chosen(lineIds.begin(), lineIds.end());
        const Rows lines = db.query(QStringLiteral("SELECT Aut_ID, C_Name, R_ID, TNO, isTaoCan, B_TaoCanAut_ID FROM XFDetail "
                                                   "WHERE XFMasterAut_ID = :k ORDER BY Aut_ID"),
                                    {{":k", sourceKey}});
        // A set meal's own line and its members share the meal's number: a meal goes whole,
        // whichever of its lines was chosen, and takes a number of its own on the target.
        const auto mealOf = [](const Row& l) {
            const bool header = l.flag(QStringLiteral("isTaoCan"));
            const bool member = !l.isNull(QStringLiteral("B_TaoCanAut_ID")) && l.integer(QStringLiteral("B_TaoCanAut_ID")) != 0;
            return header || member ? int(l.integer(QStringLiteral("TNO"))) : 0;
        };
        int found = 0;
        QSet<int> meals;
        for (const Row& l : lines)
            if (chosen.contains(l.integer(QStringLiteral("Aut_ID")))) {
                ++found;
                if (const int meal = mealOf(l))
                    meals.insert(meal);
            }
        // A line moved or removed by another station since the list was read.
        if (found != chosen.size())
            throw core::ConflictError(QStringLiteral("此单的出品刚被其他站点改变，本次移台没有保存，请刷新后重试。"));
        QList<int> mealOrder(meals.begin(), meals.end());
        std::sort(mealOrder.begin(), mealOrder.end());
        QHash<int, int> newMeal;
        int lastMeal = db.scalar(QStringLiteral("SELECT COALESCE(MAX(TNO), 0) FROM XFDetail WHERE XFMasterAut_ID = :k"),
                                 {{":k", targetKey}})
                           .toInt();
        for (const int meal : mealOrder)
            newMeal.insert(meal, ++lastMeal);

        for (const Row& l : lines) {
            const qint64 id = l.integer(QStringLiteral("Aut_ID"));
            const int meal = mealOf(l);
            if (!chosen.contains(id) && !(meal != 0 && meals.contains(meal)))
                continue;
            core::Params values{{QStringLiteral("XFMasterAut_ID"), targetKey}, {QStringLiteral("Remark"), R_ID + QStringLiteral(" 并入")}};
            if (meal != 0)
                values.append({QStringLiteral("TNO"), newMeal.value(meal)});
            if (salesman != 0)
                values.append(core::Params{{QStringLiteral("tcEAut_ID"), salesman}, {QStringLiteral("TCEName"), salesmanName}});
            if (!l.text(QStringLiteral("R_ID")).isEmpty())
                values.append(core::Params{{QStringLiteral("R_ID"), dst}, {QStringLiteral("B_CRoomAut_ID"), locked.id}});
            if (db.updateRow(QStringLiteral("XFDetail"), values,
                             {{QStringLiteral("Aut_ID"), id}, {QStringLiteral("XFMasterAut_ID"), sourceKey}})
                != 1)
                refuseBillGone();
            WriteBillLog(db, opts.operatorName, R_ID, targetBNo, QStringLiteral("并台"),
                         QStringLiteral("出品 ") + l.text(QStringLiteral("C_Name")) + QStringLiteral(" 由 ") + R_ID
                             + QStringLiteral(" 并入"));
        }

        // Merged away only when nothing is left in the database: a line ordered meanwhile by
        // another station keeps the bill open.
        const int left = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"),
                                   {{":k", sourceKey}})
                             .toInt();
        if (left == 0) {
            // The deposit goes with the guests' lines and is counted once, on the bill that stays.
            const Money deposit = source->money(QStringLiteral("Pay"));
            if (deposit != Money())
                db.exec(QStringLiteral("UPDATE XFMaster SET Pay = COALESCE(Pay, 0) + :d WHERE Aut_ID = :k"),
                        {{":d", deposit.toVariant()}, {":k", targetKey}});
            const QString merged = QStringLiteral("并出到 ") + dst + QStringLiteral(" 此单作废！！！");
            db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, KType = 1, GathTotal = 0, GathRate = 0, Total = 0, "
                                   "XFTotal = 0, NoGath = 0, Return = 0, Pay = 0, GathDate = :now, GathRemark = :gr "
                                   "WHERE Aut_ID = :k"),
                    {{":now", db.serverNow()}, {":gr", merged}, {":k", sourceKey}});
            WriteBillLog(db, opts.operatorName, R_ID, BNo, QStringLiteral("并台"),
                         QStringLiteral("全部出品已经并入 ") + dst + QStringLiteral(" 此单作废！！！"));
            const TableRow s = readTable(db, R_ID);
            // Clearing a shared table's host leaves the table to its last other party; with
            // more of them it would go on naming the closed bill.
            if (s.BNo == BNo && otherParties(db, R_ID, BNo) >= 2)
                refuseHostWithParties(R_ID);
            core::SetRoomStatus(db, R_ID, core::KindClear, core::RoomNoState, BNo, s.seen(), opts.rooms);
            result.merged = true;
        }
        tx.commit();
    } catch (const MoveSaveError&) {
        throw;
    } catch (const core::DbError& e) {
        throw MoveSaveError(fallback ? kMoveSaveFailed : kLinesSaveFailed, e);
    }
    result.table = dst;
    notifyBoards(opts, R_ID, dst);
    QStringList bills{targetBNo};
    if (!result.merged)
        bills << BNo;
    recalcAfterCommit(db, bills, opts, result);
    return result;
}

} // namespace tableservice
