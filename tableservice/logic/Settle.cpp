/*
 * Closes bills, either paid or put on a customer's account, and loads and prints what the checkout
 * shows. A close checks right and figures, then inside one transaction locks the bill,
 * recalculates it from the database, refuses a differing total, holds the shift and writes header,
 * payments or ledger, vouchers and tables. Payments on a separate card server cannot join that
 * transaction, so they are noted locally in XFCardDebit, posted under repeatable numbers before
 * the close, and reversed when the close fails. The bill's pay rows must exist before a settle can
 * fill them in.
 */
#include "tableservice/logic/Settle.h"
#include "core/logic/Errors.h"
#include "core/logic/RoomStatus.h"
#include "core/logic/Rights.h"
#include "core/logic/StoredValue.h"
#include "tableservice/logic/LineChanges.h"

namespace tableservice {

using core::Db;
using core::Money;
using core::Rows;
using core::Transaction;
using core::UserError;

namespace {

QVariant mv(Money m)
{
    return QVariant::fromValue(m);
}

// Key 0 means no reference in these structures, so the column gets NULL instead of a key that
// names no row.
QVariant keyOrNull(qint64 key)
{
    return key == 0 ? QVariant() : QVariant(key);
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

const QString kAlreadyClosed = QStringLiteral("这张单已经在其他收银台结账，本次结账已撤销。");

// Takes the bill's lock for the close; a bill closed or gone meanwhile is refused in the
// close's own words.
void lockBillForClose(Db& db, qint64 billKey)
{
    // A conflict from lockOpenBill becomes a UserError here, so the cashier reads that this close
    // was undone; other exceptions pass through unchanged.
    try {
        lockOpenBill(db, billKey);
    } catch (const core::ConflictError&) {
        throw UserError(kAlreadyClosed);
    }
}

// The compare-and-set that makes a bill closed: only the station that still finds it open
// closes it.
void closeHeader(Db& db, const CheckoutBill& bill, const SettleInput& in, const SettleContext& ctx, bool onAccount)
{
    const CheckoutHeader& h = bill.header;
    const SettleHeader& s = in.header;
    if (!writeCheckoutBill(db, bill))
        throw UserError(kAlreadyClosed);
    const auto col = [](const char* name) { return QString::fromLatin1(name); };
    // An on-account close stores 0 for received, written off and change; a paid close with 100
    // received for 88 due stores 100, 0 and 12. Setting isFinish and testing that it was not yet
    // set happen in the one statement, so two stations cannot both count a changed row.
    const int changed = db.updateRow(
        QStringLiteral("XFMaster"),
        {{col("isFinish"), 1},
         {col("isGD"), int(onAccount)},
         {col("GathTotal"), mv(onAccount ? Money() : in.received)},
         {col("NoGath"), mv(onAccount ? Money() : in.writtenOff)},
         {col("Return"), mv(onAccount ? Money() : in.change)},
         {col("iGathType"), int(s.gathType)},
         {col("GathUID"), ctx.operatorId.toLongLong()},
         {col("GathName"), ctx.operatorName},
         {col("GathDate"), ctx.now},
         {col("ClassID"), ctx.classId},
         {col("V_ID"), textOrNull(s.V_ID)},
         {col("C_Name"), textOrNull(s.C_Name)},
         {col("CAut_ID"), keyOrNull(s.CAut_ID)},
         {col("tcB_EmployeeAut_ID"), keyOrNull(s.tcB_EmployeeAut_ID)},
         {col("disMemo"), textOrNull(s.disMemo)},
         {col("GathRemark"), textOrNull(s.GathRemark)},
         {col("Remark"), textOrNull(s.Remark)},
         {col("isTicket"), int(s.isTicket)},
         {col("TicketNo"), textOrNull(s.TicketNo)},
         {col("TicketTotal"), mv(s.TicketTotal)}},
        {{col("Aut_ID"), h.Aut_ID}}, QStringLiteral("COALESCE(isFinish, 0) = 0"));
    if (changed != 1)
        throw UserError(kAlreadyClosed);
}

// The pay rows as typed must be the bill's own and add up to what was received; each is
// priced at the rate the bill's row holds. Runs inside the settle, after the bill's lock.
void writePayRows(Db& db, const SettleInput& in)
{
    const qint64 billKey = in.bill.header.Aut_ID;
    QHash<qint64, Money> rates;
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, Rate FROM XFPayList WHERE XFMasterAut_ID = :bill"),
                                       {{":bill", billKey}}))
        rates.insert(r.integer(QStringLiteral("Aut_ID")), r.money(QStringLiteral("Rate")));
    Money typed;
    // With a rate of 0.9, a YTotal of 100 must come with a PTotal of 90; a pair that disagrees is
    // refused with 1077. A row missing from the map belongs to another bill or is gone, which
    // counts as a conflict.
    for (const SettlePay& p : in.pays) {
        const auto rate = rates.constFind(p.Aut_ID);
        if (rate == rates.constEnd())
            throw core::ConflictError(QString::fromUtf8(kBillChangedMeanwhile));
        if (p.PTotal != core::mulHalfEven(p.YTotal, *rate))
            throw UserError::numbered(1077);
        typed += p.PTotal;
    }
    if (typed != in.received)
        throw UserError::numbered(1077);
    for (const SettlePay& p : in.pays)
        if (db.exec(QStringLiteral("UPDATE XFPayList SET YTotal = :y, PTotal = :p, Remark = :r "
                                   "WHERE Aut_ID = :k AND XFMasterAut_ID = :bill"),
                    {{":y", mv(p.YTotal)}, {":p", mv(p.PTotal)}, {":r", textOrNull(p.Remark)}, {":k", p.Aut_ID},
                     {":bill", billKey}})
            != 1)
            throw core::ConflictError(QString::fromUtf8(kBillChangedMeanwhile));
    // What the bill now holds, rows not typed on this screen included, is what was received.
    const Money stored = Money::fromVariant(
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(PTotal), 0) FROM XFPayList WHERE XFMasterAut_ID = :bill"), {{":bill", billKey}}));
    // If 80 and 20 were typed for 100 received but a further row of the bill holds 5, the stored
    // sum is 105 and the settle is refused.
    if (stored != in.received)
        throw UserError::numbered(1077);
}

// Marking a voucher used and linking it to the bill run in the caller's transaction, so a refusal
// on the second voucher leaves the first one unused as well.
void writeVouchers(Db& db, const SettleInput& in, const SettleContext& ctx)
{
    for (const BillVoucher& v : in.vouchers) {
        // A voucher another bill took in the meantime must not be taken twice.
        if (!markVoucherUsed(db, v.T_ID, ctx.now))
            throw UserError::numbered(1097);
        db.exec(QStringLiteral("INSERT INTO XFTicket (BNo, XFMasterAut_ID, T_ID, T_Name, Money) "
                               "VALUES (:bno, :id, :tid, :tname, :money)"),
                {{":bno", in.bill.header.BNo}, {":id", in.bill.header.Aut_ID}, {":tid", v.T_ID},
                 {":tname", v.T_Name}, {":money", mv(v.Money)}});
    }
}

} // namespace

