#include "tableservice/logic/TableBill.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/logic/TableBoard.h"

namespace tableservice {

using core::Db;
using core::Money;
using core::Row;
using core::Rows;

namespace {

const QString kBillGone = QStringLiteral("此单已被其他站点结账或删除，本次修改未保存。");

QVariant mv(Money m)
{
    return QVariant::fromValue(m);
}

std::optional<Row> billRow(Db& db, qint64 billKey)
{
    return db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :k"), {{":k", billKey}});
}

// A quantity or price typed in an editor: empty is refused, as is a text that is no number.
Money typedNumber(const QString& typed, const QString& what)
{
    Money v;
    if (typed.trimmed().isEmpty() || !Money::tryParse(typed.trimmed(), &v))
        throw core::UserError(QStringLiteral("%1必须是数字。").arg(what));
    return v;
}

Money chargedOf(const Row& l)
{
    return l.money(QStringLiteral("Amount")) - l.money(QStringLiteral("SongAmount"))
           - l.money(QStringLiteral("TuiAmount")) - l.money(QStringLiteral("FeiAmount"));
}

// A line's rate as stored; a line stored without one is charged at its price.
Money rateOf(const Row& l)
{
    return l.isNull(QStringLiteral("disCount")) ? Money::fromInt(1) : l.money(QStringLiteral("disCount"));
}

Row lineRow(Db& db, qint64 lineId)
{
    const auto l = LoadBillLine(db, lineId);
    if (!l)
        throw core::ConflictError(kBillGone);
    return *l;
}

// Stores the line's amount as its quantities and price now stand.
void writeLineAmount(Db& db, qint64 lineId)
{
    const Row l = lineRow(db, lineId);
    const Money total = l.text(QStringLiteral("TypeName")) == kLineGiven && chargedOf(l) <= Money()
                            ? Money()
                            : lineAmount(l.money(QStringLiteral("SPrice")), rateOf(l), chargedOf(l),
                                         l.money(QStringLiteral("AddPrice")));
    db.exec(QStringLiteral("UPDATE XFDetail SET Total = :t WHERE Aut_ID = :id"), {{":t", mv(total)}, {":id", lineId}});
}

} // namespace

TableBill LoadTableBill(Db& db, const QString& R_ID, const QString& BNo)
{
    TableBill b;
    b.R_ID = R_ID;
    b.BNo = BNo;
    if (!R_ID.isEmpty()) {
        b.table = SeeTable(db, R_ID);
        // A reserved table's number is the reservation's key, not a bill.
        if (b.BNo.isEmpty() && !b.table.nothingSeen && b.table.iType != core::RoomFree
            && b.table.iType != core::RoomReserved)
            b.BNo = b.table.bno;
    }
    if (!b.BNo.isEmpty())
        b.master = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = :b ORDER BY Aut_ID"), {{":b", b.BNo}});
    if (!b.master)
        return b;
    if (b.R_ID.isEmpty()) {
        b.R_ID = b.master->text(QStringLiteral("R_ID"));
        b.table = SeeTable(db, b.R_ID);
    }
    const core::Params key{{":k", b.billKey()}};
    b.lines = LoadAllBillLines(db, b.billKey());
    b.rooms = db.query(QStringLiteral("SELECT * FROM XFRoom WHERE XFMasterAut_ID = :k ORDER BY Aut_ID"), key);
    return b;
}

TableBillTotals CalcTableBillTotals(const Row& master, int MNum, const Rows& lines)
{
    Money J, T;
    for (const Row& l : lines) {
        J += l.money(QStringLiteral("JPrice"));
        T += l.money(QStringLiteral("Total"));
    }
    TableBillTotals t;
    t.JGMoney = master.flag(QStringLiteral("isMJG")) ? Money() : J;
    t.ServerMoney = master.flag(QStringLiteral("isMServer"))
                        ? Money()
                        : core::mulDivHalfEven(master.money(QStringLiteral("serverRate")), T, Money::fromInt(100));
    t.TeaMoney = master.flag(QStringLiteral("isMTea"))
                     ? Money()
                     : core::mulHalfEven(master.money(QStringLiteral("TeaRate")), Money::fromInt(MNum));
    const Money gross = t.JGMoney + t.ServerMoney + t.TeaMoney + T;
    const Money minimum = master.money(QStringLiteral("ZDXFMoney"));
    // The deposit is taken off after the minimum charge, as the bill's recalculation does:
    // a guest who left a deposit owes the minimum less the deposit, not the whole minimum.
    const Money charged = master.flag(QStringLiteral("isMZDXF")) || minimum <= gross ? gross : minimum;
    t.Total = charged - master.money(QStringLiteral("Pay"));
    return t;
}

void SaveTableBillHeader(Db& db, const BillHeader& h)
{
    if (h.MNum < 0)
        throw core::UserError(QStringLiteral("人数不能小于零。"));
    core::Transaction tx(db);
    const auto master = billRow(db, h.Aut_ID);
    if (!master || master->flag(QStringLiteral("isFinish")))
        throw core::ConflictError(kBillGone);
    const Rows lines = db.query(QStringLiteral("SELECT JPrice, Total FROM XFDetail WHERE XFMasterAut_ID = :k"),
                                {{":k", h.Aut_ID}});
    const TableBillTotals t = CalcTableBillTotals(*master, h.MNum, lines);
    const int changed = db.exec(
        QStringLiteral("UPDATE XFMaster SET X_ID = :card, MNum = :guests, C_Name = :name, CAut_ID = :client, "
                       "tcB_EmployeeAut_ID = :sales, disFAAut_ID = :scheme, V_ID = :member, Remark = :remark, "
                       "JGMoney = :jg, ServerMoney = :server, TeaMoney = :tea, Total = :total "
                       "WHERE Aut_ID = :k AND COALESCE(isFinish, 0) = 0"),
        {{":card", h.X_ID},
         {":guests", h.MNum},
         {":name", h.C_Name},
         {":client", keyOrNull(h.CAut_ID)},
         {":sales", keyOrNull(h.tcB_EmployeeAut_ID)},
         {":scheme", keyOrNull(h.disFAAut_ID)},
         {":member", h.V_ID},
         {":remark", h.Remark},
         {":jg", mv(t.JGMoney)},
         {":server", mv(t.ServerMoney)},
         {":tea", mv(t.TeaMoney)},
         {":total", mv(t.Total)},
         {":k", h.Aut_ID}});
    if (changed != 1)
        throw core::ConflictError(kBillGone);
    tx.commit();
}

void ClearPaidTable(Db& db, const TableBill& bill)
{
    if (!bill.hasBill())
        throw core::UserError::numbered(QStringLiteral("1087"));
    core::Transaction tx(db);
    // Read again: a bill that the bill check re-opened meanwhile is no longer paid.
    const auto master = billRow(db, bill.billKey());
    if (!master || !master->flag(QStringLiteral("isFinish")))
        throw core::UserError::numbered(QStringLiteral("1088"));
    core::SetRoomStatus(db, bill.R_ID, core::KindClear, core::RoomNoState, bill.BNo, bill.table);
    tx.commit();
}

std::optional<Row> LoadBillLine(Db& db, qint64 lineId)
{
    return db.one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", lineId}});
}

bool ReleaseBillLine(Db& db, qint64 lineId)
{
    core::Transaction tx(db);
    ReadOpenLine(db, lineId);
    const bool released = core::releaseLineToKitchen(db, lineId);
    tx.commit();
    return released;
}

bool removalIsVoid(const ChangedLine& line)
{
    return line.isPrint;
}

LineRemoval RemoveBillLine(Db& db, const core::KitchenOptions& options, const QString& operatorName, qint64 lineId,
                           const QString& approvalText, GrantResult* grant)
{
    core::Transaction tx(db);
    const ChangedLine line = LockOpenLine(db, lineId);
    if (removalIsVoid(line)) {
        // The kitchen has the line already: what is left of it is voided, so the kitchen
        // hears of it and the bill log keeps it, instead of the line vanishing unseen.
        const Money rest = grantLimit(line, LineGrant::Void);
        if (rest == grantCurrent(line, LineGrant::Void))
            return LineRemoval::NothingLeft;
        const GrantResult r =
            GrantLineQuantity(db, options, operatorName, lineId, LineGrant::Void, rest.toString(), approvalText);
        if (grant)
            *grant = r;
        writeLineAmount(db, lineId);
        tx.commit();
        return LineRemoval::Voided;
    }
    const Row l = lineRow(db, lineId);
    const bool member = !l.isNull(QStringLiteral("B_TaoCanAut_ID")) && l.integer(QStringLiteral("B_TaoCanAut_ID")) != 0
                        && !l.flag(QStringLiteral("isTaoCan"));
    if (member)
        throw core::UserError::numbered(QStringLiteral("1143"));
    // Only from a bill still open: one settled since the line was read keeps it.
    if (db.exec(QStringLiteral("DELETE FROM XFDetail WHERE Aut_ID = :id AND XFMasterAut_ID IN "
                               "(SELECT Aut_ID FROM XFMaster WHERE COALESCE(isFinish, 0) = 0)"),
                {{":id", lineId}})
        != 1)
        throw core::ConflictError(kBillGone);
    if (l.flag(QStringLiteral("isTaoCan")))
        db.exec(QStringLiteral("DELETE FROM XFDetail WHERE XFMasterAut_ID = :k AND TNO = :t "
                               "AND COALESCE(isTaoCan, 0) = 0 AND B_TaoCanAut_ID IS NOT NULL"),
                {{":k", line.billKey}, {":t", l.integer(QStringLiteral("TNO"))}});
    tx.commit();
    return LineRemoval::Deleted;
}

Money lineAmount(Money SPrice, Money disCount, Money charged, Money AddPrice)
{
    return core::mulHalfEven(disCount, SPrice, charged) + AddPrice;
}

GrantResult SaveBillLine(Db& db, const core::KitchenOptions& options, const QString& operatorName, qint64 lineId,
                         const LineEdit& edit, const std::optional<PendingGrant>& grant)
{
    const Money amount = typedNumber(edit.Amount, QStringLiteral("数量"));
    const Money price = typedNumber(edit.SPrice, QStringLiteral("售价"));
    if (amount <= Money())
        throw core::UserError(QStringLiteral("数量必须大于零。"));
    if (price.isNegative())
        throw core::UserError(QStringLiteral("售价不能小于零。"));
    core::Transaction tx(db);
    LockOpenLine(db, lineId);
    db.exec(QStringLiteral("UPDATE XFDetail SET Unit = :unit, Amount = :amount, SPrice = :price, JGWay = :way, "
                           "JPrice = :jprice, tcEAut_ID = :emp, TCEName = :empName, Remark = :remark WHERE Aut_ID = :id"),
            {{":unit", edit.Unit},
             {":amount", mv(amount)},
             {":price", mv(price)},
             {":way", edit.JGWay},
             {":jprice", mv(edit.JPrice)},
             {":emp", keyOrNull(edit.tcEAut_ID)},
             {":empName", edit.TCEName},
             {":remark", edit.Remark},
             {":id", lineId}});
    GrantResult result;
    if (grant)
        result = GrantLineQuantity(db, options, operatorName, lineId, grant->kind, grant->typed, grant->approvalText);
    const Row l = lineRow(db, lineId);
    if (chargedOf(l).isNegative())
        throw core::UserError(QStringLiteral("数量不能小于已赠送、退菜和作废的数量之和。"));
    const bool wholeGiven = l.money(QStringLiteral("SongAmount")) > Money() && chargedOf(l).isZero();
    db.exec(QStringLiteral("UPDATE XFDetail SET TypeName = :type WHERE Aut_ID = :id"),
            {{":type", wholeGiven ? kLineGiven : kLineOrdered}, {":id", lineId}});
    writeLineAmount(db, lineId);
    tx.commit();
    return result;
}

void SaveLineDiscount(Db& db, qint64 lineId, const QString& rate, const QString& disMemo)
{
    if (disMemo.trimmed().isEmpty())
        throw core::UserError::numbered(QStringLiteral("1066"));
    const Money factor = ItemDiscountFactor(rate);
    core::Transaction tx(db);
    WriteItemDiscount(db, lineId, factor, disMemo);
    writeLineAmount(db, lineId);
    tx.commit();
}

std::optional<NoticeBill> LoadNoticeBill(Db& db, const QString& BNo)
{
    const auto master = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = :b ORDER BY Aut_ID"), {{":b", BNo}});
    if (!master)
        return std::nullopt;
    NoticeBill b;
    b.master = *master;
    b.lines = LoadAllBillLines(db, b.billKey());
    return b;
}

void checkNoticeLineType(const QString& lineType, const QString& chosenType)
{
    const QString own = lineType.isEmpty() ? kLineOrdered : lineType;
    if (chosenType != own)
        throw core::UserError(QStringLiteral("知会厨部只改品注：点单或赠单要在跟单中经经理批准后修改。"));
}

void SendKitchenNotice(Db& db, qint64 billKey, const QString& billNote, const QList<NoticeLine>& lines,
                       const QString& operatorName)
{
    core::Transaction tx(db);
    const auto master = billRow(db, billKey);
    if (!master || master->flag(QStringLiteral("isFinish")))
        throw core::ConflictError(QStringLiteral("此单已被其他站点结账或删除，知会没有发出。"));
    // A note sent with lines travels with them; only a note alone needs a queue row.
    if (!billNote.isEmpty() && lines.isEmpty())
        core::QueueBillNoteNotice(db, billKey, billNote, operatorName);
    const int header = db.exec(QStringLiteral("UPDATE XFMaster SET MRemark = :note WHERE Aut_ID = :k "
                                              "AND COALESCE(isFinish, 0) = 0"),
                               {{":note", billNote}, {":k", billKey}});
    if (header != 1)
        throw core::ConflictError(QStringLiteral("此单已被其他站点结账或删除，知会没有发出。"));
    for (const NoticeLine& l : lines) {
        const int changed = db.exec(QStringLiteral("UPDATE XFDetail SET TypeName = :type, Remark = :remark "
                                                   "WHERE Aut_ID = :id AND XFMasterAut_ID = :k"),
                                    {{":type", l.TypeName}, {":remark", l.Remark}, {":id", l.Aut_ID}, {":k", billKey}});
        if (changed != 1)
            throw core::ConflictError(QStringLiteral("知会的出品已被其他站点删除或转走，知会没有发出，请重新打开。"));
        core::markLineSentWithNotice(db, l.Aut_ID);
    }
    tx.commit();
}

} // namespace tableservice
