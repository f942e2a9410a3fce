/*
 * Keeps accounts of deposited drinks and the items in them, from creation through editing to
 * taking out. One column list for each type drives its SELECT, its reading into a struct and its
 * comparison, so these agree on the fields. The saves take pending rows, and a changed row comes
 * as a pair of what the user saw and what it should become. For these the row is first locked,
 * then read again and compared with the seen state, and only then written. Taking an item out is a
 * separate step that relies on a condition on its status instead.
 */
#include "stock/logic/DrinksDeposit.h"

#include "core/logic/BillNo.h"
#include "core/logic/Errors.h"
#include "tableservice/logic/BillLock.h"   // kChangedMeanwhile

namespace stock {

using core::ColumnUse;
using core::Db;
using core::UserError;

namespace {

const QString& kReload = tableservice::kChangedMeanwhile;

// Keeps at most ten UTF-16 units; a shorter text passes unchanged. Every operator name written
// here goes through it, so names compared with stored ones have to be cut the same way.
QString cut10(const QString& s)
{
    return s.left(10);
}

// Holds the account's row until the caller's transaction ends, so an account is never
// deleted while another station adds an item to it, nor changed by two at once.
bool lockAccount(Db& db, qint64 account)
{
    return db.exec(QStringLiteral("UPDATE C_JSCF SET JID = JID WHERE Aut_ID = :k"), {{QStringLiteral(":k"), account}}) > 0;
}

// The same device as lockAccount: a write that changes nothing holds the row, and false means that
// the item no longer exists.
bool lockItem(Db& db, qint64 item)
{
    return db.exec(QStringLiteral("UPDATE C_JSCFDetail SET Status = Status WHERE Aut_ID = :k"),
                   {{QStringLiteral(":k"), item}})
        > 0;
}

// Tells whether two records agree in the columns of `cols`. Both value lists are built from the
// same `cols`, so equal positions are the same column.
template <class T>
bool sameWritten(const T& a, const T& b, const core::Columns<T>& cols)
{
    const core::Params x = core::columnValues(a, cols), y = core::columnValues(b, cols);
    for (int i = 0; i < x.size(); ++i) {
        const QVariant& u = x[i].second;
        const QVariant& v = y[i].second;
        // Texts read back as null or empty alike; dates compare to the second.
        if (u.typeId() == QMetaType::QString && v.typeId() == QMetaType::QString) {
            if (u.toString() != v.toString())
                return false;
        } else if (u.typeId() == QMetaType::QDateTime) {
            const QDateTime p = u.toDateTime(), q = v.toDateTime();
            // Two unset dates are equal, a set and an unset one differ. Fractions of a second are
            // ignored, so 12:00:00.200 equals 12:00:00.900; otherwise a time the database stores
            // more coarsely would look like a change by another station.
            if (p.isValid() != q.isValid() || (p.isValid() && p.toSecsSinceEpoch() != q.toSecsSinceEpoch()))
                return false;
        } else if (u != v) {
            return false;
        }
    }
    return true;
}

std::optional<DepositAccount> loadAccount(Db& db, qint64 key)
{
    const auto r = db.one(QStringLiteral("SELECT %1 FROM C_JSCF WHERE Aut_ID = :k").arg(core::selectList(depositAccountColumns())),
                          {{QStringLiteral(":k"), key}});
    if (!r)
        return std::nullopt;
    return core::fromRow(*r, depositAccountColumns());
}

// Null for an unset date, so an empty QZDate stays empty in the database.
core::Params written(const DepositItem& it)
{
    core::Params p = core::columnValues(it, depositItemColumns());
    // The loop binds by reference, so the null replaces the value in `p` itself. The null keeps
    // its date type for the parameter.
    for (auto& [name, value] : p)
        if (value.typeId() == QMetaType::QDateTime && !value.toDateTime().isValid())
            value = QVariant(QMetaType(QMetaType::QDateTime));
    return p;
}

// The same rule for an account, whose only date is JDate.
core::Params written(const DepositAccount& a)
{
    core::Params p = core::columnValues(a, depositAccountColumns());
    for (auto& [name, value] : p)
        if (value.typeId() == QMetaType::QDateTime && !value.toDateTime().isValid())
            value = QVariant(QMetaType(QMetaType::QDateTime));
    return p;
}

} // namespace

const core::Columns<DepositAccount>& depositAccountColumns()
{
    // The column "operator" maps to opName because the word is reserved in C++. A field added here
    // is selected, read and compared without further changes.
    static const core::Columns<DepositAccount> c = {
        {QStringLiteral("Aut_ID"), &DepositAccount::Aut_ID, ColumnUse::Key},
        {QStringLiteral("JID"), &DepositAccount::JID},
        {QStringLiteral("JDate"), &DepositAccount::JDate},
        {QStringLiteral("operator"), &DepositAccount::opName},
        {QStringLiteral("JMan"), &DepositAccount::JMan},
        {QStringLiteral("Tel"), &DepositAccount::Tel},
        {QStringLiteral("JMemo"), &DepositAccount::JMemo},
    };
    return c;
}

const core::Columns<DepositItem>& depositItemColumns()
{
    // A field added here is read, compared and inserted, but an edit of a stored item writes only
    // the columns that saveDepositItems lists itself.
    static const core::Columns<DepositItem> c = {
        {QStringLiteral("Aut_ID"), &DepositItem::Aut_ID, ColumnUse::Key},
        {QStringLiteral("C_JSCFAut_ID"), &DepositItem::C_JSCFAut_ID},
        {QStringLiteral("CFDate"), &DepositItem::CFDate},
        {QStringLiteral("JSContent"), &DepositItem::JSContent},
        {QStringLiteral("KDateNum"), &DepositItem::KDateNum},
        {QStringLiteral("COperator"), &DepositItem::COperator},
        {QStringLiteral("Status"), &DepositItem::Status},
        {QStringLiteral("QZDate"), &DepositItem::QZDate},
        {QStringLiteral("QOperator"), &DepositItem::QOperator},
        {QStringLiteral("Remark"), &DepositItem::Remark},
    };
    return c;
}

QList<DepositAccount> loadDepositAccounts(Db& db)
{
    return core::fromRows(db.query(QStringLiteral("SELECT %1 FROM C_JSCF ORDER BY Aut_ID")
                                       .arg(core::selectList(depositAccountColumns()))),
                          depositAccountColumns());
}

QList<DepositItem> loadDepositItems(Db& db, qint64 account)
{
    return core::fromRows(db.query(QStringLiteral("SELECT %1 FROM C_JSCFDetail WHERE C_JSCFAut_ID = :a ORDER BY Aut_ID")
                                       .arg(core::selectList(depositItemColumns())),
                                   {{QStringLiteral(":a"), account}}),
                          depositItemColumns());
}

std::optional<DepositItem> loadDepositItem(Db& db, qint64 item)
{
    const auto r = db.one(QStringLiteral("SELECT %1 FROM C_JSCFDetail WHERE Aut_ID = :k").arg(core::selectList(depositItemColumns())),
                          {{QStringLiteral(":k"), item}});
    if (!r)
        return std::nullopt;
    return core::fromRow(*r, depositItemColumns());
}

// Both filters must hold and an empty one lets everything pass. Each looks for a part of the text
// with exact letter case, so the number "12" finds "A0123".
bool depositAccountMatches(const DepositAccount& a, const QString& name, const QString& number)
{
    if (!name.isEmpty() && !a.JMan.contains(name))
        return false;
    if (!number.isEmpty() && !a.JID.contains(number))
        return false;
    return true;
}

QString depositOperatorName(const core::Operator& op)
{
    return cut10(op.UName);
}

// Only prepares the record: the number and the server's time are taken now, but the row and its
// key come into being with saveDepositAccounts. A U_ID that is not a number counts as 0.
DepositAccount newDepositAccount(Db& db, const core::Operator& op)
{
    DepositAccount a;
    core::BillNoContext ctx;
    ctx.U_ID = op.U_ID.toInt();
    a.JID = core::GetBillNo(db, QStringLiteral("C_JSCF"), QStringLiteral("JID"), 0, ctx);
    a.JDate = db.serverNow();
    a.opName = depositOperatorName(op);
    return a;
}

DepositItem newDepositItem(Db& db, qint64 account, const core::Operator& op)
{
    // An item needs the key of a stored account, so a new account has to be saved before drinks
    // are added to it.
    if (account <= 0)
        throw UserError::numbered(1068);
    DepositItem it;
    it.C_JSCFAut_ID = account;
    it.CFDate = db.serverNow();
    it.KDateNum = kDepositDays;
    it.Status = kDeposited;
    it.COperator = depositOperatorName(op);
    return it;
}

// Handles changes, then deletions, then additions in one transaction. Any refusal throws before
// the commit, so the set is not saved in part. The keys answered belong to the added accounts, in
// their order.
QList<qint64> saveDepositAccounts(Db& db, const PendingRows<DepositAccount>& pending)
{
    QList<qint64> keys;
    core::Transaction tx(db);
    for (const auto& [seen, now] : pending.changed) {
        // The lock comes before the read. The other way round, another station could change the
        // row between the comparison and the update.
        if (!lockAccount(db, seen.Aut_ID))
            throw core::ConflictError(kReload);
        const auto current = loadAccount(db, seen.Aut_ID);
        if (!current || !sameWritten(*current, seen, depositAccountColumns()))
            throw core::ConflictError(kReload);
        DepositAccount w = now;
        w.opName = cut10(w.opName);
        db.updateRow(QStringLiteral("C_JSCF"), written(w), {{QStringLiteral("Aut_ID"), seen.Aut_ID}});
    }
    for (const DepositAccount& seen : pending.deleted) {
        if (!lockAccount(db, seen.Aut_ID))
            throw core::ConflictError(kReload);
        // A deletion is decided by the items still deposited, not by comparing the account with
        // what was seen. The account's lock taken above makes the count reliable against
        // additions, since saveDepositItems locks the same row before it inserts.
        const qint64 held = db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_JSCFDetail WHERE C_JSCFAut_ID = :a AND Status = :s"),
                                      {{QStringLiteral(":a"), seen.Aut_ID}, {QStringLiteral(":s"), kDeposited}})
                                .toLongLong();
        if (held > 0)
            throw UserError(QStringLiteral("寄放单“%1”还有%2件存放中的酒水，不能删除").arg(seen.JID).arg(held));
        // The item rows go first, as they refer to the account by its key.
        db.exec(QStringLiteral("DELETE FROM C_JSCFDetail WHERE C_JSCFAut_ID = :a"), {{QStringLiteral(":a"), seen.Aut_ID}});
        db.exec(QStringLiteral("DELETE FROM C_JSCF WHERE Aut_ID = :k"), {{QStringLiteral(":k"), seen.Aut_ID}});
    }
    for (const DepositAccount& a : pending.added) {
        DepositAccount w = a;
        w.opName = cut10(w.opName);
        keys << db.insertRow(QStringLiteral("C_JSCF"), written(w), QStringLiteral("Aut_ID"));
    }
    tx.commit();
    return keys;
}

