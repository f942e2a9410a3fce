/*
 * Writes what the kitchen printing program reads: flags on the lines in XFDetail and notice rows
 * in the queue table. A notice is built by reading the saved line or bill back from the database
 * and appending one row, so a caller must save its change before asking for the notice. Slips for
 * returns, voids and table moves run in savepoints, so their failure becomes a text for the
 * operator and the change itself stands; bill notes throw instead. Opening the business day stands
 * apart: in its own transaction it empties the queue and settles the flags of the lines.
 */
#include "core/logic/KitchenNotice.h"

#include "core/logic/Options.h"

#include <QStringList>
#include <utility>

namespace core {

KitchenOptions KitchenOptions::from(const SysOption& option)
{
    // A copy of four values: a later change of the system options does not reach an object made
    // earlier.
    KitchenOptions o;
    o.isCFPrint = option.isCFPrint;
    o.ZFZHCB = option.ZFZHCB;
    o.BFTDL = option.BFTDL;
    o.ZDTDL = option.ZDTDL;
    return o;
}

namespace {

using Columns = QList<std::pair<QString, QVariant>>;

// openBusinessDay empties the same table but spells its name out in the SQL, so a change of name
// has to be made there as well.
const QString kQueue = QStringLiteral("S_PrintList");

// A line with what the slips need of its bill; MR_ID is the bill's table, which the
// slips print even when the line was ordered on another table of the bill.
const QString kLineWithBill = QStringLiteral(
    "SELECT D.Aut_ID, D.XFMasterAut_ID, D.B_ChuPinAut_ID, D.No, D.C_ID, D.C_Name, D.Unit,"
    " D.Amount, D.TuiAmount, D.FeiAmount, D.XDate, D.Operator, D.JGWay, D.Remark1,"
    " M.R_ID AS MR_ID, M.Remark AS M_Remark, M.MRemark, M.R_Name, M.X_ID, M.OpenUser"
    " FROM XFDetail D INNER JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID"
    " WHERE D.Aut_ID = :id");

// An unset time stays NULL instead of becoming an empty text the server refuses.
QVariant timeValue(const Row& r, const QString& field)
{
    const QDateTime dt = r.dateTime(field);
    return dt.isValid() ? QVariant(dt) : QVariant();
}

// The queue only ever receives whole rows; columns not given keep their defaults.
void appendQueueRow(Db& db, const Columns& columns)
{
    db.insertRow(kQueue, columns);
}

// Runs a notice whose failure must not reach the command that writes it: what the notice
// wrote is taken back and the caller's own change goes on; the reason goes to `failure`
// when the caller keeps one, to tell the operator that the kitchen has not heard.
template <typename Fn>
bool dropFailure(Db& db, Fn&& fn, QString* failure = nullptr)
{
    // False has two meanings: nothing was there to write, or the write failed. Only a failure
    // fills `failure`, and the text is not cleared first, so a caller that must tell the two apart
    // passes an empty string. The savepoint is released only after the work ran through; an
    // exception leaves it unreleased, which takes the partial work back. Exceptions that are not
    // core errors pass on to the caller.
    try {
        Savepoint step(db);
        const bool written = fn();
        step.release();
        return written;
    } catch (const Error& e) {
        if (failure)
            *failure = e.text();
        return false;
    }
}

// Shared by the table-move and the bill-note notice; an empty answer means the bill does not
// exist, and each caller decides whether that is an error.
std::optional<Row> billRow(Db& db, qint64 billId)
{
    return db.one(QStringLiteral("SELECT Aut_ID, BNo, R_ID, R_Name, X_ID, X_Date, OpenUser,"
                                 " Remark, MRemark FROM XFMaster WHERE Aut_ID = :id"),
                  {{":id", billId}});
}

void writeBillNote(Db& db, qint64 billId, const QString& billNote, bool backOffice,
                   const QString& operatorName, const QString& printName)
{
    // The bill is read only to prove that it exists and to learn its table. The note comes from
    // the argument, because the header may still hold the previous one.
    const auto found = billRow(db, billId);
    if (!found)
        throw UserError(QStringLiteral("没有找到这张单据，知会没有发出"));
    const Row& bill = *found;
    Columns c{{QStringLiteral("XFMasterAut_ID"), billId},
              {QStringLiteral("R_ID"), bill.value(QStringLiteral("R_ID"))},
              {QStringLiteral("SelPrint"), 1}};
    if (backOffice) {
        c.append({QStringLiteral("Printorder"), 2});
        c.append({QStringLiteral("PrintType"), 5});
        c.append({QStringLiteral("Operator"), operatorName});
    }
    // The same note goes into both remark columns, in the back office form and the front desk form
    // alike.
    c.append({QStringLiteral("Remark"), billNote});
    c.append({QStringLiteral("fjRemark"), billNote});
    c.append({QStringLiteral("PrintName"), printName});
    appendQueueRow(db, c);
}

} // namespace

NewLineKitchen newLineKitchen(const KitchenOptions& options)
{
    // Only the release flag depends on the options; the other kitchen columns keep the defaults of
    // a line that has not been put out.
    NewLineKitchen k;
    k.isPrint = options.isCFPrint;
    return k;
}

bool releaseLineToKitchen(Db& db, qint64 lineId)
{
    // The condition on isPrint makes the changed-row count the answer: the first call for a line
    // changes one row and answers true, a repeat changes none and answers false. NULL counts as
    // not yet released.
    return db.exec(QStringLiteral("UPDATE XFDetail SET isPrint = 1 WHERE Aut_ID = :id"
                                  " AND (isPrint = 0 OR isPrint IS NULL)"),
                   {{":id", lineId}})
        > 0;
}

void markLineSentWithNotice(Db& db, qint64 lineId)
{
    // There is no condition on the old value, so a repeat writes the same mark again, and an
    // unknown line is passed over silently.
    db.exec(QStringLiteral("UPDATE XFDetail SET PrintType = 1 WHERE Aut_ID = :id"), {{":id", lineId}});
}

QString lineChangeWord(LineChange change)
{
    return change == LineChange::Return ? QStringLiteral("退菜") : QStringLiteral("作废");
}

bool QueueKitchenPrint(Db& db, qint64 lineId, Money orderedAmount, Money newQuantity,
                       LineChange change)
{
    // A dish that no department prints gets no slip at all.
    const auto printed = db.one(kLineWithBill
                                    + QStringLiteral(" AND EXISTS (SELECT 1 FROM B_ChuPinPrint P"
                                                     " WHERE P.B_ChuPinAut_ID = D.B_ChuPinAut_ID)"),
                                {{":id", lineId}});
    // No row comes back for an unknown line, for a line whose bill is gone (the join is an inner
    // one) or for a dish without a department; all three end without a slip.
    if (!printed)
        return false;
    const Row& line = *printed;
    // A dish listed in several departments still gets one slip: the first department's.
    const auto firstDept = db.one(QStringLiteral("SELECT G.MPrint, G.SPrint FROM B_ChuPinPrint P"
                                                 " INNER JOIN B_DepartMentChuPin G ON G.Aut_ID = P.MB_Aut_ID"
                                                 " WHERE P.C_ID = :c ORDER BY P.Aut_ID"),
                                  {{":c", line.value(QStringLiteral("C_ID"))}});
    // The check above matches the dish by B_ChuPinAut_ID, this lookup by C_ID and through the
    // department table, so it can come back empty although the check passed.
    if (!firstDept)
        return false;
    const Row& dept = *firstDept;

    const QString word = lineChangeWord(change);
    // Amount is the quantity on the saved line, not the returned or voided one; that one appears
    // only in the Remark text, next to the original quantity. The table comes from the bill as
    // MR_ID, and the two printer names from the department found above.
    Columns c{{QStringLiteral("XFMasterAut_ID"), line.value(QStringLiteral("XFMasterAut_ID"))},
              {QStringLiteral("B_ChuPinAut_ID"), line.value(QStringLiteral("B_ChuPinAut_ID"))},
              {QStringLiteral("No"), line.value(QStringLiteral("No"))},
              {QStringLiteral("R_ID"), line.value(QStringLiteral("MR_ID"))},
              {QStringLiteral("R_Name"), line.value(QStringLiteral("R_Name"))},
              {QStringLiteral("C_ID"), line.value(QStringLiteral("C_ID"))},
              {QStringLiteral("C_Name"), line.value(QStringLiteral("C_Name"))},
              {QStringLiteral("Unit"), line.value(QStringLiteral("Unit"))},
              {QStringLiteral("Amount"), QVariant::fromValue(line.money(QStringLiteral("Amount")))},
              {QStringLiteral("XDate"), timeValue(line, QStringLiteral("XDate"))},
              {QStringLiteral("SelPrint"), 0},
              {QStringLiteral("Printorder"), 2},
              {QStringLiteral("JGWay"), line.value(QStringLiteral("JGWay"))},
              {QStringLiteral("Remark"), QStringLiteral(" 原数量 ") + orderedAmount.toString()
                                             + QLatin1Char(' ') + word + QStringLiteral(" 数量 ")
                                             + newQuantity.toString()},
              {QStringLiteral("fjRemark"), word},
              {QStringLiteral("PrintName"), dept.value(QStringLiteral("MPrint"))},
              {QStringLiteral("SPrintName"), dept.value(QStringLiteral("SPrint"))},
              {QStringLiteral("PrintModel"), QStringLiteral("StopBill")}};
    // Older queue tables lack these columns; the printing program reads the slip without them.
    for (const char* column : {"X_ID", "OpenUser", "Operator"})
        if (db.hasColumn(kQueue, QLatin1String(column)))
            c.append({QLatin1String(column), line.value(QLatin1String(column))});
    // An error here is not caught, so a caller that wants its change to survive must put a
    // savepoint around the call, as queueLineChangeNotices does.
    appendQueueRow(db, c);
    return true;
}

bool QueueKitchenChange(Db& db, qint64 lineId, QString* failure)
{
    return dropFailure(db, [&] {
        const auto found = db.one(kLineWithBill, {{":id", lineId}});
        if (!found)
            return false;
        const Row& line = *found;
        // Both totals are summed, so a line with 2 returned and 1 voided reports 3 whichever of
        // the two was just changed. Called before the line is saved, it would report the old
        // total.
        const Money changed = line.money(QStringLiteral("TuiAmount")) + line.money(QStringLiteral("FeiAmount"));
        appendQueueRow(db, {
            {QStringLiteral("XFMasterAut_ID"), line.value(QStringLiteral("XFMasterAut_ID"))},
            {QStringLiteral("B_ChuPinAut_ID"), line.value(QStringLiteral("B_ChuPinAut_ID"))},
            {QStringLiteral("No"), line.value(QStringLiteral("No"))},
            {QStringLiteral("R_ID"), line.value(QStringLiteral("MR_ID"))},
            {QStringLiteral("R_Name"), line.value(QStringLiteral("R_Name"))},
            {QStringLiteral("C_ID"), line.value(QStringLiteral("C_ID"))},
            {QStringLiteral("C_Name"), line.value(QStringLiteral("C_Name"))},
            {QStringLiteral("Unit"), line.value(QStringLiteral("Unit"))},
            {QStringLiteral("Amount"), QVariant::fromValue(changed)},
            {QStringLiteral("XDate"), timeValue(line, QStringLiteral("XDate"))},
            {QStringLiteral("SelPrint"), 1},
            {QStringLiteral("PrintType"), 4},
            {QStringLiteral("X_ID"), line.value(QStringLiteral("X_ID"))},
            {QStringLiteral("OpenUser"), line.value(QStringLiteral("OpenUser"))},
            {QStringLiteral("Operator"), line.value(QStringLiteral("Operator"))},
            {QStringLiteral("JGWay"), line.value(QStringLiteral("JGWay"))},
            {QStringLiteral("Remark"), line.value(QStringLiteral("Remark1"))},
            {QStringLiteral("PrintName"), kAllPrinters},
        });
        return true;
    }, failure);
}

QString queueLineChangeNotices(Db& db, const KitchenOptions& options, qint64 lineId,
                               Money orderedAmount, Money newQuantity, LineChange change)
{
    QString failed;
    // The two slips are independent: a department slip that fails is noted and the item slip is
    // still tried.
    if (options.ZFZHCB) {
        try {
            Savepoint step(db);
            // The answer is ignored on purpose of the contract: false only says that no department
            // prints the dish, which is no failure. Real failures arrive as exceptions.
            QueueKitchenPrint(db, lineId, orderedAmount, newQuantity, change);
            step.release();
        } catch (const Error& e) {
            failed = e.text();
        }
    }
    if (options.BFTDL) {
        // A separate text keeps the first reason from being overwritten and shows whether a false
        // answer was a failure: it stays empty when the line was simply not found. When both slips
        // fail, the two reasons are joined by a semicolon, the department slip's first.
        QString itemFailed;
        if (!QueueKitchenChange(db, lineId, &itemFailed) && !itemFailed.isEmpty())
            failed = failed.isEmpty() ? itemFailed : failed + QStringLiteral("；") + itemFailed;
    }
    return failed;
}

bool QueueMoveNotice(Db& db, const KitchenOptions& options, qint64 billId, QString* failure)
{
    // With the option off the database is not touched and `failure` is left as it was.
    if (!options.ZDTDL)
        return false;
    return dropFailure(db, [&] {
        const auto found = billRow(db, billId);
        if (!found)
            return false;
        const Row& bill = *found;
        // The bill's fields land in columns that carry other things on an item slip: JGWay takes
        // the bill's Remark, Remark takes its MRemark and Remark1 its BNo. Operator is filled with
        // the user who opened the bill, not with whoever moved it.
        appendQueueRow(db, {
            {QStringLiteral("XFMasterAut_ID"), billId},
            {QStringLiteral("R_ID"), bill.value(QStringLiteral("R_ID"))},
            {QStringLiteral("R_Name"), bill.value(QStringLiteral("R_Name"))},
            {QStringLiteral("XDate"), timeValue(bill, QStringLiteral("X_Date"))},
            {QStringLiteral("SelPrint"), 1},
            {QStringLiteral("PrintType"), 5},
            {QStringLiteral("X_ID"), bill.value(QStringLiteral("X_ID"))},
            {QStringLiteral("OpenUser"), bill.value(QStringLiteral("OpenUser"))},
            {QStringLiteral("Operator"), bill.value(QStringLiteral("OpenUser"))},
            {QStringLiteral("JGWay"), bill.value(QStringLiteral("Remark"))},
            {QStringLiteral("Remark"), bill.value(QStringLiteral("MRemark"))},
            {QStringLiteral("Remark1"), bill.value(QStringLiteral("BNo"))},
            {QStringLiteral("PrintName"), kAllPrinters},
        });
        return true;
    }, failure);
}

void QueueBillNoteNotice(Db& db, qint64 billId, const QString& billNote, const QString& operatorName)
{
    // No savepoint is set here, so a missing bill or a failed insert reaches the caller as an
    // exception, and any rollback is the caller's to do.
    writeBillNote(db, billId, billNote, true, operatorName, kAllPrinters);
}

void QueueFrontDeskBillNoteNotice(Db& db, qint64 billId, const QString& billNote, const QString& printName)
{
    // The empty operator name is never written, because the front desk form skips the columns it
    // would go into.
    writeBillNote(db, billId, billNote, false, QString(), printName);
}

bool openBusinessDay(Db& db, const std::function<void(int)>& progress)
{
    // An empty std::function throws when it is called, so the callback is tested before each step.
    auto step = [&](int percent) {
        if (progress)
            progress(percent);
    };
    // The served quantity is what is charged for; rounded so that SQLite's binary
    // arithmetic neither invents a remainder nor rewrites an equal value every day.
    const QString charged = QStringLiteral("round(Amount - FeiAmount - TuiAmount, 4)");
    // Each update names the rows that still differ from the target value, which leaves settled
    // rows alone. For the served quantity, 5 ordered with 1 voided and 1 returned gives 3, written
    // where ChuPinAmount is NULL or something else. A line returned in full gives 0, fails the
    // test for more than 0 and keeps what it had.
    const QString statements[] = {
        QStringLiteral("UPDATE B_ChuPin SET ysAmount = 0 WHERE ysAmount <> 0 OR ysAmount IS NULL"),
        QStringLiteral("UPDATE B_ChuPin SET isGQ = 0, GQTime = NULL"
                       " WHERE isGQ <> 0 OR isGQ IS NULL OR GQTime IS NOT NULL"),
        QStringLiteral("DELETE FROM S_PrintList"),
        QStringLiteral("UPDATE XFDetail SET isChuPin = 1 WHERE isChuPin = 0"),
        QStringLiteral("UPDATE XFDetail SET isPrint = 1 WHERE isPrint = 0"),
        QStringLiteral("UPDATE XFDetail SET isDLPrint = 1 WHERE isDLPrint = 0"),
        QStringLiteral("UPDATE XFDetail SET ChuPinAmount = %1 WHERE %1 > 0"
                       " AND (ChuPinAmount IS NULL OR ChuPinAmount <> %1)").arg(charged),
        QStringLiteral("UPDATE B_DepartMentChuPin SET CBNo = 0 WHERE CBNo <> 0 OR CBNo IS NULL"),
        QStringLiteral("UPDATE XFDetail SET isPBPrint = 1 WHERE (isPBPrint = 0 OR isPBPrint IS NULL)"),
    };

    // Leaving before the commit, by the refusal below or by an exception from a statement, undoes
    // whatever was done in this transaction.
    Transaction tx(db);
    // Checked inside the transaction, so the day cannot start over a bill another
    // station is opening at the same moment on SQLite (the write lock is held).
    if (db.one(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE isFinish = 0")))
        return false;
    int percent = 10;
    for (const QString& sql : statements) {
        db.exec(sql);
        // Progress is told after a statement has run but before the commit, so 90 does not yet
        // mean that the day is open. Nine statements give 10 to 90; the cap below would hold the
        // figure at 90 if more were added.
        step(percent);
        if (percent < 90)
            percent += 10;
    }
    tx.commit();
    return true;
}

} // namespace core