// Checks out the bill's tables within the caller's transaction and leaves the commit to it. The
// own table comes first, followed by the bill's XFRoom rows in key order. A table listed in both
// is handled once: own table A1 with rows A1 and A2 gives A1, A2.
void FinishTables(Db& db, const QString& ownTable, const QString& BNo, bool clearRoom)
{
    QStringList tables;
    if (!ownTable.isEmpty())
        tables << ownTable;
    for (const core::Row& r : db.query(QStringLiteral("SELECT R_ID FROM XFRoom WHERE BNo = :bno ORDER BY Aut_ID"),
                                       {{":bno", BNo}})) {
        const QString rid = r.text(QStringLiteral("R_ID"));
        if (!rid.isEmpty() && !tables.contains(rid))
            tables << rid;
    }
    for (const QString& rid : tables) {
        // Read inside this transaction, which already holds the bill: what is seen here is
        // what the table holds now.
        const core::TableRow t = core::readTable(db, rid);
        // A table that no longer exists is passed over, so a deleted one does not keep its bill
        // from closing.
        if (!t.found)
            continue;
        // The check-out is made against the state just read. That reading is out of date after
        // this call, so the clear mark that follows passes no seen state.
        core::SetRoomStatus(db, rid, core::KindState, core::RoomCheckedOut, BNo, t.seen());
        if (clearRoom)
            core::SetRoomStatus(db, rid, core::KindClear, core::RoomNoState, BNo, core::SeenTable::nothing());
    }
}

namespace {

// The journal number of a bill's n-th card payment.
QString journalKey(const QDateTime& now, int n)
{
    // Time to the second, a hyphen and the running number: the second card payment of a close ends
    // in -2, which keeps payments of the same close apart.
    return now.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('-') + QString::number(n);
}

// Takes the amount off the member's balance, never below zero, and writes the payment's
// journal row with the balance it left.
void takeStoredValue(Db& db, const QString& cardNo, Money amount, const core::StoredValueEntry& entry)
{
    const qint64 key = core::storedValueMemberByCard(db, cardNo);
    if (key == 0)
        throw UserError::numbered(1090);
    // A payment of 50 is posted as -50. A refusal is thrown rather than answered, so the caller's
    // transaction never reaches its commit and earlier cards of the same bill are not debited
    // either.
    if (!core::postStoredValue(db, key, Money() - amount, entry))
        throw UserError(QStringLiteral("会员卡 %1 的储值余额不足，本次结账已撤销。").arg(cardNo), QStringLiteral("1180"));
}

core::StoredValueEntry paymentEntry(const QString& cardNo, const QString& mid, const QString& BNo, const QDateTime& now,
                                    const QString& operatorName)
{
    core::StoredValueEntry e;
    e.VIP = cardNo;
    e.CCIP = cardNo;
    e.M_ID = mid;
    e.CZTT = QStringLiteral("消费");
    e.XFID = BNo;
    e.MDate = now;
    e.Operator = operatorName;
    return e;
}

// A card payment of the bill as it goes to the card server: its running number n names it
// there (M_ID = bill number@n), so a retry finds what an earlier try posted.
struct CardDebit
{
    int n = 0;
    QString card;
    Money amount;

    // Compares number, card and amount; recordPendingDebits relies on it to tell a plain retry
    // from changed payments.
    bool operator==(const CardDebit&) const = default;
    QString mid(const QString& BNo) const { return QStringLiteral("%1@%2").arg(BNo).arg(n); }
};

// Two card payments of bill B7 become n 1 and 2, named B7@1 and B7@2. The Remark supplies the card
// number.
QList<CardDebit> cardDebitsOf(const QList<SettlePay>& cardPays)
{
    QList<CardDebit> out;
    int n = 0;
    for (const SettlePay& p : cardPays)
        out.append(CardDebit{++n, p.Remark, p.PTotal});
    return out;
}

// Ordered by N because the result is compared entry by entry with the list cardDebitsOf builds.
QList<CardDebit> pendingDebits(Db& db, const QString& BNo)
{
    QList<CardDebit> out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT N, VIP, CMoney FROM XFCardDebit WHERE BNo = :bno ORDER BY N"),
                                       {{":bno", BNo}}))
        out.append(CardDebit{int(r.integer(QStringLiteral("N"))), r.text(QStringLiteral("VIP")), r.money(QStringLiteral("CMoney"))});
    return out;
}

// Gives back on the card server whatever of these debits it holds, in one transaction there.
void reverseOnCardServer(Db& server, const QString& BNo, const QList<CardDebit>& debits)
{
    Transaction tx(server);
    for (const CardDebit& d : debits) {
        const auto r = server.one(QStringLiteral("SELECT Aut_ID, VIP, CMoney FROM P_VIPMoney WHERE XFID = :bno AND M_ID = :mid"),
                                  {{":bno", BNo}, {":mid", d.mid(BNo)}});
        // A debit the server never received has no row and is passed over, so the whole pending
        // list can be handed in without knowing how far posting got.
        if (!r)
            continue;
        // Subtracting the journal amount undoes it whatever its sign: a movement of -50 on a
        // balance of 150 gives 150 + 50 = 200. Card and amount come from the server's row, not
        // from the local list.
        server.exec(QStringLiteral("UPDATE B_Client SET YMoney = COALESCE(YMoney, 0) - :c WHERE C_ID = :v"),
                    {{":c", mv(r->money(QStringLiteral("CMoney")))}, {":v", r->text(QStringLiteral("VIP"))}});
        // With the journal row gone a repeated reversal finds nothing, so the money is not given
        // back twice.
        server.exec(QStringLiteral("DELETE FROM P_VIPMoney WHERE Aut_ID = :k"), {{":k", r->integer(QStringLiteral("Aut_ID"))}});
    }
    tx.commit();
}

// Delete and inserts share a transaction, so a failure keeps the previous pending list. An empty
// list just clears the bill's rows, and now is then unused.
void replacePending(Db& db, const QString& BNo, const QList<CardDebit>& debits, const QDateTime& now)
{
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM XFCardDebit WHERE BNo = :bno"), {{":bno", BNo}});
    for (const CardDebit& d : debits)
        db.exec(QStringLiteral("INSERT INTO XFCardDebit (BNo, N, VIP, CMoney, M_ID, MDate) VALUES (:bno, :n, :v, :c, :mid, :now)"),
                {{":bno", BNo}, {":n", d.n}, {":v", d.card}, {":c", mv(d.amount)}, {":mid", d.mid(BNo)}, {":now", now}});
    tx.commit();
}

// Records the debits locally before the server is asked. Debits an earlier try left of other
// amounts or cards are given back on the server first, then forgotten here.
void recordPendingDebits(Db& db, Db& server, const QString& BNo, const QList<CardDebit>& wanted, const QDateTime& now)
{
    const QList<CardDebit> pending = pendingDebits(db, BNo);
    // Same numbers, cards and amounts mean a retry: the rows stay, and postOnCardServer adds
    // whatever the server still lacks. Two empty lists also end here.
    if (pending == wanted)
        return;
    // The server goes first. If the local replacement then fails, the old rows remain and the next
    // reversal finds nothing left to undo; the other order would lose track of money already
    // taken.
    if (!pending.isEmpty())
        reverseOnCardServer(server, BNo, pending);
    replacePending(db, BNo, wanted, now);
}

