#include "tableservice/logic/LineChanges.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/BillLock.h"
#include "tableservice/logic/TableRoutines.h"

#include <QDebug>

namespace tableservice {

using core::ConflictError;
using core::Db;
using core::Money;
using core::UserError;

namespace {

const QString kBillGone = QStringLiteral("此单已被其他站点结账或删除，修改未保存。");
const QString kLineGone = QStringLiteral("此出品已被其他站点删除，修改未保存。");

// Old values are written into the bill log as the screen showed them.
QString shown(Money m) { return m.toString(); }

// A typed quantity or price; an empty text is "nothing to do" and answered as nullopt.
std::optional<Money> typedNumber(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    Money value;
    if (!Money::tryParse(t, &value))
        throw UserError(QStringLiteral("“%1”不是有效的数字。").arg(t));
    if (value.isNegative())
        throw UserError(QStringLiteral("数量和价格不可以是负数。"));
    return value;
}

// Locks the open bill for the change and then its table (a write takes the row on both
// engines), so a station settling it at the same moment waits for the change or sees the
// bill closed; what is read after this is what the change writes from.
core::Row lockBillAndTable(Db& db, qint64 billKey)
{
    const core::Row bill = lockOpenBill(db, billKey, kBillGone);
    lockTables(db, {bill.text(QStringLiteral("R_ID"))});
    return bill;
}

// The value the operator was shown must still be the stored one: a change made meanwhile by
// another station is not overwritten with what this screen saw before it.
void requireUnchanged(bool same)
{
    if (!same)
        throw ConflictError(kChangedMeanwhile);
}

// A line change writes from the quantities and prices the screen showed: a return made at
// another station since would otherwise leave a gift, a limit or a log text that the
// operator never saw.
void requireAsShown(const ChangedLine& stored, const ChangedLine& shown)
{
    requireUnchanged(stored.Amount == shown.Amount && stored.SongAmount == shown.SongAmount
                     && stored.TuiAmount == shown.TuiAmount && stored.FeiAmount == shown.FeiAmount
                     && stored.SPrice == shown.SPrice && stored.AddPrice == shown.AddPrice);
}

Money chargedOf(const ChangedLine& l)
{
    return l.Amount - l.SongAmount - l.TuiAmount - l.FeiAmount;
}

void logChange(Db& db, const QString& operatorName, const ChangedLine& line, const QString& action, const QString& text)
{
    WriteBillLog(db, operatorName, line.R_ID, line.BNo, action, text);
}

QString lineText(const ChangedLine& line, const QString& was, const QString& what, const QString& typed)
{
    return QStringLiteral("出品 ") + line.C_Name + QStringLiteral(" ") + was + QStringLiteral(" ") + what + typed
           + QStringLiteral(" 操作");
}

} // namespace

ChangedLine readOpenLine(Db& db, qint64 lineId)
{
    const auto r = db.one(QStringLiteral("SELECT d.Aut_ID, d.XFMasterAut_ID, d.C_Name, d.Amount, d.SongAmount, d.TuiAmount, "
                                         "d.FeiAmount, d.SPrice, d.AddPrice, d.JPrice, d.isPrice, d.isPrint, m.BNo, m.R_ID, m.isFinish "
                                         "FROM XFDetail d INNER JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                         "WHERE d.Aut_ID = :id"),
                          {{":id", lineId}});
    if (!r)
        throw ConflictError(kLineGone);
    if (r->flag(QStringLiteral("isFinish")))
        throw ConflictError(kBillGone);
    ChangedLine l;
    l.Aut_ID = r->integer(QStringLiteral("Aut_ID"));
    l.billKey = r->integer(QStringLiteral("XFMasterAut_ID"));
    l.BNo = r->text(QStringLiteral("BNo"));
    l.R_ID = r->text(QStringLiteral("R_ID"));
    l.C_Name = r->text(QStringLiteral("C_Name"));
    l.Amount = r->money(QStringLiteral("Amount"));
    l.SongAmount = r->money(QStringLiteral("SongAmount"));
    l.TuiAmount = r->money(QStringLiteral("TuiAmount"));
    l.FeiAmount = r->money(QStringLiteral("FeiAmount"));
    l.SPrice = r->money(QStringLiteral("SPrice"));
    l.AddPrice = r->money(QStringLiteral("AddPrice"));
    l.JPrice = r->money(QStringLiteral("JPrice"));
    l.isPrice = r->flag(QStringLiteral("isPrice"));
    l.isPrint = r->flag(QStringLiteral("isPrint"));
    return l;
}

ChangedLine shownLine(const core::Row& line)
{
    ChangedLine l;
    l.Aut_ID = line.integer(QStringLiteral("Aut_ID"));
    l.billKey = line.integer(QStringLiteral("XFMasterAut_ID"));
    l.R_ID = line.text(QStringLiteral("R_ID"));
    l.C_Name = line.text(QStringLiteral("C_Name"));
    l.Amount = line.money(QStringLiteral("Amount"));
    l.SongAmount = line.money(QStringLiteral("SongAmount"));
    l.TuiAmount = line.money(QStringLiteral("TuiAmount"));
    l.FeiAmount = line.money(QStringLiteral("FeiAmount"));
    l.SPrice = line.money(QStringLiteral("SPrice"));
    l.AddPrice = line.money(QStringLiteral("AddPrice"));
    l.JPrice = line.money(QStringLiteral("JPrice"));
    l.isPrice = line.flag(QStringLiteral("isPrice"));
    l.isPrint = line.flag(QStringLiteral("isPrint"));
    return l;
}

ChangedLine lockOpenLine(Db& db, qint64 lineId)
{
    const auto parent = db.scalar(QStringLiteral("SELECT XFMasterAut_ID FROM XFDetail WHERE Aut_ID = :id"), {{":id", lineId}});
    if (parent.isNull())
        throw ConflictError(kLineGone);
    lockBillAndTable(db, parent.toLongLong());
    db.exec(QStringLiteral("UPDATE XFDetail SET Amount = Amount WHERE Aut_ID = :id"), {{":id", lineId}});
    const ChangedLine line = readOpenLine(db, lineId);
    // Moved to another bill between the look-up and the lock.
    if (line.billKey != parent.toLongLong())
        throw ConflictError(kChangedMeanwhile);
    return line;
}

QString grantCaption(LineGrant kind)
{
    switch (kind) {
    case LineGrant::Gift: return QStringLiteral("赠送数量");
    case LineGrant::Return: return QStringLiteral("退菜数量");
    case LineGrant::Void: return QStringLiteral("作废数量");
    }
    return {};
}

namespace {

QString grantWord(LineGrant kind)
{
    switch (kind) {
    case LineGrant::Gift: return QStringLiteral("赠送");
    case LineGrant::Return: return QStringLiteral("退菜");
    case LineGrant::Void: return QStringLiteral("作废");
    }
    return {};
}

QString grantColumn(LineGrant kind)
{
    switch (kind) {
    case LineGrant::Gift: return QStringLiteral("SongAmount");
    case LineGrant::Return: return QStringLiteral("TuiAmount");
    case LineGrant::Void: return QStringLiteral("FeiAmount");
    }
    return {};
}

} // namespace

Money grantCurrent(const ChangedLine& line, LineGrant kind)
{
    switch (kind) {
    case LineGrant::Gift: return line.SongAmount;
    case LineGrant::Return: return line.TuiAmount;
    case LineGrant::Void: return line.FeiAmount;
    }
    return {};
}

Money grantLimit(const ChangedLine& line, LineGrant kind)
{
    switch (kind) {
    case LineGrant::Gift: return line.Amount - line.TuiAmount - line.FeiAmount;
    case LineGrant::Return: return line.Amount - line.SongAmount - line.FeiAmount;
    case LineGrant::Void: return line.Amount - line.SongAmount - line.TuiAmount;
    }
    return {};
}

QString slipFailureText(LineGrant kind, const GrantResult& result)
{
    return QStringLiteral("%1已保存，但厨房单未能写入：%2").arg(grantWord(kind), result.slipError);
}

GrantResult grantLineQuantity(Db& db, const core::KitchenOptions& options, const QString& operatorName,
                              const ChangedLine& shownAs, LineGrant kind, const QString& typed, const QString& approvalText)
{
    const std::optional<Money> quantity = typedNumber(typed);
    if (!quantity)
        return {};
    const qint64 lineId = shownAs.Aut_ID;
    GrantResult result;
    core::Transaction tx(db);
    const ChangedLine line = lockOpenLine(db, lineId);
    // The typed figure is a new total: it only means what the operator meant while the line
    // is the one shown. Two stations returning one dish each would otherwise leave one
    // returned, and a stale "1" would undo another station's void of five.
    requireAsShown(line, shownAs);
    if (*quantity == grantCurrent(line, kind)) {
        // Nothing changes: no log row and no second kitchen slip.
        tx.commit();
        return result;
    }
    const Money limit = grantLimit(line, kind);
    // A limit of 0 would let any quantity through and charge the line below nothing.
    if (*quantity > limit)
        throw UserError(QStringLiteral("%1不可以超过 %2。").arg(grantCaption(kind), shown(limit.isNegative() ? Money() : limit)));
    logChange(db, operatorName, line, grantWord(kind),
              lineText(line, QStringLiteral("原数量 ") + shown(line.Amount), grantWord(kind) + QStringLiteral("数量为: "),
                       typed.trimmed()));
    ChangedLine after = line;
    switch (kind) {
    case LineGrant::Gift: after.SongAmount = *quantity; break;
    case LineGrant::Return: after.TuiAmount = *quantity; break;
    case LineGrant::Void: after.FeiAmount = *quantity; break;
    }
    // The unit and list prices stay (the charged quantity carries the zero), so a return
    // corrected later charges the dish at its price again. The notes' surcharge is per
    // portion and every calculation adds it whatever is charged, so it follows the portions
    // charged; the surcharge typed for the line goes with the last portion.
    const Money chargedBefore = chargedOf(line);
    const Money chargedAfter = chargedOf(after);
    core::Params values{{grantColumn(kind), QVariant::fromValue(*quantity)}, {QStringLiteral("Remark1"), approvalText}};
    if (chargedAfter <= Money())
        values.append(core::Params{{QStringLiteral("JPrice"), 0}, {QStringLiteral("AddPrice"), 0}});
    else if (chargedBefore > Money() && chargedAfter != chargedBefore)
        values.append({QStringLiteral("JPrice"), QVariant::fromValue(core::mulDivHalfEven(line.JPrice, chargedAfter, chargedBefore))});
    db.updateRow(QStringLiteral("XFDetail"), values, {{QStringLiteral("Aut_ID"), lineId}});
    result.changed = true;
    if (kind != LineGrant::Gift) {
        const core::LineChange change = kind == LineGrant::Return ? core::LineChange::Return : core::LineChange::Void;
        result.slipError = core::queueLineChangeNotices(db, options, lineId, line.Amount, *quantity, change);
        result.slipFailed = !result.slipError.isEmpty();
        if (result.slipFailed)
            qWarning().noquote() << "kitchen slip of line" << lineId << "in bill" << line.BNo << "not queued:" << result.slipError;
    }
    tx.commit();
    return result;
}

bool changeGuests(Db& db, const QString& operatorName, qint64 billKey, const QString& shownText, const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const int guests = t.toInt(&ok);
    if (!ok || guests < 0)
        throw UserError(QStringLiteral("人数须为不小于 0 的整数。"));
    core::Transaction tx(db);
    const core::Row bill = lockBillAndTable(db, billKey);
    const int stored = int(bill.integer(QStringLiteral("MNum")));
    requireUnchanged(stored == shownText.trimmed().toInt());
    if (guests == stored) {
        tx.commit();
        return false;
    }
    WriteBillLog(db, operatorName, bill.text(QStringLiteral("R_ID")), bill.text(QStringLiteral("BNo")), QStringLiteral("人数"),
                 QStringLiteral("原人数为 ") + bill.text(QStringLiteral("MNum")) + QStringLiteral(" 修改人数为: ") + t
                     + QStringLiteral(" 操作"));
    db.exec(QStringLiteral("UPDATE XFMaster SET MNum = :n WHERE Aut_ID = :k"), {{":n", guests}, {":k", billKey}});
    tx.commit();
    return true;
}

bool changeTableCard(Db& db, const QString& operatorName, qint64 billKey, const QString& shownText, const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return false;
    core::Transaction tx(db);
    const core::Row bill = lockBillAndTable(db, billKey);
    const QString old = bill.text(QStringLiteral("X_ID"));
    requireUnchanged(old == shownText.trimmed());
    if (t == old) {
        tx.commit();
        return false;
    }
    WriteBillLog(db, operatorName, bill.text(QStringLiteral("R_ID")), bill.text(QStringLiteral("BNo")), QStringLiteral("卡号"),
                 QStringLiteral("原卡号为 ") + old + QStringLiteral(" 修改卡号为: ") + t + QStringLiteral(" 操作"));
    // The history column holds 200 characters: the oldest entries give way to the newest.
    QString history = bill.text(QStringLiteral("Log")) + QStringLiteral(" 改卡号原号:") + old;
    if (history.size() > 200)
        history = history.right(200);
    db.exec(QStringLiteral("UPDATE XFMaster SET X_ID = :card, Log = :log WHERE Aut_ID = :k"),
            {{":card", t}, {":log", history}, {":k", billKey}});
    tx.commit();
    return true;
}

bool changeUnitPrice(Db& db, const QString& operatorName, const ChangedLine& shownAs, const QString& typed)
{
    const std::optional<Money> price = typedNumber(typed);
    if (!price)
        return false;
    const qint64 lineId = shownAs.Aut_ID;
    core::Transaction tx(db);
    const ChangedLine line = lockOpenLine(db, lineId);
    if (!line.isPrice) {
        tx.commit();
        return false;
    }
    requireAsShown(line, shownAs);
    if (*price == line.SPrice) {
        tx.commit();
        return false;
    }
    logChange(db, operatorName, line, QStringLiteral("改价"),
              lineText(line, QStringLiteral("原价格 ") + shown(line.SPrice), QStringLiteral("修改价格为: "), typed.trimmed()));
    db.exec(QStringLiteral("UPDATE XFDetail SET SPrice = :p, YPrice = :p WHERE Aut_ID = :id"),
            {{":p", QVariant::fromValue(*price)}, {":id", lineId}});
    tx.commit();
    return true;
}

bool changeSurcharge(Db& db, const QString& operatorName, const ChangedLine& shownAs, const QString& typed)
{
    const std::optional<Money> surcharge = typedNumber(typed);
    if (!surcharge)
        return false;
    const qint64 lineId = shownAs.Aut_ID;
    core::Transaction tx(db);
    const ChangedLine line = lockOpenLine(db, lineId);
    requireAsShown(line, shownAs);
    if (*surcharge == line.AddPrice) {
        tx.commit();
        return false;
    }
    logChange(db, operatorName, line, QStringLiteral("加价"),
              lineText(line, QStringLiteral("原价格 ") + shown(line.SPrice), QStringLiteral("另加价为: "), typed.trimmed()));
    db.exec(QStringLiteral("UPDATE XFDetail SET AddPrice = :p WHERE Aut_ID = :id"),
            {{":p", QVariant::fromValue(*surcharge)}, {":id", lineId}});
    tx.commit();
    return true;
}

bool changeQuantity(Db& db, const QString& operatorName, const ChangedLine& shownAs, const QString& typed)
{
    const std::optional<Money> amount = typedNumber(typed);
    // A line is never ordered as nothing: only an approved return or void lowers what it charges.
    if (!amount || amount->isZero())
        return false;
    const qint64 lineId = shownAs.Aut_ID;
    core::Transaction tx(db);
    const ChangedLine line = lockOpenLine(db, lineId);
    requireAsShown(line, shownAs);
    if (*amount == line.Amount) {
        tx.commit();
        return false;
    }
    const Money granted = line.SongAmount + line.TuiAmount + line.FeiAmount;
    if (*amount < granted)
        throw UserError(QStringLiteral("数量不可以少于已赠送、退菜和作废的 %1。").arg(shown(granted)));
    logChange(db, operatorName, line, QStringLiteral("改数量"),
              lineText(line, QStringLiteral("原数量 ") + shown(line.Amount), QStringLiteral("改数量为: "), typed.trimmed()));
    db.exec(QStringLiteral("UPDATE XFDetail SET Amount = :a WHERE Aut_ID = :id"),
            {{":a", QVariant::fromValue(*amount)}, {":id", lineId}});
    tx.commit();
    return true;
}

} // namespace tableservice