// Follows the same order as the accounts: changes, deletions, additions, one commit, and the keys
// of the added items in their order.
QList<qint64> saveDepositItems(Db& db, const PendingRows<DepositItem>& pending)
{
    QList<qint64> keys;
    core::Transaction tx(db);
    // What the item editor writes; the taking out keeps its own columns.
    const auto editorColumns = [](const DepositItem& it) {
        // Status, QZDate, QOperator and Remark are left out, so editing an item can neither take
        // it out nor bring it back. An unset date is written as null, as in written().
        return core::Params{{QStringLiteral("CFDate"), it.CFDate.isValid() ? QVariant(it.CFDate) : QVariant(QMetaType(QMetaType::QDateTime))},
                            {QStringLiteral("JSContent"), it.JSContent},
                            {QStringLiteral("KDateNum"), it.KDateNum},
                            {QStringLiteral("COperator"), cut10(it.COperator)}};
    };
    for (const auto& [seen, now] : pending.changed) {
        if (!lockItem(db, seen.Aut_ID))
            throw core::ConflictError(kReload);
        const auto current = loadDepositItem(db, seen.Aut_ID);
        // The comparison covers all the item's columns, not just the editable ones. An item taken
        // out meanwhile therefore differs in its status and the edit is refused.
        if (!current || !sameWritten(*current, seen, depositItemColumns()))
            throw core::ConflictError(kReload);
        db.updateRow(QStringLiteral("C_JSCFDetail"), editorColumns(now), {{QStringLiteral("Aut_ID"), seen.Aut_ID}});
    }
    for (const DepositItem& seen : pending.deleted) {
        if (!lockItem(db, seen.Aut_ID))
            throw core::ConflictError(kReload);
        const auto current = loadDepositItem(db, seen.Aut_ID);
        // An item taken out or edited since it was shown is not deleted; the user has to reload
        // and decide again.
        if (!current || !sameWritten(*current, seen, depositItemColumns()))
            throw core::ConflictError(kReload);
        db.exec(QStringLiteral("DELETE FROM C_JSCFDetail WHERE Aut_ID = :k"), {{QStringLiteral(":k"), seen.Aut_ID}});
    }
    for (const DepositItem& it : pending.added) {
        if (it.C_JSCFAut_ID <= 0)
            throw UserError::numbered(1068);
        // Holds the account until the commit and proves that it still exists, so no item is left
        // behind without one.
        if (!lockAccount(db, it.C_JSCFAut_ID))
            throw core::ConflictError(kReload);
        DepositItem w = it;
        w.COperator = cut10(w.COperator);
        w.QOperator = cut10(w.QOperator);
        // A new item is deposited; taking out is its own step.
        w.Status = kDeposited;
        // The unset date becomes null in written(); whatever the caller had put into Status or
        // QZDate is ignored.
        w.QZDate = QDateTime();
        keys << db.insertRow(QStringLiteral("C_JSCFDetail"), written(w), QStringLiteral("Aut_ID"));
    }
    tx.commit();
    return keys;
}