// Posts each debit the server does not hold yet, in one transaction there.
void postOnCardServer(Db& server, const QString& BNo, const QList<CardDebit>& debits, const SettleContext& ctx)
{
    Transaction tx(server);
    for (const CardDebit& d : debits) {
        // The bill number with @n is the proof of an earlier posting. Without this test a retry
        // after a lost answer would debit the card again.
        if (server.one(QStringLiteral("SELECT Aut_ID FROM P_VIPMoney WHERE XFID = :bno AND M_ID = :mid"),
                       {{":bno", BNo}, {":mid", d.mid(BNo)}}))
            continue;
        core::StoredValueEntry e = paymentEntry(d.card, d.mid(BNo), BNo, ctx.now, ctx.operatorName);
        e.F_Name = ctx.branchName;
        e.F_ID = ctx.branchId;
        takeStoredValue(server, d.card, d.amount, e);
    }
    tx.commit();
}

} // namespace

// With 88 due and 100 received, Change and Tip both put 12 into change; with 88.5 due and 88
// received, WriteOff puts 0.5 into writtenOff. A difference in the other direction leaves both at
// zero, and checkSettleBalance then refuses the figures.
ChangeResult CalcChange(GathType type, Money amountDue, Money received)
{
    ChangeResult r;
    switch (type) {
    case GathType::Change:
    case GathType::Tip:
        if (received >= amountDue)
            r.change = received - amountDue;
        break;
    case GathType::WriteOff:
        if (amountDue > received)
            r.writtenOff = amountDue - received;
        break;
    }
    return r;
}

// 100 received less 12 change matches 88 due; 88 received plus 0.5 written off matches 88.5. Too
// little money under Change fails here, since 88 is not 80 - 0 + 0.
void checkSettleBalance(Money amountDue, Money received, Money change, Money writtenOff)
{
    if (amountDue != received - change + writtenOff)
        throw UserError::numbered(1077);
}

// The shift the takings go into must still be open when they are booked: its row is held
// until the commit, so a hand-over waits for this close and counts it, or ran first and the
// close is refused.
void holdShift(Db& db, const SettleContext& ctx)
{
    // Without a shift the close goes on only where none is required.
    if (ctx.classId == 0) {
        if (ctx.shiftRequired)
            throw UserError::numbered(1156);
        return;
    }
    // The assignment leaves the value as it was; it is there for the row lock and for the count,
    // which is 1 only for a shift that exists and is still open.
    if (db.execKept(QStringLiteral("UPDATE S_PosClass SET isFinish = isFinish WHERE Aut_ID = :id AND COALESCE(isFinish, 0) = 0"),
                    {{":id", ctx.classId}})
        != 1)
        throw UserError::numbered(1156);
}

// A pay row counts as a card payment when it has both a Remark, taken as the card number, and an
// amount other than 0. A negative amount is refused because debiting it would raise the card's
// balance.
QList<SettlePay> cardPaysOf(const QList<SettlePay>& pays)
{
    QList<SettlePay> out;
    for (const SettlePay& p : pays)
        if (!p.Remark.isEmpty() && p.PTotal != Money()) {
            if (p.PTotal < Money())
                throw UserError(QStringLiteral("储值卡付款金额不能为负数。"));
            out << p;
        }
    return out;
}

// Used when there is no card server: the balances live in the bill's own database, so the debits
// join the settle's transaction and do not stand if the close fails.
void writeStoredValueJournal(Db& db, const QString& BNo, const QList<SettlePay>& cardPays, const SettleContext& ctx)
{
    int n = 0;
    for (const SettlePay& p : cardPays)
        takeStoredValue(db, p.Remark, p.PTotal, paymentEntry(p.Remark, journalKey(ctx.now, ++n), BNo, ctx.now, ctx.operatorName));
}

// Needs ctx.cardServer set. Runs before the bill's transaction and answers true once debits stand
// on the server, which tells rethrowAfterCardServer that there may be money to give back.
bool postCardServerDebits(Db& db, const QString& BNo, const QList<SettlePay>& cardPays, const SettleContext& ctx)
{
    const QList<CardDebit> debits = cardDebitsOf(cardPays);
    // Called even for an empty list, so that debits left by an earlier try are reversed when the
    // bill is now paid without a card.
    recordPendingDebits(db, *ctx.cardServer, BNo, debits, ctx.now);
    if (debits.isEmpty())
        return false;
    postOnCardServer(*ctx.cardServer, BNo, debits, ctx);
    if (ctx.cardServerPosted)
        ctx.cardServerPosted();
    return true;
}

// In settleBill this runs inside the closing transaction, so the pending rows disappear only
// together with a closed bill.
void forgetCardServerDebits(Db& db, const QString& BNo)
{
    db.exec(QStringLiteral("DELETE FROM XFCardDebit WHERE BNo = :bno"), {{":bno", BNo}});
}

void rethrowAfterCardServer(Db& db, const QString& BNo, const SettleContext& ctx, bool posted)
{
    try {
        // Rethrows the exception the caller is handling to get at its type; called outside a catch
        // block this would terminate the program.
        throw;
    } catch (const std::exception& e) {
        if (!ctx.cardServer)
            throw;
        // The bill is not saved, so whatever the card server took for it is given back. A bill
        // another station closed keeps nothing pending either.
        if (!posted && pendingDebits(db, BNo).isEmpty())
            throw;
        QString reversal;
        // The reversal gets its own try so that a failing server does not hide why the close
        // failed. The local rows are cleared after the server has given the money back; if that
        // step is not reached they stay, and a later try can still find them.
        try {
            reverseOnCardServer(*ctx.cardServer, BNo, pendingDebits(db, BNo));
            replacePending(db, BNo, {}, QDateTime());
            reversal = QStringLiteral("会员卡服务器上的扣款已退回。");
        } catch (const std::exception&) {
            reversal = QStringLiteral("会员卡服务器上的扣款未能退回，请通知管理员核对单号 %1 的储值记录。").arg(BNo);
        }
        const QString why = QString::fromUtf8(e.what()) + QLatin1Char('\n') + reversal;
        // A conflict stays a conflict, so callers can still tell a changed bill from other
        // failures, which become a UserError with the longer text.
        if (dynamic_cast<const core::ConflictError*>(&e))
            throw core::ConflictError(why);
        throw UserError(why);
    }
}

// Must run inside the closing transaction, whose bill lock keeps the figures valid until the
// commit. The stored bill supplies the lines, the cashier's screen supplies the choices, and the
// result is what closeHeader writes.
CheckoutBill recalculateForClose(Db& db, const SettleInput& in, const SettleContext& ctx)
{
    const CheckoutHeader& seen = in.bill.header;
    lockBillForClose(db, seen.Aut_ID);
    auto fresh = loadCheckoutBill(db, seen.BNo, ctx.copy);
    // A different key under the same number means the bill the cashier saw is gone, even if
    // another now carries its number.
    if (!fresh || fresh->header.Aut_ID != seen.Aut_ID || fresh->header.isFinish)
        throw UserError(kAlreadyClosed);
    CheckoutHeader& h = fresh->header;
    // The key goes into the header before the loader is called, since the loader learns of the
    // scheme only through the bill. An unchanged key keeps what loadCheckoutBill has loaded.
    if (h.disFAAut_ID != seen.disFAAut_ID) {
        h.disFAAut_ID = seen.disFAAut_ID;
        loadCheckoutScheme(db, *fresh);
    }
    if (h.B_XFAut_ID != seen.B_XFAut_ID) {
        h.B_XFAut_ID = seen.B_XFAut_ID;
        loadCheckoutWay(db, *fresh, ctx.copy);
    }
    // The switches and the vouchers come from the screen; new vouchers reach the database only
    // later in the close, in writeVouchers.
    h.isMJG = seen.isMJG;
    h.isMServer = seen.isMServer;
    h.isMTea = seen.isMTea;
    h.isMZDXF = seen.isMZDXF;
    fresh->vouchers.clear();
    for (const BillVoucher& v : in.vouchers)
        fresh->vouchers.append(v.Money);
    // The screen's own calculation time is reused, so the two totals are compared for the same
    // moment; now serves when none was noted.
    const QDateTime at = in.calculatedAt.isValid() ? in.calculatedAt : ctx.now;
    CheckoutBill bill = CalcBill(*fresh, ctx.options, at, ctx.copy);
    // If the screen showed 188 and a line of 12 was added meanwhile, the recalculation gives 200
    // and the close is refused instead of booking an amount the cashier never saw.
    if (bill.header.Total != seen.Total)
        throw core::ConflictError(QString::fromUtf8(kBillChangedMeanwhile));
    return bill;
}

