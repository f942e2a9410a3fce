#include "tableservice/logic/TableBill.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/BillLock.h"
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

// A change compared against what the editor was shown: the stored value must still be the
// shown one, or another station changed it meanwhile and this save would undo that.
void requireShown(bool same)
{
    if (!same)
        throw core::ConflictError(kChangedMeanwhile);
}

Row lineRow(Db& db, qint64 lineId)
{
    const auto l = loadBillLine(db, lineId);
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

TableBill loadTableBill(Db& db, const QString& R_ID, const QString& BNo)
{
    TableBill b;
    b.R_ID = R_ID;
    b.BNo = BNo;
    if (!R_ID.isEmpty()) {
        b.table = seeTable(db, R_ID);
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
        b.table = seeTable(db, b.R_ID);
    }
    const core::Params key{{":k", b.billKey()}};
    b.lines = loadAllBillLines(db, b.billKey());
    b.rooms = db.query(QStringLiteral("SELECT * FROM XFRoom WHERE XFMasterAut_ID = :k ORDER BY Aut_ID"), key);
    return b;
}

TableBillTotals calcTableBillTotals(const Row& master, int MNum, const Rows& lines)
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

void saveTableBillHeader(Db& db, const BillHeader& shown, const BillHeader& h)
{
    if (h.MNum < 0)
        throw core::UserError(QStringLiteral("人数不能小于零。"));
    core::Transaction tx(db);
    lockOpenBill(db, h.Aut_ID, kBillGone);
    const auto master = billRow(db, h.Aut_ID);
    if (!master)
        throw core::ConflictError(kBillGone);
    lockTables(db, {master->text(QStringLiteral("R_ID"))});
    const BillHeader stored = headerOf(*master);

    // Only what the operator changed is written, and only over the value the form showed:
    // guests or a card changed by the follow-up meanwhile are not undone by this save.
    core::Params values;
    const auto field = [&](const char* column, const QVariant& value, bool changed, bool storedAsShown) {
        if (!changed)
            return;
        requireShown(storedAsShown);
        values.append({QString::fromLatin1(column), value});
    };
    field("X_ID", h.X_ID, h.X_ID != shown.X_ID, stored.X_ID == shown.X_ID);
    field("MNum", h.MNum, h.MNum != shown.MNum, stored.MNum == shown.MNum);
    field("C_Name", h.C_Name, h.C_Name != shown.C_Name, stored.C_Name == shown.C_Name);
    field("CAut_ID", keyOrNull(h.CAut_ID), h.CAut_ID != shown.CAut_ID, stored.CAut_ID == shown.CAut_ID);
    field("tcB_EmployeeAut_ID", keyOrNull(h.tcB_EmployeeAut_ID), h.tcB_EmployeeAut_ID != shown.tcB_EmployeeAut_ID,
          stored.tcB_EmployeeAut_ID == shown.tcB_EmployeeAut_ID);
    field("disFAAut_ID", keyOrNull(h.disFAAut_ID), h.disFAAut_ID != shown.disFAAut_ID,
          stored.disFAAut_ID == shown.disFAAut_ID);
    field("V_ID", h.V_ID, h.V_ID != shown.V_ID, stored.V_ID == shown.V_ID);
    field("Remark", h.Remark, h.Remark != shown.Remark, stored.Remark == shown.Remark);

    const int guests = h.MNum != shown.MNum ? h.MNum : stored.MNum;
    const Rows lines = db.query(QStringLiteral("SELECT JPrice, Total FROM XFDetail WHERE XFMasterAut_ID = :k"),
                                {{":k", h.Aut_ID}});
    const TableBillTotals t = calcTableBillTotals(*master, guests, lines);
    values.append(core::Params{{QStringLiteral("JGMoney"), mv(t.JGMoney)},
                               {QStringLiteral("ServerMoney"), mv(t.ServerMoney)},
                               {QStringLiteral("TeaMoney"), mv(t.TeaMoney)},
                               {QStringLiteral("Total"), mv(t.Total)}});
    const int changed = db.updateRow(QStringLiteral("XFMaster"), values, {{QStringLiteral("Aut_ID"), h.Aut_ID}},
                                     QStringLiteral("COALESCE(isFinish, 0) = 0"));
    if (changed != 1)
        throw core::ConflictError(kBillGone);
    tx.commit();
}

void clearPaidTable(Db& db, const TableBill& bill)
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

std::optional<Row> loadBillLine(Db& db, qint64 lineId)
{
    return db.one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", lineId}});
}

bool releaseBillLine(Db& db, qint64 lineId)
{
    core::Transaction tx(db);
    // Locked like every change: a bill paid by another station meanwhile sends nothing.
    lockOpenLine(db, lineId);
    const bool released = core::releaseLineToKitchen(db, lineId);
    tx.commit();
    return released;
}

bool removalIsVoid(const ChangedLine& line)
{
    return line.isPrint;
}

LineRemoval removeBillLine(Db& db, const core::KitchenOptions& options, const QString& operatorName, qint64 lineId,
                           const QString& approvalText, GrantResult* grant)
{
    core::Transaction tx(db);
    const ChangedLine line = lockOpenLine(db, lineId);
    if (removalIsVoid(line)) {
        // The kitchen has the line already: what is left of it is voided, so the kitchen
        // hears of it and the bill log keeps it, instead of the line vanishing unseen.
        const Money rest = grantLimit(line, LineGrant::Void);
        if (rest == grantCurrent(line, LineGrant::Void)) {
            tx.commit();
            return LineRemoval::NothingLeft;
        }
        // A void is approved by a manager; a line released to the kitchen after the screen
        // looked (and asked no approval) is not voided on that look.
        if (approvalText.trimmed().isEmpty())
            throw core::ConflictError(kChangedMeanwhile);
        const GrantResult r = grantLineQuantity(db, options, operatorName, line, LineGrant::Void, rest.toString(),
                                                approvalText);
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

LineEdit lineEditOf(const Row& line)
{
    LineEdit e;
    e.Unit = line.text(QStringLiteral("Unit"));
    e.Amount = line.money(QStringLiteral("Amount")).toString();
    e.SPrice = line.money(QStringLiteral("SPrice")).toString();
    e.JGWay = line.text(QStringLiteral("JGWay"));
    e.JPrice = line.money(QStringLiteral("JPrice"));
    // The notes' surcharge follows the portions still charged (a return lowers it).
    const Money charged = chargedOf(line);
    e.wayFee = charged <= Money() ? Money() : core::mulDivHalfEven(e.JPrice, Money::fromInt(1), charged);
    e.tcEAut_ID = line.integer(QStringLiteral("tcEAut_ID"));
    e.TCEName = line.text(QStringLiteral("TCEName"));
    e.Remark = line.text(QStringLiteral("Remark"));
    return e;
}

GrantResult saveBillLine(Db& db, const core::KitchenOptions& options, const QString& operatorName, qint64 lineId,
                         const LineEdit& shown, const LineEdit& edit, const std::optional<PendingGrant>& grant)
{
    const Money amount = typedNumber(edit.Amount, QStringLiteral("数量"));
    const Money price = typedNumber(edit.SPrice, QStringLiteral("售价"));
    if (amount <= Money())
        throw core::UserError(QStringLiteral("数量必须大于零。"));
    if (price.isNegative())
        throw core::UserError(QStringLiteral("售价不能小于零。"));
    const Money shownAmount = Money::parse(shown.Amount);
    const Money shownPrice = Money::parse(shown.SPrice);
    core::Transaction tx(db);
    lockOpenLine(db, lineId);
    const Row stored = lineRow(db, lineId);

    // The editor writes what the operator changed, over the value it showed; a quantity or
    // price that the follow-up changed meanwhile refuses the save instead of being undone.
    core::Params values;
    const auto field = [&](const char* column, const QVariant& value, bool storedAsShown) {
        requireShown(storedAsShown);
        values.append({QString::fromLatin1(column), value});
    };
    const bool amountChanged = amount != shownAmount;
    const bool wayChanged = edit.JGWay != shown.JGWay;
    if (edit.Unit != shown.Unit)
        field("Unit", edit.Unit, stored.text(QStringLiteral("Unit")) == shown.Unit);
    if (amountChanged)
        field("Amount", mv(amount), stored.money(QStringLiteral("Amount")) == shownAmount);
    if (price != shownPrice)
        field("SPrice", mv(price), stored.money(QStringLiteral("SPrice")) == shownPrice);
    if (wayChanged)
        field("JGWay", edit.JGWay, stored.text(QStringLiteral("JGWay")) == shown.JGWay);
    // The cooking extra is a fee per portion times the portions charged, as ordering and the
    // follow-up keep it (the recalculation sums it per line): a new way brings its fee, a
    // new quantity scales it.
    if (wayChanged || amountChanged) {
        const Money granted = stored.money(QStringLiteral("SongAmount")) + stored.money(QStringLiteral("TuiAmount"))
                              + stored.money(QStringLiteral("FeiAmount"));
        const Money chargedBefore = shownAmount - granted;
        const Money chargedAfter = amount - granted;
        const Money jprice = chargedAfter <= Money() ? Money()
                             : wayChanged            ? core::mulHalfEven(chargedAfter, edit.wayFee)
                             : chargedBefore <= Money()
                                 ? shown.JPrice
                                 : core::mulDivHalfEven(shown.JPrice, chargedAfter, chargedBefore);
        if (jprice != shown.JPrice)
            field("JPrice", mv(jprice), stored.money(QStringLiteral("JPrice")) == shown.JPrice);
    }
    if (edit.tcEAut_ID != shown.tcEAut_ID) {
        field("tcEAut_ID", keyOrNull(edit.tcEAut_ID), stored.integer(QStringLiteral("tcEAut_ID")) == shown.tcEAut_ID);
        field("TCEName", edit.TCEName.left(kSalespersonNameLength), true);
    }
    if (edit.Remark != shown.Remark)
        field("Remark", edit.Remark, stored.text(QStringLiteral("Remark")) == shown.Remark);
    if (!values.isEmpty())
        db.updateRow(QStringLiteral("XFDetail"), values, {{QStringLiteral("Aut_ID"), lineId}});

    GrantResult result;
    if (grant) {
        // The editor has checked and written the fields it changed; of the grant's own kind
        // the total the input box started with must still stand.
        const ChangedLine shown = lockOpenLine(db, lineId);
        requireShown(grantCurrent(shown, grant->kind) == grant->seen);
        result = grantLineQuantity(db, options, operatorName, shown, grant->kind, grant->typed, grant->approvalText);
    }
    if (values.isEmpty() && !result.changed) {
        tx.commit();   // nothing was changed: nothing is written
        return result;
    }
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

void saveLineDiscount(Db& db, qint64 lineId, const QString& rate, const QString& disMemo)
{
    if (disMemo.trimmed().isEmpty())
        throw core::UserError::numbered(QStringLiteral("1066"));
    const Money factor = itemDiscountFactor(rate);
    core::Transaction tx(db);
    writeItemDiscount(db, lineId, factor, disMemo);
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
    b.lines = loadAllBillLines(db, b.billKey());
    return b;
}

void checkNoticeLineType(const QString& lineType, const QString& chosenType)
{
    const QString own = lineType.isEmpty() ? kLineOrdered : lineType;
    if (chosenType != own)
        throw core::UserError(QStringLiteral("知会厨部只改品注：点单或赠单要在跟单中经经理批准后修改。"));
}

void sendKitchenNotice(Db& db, qint64 billKey, const QString& billNote, const QList<NoticeLine>& lines,
                       const QString& operatorName, NoticeDesk desk)
{
    const QString gone = QStringLiteral("此单已被其他站点结账或删除，知会没有发出。");
    core::Transaction tx(db);
    lockOpenBill(db, billKey, gone);
    const auto master = billRow(db, billKey);
    if (!master)
        throw core::ConflictError(gone);
    lockTables(db, {master->text(QStringLiteral("R_ID"))});
    // A note sent with lines travels with them; only a note alone needs a queue row.
    if (!billNote.isEmpty() && lines.isEmpty()) {
        if (desk == NoticeDesk::FrontDesk)
            core::QueueFrontDeskBillNoteNotice(db, billKey, billNote);
        else
            core::QueueBillNoteNotice(db, billKey, billNote, operatorName);
    }
    const int header = db.exec(QStringLiteral("UPDATE XFMaster SET MRemark = :note WHERE Aut_ID = :k "
                                              "AND COALESCE(isFinish, 0) = 0"),
                               {{":note", billNote}, {":k", billKey}});
    if (header != 1)
        throw core::ConflictError(gone);
    for (const NoticeLine& l : lines) {
        const auto stored = db.one(QStringLiteral("SELECT Remark FROM XFDetail WHERE Aut_ID = :id AND XFMasterAut_ID = :k"),
                                   {{":id", l.Aut_ID}, {":k", billKey}});
        if (!stored)
            throw core::ConflictError(QStringLiteral("知会的出品已被其他站点删除或转走，知会没有发出，请重新打开。"));
        // The line's type is never the notice's to change, and its note only over the one the
        // form showed: another station's change since is not written back with the old text.
        if (l.Remark != l.shownRemark) {
            requireShown(stored->text(QStringLiteral("Remark")) == l.shownRemark);
            db.exec(QStringLiteral("UPDATE XFDetail SET Remark = :remark WHERE Aut_ID = :id"),
                    {{":remark", l.Remark}, {":id", l.Aut_ID}});
        }
        core::markLineSentWithNotice(db, l.Aut_ID);
    }
    tx.commit();
}

} // namespace tableservice
