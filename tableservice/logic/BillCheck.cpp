/*
 * Lists, filters and colours bills from rows already read, and corrects the outcome of one bill in
 * the database. A correction is judged twice: correctionApplies looks at the listed row, which may
 * be stale, and correctBill repeats the same conditions in the WHERE of its UPDATE. That UPDATE
 * comes before the side effects on cards, totals, vouchers and tables, and its row count tells
 * whether the bill was still in the expected state. The helpers open no transaction of their own,
 * so an error thrown in one undoes the whole correction.
 */
#include "tableservice/logic/BillCheck.h"

#include "core/logic/Errors.h"
#include "core/logic/Rights.h"
#include "core/logic/RoomStatus.h"
#include "core/logic/StoredValue.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/logic/Vouchers.h"

namespace tableservice {

using core::Db;
using core::Money;
using core::Row;
using core::Rows;
using core::Transaction;
using core::UserError;

namespace {

QVariant mv(Money m)
{
    return QVariant::fromValue(m);
}

const QString kChanged = QStringLiteral("这张单刚被其他站点改变，本次处理已撤销，请刷新后再试。");

// An empty box matches every row. Otherwise the text may stand anywhere in the column: "b00" finds
// "B0001".
bool contains(const Row& r, const char* field, const QString& typed)
{
    return typed.isEmpty() || r.text(QString::fromLatin1(field)).contains(typed, Qt::CaseInsensitive);
}

// The settle's stored-value payments go back to their cards: one journal row per card for
// what the bill still holds of it, so the journal's sum and the balance stay equal and a
// bill re-opened twice gives back only once.
void giveBackStoredValue(Db& db, const QString& BNo, const CorrectionContext& ctx)
{
    const Rows cards = db.query(QStringLiteral("SELECT VIP, SUM(CMoney) AS net FROM P_VIPMoney "
                                               "WHERE XFID = :bno AND CZTT = :kind GROUP BY VIP ORDER BY VIP"),
                                {{":bno", BNo}, {":kind", QStringLiteral("消费")}});
    int n = 0;
    for (const Row& card : cards) {
        // Payments are stored as negative amounts. One of -50 gives net -50 and 50 to return; the
        // +50 posted below has the same XFID and CZTT, so the next re-open finds net 0 and skips
        // the card.
        const Money back = Money() - card.money(QStringLiteral("net"));
        if (back <= Money())
            continue;
        const QString cardNo = card.text(QStringLiteral("VIP"));
        // 0 stands for a card that is missing or not unique. Throwing here keeps the bill closed
        // rather than re-opening it with money not returned.
        const qint64 member = core::storedValueMemberByCard(db, cardNo);
        if (member == 0)
            throw UserError(QStringLiteral("会员卡 %1 已不存在或不唯一，储值无法退回，不能补救。").arg(cardNo));
        core::StoredValueEntry e;
        e.VIP = cardNo;
        e.CCIP = cardNo;
        // The timestamp goes down to the second only, so the running number keeps two cards of one
        // bill apart: -1, then -2.
        e.M_ID = ctx.now.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('-') + QString::number(++n);
        e.CZTT = QStringLiteral("消费");
        e.XFID = BNo;
        e.MDate = ctx.now;
        e.Operator = ctx.operatorName;
        e.Remark = QStringLiteral("结单补救退回");
        core::postStoredValue(db, member, back, e);
    }
}

// The totals and points the settle gave the on-account customer, or else the member.
void takeBackTotals(Db& db, const Row& bill)
{
    // A CAut_ID other than 0 decides alone: if that client is gone, nothing is taken back, and
    // V_ID is not tried instead.
    const qint64 customer = bill.integer(QStringLiteral("CAut_ID"));
    const QString member = bill.text(QStringLiteral("V_ID"));
    std::optional<Row> client;
    if (customer != 0)
        client = db.one(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE Aut_ID = :k"), {{":k", customer}});
    else if (!member.isEmpty())
        client = db.one(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = :c ORDER BY Aut_ID"), {{":c", member}});
    if (!client)
        return;
    const Money total = bill.money(QStringLiteral("Total"));
    // COALESCE matters because NULL minus an amount stays NULL. The points are worked out again
    // from Total by settlePoints, not read from the bill.
    db.exec(QStringLiteral("UPDATE B_Client SET XFTotal = COALESCE(XFTotal, 0) - :t, "
                           "RecordTotal = COALESCE(RecordTotal, 0) - :p WHERE Aut_ID = :k"),
            {{":t", mv(total)}, {":p", mv(settlePoints(db, total))}, {":k", client->integer(QStringLiteral("Aut_ID"))}});
}

void giveBackVouchers(Db& db, qint64 billKey)
{
    // The voucher numbers are read before the DELETE, which removes the only rows here that tie
    // them to the bill.
    for (const Row& v : db.query(QStringLiteral("SELECT T_ID FROM XFTicket WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                                 {{":id", billKey}}))
        releaseVoucher(db, v.text(QStringLiteral("T_ID")));
    db.exec(QStringLiteral("DELETE FROM XFTicket WHERE XFMasterAut_ID = :id"), {{":id", billKey}});
}

// The re-opened bill takes its table back only where nobody else is: a free table, or one
// that still shows this bill checked out.
void retakeTable(Db& db, const QString& rid, const QString& BNo)
{
    const core::TableRow table = core::readTable(db, rid);
    if (!table.found)
        return;
    const int state = table.iType;
    const QString seenBill = table.BNo;
    // A free table goes through two steps, opened and then ordered. The second call expects what
    // the first one set, RoomOpened with this bill number, not the state read above. A table in
    // any other state, or checked out under another bill, is left alone.
    if (state == core::RoomFree) {
        core::SetRoomStatus(db, rid, core::KindState, core::RoomOpened, BNo, core::SeenTable{state, seenBill});
        core::SetRoomStatus(db, rid, core::KindState, core::RoomOrdered, BNo, core::SeenTable{core::RoomOpened, BNo});
    } else if (state == core::RoomCheckedOut && seenBill == BNo) {
        core::SetRoomStatus(db, rid, core::KindState, core::RoomOrdered, BNo, core::SeenTable{state, seenBill});
    }
}

} // namespace

Rows loadBillCheck(Db& db, const QDateTime& from, const QDateTime& to)
{
    return db.query(QStringLiteral("SELECT * FROM XFMaster WHERE X_Date >= :from AND X_Date <= :to "
                                   "ORDER BY X_Date, Aut_ID"),
                    {{":from", from}, {":to", to}});
}

QStringList billCheckFields(Db& db)
{
    return db.columns(QStringLiteral("XFMaster"));
}

Rows filterBillCheck(const Rows& rows, const BillCheckFilter& f)
{
    Rows out;
    for (const Row& r : filterBillList(rows, f.state))
        if (contains(r, "BNo", f.BNo) && contains(r, "X_ID", f.X_ID) && contains(r, "C_Name", f.C_Name)
            && contains(r, "V_ID", f.V_ID) && r.flag(QStringLiteral("isGD")) == f.onAccount)
            out.append(r);
    return out;
}

BillCheckColour billCheckColour(const Row& bill)
{
    // Tested before KType, because a re-opened bill has KType 0 and would otherwise show as paid.
    if (!bill.flag(QStringLiteral("isFinish")))
        return BillCheckColour::Open;
    switch (bill.integer(QStringLiteral("KType"))) {
    case 0: return BillCheckColour::Paid;
    case 2: return BillCheckColour::WalkOut;
    default: return BillCheckColour::Void;
    }
}

bool correctionApplies(const Row& bill, BillCorrection kind, int mask)
{
    const bool reopen = kind == BillCorrection::Reopen;
    core::CheckRight(kBillCorrectionRightBit, mask, true);
    if (bill.flag(QStringLiteral("isGD")))
        throw UserError(reopen ? QStringLiteral("挂账单不可以补救！") : QStringLiteral("挂账单不可以特殊处理！"));
    if (bill.flag(QStringLiteral("isCal")))
        throw UserError(reopen ? QStringLiteral("账单已经很核算用料，不可以补救！")
                               : QStringLiteral("账单已经很核算用料，不可以特殊处理！"));
    // Open bills suit a walk-out or void (false == false), closed ones a re-open (true == true).
    // The refusals above come first, so an on-account bill throws even where the answer would be
    // false.
    return bill.flag(QStringLiteral("isFinish")) == reopen;
}

void correctBill(Db& db, qint64 billKey, BillCorrection kind, const QString& reason, const CorrectionContext& ctx)
{
    const bool reopen = kind == BillCorrection::Reopen;
    core::CheckRight(kBillCorrectionRightBit, ctx.mask, true);
    // A reason of blanks alone counts as empty; any other is stored as typed, blanks included.
    if (reason.trimmed().isEmpty())
        throw UserError::numbered(reopen ? 1117 : 1110);

    Transaction tx(db);
    // Taking the bill first holds it: another station settling or correcting it now waits,
    // and what is read below is what this correction changes.
    static const QString kTaken = QStringLiteral("COALESCE(isGD, 0) = 0 AND COALESCE(isCal, 0) = 0");
    // Stays 0 when the bill is gone or no longer in the state its UPDATE asks for.
    int changed = 0;
    switch (kind) {
    case BillCorrection::WalkOut:
        changed = db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, KType = 2, GathRemark = :r "
                                         "WHERE Aut_ID = :id AND COALESCE(isFinish, 0) = 0 AND %1").arg(kTaken),
                          {{":r", reason}, {":id", billKey}});
        break;
    case BillCorrection::Void:
        changed = db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, KType = 1, isZF = 1, GathRemark = :r "
                                         "WHERE Aut_ID = :id AND COALESCE(isFinish, 0) = 0 AND %1").arg(kTaken),
                          {{":r", reason}, {":id", billKey}});
        break;
    case BillCorrection::Reopen: {
        // What the bill was before: only a paid bill's settle gave totals and points.
        const auto before = db.one(QStringLiteral("SELECT KType FROM XFMaster WHERE Aut_ID = :id"), {{":id", billKey}});
        // Read first because the UPDATE resets KType to 0. It is also a condition there: if 0 was
        // read and another station has since made the bill a walk-out (2), no row matches. A
        // missing bill reads as 0 too, but then the UPDATE changes nothing and the correction is
        // refused.
        const qint64 seenKind = before ? before->integer(QStringLiteral("KType")) : 0;
        const bool paid = seenKind == 0;
        // A void is undone with it, so the bill is not left counted as void once paid again;
        // the time of payment goes too, since the bill is no takings until settled again.
        changed = db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 0, KType = 0, isZF = 0, GathDate = NULL, GathRemark = :r "
                                         "WHERE Aut_ID = :id AND isFinish = 1 AND COALESCE(KType, 0) = :kind AND %1")
                              .arg(kTaken),
                          {{":r", reason}, {":id", billKey}, {":kind", seenKind}});
        if (changed == 1) {
            const auto bill = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :id"), {{":id", billKey}});
            const QString BNo = bill->text(QStringLiteral("BNo"));
            if (paid) {
                giveBackStoredValue(db, BNo, ctx);
                takeBackTotals(db, *bill);
            }
            // Done for a re-opened walk-out or void as well, unlike the stored value and totals
            // above.
            giveBackVouchers(db, billKey);
            const QString rid = bill->text(QStringLiteral("R_ID"));
            if (!rid.isEmpty() && rid != QLatin1String(kNoTableCode))
                retakeTable(db, rid, BNo);
        }
        break;
    }
    }
    if (changed != 1)
        throw UserError(kChanged);

    // Reached only once the bill is taken, so a refused walk-out or void leaves its tables as they
    // were.
    if (!reopen) {
        const auto bill = db.one(QStringLiteral("SELECT BNo, R_ID FROM XFMaster WHERE Aut_ID = :id"), {{":id", billKey}});
        const QString rid = bill->text(QStringLiteral("R_ID"));
        if (rid != QLatin1String(kNoTableCode))
            FinishTables(db, rid, bill->text(QStringLiteral("BNo")), ctx.clearRoom);
    }
    // Nothing above lasts without this, so it must stay after the table changes.
    tx.commit();
}

} // namespace tableservice