// Repeats the table part of a close for a bill already finished. An unknown or still open bill
// answers false before any table is touched.
bool refinishTables(Db& db, const QString& BNo, bool clearRoom)
{
    Transaction tx(db);
    const auto bill = db.one(QStringLiteral("SELECT R_ID, isFinish FROM XFMaster WHERE BNo = :b"), {{":b", BNo}});
    if (!bill || !bill->flag(QStringLiteral("isFinish")))
        return false;
    FinishTables(db, bill->text(QStringLiteral("R_ID")), BNo, clearRoom);
    tx.commit();
    return true;
}

// A POS rights mask, when present, decides alone; the board's mask is looked at only without one.
void checkPaymentRight(const SettleContext& ctx)
{
    if (ctx.posRight) {
        if ((*ctx.posRight & core::kPosRightPay) == 0)
            throw UserError(QString::fromUtf8(kNoPaymentRight));
        return;
    }
    core::CheckRight(kSettleRightBit, ctx.boardMask, true);
}

// Right, figures and approval are tested first, before a card is debited. Then the card server, if
// there is one, is charged and the bill is closed, and a failure of the close goes through
// rethrowAfterCardServer.
void settleBill(Db& db, const SettleInput& in, const SettleContext& ctx)
{
    checkPaymentRight(ctx);
    if (in.bill.header.isFinish)
        throw UserError(kAlreadyClosed);
    // The change panel follows from the mode, the amount due and what was received; a
    // write-off stands only with the manager's approval beside it.
    const ChangeResult expected = CalcChange(in.header.gathType, in.bill.header.Total, in.received);
    if (expected.change != in.change || expected.writtenOff != in.writtenOff)
        throw UserError::numbered(1077);
    checkSettleBalance(in.bill.header.Total, in.received, in.change, in.writtenOff);
    if (in.writtenOff != Money() && in.header.GathRemark.trimmed().isEmpty())
        throw UserError(QStringLiteral("收差抹零须经经理批准，请重新选择“收差抹零”。"));

    const QList<SettlePay> cardPays = cardPaysOf(in.pays);
    const QString& BNo = in.bill.header.BNo;
    // A card server that fails here has taken nothing that is not recorded as pending.
    const bool posted = ctx.cardServer && postCardServerDebits(db, BNo, cardPays, ctx);
    // The transaction lives inside the try block and has ended by the time the handler runs, so
    // the reversal works outside it and still reads the pending rows whose deletion was not
    // committed.
    try {
        Transaction tx(db);
        const CheckoutBill bill = recalculateForClose(db, in, ctx);
        holdShift(db, ctx);
        closeHeader(db, bill, in, ctx, false);
        writePayRows(db, in);
        // The cards were already debited on the server, so only the pending note goes; without a
        // server the debit itself happens here.
        if (ctx.cardServer)
            forgetCardServerDebits(db, BNo);
        else
            writeStoredValueJournal(db, BNo, cardPays, ctx);
        writeVouchers(db, in, ctx);
        // The member number is passed only when no client key is known; the key wins because it
        // names a single row.
        UpdateMemberTotals(db, in.header.CAut_ID, in.header.CAut_ID != 0 ? QString() : in.header.V_ID,
                           bill.header.Total, ctx.now);
        FinishTables(db, in.header.R_ID, BNo, ctx.clearRoom);
        tx.commit();
    } catch (const std::exception&) {
        rethrowAfterCardServer(db, BNo, ctx, posted);
    }
}

// Books the whole total as a debt of the customer: no card is debited, no pay row written and no
// member total raised. The bill is finished with received, change and written off at 0, and a
// C_GuaZhang row carries the amount.
void closeOnAccount(Db& db, const SettleInput& in, const SettleContext& ctx)
{
    checkPaymentRight(ctx);
    const qint64 client = in.header.CAut_ID;
    if (client == 0)
        throw UserError(QStringLiteral("请选择挂账客户！"));
    if (in.bill.header.isFinish)
        throw UserError(kAlreadyClosed);

    Transaction tx(db);
    const CheckoutBill bill = recalculateForClose(db, in, ctx);
    const Money total = bill.header.Total;
    holdShift(db, ctx);
    closeHeader(db, bill, in, ctx, true);   // holds the bill, so the ledger below is this station's
    const auto customer = db.one(QStringLiteral("SELECT GZMoney, C_ID FROM B_Client WHERE Aut_ID = :c"), {{":c", client}});
    if (!customer)
        throw UserError(QStringLiteral("请选择挂账客户！"));
    // The customer's row is written first so two bills put on one account wait for each
    // other and both count against the limit.
    db.exec(QStringLiteral("UPDATE B_Client SET GZTotal = GZTotal WHERE Aut_ID = :c"), {{":c", client}});
    // Two figures come from the ledger: IMoney less OMoney over the customer's rows, used for the
    // new balance, and the SMoney of the newest row, used for the limit.
    const auto sums = db.one(QStringLiteral("SELECT COALESCE(SUM(IMoney), 0) AS i, COALESCE(SUM(OMoney), 0) AS o "
                                            "FROM C_GuaZhang WHERE B_ClientAut_ID = :c"),
                             {{":c", client}});
    const Money balance = sums ? sums->money(QStringLiteral("i")) - sums->money(QStringLiteral("o")) : Money();
    const auto last = db.one(QStringLiteral("SELECT SMoney FROM C_GuaZhang WHERE B_ClientAut_ID = :c ORDER BY Aut_ID DESC"),
                             {{":c", client}});
    const Money lastBalance = last ? last->money(QStringLiteral("SMoney")) : Money();
    const Money limit = customer->money(QStringLiteral("GZMoney"));
    // A limit of 0 means no limit. With a limit of 350, a last balance of 300 and a bill of 100,
    // 350 < 400 refuses the close; a limit of 400 lets it through.
    if (limit != Money() && limit < total + lastBalance)
        throw UserError::numbered(1099);

    writeVouchers(db, in, ctx);
    // With 500 in IMoney and 200 in OMoney the balance is 300, so a bill of 100 is entered with
    // SMoney 400.
    db.insertRow(QStringLiteral("C_GuaZhang"),
                 {{QStringLiteral("B_ClientAut_ID"), client}, {QStringLiteral("C_ID"), textOrNull(in.header.V_ID)},
                  {QStringLiteral("BillAut_ID"), in.bill.header.Aut_ID}, {QStringLiteral("BNo"), in.bill.header.BNo},
                  {QStringLiteral("BDate"), bill.header.X_Date}, {QStringLiteral("GDate"), ctx.now},
                  {QStringLiteral("GType"), QStringLiteral("挂账")}, {QStringLiteral("IMoney"), mv(total)},
                  {QStringLiteral("OMoney"), mv(Money())}, {QStringLiteral("SMoney"), mv(total + balance)},
                  {QStringLiteral("Ticket"), textOrNull(in.header.TicketNo)},
                  {QStringLiteral("TicketMoney"), mv(in.header.TicketTotal)},
                  {QStringLiteral("GMan"), textOrNull(in.header.C_Name)},
                  {QStringLiteral("Operator"), ctx.operatorName}, {QStringLiteral("Memo"), textOrNull(in.header.Remark)}});
    // The customer's row repeats the balance just entered, in the same transaction, so the two are
    // stored together or not at all.
    db.exec(QStringLiteral("UPDATE B_Client SET GZTotal = :t WHERE Aut_ID = :c"), {{":t", mv(total + balance)}, {":c", client}});
    FinishTables(db, in.header.R_ID, in.bill.header.BNo, ctx.clearRoom);
    tx.commit();
}