// Needs no earlier read, because the condition and the change are one statement. A null status
// counts as not taken out and needs its own test, since `NULL <> x` is not true in SQL. COALESCE
// fills the time only where none is stored.
void takeOutDepositItem(Db& db, qint64 item, const QString& QOperator, const QString& Remark)
{
    core::Transaction tx(db);
    // Compare-and-set on the status: of two stations only the first takes the item out,
    // and its time stays.
    const int changed = db.exec(
        QStringLiteral("UPDATE C_JSCFDetail SET Status = :taken, QZDate = COALESCE(QZDate, :now), "
                       "QOperator = :who, Remark = :remark "
                       "WHERE Aut_ID = :k AND (Status IS NULL OR Status <> :taken2)"),
        {{QStringLiteral(":taken"), kTakenOut}, {QStringLiteral(":taken2"), kTakenOut}, {QStringLiteral(":now"), db.serverNow()},
         {QStringLiteral(":who"), cut10(QOperator)}, {QStringLiteral(":remark"), Remark},
         {QStringLiteral(":k"), item}});
    if (changed == 0) {
        // No row changed can mean two things, and this read tells them apart: the item is gone,
        // which asks for a reload, or it exists and was already taken out.
        if (!loadDepositItem(db, item))
            throw core::ConflictError(kReload);
        throw UserError(QStringLiteral("这件酒水已经取走了"));
    }
    tx.commit();
}

} // namespace stock