// Turns the typed factor into a line's rate: blank gives 1, 0.8 stays 0.8, and anything above 1 is
// cut to 1, so a typed 8 means no discount. Zero, negative and non-numeric text are refused.
Money itemDiscountFactor(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return Money::fromInt(1);
    Money m;
    if (!Money::tryParse(t, &m))
        throw UserError(QStringLiteral("单品折扣必须是一个数字，例如 0.8。"));
    if (m <= Money())
        throw UserError(QStringLiteral("单品折扣必须大于 0：输入 1 表示不打折，0.8 表示八折。"));
    return m > Money::fromInt(1) ? Money::fromInt(1) : m;
}

// The open-bill condition sits in the update itself, so a bill closed a moment earlier leaves the
// line untouched. SPrice and Total are not recalculated here; writeCheckoutItemDiscount does that
// after this call.
void writeItemDiscount(Db& db, qint64 lineId, Money factor, const QString& approval)
{
    const int changed = db.exec(
        QStringLiteral("UPDATE XFDetail SET disMemo = :memo, isTJ = 1, disCount = :rate WHERE Aut_ID = :id AND XFMasterAut_ID IN "
                       "(SELECT Aut_ID FROM XFMaster WHERE isFinish = 0 OR isFinish IS NULL)"),
        {{":memo", approval}, {":rate", mv(factor)}, {":id", lineId}});
    if (changed != 1)
        throw UserError(QStringLiteral("这张账单已经结账，不能再修改单品折扣。"));
}

// Changes the rate and the line's price together: lock, store the rate, read the line back,
// reprice, store. The lock comes first so that the line is read and rewritten without another
// station's change in between.
void writeCheckoutItemDiscount(Db& db, qint64 lineId, Money factor, const QString& approval)
{
    Transaction tx(db);
    try {
        lockOpenLine(db, lineId);
    } catch (const core::ConflictError&) {
        throw UserError(QStringLiteral("这张账单已经结账，不能再修改单品折扣。"));
    }
    writeItemDiscount(db, lineId, factor, approval);
    const auto r = db.one(QStringLiteral("SELECT YPrice, isZJ, Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, SPrice, Total, "
                                         "TypeName FROM XFDetail WHERE Aut_ID = :id"),
                          {{":id", lineId}});
    CheckoutLine l;
    l.YPrice = r->money(QStringLiteral("YPrice"));
    l.isZJ = r->flag(QStringLiteral("isZJ"));
    l.Amount = r->money(QStringLiteral("Amount"));
    l.SongAmount = r->money(QStringLiteral("SongAmount"));
    l.TuiAmount = r->money(QStringLiteral("TuiAmount"));
    l.FeiAmount = r->money(QStringLiteral("FeiAmount"));
    l.AddPrice = r->money(QStringLiteral("AddPrice"));
    l.disCount = factor;
    // A line given free keeps its price and its nothing to pay, as the screen shows it.
    if (r->text(QStringLiteral("TypeName")) == QStringLiteral("赠单")) {
        tx.commit();
        return;
    }
    priceLineAtRate(l);
    db.exec(QStringLiteral("UPDATE XFDetail SET SPrice = :sp, Total = :t WHERE Aut_ID = :id"),
            {{":sp", mv(l.SPrice)}, {":t", mv(l.Total)}, {":id", lineId}});
    tx.commit();
}

bool clientMayBuyOnAccount(Db& db, qint64 clientId)
{
    if (clientId == 0)
        return false;
    const auto c = db.one(QStringLiteral("SELECT isGZ FROM B_Client WHERE Aut_ID = :id"), {{":id", clientId}});
    return c && c->integer(QStringLiteral("isGZ")) != 0;
}

namespace {
MemberRow memberOf(const core::Row& r)
{
    return MemberRow{r.integer(QStringLiteral("Aut_ID")),      r.text(QStringLiteral("C_ID")),
                     r.text(QStringLiteral("C_Name")),         r.text(QStringLiteral("CCIP")),
                     r.integer(QStringLiteral("B_EmployeeAut_ID")), r.integer(QStringLiteral("disFAAut_ID")),
                     r.money(QStringLiteral("YMoney"))};
}
// Must list the columns memberOf reads; the member queries share it.
const QString kMemberColumns = QStringLiteral("Aut_ID, C_ID, C_Name, CCIP, B_EmployeeAut_ID, disFAAut_ID, YMoney");
} // namespace

// The number has to match exactly one client; two clients with the same number are refused just
// like none, since taking either would be a guess. An empty number is refused even if one client
// is stored with an empty one.
MemberRow findMemberByCardNo(Db& db, const QString& C_ID)
{
    const Rows rows = db.query(QStringLiteral("SELECT %1 FROM B_Client WHERE C_ID = :c").arg(kMemberColumns), {{":c", C_ID}});
    if (C_ID.isEmpty() || rows.size() != 1)
        throw UserError::numbered(1090);
    return memberOf(rows.first());
}

// Where the card settings ask for no PIN the member is accepted at once. Otherwise acceptance
// depends on the caller's askPin; without one, or without the client's row, the answer is false.
bool typedMemberAllowed(Db& db, const MemberRow& member, const core::PinAsker& askPin)
{
    if (!core::loadVIPCardSettings(db).isUMIMa)
        return true;
    const auto row = db.one(QStringLiteral("SELECT CardPWD FROM B_Client WHERE Aut_ID = :k"), {{":k", member.Aut_ID}});
    if (!row || !askPin)
        return false;
    return askPin(core::memberPinCheck(db, member.Aut_ID, row->text(QStringLiteral("CardPWD"))));
}

// Same single-match rule as findMemberByCardNo, but on CCIP and with an empty result instead of an
// exception, so the caller decides what a miss means.
std::optional<MemberRow> findMemberByCardText(Db& db, const QString& CCIP)
{
    if (CCIP.isEmpty())
        return std::nullopt;
    const Rows rows = db.query(QStringLiteral("SELECT %1 FROM B_Client WHERE CCIP = :c").arg(kMemberColumns), {{":c", CCIP}});
    if (rows.size() != 1)
        return std::nullopt;
    return memberOf(rows.first());
}

std::optional<MemberRow> findClientByKey(Db& db, qint64 key)
{
    const auto r = db.oneKept(QStringLiteral("SELECT %1 FROM B_Client WHERE Aut_ID = :k").arg(kMemberColumns), {{":k", key}});
    return r ? std::optional<MemberRow>(memberOf(*r)) : std::nullopt;
}

// Points are the bill total times Record divided by Total of the first rule: Record 1 and Total 10
// turn 188 into 18.8. No rule, or a Total of 0, gives no points and avoids a division by zero.
Money settlePoints(Db& db, Money billTotal)
{
    const auto rule = db.oneKept(QStringLiteral("SELECT Record, Total FROM B_ClientRecordRule ORDER BY Aut_ID"));
    if (!rule || rule->money(QStringLiteral("Total")) == Money())
        return Money();
    return core::mulDivHalfEven(billTotal, rule->money(QStringLiteral("Record")), rule->money(QStringLiteral("Total")));
}

// Adds the bill to the client's spending and points and may raise the level. settleBill calls it
// inside its transaction, so a failed close leaves the client as before. A missing client is no
// error.
void UpdateMemberTotals(Db& db, qint64 clientKey, const QString& memberNo, Money billTotal, const QDateTime& now)
{
    if (clientKey == 0 && memberNo.isEmpty())
        return;
    // Every settle with a member runs these: kept prepared.
    const auto client = clientKey != 0
        ? db.oneKept(QStringLiteral("SELECT Aut_ID, disFAAut_ID FROM B_Client WHERE Aut_ID = :k"), {{":k", clientKey}})
        : db.oneKept(QStringLiteral("SELECT Aut_ID, disFAAut_ID FROM B_Client WHERE C_ID = :c ORDER BY Aut_ID"), {{":c", memberNo}});
    if (!client)
        return;
    const qint64 key = client->integer(QStringLiteral("Aut_ID"));
    const Money points = settlePoints(db, billTotal);
    // The update hands back the points it made, which pick the level.
    const auto updated = db.oneKept(QStringLiteral("UPDATE B_Client SET XFTotal = COALESCE(XFTotal, 0) + :t, "
                                                   "RecordTotal = COALESCE(RecordTotal, 0) + :p, ZhXFDate = :now WHERE Aut_ID = :k "
                                                   "RETURNING RecordTotal"),
                                    {{":t", mv(billTotal)}, {":p", mv(points)}, {":now", now}, {":k", key}});
    const Money record = updated ? updated->money(QStringLiteral("RecordTotal")) : Money();
    // Picks the highest disFAAut_ID whose threshold is reached. With thresholds of 500 for 2 and
    // 1000 for 3, a client going from 480 to 510 points gets 2.
    const auto level = db.oneKept(QStringLiteral("SELECT disFAAut_ID FROM B_ClientRecordRuleDetail WHERE Record <= :r "
                                                 "ORDER BY disFAAut_ID DESC"),
                                  {{":r", mv(record)}});
    // The level only goes up: a client already at 3 keeps it when the points earn 2.
    if (level && client->integer(QStringLiteral("disFAAut_ID")) < level->integer(QStringLiteral("disFAAut_ID")))
        db.exec(QStringLiteral("UPDATE B_Client SET disFAAut_ID = :f WHERE Aut_ID = :k"),
                {{":f", level->integer(QStringLiteral("disFAAut_ID"))}, {":k", key}});
}

// Gives a bill one zero row per pay way, in the order of B_PayWay. writePayRows later only updates
// rows, so a bill without them could not take a payment. The rate is copied, so a later change of
// B_PayWay does not alter this bill.
void ensurePayRows(Db& db, qint64 billKey)
{
    if (billKey == 0)
        return;
    Transaction tx(db);
    // Writing the bill row first makes a second station wait here and then find the rows.
    db.exec(QStringLiteral("UPDATE XFMaster SET Aut_ID = Aut_ID WHERE Aut_ID = :id"), {{":id", billKey}});
    // One existing row is enough to leave the bill alone, so repeated calls add nothing.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = :id"), {{":id", billKey}}).toInt() == 0)
        for (const core::Row& w : db.query(QStringLiteral("SELECT P_ID, PName, Rate FROM B_PayWay ORDER BY Aut_ID")))
            db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                                   "VALUES (:id, :p, :n, :r, 0, 0)"),
                    {{":id", billKey}, {":p", w.value(QStringLiteral("P_ID"))}, {":n", w.value(QStringLiteral("PName"))},
                     {":r", mv(w.money(QStringLiteral("Rate")))}});
    tx.commit();
}

// ---------------------------------------------------------------- what the checkout shows

namespace {

QList<SettlePay> loadPays(Db& db, qint64 billKey)
{
    QList<SettlePay> pays;
    for (const core::Row& p : db.query(QStringLiteral("SELECT Aut_ID, PName, Rate, YTotal, PTotal, Remark FROM XFPayList "
                                                      "WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                                       {{":id", billKey}}))
        pays.append(SettlePay{p.integer(QStringLiteral("Aut_ID")), p.text(QStringLiteral("PName")), p.money(QStringLiteral("Rate")),
                              p.money(QStringLiteral("YTotal")), p.money(QStringLiteral("PTotal")), p.text(QStringLiteral("Remark"))});
    return pays;
}

ClientView clientOf(const core::Row& r)
{
    ClientView c;
    c.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    c.C_ID = r.text(QStringLiteral("C_ID"));
    c.C_Name = r.text(QStringLiteral("C_Name"));
    c.YMoney = r.money(QStringLiteral("YMoney"));
    c.RecordTotal = r.money(QStringLiteral("RecordTotal"));
    c.XFTotal = r.money(QStringLiteral("XFTotal"));
    c.GZMoney = r.money(QStringLiteral("GZMoney"));
    c.GZTotal = r.money(QStringLiteral("GZTotal"));
    c.isGZ = r.flag(QStringLiteral("isGZ"));
    return c;
}

// Ends in a space because the callers append their WHERE clause; clientOf reads the same columns
// by name.
const QString kClientViewColumns =
    QStringLiteral("SELECT Aut_ID, C_ID, C_Name, YMoney, RecordTotal, XFTotal, GZMoney, GZTotal, isGZ FROM B_Client ");

} // namespace

// Starts from a bill number or, without one, from the table's current bill. For an open bill it
// also writes: missing pay rows and, on request, the operator's name. found stays false when there
// is no bill, though table, number and state are already filled.
SettleBillView loadSettleBill(Db& db, const SettleRequest& request)
{
    SettleBillView v;
    v.R_ID = request.R_ID;
    v.BNo = request.BNo;
    if (!v.BNo.isEmpty()) {
        const core::TableRow t = core::readTableOfBill(db, v.BNo);
        v.tableState = t.found ? t.iType : core::RoomNoState;
        v.askBill = request.billFirst && core::isRoomStateIn(v.tableState, core::kTableOrdered);
    } else {
        const core::TableRow t = core::readTable(db, v.R_ID);
        v.tableState = t.found ? t.iType : core::RoomNoState;
        v.BNo = t.BNo;
    }
    const auto first = loadCheckoutBill(db, v.BNo, request.copy);
    if (!first)
        return v;
    if (!first->header.isFinish) {
        ensurePayRows(db, first->header.Aut_ID);
        // The name is cut to kCheckoutOperatorWidth characters, and the condition leaves a bill
        // alone that was closed since the first load.
        if (request.writeOperator)
            db.updateRow(QStringLiteral("XFMaster"), {{QStringLiteral("disE_Name"), request.operatorName.left(kCheckoutOperatorWidth)}},
                     {{QStringLiteral("Aut_ID"), first->header.Aut_ID}}, QStringLiteral("COALESCE(isFinish, 0) = 0"));
    }
    // Read again after the pay rows were made; the bill may have gone in between (merged).
    auto loaded = loadCheckoutBill(db, v.BNo, request.copy);
    const auto h = loaded ? db.one(QStringLiteral("SELECT R_ID, V_ID, C_Name, CAut_ID, tcB_EmployeeAut_ID, disMemo, GathRemark, "
                                                  "Remark, iGathType, KType, GathTotal, NoGath, Return, isTicket, TicketNo, "
                                                  "TicketTotal FROM XFMaster WHERE Aut_ID = :id"),
                                   {{":id", loaded->header.Aut_ID}})
                          : std::nullopt;
    if (!h)
        return v;
    v.found = true;
    v.bill = std::move(*loaded);
    // A closed bill is only looked at: there is no bill left to ask for.
    v.askBill = v.askBill && !v.bill.header.isFinish;
    if (v.R_ID.isEmpty())
        v.R_ID = h->text(QStringLiteral("R_ID"));
    SettleHeader& s = v.header;
    s.R_ID = v.R_ID;
    s.V_ID = h->text(QStringLiteral("V_ID"));
    s.C_Name = h->text(QStringLiteral("C_Name"));
    s.CAut_ID = h->integer(QStringLiteral("CAut_ID"));
    s.tcB_EmployeeAut_ID = h->integer(QStringLiteral("tcB_EmployeeAut_ID"));
    s.disMemo = h->text(QStringLiteral("disMemo"));
    s.GathRemark = h->text(QStringLiteral("GathRemark"));
    s.Remark = h->text(QStringLiteral("Remark"));
    s.isTicket = h->flag(QStringLiteral("isTicket"));
    s.TicketNo = h->text(QStringLiteral("TicketNo"));
    s.TicketTotal = h->money(QStringLiteral("TicketTotal"));
    const int type = int(h->integer(QStringLiteral("iGathType")));
    // 1 is WriteOff and 2 is Tip; any other stored value falls back to Change.
    s.gathType = type == 1 ? GathType::WriteOff : type == 2 ? GathType::Tip : GathType::Change;
    v.KType = int(h->integer(QStringLiteral("KType")));
    v.storedReceived = h->money(QStringLiteral("GathTotal"));
    v.storedWrittenOff = h->money(QStringLiteral("NoGath"));
    v.storedChange = h->money(QStringLiteral("Return"));
    v.pays = loadPays(db, v.bill.header.Aut_ID);
    // The default way is set in memory only, and only for an open bill without one. It reaches the
    // close through recalculateForClose, which carries a differing way over.
    if (!v.bill.header.isFinish && v.bill.header.B_XFAut_ID == 0 && request.defaultWay != 0) {
        v.bill.header.B_XFAut_ID = request.defaultWay;
        loadCheckoutWay(db, v.bill, request.copy);
    }
    for (const core::Row& t : db.query(QStringLiteral("SELECT T_ID, T_Name, Money FROM XFTicket WHERE BNo = :b ORDER BY Aut_ID"),
                                       {{":b", v.BNo}}))
        v.vouchers.append(BillVoucher{t.text(QStringLiteral("T_ID")), t.text(QStringLiteral("T_Name")), t.money(QStringLiteral("Money"))});
    for (const core::Row& g : db.query(QStringLiteral("SELECT Aut_ID, B_LWAut_ID, L_ID, L_Name, Amount, LDate FROM XFlwList "
                                                      "WHERE BNo = :b ORDER BY Aut_ID"),
                                       {{":b", v.BNo}}))
        v.gifts.append(BillGift{g.integer(QStringLiteral("Aut_ID")), g.integer(QStringLiteral("B_LWAut_ID")),
                                g.text(QStringLiteral("L_ID")), g.text(QStringLiteral("L_Name")), g.money(QStringLiteral("Amount")),
                                g.dateTime(QStringLiteral("LDate"))});
    v.log = loadBillLog(db, v.BNo);
    return v;
}

core::Rows loadDiscountSchemes(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, disName FROM disFA ORDER BY Aut_ID"));
}

core::Rows loadSchemeDetail(Db& db, qint64 scheme)
{
    return db.query(QStringLiteral("SELECT ID, TName, Discount FROM disFADetail WHERE disFAAut_ID = :f ORDER BY ID, Aut_ID"),
                    {{":f", scheme}});
}

QList<GiftChoice> loadGiftChoices(Db& db)
{
    QList<GiftChoice> out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, L_ID, L_Name, Total FROM B_LW "
                                                      "WHERE COALESCE(isStop, 0) = 0 ORDER BY Aut_ID")))
        out.append(GiftChoice{r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("L_ID")), r.text(QStringLiteral("L_Name")),
                              r.money(QStringLiteral("Total"))});
    return out;
}

// An empty number is answered without a query, so log rows stored with an empty number are not
// taken for a bill's.
core::Rows loadBillLog(Db& db, const QString& BNo)
{
    if (BNo.isEmpty())
        return {};
    return db.query(QStringLiteral("SELECT LDate, Operator, sType, Log FROM S_Log WHERE BNo = :b ORDER BY Aut_ID"), {{":b", BNo}});
}

std::optional<ClientView> loadMemberView(Db& db, const QString& V_ID)
{
    if (V_ID.isEmpty())
        return std::nullopt;
    const auto r = db.one(kClientViewColumns + QStringLiteral("WHERE C_ID = :c ORDER BY Aut_ID"), {{":c", V_ID}});
    return r ? std::optional<ClientView>(clientOf(*r)) : std::nullopt;
}

std::optional<ClientView> loadCustomerView(Db& db, qint64 CAut_ID)
{
    if (CAut_ID == 0)
        return std::nullopt;
    const auto r = db.one(kClientViewColumns + QStringLiteral("WHERE Aut_ID = :k"), {{":k", CAut_ID}});
    return r ? std::optional<ClientView>(clientOf(*r)) : std::nullopt;
}

core::Rows loadClientLedger(Db& db, qint64 CAut_ID)
{
    if (CAut_ID == 0)
        return {};
    return db.query(QStringLiteral("SELECT GDate, GType, BNo, IMoney, OMoney, SMoney, Operator, Memo FROM C_GuaZhang "
                                   "WHERE B_ClientAut_ID = :c ORDER BY Aut_ID"),
                    {{":c", CAut_ID}});
}

// GathLW lifts the rule that gifts wait for the close. The gift's Total is the least the bill must
// come to: a gift of 200 is refused at 188 due and given at exactly 200.
void checkGiftAllowed(bool GathLW, bool billClosed, Money amountDue, const GiftChoice& gift)
{
    if (!GathLW && !billClosed)
        throw UserError::numbered(1096);
    if (amountDue < gift.Total)
        throw UserError::numbered(1079);
}

Money giftQuantity(const QString& typed)
{
    Money q;
    if (!Money::tryParse(typed.trimmed(), &q) || q <= Money())
        throw UserError(QStringLiteral("礼品数量必须是大于 0 的数字。"));
    return q;
}

// Deletes the removed gifts and inserts those with key 0; gifts that already have a key are left
// as stored.
void saveGifts(Db& db, const QString& BNo, QList<BillGift>& gifts, const QList<qint64>& removed)
{
    Transaction tx(db);
    // The bill number in the condition keeps a key of another bill from being deleted.
    for (qint64 key : removed)
        db.exec(QStringLiteral("DELETE FROM XFlwList WHERE Aut_ID = :k AND BNo = :b"), {{":k", key}, {":b", BNo}});
    // The new keys go into a copy, handed to the caller after the commit. Otherwise a failed save
    // would leave keys of rows that do not exist, and the next save would skip those gifts.
    QList<BillGift> written = gifts;
    for (BillGift& g : written)
        if (g.Aut_ID == 0)
            g.Aut_ID = db.insertRow(QStringLiteral("XFlwList"),
                                    {{QStringLiteral("BNo"), BNo}, {QStringLiteral("B_LWAut_ID"), g.B_LWAut_ID},
                                     {QStringLiteral("L_ID"), g.L_ID}, {QStringLiteral("L_Name"), g.L_Name},
                                     {QStringLiteral("Amount"), mv(g.Amount)}, {QStringLiteral("LDate"), g.LDate}},
                                    QStringLiteral("Aut_ID"));
    tx.commit();
    gifts = written;
}

namespace {

// The line fields a template may print; what the checkout calculated replaces the stored
// prices and amounts of an open bill.
const QStringList kLineFields{QStringLiteral("Aut_ID"),   QStringLiteral("C_ID"),       QStringLiteral("C_Name"),
                              QStringLiteral("Unit"),     QStringLiteral("Amount"),     QStringLiteral("SongAmount"),
                              QStringLiteral("TuiAmount"), QStringLiteral("FeiAmount"), QStringLiteral("DYPrice"),
                              QStringLiteral("YPrice"),   QStringLiteral("SPrice"),     QStringLiteral("disCount"),
                              QStringLiteral("AddPrice"), QStringLiteral("JPrice"),     QStringLiteral("YTotal"),
                              QStringLiteral("Total"),    QStringLiteral("TypeName"),   QStringLiteral("JGWay"),
                              QStringLiteral("Remark"),   QStringLiteral("B_TaoCanAut_ID"), QStringLiteral("isTaoCan")};

// The order is that of the values settlePrintData appends for a payment; change both together.
const QStringList kPayFields{QStringLiteral("PName"), QStringLiteral("Rate"), QStringLiteral("YTotal"), QStringLiteral("PTotal"),
                             QStringLiteral("Remark")};

} // namespace

const QStringList& settleLineFields()
{
    return kLineFields;
}

// Builds the datasets from the checkout's state and not from the stored bill alone, so an open
// bill can be printed before it is closed. Stored rows supply the fields the checkout state does
// not hold.
core::PrintData settlePrintData(Db& db, const SettlePrintState& state, int tag)
{
    core::PrintData data;
    const CheckoutHeader& h = state.bill.header;
    data.variables.insert(QStringLiteral("BNo"), h.BNo);
    data.variables.insert(QStringLiteral("Total"), h.Total.toString());
    data.variables.insert(QStringLiteral("GathTotal"), state.received.toString());

    QStringList masterFields;
    QList<QVariantList> master;
    // If the bill is gone the dataset has neither fields nor rows. Names and values are filled
    // side by side, so index i means the same column in both.
    if (const auto r = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :id"), {{":id", h.Aut_ID}})) {
        QVariantList values;
        for (int i = 0; i < r->count(); ++i) {
            masterFields << r->fieldName(i);
            values << r->value(i);
        }
        // An open bill prints the amounts of the checkout's calculation, not yet stored.
        if (!h.isFinish) {
            const std::pair<const char*, Money> amounts[] = {
                {"XFTotal", h.XFTotal}, {"disTotal", h.disTotal}, {"ServerMoney", h.ServerMoney}, {"TeaMoney", h.TeaMoney},
                {"JGMoney", h.JGMoney}, {"RoomTotal", h.RoomTotal}, {"YTotal", h.YTotal}, {"Total", h.Total},
                {"GathTotal", state.received}, {"Return", state.change}, {"NoGath", state.writtenOff}};
            // Names are compared without regard to case because PostgreSQL reports unquoted names
            // in lower case: gathtotal matches GathTotal.
            for (const auto& [field, amount] : amounts)
                for (int i = 0; i < masterFields.size(); ++i)
                    if (masterFields[i].compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                        values[i] = amount.toString();
        }
        master << values;
    }
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryMaster")),
                    std::make_shared<core::ValuesDataSource>(masterFields, master));

    QHash<qint64, core::Row> stored;
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, C_ID, JGWay, Remark, TypeName FROM XFDetail WHERE XFMasterAut_ID = :id"),
                                       {{":id", h.Aut_ID}}))
        stored.insert(r.integer(QStringLiteral("Aut_ID")), r);
    QList<QVariantList> lines;
    for (const CheckoutLine& l : state.bill.shownLines(state.isTCYC)) {
        const core::Row s = stored.value(l.Aut_ID);
        // A line without a stored row yields a default Row with no fields; the count test then
        // gives an empty value instead of asking for a missing column.
        const auto text = [&s](const char* f) { return s.count() ? s.value(QString::fromLatin1(f)) : QVariant(); };
        // The values follow kLineFields position by position, 21 in both; inserting one here alone
        // would shift the fields after it.
        lines << QVariantList{l.Aut_ID,
                              text("C_ID"),
                              l.C_Name,
                              l.Unit,
                              l.Amount.toString(),
                              l.SongAmount.toString(),
                              l.TuiAmount.toString(),
                              l.FeiAmount.toString(),
                              l.DYPrice.toString(),
                              l.YPrice.toString(),
                              l.SPrice.toString(),
                              l.disCount.toString(),
                              l.AddPrice.toString(),
                              l.JPrice.toString(),
                              l.YTotal.toString(),
                              l.Total.toString(),
                              text("TypeName"),
                              text("JGWay"),
                              text("Remark"),
                              l.B_TaoCanAut_ID,
                              int(l.isTaoCan)};
    }
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryDetail")), std::make_shared<core::ValuesDataSource>(kLineFields, lines));

    // The consumption bill lists only the ways that were paid.
    QList<QVariantList> pays;
    // Under tag 997 a way with YTotal 0 is left out; under other tags it prints with its zero.
    for (const SettlePay& p : state.pays)
        if (tag != 997 || p.YTotal > Money())
            pays << QVariantList{p.PName, p.Rate.toString(), p.YTotal.toString(), p.PTotal.toString(), p.Remark};
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryPayList")), std::make_shared<core::ValuesDataSource>(kPayFields, pays));

    // The dish of the current line, whole, for a template that prints more of it than the line holds.
    core::Rows dish;
    // Without a dish code the dataset is still added, empty, so the template finds its name.
    if (!state.dishCode.isEmpty())
        dish = db.query(QStringLiteral("SELECT * FROM B_ChuPin WHERE C_ID = :c ORDER BY Aut_ID"), {{":c", state.dishCode}});
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryChuPin")), std::make_shared<core::RowsDataSource>(dish));
    return data;
}

} // namespace tableservice
