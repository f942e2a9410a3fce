/*
 * Loads, checks and saves customer rows, makes and stores batches of member cards, and keeps the
 * stored-value card settings. Customers travel as PendingRow copies: a load fills both the shown
 * and the edited values, the caller edits, and saveClients writes the list in one transaction,
 * comparing what was shown with what the table holds now. Batches go in three steps:
 * generateBatchMembers builds the numbers, hashBatchPins hashes the PINs on several threads, and
 * saveBatchMembers writes members and opening balances together. Slow hashing is kept ahead of the
 * transactions. Where a database error may come from another station taking the same number or
 * card text, the table is asked again so that a readable error can replace it.
 */
#include "stock/logic/Clients.h"

#include "core/logic/Errors.h"
#include "core/logic/MifareCard.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/Secrets.h"

#include <QSet>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace stock {

using core::Db;
using core::Money;
using core::Params;
using core::Row;
using State = PendingRow::State;

namespace {

// Column names are compared without letter case because PostgreSQL folds unquoted identifiers:
// "Aut_ID" in a statement comes back as "aut_id".
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Walks the whole hash, since a hash lookup would tell "C_ID" from "c_id". A column that is absent
// reads as an empty text, the same as a null one.
QString textOf(const PendingRow& row, const QString& column)
{
    for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it)
        if (same(it.key(), column))
            return it.value().toString();
    return {};
}

// The same search as textOf, but it keeps the type of the value; an absent column gives an invalid
// variant, which isEmptyValue counts as empty.
QVariant valueIn(const QHash<QString, QVariant>& values, const QString& column)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (same(it.key(), column))
            return it.value();
    return {};
}

// Finds a field of a database row by name in any letter case. A column the row does not have gives
// a null value, not an error.
QVariant valueOf(const Row& r, const QString& column)
{
    for (int i = 0; i < r.count(); ++i)
        if (same(r.fieldName(i), column))
            return r.value(i);
    return {};
}

// Null and "" count as the same emptiness, so a form that turns a null into an empty text does not
// look like a change.
bool isEmptyValue(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Two values of one column, as read from either engine or typed: numbers by value, dates
// by time, texts as they stand; null and "" are one.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) == isEmptyValue(b);
    // Must come before the text comparison: photo bytes need not be valid text, so they are
    // compared byte for byte.
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate
        || b.typeId() == QMetaType::QDate)
        return a.toDateTime() == b.toDateTime();
    Money x, y;
    if (Money::tryParse(a.toString(), &x) && Money::tryParse(b.toString(), &y))
        return x == y;
    return a.toString() == b.toString();
}

// A card text or card number left empty is stored as null, so that the unique indexes let
// any number of customers be without one.
QVariant stored(const QString& column, const QVariant& v)
{
    if ((same(column, QStringLiteral("CCIP"))) && v.toString().trimmed().isEmpty())
        return {};
    return v;
}

// True for the totals listed in clientRunningColumns. writeUpdate and writeInsert skip these, so a
// stale figure on the screen cannot overwrite a newer one.
bool isRunningColumn(const QString& column)
{
    for (const QString& c : clientRunningColumns())
        if (same(c, column))
            return true;
    return false;
}

// Copies a row under the spellings of clientColumns, whatever case the database returned. shown
// and values start out equal; a later difference between them is what writeUpdate takes for the
// operator's edit.
PendingRow pendingOf(const Row& r)
{
    PendingRow p;
    for (const QString& c : clientColumns()) {
        const QVariant v = valueOf(r, c);
        p.shown.insert(c, v);
        p.values.insert(c, v);
    }
    p.key = p.values.value(QStringLiteral("Aut_ID")).toLongLong();
    return p;
}

// Letter case does not make another card number: "v0001" is the card "V0001".
void refuseUsedCardNumber(Db& db, const QString& code, qint64 key)
{
    // The row being written is left out of the search by its key, so V0001 may be rewritten as
    // v0001 on the same customer. A new row has no key yet and passes 0.
    const QVariant other = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE lower(C_ID) = lower(:c) AND Aut_ID <> :k"),
                                     {{QStringLiteral(":c"), code}, {QStringLiteral(":k"), key}});
    if (!other.isNull())
        throw core::UserError::numbered(1182);
}

// Counts the journal rows filed under a card number. An empty number gives 0 without asking the
// database.
int journalRows(Db& db, const QString& code)
{
    if (code.isEmpty())
        return 0;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney WHERE VIP = :c"), {{QStringLiteral(":c"), code}}).toInt();
}

// Call it inside a transaction. The update changes nothing but holds the row against other writers
// until the transaction ends, so the row read next cannot change between the checks and the write.
// No row updated means the customer is gone, reported as nullopt.
std::optional<Row> lockClient(Db& db, qint64 key)
{
    if (db.exec(QStringLiteral("UPDATE B_Client SET Aut_ID = Aut_ID WHERE Aut_ID = :k"), {{QStringLiteral(":k"), key}}) == 0)
        return std::nullopt;
    return db.one(QStringLiteral("SELECT * FROM B_Client WHERE Aut_ID = :k"), {{QStringLiteral(":k"), key}});
}

// Expects the row as lockClient returned it, in the same transaction: the checks rest on balances
// that must not move before the delete. The customer is refused if it has journal rows, a stored
// balance or an amount on account.
void deleteLocked(Db& db, const Row& now)
{
    const qint64 key = now.integer(QStringLiteral("Aut_ID"));
    const QString code = now.text(QStringLiteral("C_ID"));
    const QString name = now.text(QStringLiteral("C_Name"));
    // The journal and the on-account ledger name the customer: its history would lose its owner.
    if (journalRows(db, code) > 0)
        throw core::UserError(QStringLiteral("客户“%1”有储值记录，不能删除").arg(name));
    if (!now.money(QStringLiteral("YMoney")).isZero())
        throw core::UserError(QStringLiteral("客户“%1”还有储值余额，不能删除").arg(name));
    if (!now.money(QStringLiteral("GZTotal")).isZero())
        throw core::UserError(QStringLiteral("客户“%1”还有挂账金额，不能删除").arg(name));
    checkMasterDelete(db, QStringLiteral("B_Client"), key);
    // Group members point to the customer through B_ClientAut_ID, so they go first and none is
    // left pointing to a missing customer.
    db.exec(QStringLiteral("DELETE FROM B_ClientList WHERE B_ClientAut_ID = :k"), {{QStringLiteral(":k"), key}});
    db.exec(QStringLiteral("DELETE FROM B_Client WHERE Aut_ID = :k"), {{QStringLiteral(":k"), key}});
}

// Writes just the columns whose edited value differs from the shown one. An edit conflicts when
// another station changed one of those same columns meanwhile; changes to other columns are left
// alone. With Tel edited here and Addr edited elsewhere, both edits survive.
void writeUpdate(Db& db, const PendingRow& row)
{
    Params changed;
    for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it) {
        if (same(it.key(), QStringLiteral("Aut_ID")) || isRunningColumn(it.key()))
            continue;
        if (!sameValue(it.value(), valueIn(row.shown, it.key())))
            changed.append({it.key(), stored(it.key(), it.value())});
    }
    // An unedited row takes no lock and causes no write, even if its state says Updated.
    if (changed.isEmpty())
        return;
    // The comparison below needs the row as it is now, locked; a customer deleted meanwhile is a
    // conflict as well.
    const std::optional<Row> now = lockClient(db, row.key);
    if (!now)
        throw core::ConflictError(core::kChangedMeanwhile);
    for (const auto& [column, value] : std::as_const(changed)) {
        // Only what the operator changed is compared: the checkouts' totals move all day.
        if (!sameValue(valueOf(*now, column), valueIn(row.shown, column)))
            throw core::ConflictError(core::kChangedMeanwhile);
        if (same(column, QStringLiteral("C_ID"))) {
            // Two separate rules: the new number must not belong to another customer, and the old
            // number, as read under the lock, must have no journal rows, which would otherwise
            // stay behind under it.
            refuseUsedCardNumber(db, value.toString(), row.key);
            // The journal finds the member by this number.
            if (journalRows(db, now->text(QStringLiteral("C_ID"))) > 0)
                throw core::UserError(QStringLiteral("卡号 %1 已有储值记录，不能修改卡号").arg(now->text(QStringLiteral("C_ID"))));
        }
    }
    db.updateRow(QStringLiteral("B_Client"), changed, {{QStringLiteral("Aut_ID"), row.key}});
}

// Returns the new Aut_ID. CardPWD in the row is ignored and the given hash is stored in its place;
// key and running totals are left to the database.
qint64 writeInsert(Db& db, const PendingRow& row, const QString& pin)
{
    refuseUsedCardNumber(db, textOf(row, QStringLiteral("C_ID")), 0);
    Params values;
    for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it) {
        if (same(it.key(), QStringLiteral("Aut_ID")) || same(it.key(), QStringLiteral("CardPWD")) || isRunningColumn(it.key()))
            continue;
        const QVariant v = stored(it.key(), it.value());
        // Null columns are left out of the statement, so the table's own defaults apply to them.
        if (!v.isNull())
            values.append({it.key(), v});
    }
    values.append({QStringLiteral("CardPWD"), pin});
    return db.insertRow(QStringLiteral("B_Client"), values, QStringLiteral("Aut_ID"));
}

} // namespace

// The column names under which a customer's values are held in a PendingRow. A column missing here
// is not loaded by pendingOf, and so can be neither shown nor compared.
const QStringList& clientColumns()
{
    static const QStringList c = {
        "Aut_ID", "C_ID", "C_Name", "CCIP", "CardPWD", "iType", "UseState", "VAut_ID", "LAut_ID", "ZAut_ID",
        "isCZ", "YMoney", "isGZ", "GZMoney", "GZTotal", "isTime", "Times", "dqDate", "XFTotal", "RecordTotal",
        "ZhXFDate", "disFAAut_ID", "Tel", "Mobile", "aName", "LinkMan", "CarNo", "B_EmployeeAut_ID", "photoimg",
        "Sex", "Addr", "PostCode", "BirthDate", "xgtz", "Remark", "Company", "Pro", "isYJ", "UseTime", "isShenHe"};
    return c;
}

// Totals that change while a customer is open on the screen. They are loaded and shown, but saving
// a customer leaves them out.
const QStringList& clientRunningColumns()
{
    static const QStringList c = {"YMoney", "RecordTotal", "XFTotal", "ZhXFDate", "GZTotal"};
    return c;
}

QList<PendingRow> loadClients(Db& db, int iType)
{
    QList<PendingRow> out;
    for (const Row& r : db.query(QStringLiteral("SELECT * FROM B_Client WHERE iType = :t ORDER BY Aut_ID"),
                                 {{QStringLiteral(":t"), iType}}))
        out.append(pendingOf(r));
    return out;
}

// Prepares an unsaved row with all columns present and null, then sets the starting values.
// Nothing is written to the database; the key comes with saveClients. A default scheme of 0 or
// less is stored as null, not as a reference to row 0.
PendingRow newClient(int iType, qint64 defaultScheme)
{
    PendingRow p;
    p.state = State::Inserted;
    for (const QString& c : clientColumns())
        p.values.insert(c, QVariant());
    p.values.insert(QStringLiteral("iType"), iType);
    p.values.insert(QStringLiteral("UseState"), QStringLiteral("使用"));
    p.values.insert(QStringLiteral("disFAAut_ID"), defaultScheme > 0 ? QVariant(defaultScheme) : QVariant());
    for (const char* flag : {"isCZ", "isGZ", "isTime", "isYJ", "isShenHe"})
        p.values.insert(QString::fromLatin1(flag), 0);
    return p;
}

// All filled-in conditions must hold, each as a contained text in any letter case; empty ones are
// skipped. A row not yet saved passes regardless, so it does not vanish from the list while it is
// being typed.
bool clientMatchesFind(const PendingRow& row, const QList<ClientFind>& finds)
{
    if (row.state == State::Inserted)
        return true;
    for (const ClientFind& f : finds)
        if (!f.text.isEmpty() && !textOf(row, f.column).contains(f.text, Qt::CaseInsensitive))
            return false;
    return true;
}

// Two of the choices filter on UseState; any other text, including one unknown here, lets all rows
// through. Unsaved rows pass here as well.
bool clientMatchesState(const PendingRow& row, const QString& radio)
{
    if (radio == QStringLiteral("停用") || radio == QStringLiteral("挂失"))
        return row.state == State::Inserted || textOf(row, QStringLiteral("UseState")) == radio;
    return true;
}

// Searches the rows in memory, edits included, and skips those marked deleted. An empty text must
// return -1 at once, because it would otherwise match the first customer without a card.
int clientIndexByCardText(const QList<PendingRow>& rows, const QString& text)
{
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].state != State::Deleted && same(textOf(rows[i], QStringLiteral("CCIP")), text))
            return i;
    return -1;
}

// Blank means empty after trimming, so a name of spaces is refused. The length is taken from the
// untrimmed number because that is the text that gets stored.
void checkClientRow(const PendingRow& row)
{
    const QString code = textOf(row, QStringLiteral("C_ID")).trimmed();
    if (code.isEmpty())
        throw core::UserError::numbered(1169);
    if (textOf(row, QStringLiteral("C_Name")).trimmed().isEmpty())
        throw core::UserError::numbered(1170);
    if (textOf(row, QStringLiteral("C_ID")).size() > kCardNumberWidth)
        throw core::UserError(QStringLiteral("卡号最多 %1 个字符").arg(kCardNumberWidth));
}

// Saves all rows or none. On success the list is replaced by the saved state: deleted rows are
// gone, new ones have their keys, and the rest are Unchanged. On an error the caller's list keeps
// its edits, so the operator can correct them and save again.
void saveClients(Db& db, QList<PendingRow>& rows)
{
    for (const PendingRow& r : rows)
        if (r.state == State::Inserted || r.state == State::Updated)
            checkClientRow(r);
    // A hash takes a noticeable moment: made before the transaction holds any lock.
    QHash<int, QString> pins;
    // A new customer's PIN is the card number, stored as a hash. The hashes are filed by position
    // in the list, which holds because the copy made below has the same order.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].state == State::Inserted)
            pins.insert(i, core::hashPassword(textOf(rows[i], QStringLiteral("C_ID"))));

    // Work goes on in a copy: keys assigned to new rows must not reach the caller's list if a
    // later row fails and the transaction is not committed.
    QList<PendingRow> done = rows;
    try {
        core::Transaction tx(db);
        for (int i = 0; i < done.size(); ++i) {
            PendingRow& row = done[i];
            switch (row.state) {
            case State::Unchanged:
                break;
            case State::Deleted: {
                // A row added and deleted again before it was ever saved has no key, and nothing
                // to delete.
                if (row.key <= 0)
                    break;
                const std::optional<Row> now = lockClient(db, row.key);
                // If another station has already deleted the customer, the wish is fulfilled and
                // no error is raised.
                if (now)
                    deleteLocked(db, *now);
                break;
            }
            case State::Updated:
                writeUpdate(db, row);
                break;
            case State::Inserted:
                row.key = writeInsert(db, row, pins.value(i));
                row.values.insert(QStringLiteral("Aut_ID"), row.key);
                row.values.insert(QStringLiteral("CardPWD"), pins.value(i));
                break;
            }
        }
        tx.commit();
    } catch (const core::DbError&) {
        // Another station saved the same card number first: the unique index refused ours.
        for (const PendingRow& row : std::as_const(rows))
            if (row.state == State::Inserted || row.state == State::Updated) {
                // The transaction object of the try block is already destroyed here, so this query
                // does not run inside the failed transaction. If no number clashes, the original
                // error is passed on.
                const QVariant other = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE lower(C_ID) = lower(:c) AND Aut_ID <> :k"),
                                                 {{QStringLiteral(":c"), textOf(row, QStringLiteral("C_ID"))}, {QStringLiteral(":k"), row.key}});
                if (!other.isNull())
                    throw core::UserError::numbered(1182);
            }
        throw;
    }
    QList<PendingRow> kept;
    for (PendingRow& row : done) {
        if (row.state == State::Deleted)
            continue;
        if (row.state == State::Updated) {
            // The running totals are not known afresh here: read them again with the row.
            const std::optional<Row> now = db.one(QStringLiteral("SELECT * FROM B_Client WHERE Aut_ID = :k"),
                                                  {{QStringLiteral(":k"), row.key}});
            // Rereading also brings in columns other stations changed. A customer deleted since
            // the commit falls through and stays in the list with the values just saved.
            if (now) {
                kept.append(pendingOf(*now));
                continue;
            }
        }
        row.state = State::Unchanged;
        // The saved values become the new basis for comparison; without this the next save would
        // take the same edits for new ones.
        row.shown = row.values;
        kept.append(row);
    }
    rows = kept;
}

// A group without a key, such as one not saved yet, has no members and needs no query.
QList<PendingRow> loadGroupMembers(Db& db, qint64 group)
{
    if (group <= 0)
        return {};
    QList<PendingRow> out;
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, B_ClientAut_ID, MName, Sex, ZW, CarNo, Tel FROM B_ClientList "
                                                "WHERE B_ClientAut_ID = :g ORDER BY Aut_ID"),
                                 {{QStringLiteral(":g"), group}})) {
        PendingRow p;
        for (const char* c : {"Aut_ID", "B_ClientAut_ID", "MName", "Sex", "ZW", "CarNo", "Tel"}) {
            const QString col = QString::fromLatin1(c);
            p.shown.insert(col, valueOf(r, col));
        }
        // Both copies start equal, so an untouched member does not count as edited.
        p.values = p.shown;
        p.key = r.integer(QStringLiteral("Aut_ID"));
        out.append(p);
    }
    return out;
}

// The group must have been saved first: the member row carries its key, and a key of 0 or less is
// refused with message 1061.
PendingRow newGroupMember(qint64 group)
{
    if (group <= 0)
        throw core::UserError::numbered(1061);
    PendingRow p;
    p.state = State::Inserted;
    p.values.insert(QStringLiteral("B_ClientAut_ID"), group);
    for (const char* c : {"MName", "Sex", "ZW", "CarNo", "Tel"})
        p.values.insert(QString::fromLatin1(c), QVariant());
    return p;
}

void saveGroupMembers(Db& db, QList<PendingRow>& rows)
{
    saveMasterRows(db, QStringLiteral("B_ClientList"), QString(), rows);
}

void deleteGroupMember(Db& db, qint64 key)
{
    deleteMasterRow(db, QStringLiteral("B_ClientList"), key);
}

bool groupHasAgreement(Db& db, qint64 group)
{
    return group > 0
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ClientXY WHERE CAut_ID = :g"), {{QStringLiteral(":g"), group}}).toInt() > 0;
}

// Returns the key of another customer holding this card text, or 0 when there is none, since a
// null result converts to 0. The customer being linked is excluded, so linking the same card to it
// again is allowed.
qint64 cardTextHolder(Db& db, const QString& text, qint64 except)
{
    if (text.isEmpty())
        return 0;
    return db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE CCIP = :c AND Aut_ID <> :k ORDER BY Aut_ID"),
                     {{QStringLiteral(":c"), text}, {QStringLiteral(":k"), except}})
        .toLongLong();
}

// Puts a card's text on one customer and sets isShenHe with it. The customer's row is locked, then
// other holders are looked for, then the update is made, all in one transaction.
void linkCardText(Db& db, qint64 client, const QString& text)
{
    if (text.trimmed().isEmpty())
        throw core::UserError(QStringLiteral("卡内容为空"));
    try {
        core::Transaction tx(db);
        if (!lockClient(db, client))
            throw core::ConflictError(core::kChangedMeanwhile);
        if (cardTextHolder(db, text, client))
            throw core::UserError::numbered(1173);
        db.updateRow(QStringLiteral("B_Client"), {{QStringLiteral("CCIP"), text}, {QStringLiteral("isShenHe"), 1}},
                     {{QStringLiteral("Aut_ID"), client}});
        tx.commit();
    } catch (const core::DbError&) {
        // The other station's link came first and the unique index kept ours out.
        if (cardTextHolder(db, text, client))
            throw core::UserError::numbered(1173);
        throw;
    }
}

// The row carries just the four columns named here; other customer data has to be read separately.
// An empty number gives nullopt without a query.
std::optional<Row> memberByCardNumber(Db& db, const QString& C_ID)
{
    if (C_ID.isEmpty())
        return std::nullopt;
    return db.one(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, CCIP FROM B_Client WHERE C_ID = :c ORDER BY Aut_ID"),
                  {{QStringLiteral(":c"), C_ID}});
}

// ---------------------------------------------------------------- members made in batches

namespace {

// True when the number contains either exclusion text at any position. An empty text is skipped,
// because each string contains the empty one and no number would be left.
bool excluded(const BatchForm& f, const QString& number)
{
    if (!f.exclude)
        return false;
    for (const QString& e : {f.exclude1, f.exclude2})
        if (!e.isEmpty() && number.contains(e))
            return true;
    return false;
}

} // namespace

// Builds the members in memory and writes nothing; saveBatchMembers later checks the numbers
// against the table. count is the number of cards made, not of numbers tried, so excluded numbers
// are replaced by later ones.
QList<BatchMember> generateBatchMembers(const BatchForm& f)
{
    if (f.VAut_ID <= 0)
        throw core::UserError::numbered(1163);
    if (f.disFAAut_ID <= 0)
        throw core::UserError::numbered(1164);
    bool ok = false;
    const int count = f.count.trimmed().toInt(&ok);
    if (!ok)
        throw core::UserError::numbered(1165);
    const qint64 start = f.start.trimmed().toLongLong(&ok);
    if (!ok || start < 0)
        throw core::UserError::numbered(1166);
    if (count < 1 || count > kMaxBatchCards)
        throw core::UserError(QStringLiteral("卡份数应在 1 到 %1 之间").arg(kMaxBatchCards));
    // Every number starts with the prefix: one holding an exclusion text would skip them all.
    if (excluded(f, f.prefix))
        throw core::UserError(QStringLiteral("号码前缀“%1”含有排除的号码，无法生成会员卡").arg(f.prefix));
    // The face value is parsed just for stored-value cards; for others the text is ignored and the
    // amount stays zero.
    Money face;
    if (f.isCZ && (!Money::tryParse(f.faceValue, &face) || face.isNegative()))
        throw core::UserError(QStringLiteral("面值应为不小于 0 的金额"));
    int times = 0;
    if (f.isTime) {
        times = f.Times.trimmed().toInt(&ok);
        if (!ok || times < 0)
            throw core::UserError(QStringLiteral("可用次数应为不小于 0 的整数"));
    }
    // The typed length of the start number sets the least count of digits. Prefix "V", start
    // "008", count 3 and exclusion "9" give V008, V010 and V011. The width is no upper limit:
    // after "99" comes "100".
    const int width = int(f.start.size());
    QList<BatchMember> out;
    out.reserve(count);
    // Runs until enough numbers are found. If exclusions reject them all, the growing number ends
    // the loop through the length check, which is why that check stands before the exclusion test.
    for (qint64 n = 0; out.size() < count; ++n) {
        const QString number = f.prefix + QStringLiteral("%1").arg(start + n, width, 10, QLatin1Char('0'));
        if (number.size() > kCardNumberWidth)
            throw core::UserError(QStringLiteral("卡号 %1 超过 %2 个字符").arg(number).arg(kCardNumberWidth));
        if (excluded(f, number))
            continue;
        BatchMember m;
        m.C_ID = number;
        m.iType = f.iType;
        m.VAut_ID = f.VAut_ID;
        m.disFAAut_ID = f.disFAAut_ID;
        m.UseState = f.UseState;
        m.isGZ = f.isGZ;
        m.isTime = f.isTime;
        m.isCZ = f.isCZ;
        m.Times = times;
        m.YMoney = face;
        m.dqDate = f.dqDate;
        out.append(m);
    }
    return out;
}

// Returns false when progress asked to stop, and then no member has received a new PIN. progress
// runs on the calling thread, about every 50 ms, and may be empty. An empty list succeeds without
// starting a thread.
bool hashBatchPins(QList<BatchMember>& members, const std::function<bool(int, int)>& progress)
{
    const int total = int(members.size());
    std::atomic<int> next{0}, made{0};
    std::atomic<bool> stop{false};
    std::vector<QString> hashes(size_t(qMax(total, 0)));
    auto work = [&] {
        // next++ hands each index to one worker, so no two write to the same slot of hashes. A
        // stop request takes effect once the hash in hand is finished.
        for (int i = next++; i < total && !stop; i = next++) {
            hashes[size_t(i)] = core::hashPassword(members[i].C_ID);
            ++made;
        }
    };
    // One core is left for the calling thread, with at least one worker and at most eight: four
    // cores give three workers, sixteen give eight. Fewer start if there are fewer members.
    const int threads = qBound(1, QThread::idealThreadCount() - 1, 8);
    std::vector<std::thread> pool;
    for (int t = 0; t < qMin(threads, total); ++t)
        pool.emplace_back(work);
    while (made < total && !stop) {
        if (progress && !progress(made, total))
            stop = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Must be reached on a stop too: destroying a std::thread that has not been joined ends the
    // program.
    for (std::thread& t : pool)
        t.join();
    if (stop)
        return false;
    if (progress)
        progress(total, total);
    for (int i = 0; i < total; ++i)
        members[i].CardPWD = hashes[size_t(i)];
    return true;
}

namespace {

// Members and journal rows go in by statements of many rows each: a batch of ten thousand
// would otherwise spend most of its time on the statements' round trips.
constexpr int kRowsPerInsert = 50;

// Repeats the row pattern and puts the row's number in place of each "#". "(:cid#, :pwd#)" for two
// rows becomes "(:cid0, :pwd0), (:cid1, :pwd1)". Names without "#" stay the same in all rows and
// are bound once.
QString manyRowsInsert(const QString& head, const QString& rowValues, int rows)
{
    QStringList values;
    for (int r = 0; r < rows; ++r)
        values << QString(rowValues).replace(QLatin1String("#"), QString::number(r));
    return head + values.join(QStringLiteral(", "));
}

// The names and their suffixes in these patterns must match those bound by memberValues and
// saveBatchMembers. The card number fills both C_ID and C_Name, so a new member is named after its
// number until edited.
const QString kMemberInsertHead = QStringLiteral(
    "INSERT INTO B_Client (C_ID, C_Name, iType, VAut_ID, disFAAut_ID, UseState, isGZ, isTime, isCZ, Times, YMoney, "
    "dqDate, CardPWD, isShenHe) VALUES ");
const QString kMemberInsertRow = QStringLiteral(
    "(:cid#, :cid#, :itype#, :vt#, :dis#, :state#, :gz#, :time#, :cz#, :times#, :ymoney#, :dq#, :pwd#, 0)");
// The rows of one generation share everything but the number and the PIN: bound once per statement.
const QString kSharedMemberInsertRow = QStringLiteral(
    "(:cid#, :cid#, :itype, :vt, :dis, :state, :gz, :time, :cz, :times, :ymoney, :dq, :pwd#, 0)");
const QString kJournalInsertHead = QStringLiteral(
    "INSERT INTO P_VIPMoney (VIP, CZTT, M_ID, CMoney, YMoney, MDate, XFID, Operator, XFDate) VALUES ");
// One journal row per stored-value card: the number serves as VIP, M_ID and XFID, and the amount
// paid in is also the balance after it.
const QString kJournalInsertRow = QStringLiteral("(:vip#, '制卡面值', :vip#, :cmoney#, :cmoney#, :now, :vip#, :op, :now)");
const QString kSharedJournalInsertRow = QStringLiteral("(:vip#, '制卡面值', :vip#, :cmoney, :cmoney, :now, :vip#, :op, :now)");

QVariant keyOrNull(qint64 k)
{
    return k > 0 ? QVariant(k) : QVariant();
}

// Compares all the fields memberValues binds. A field added there must be added here too, or a
// whole statement would store the first member's value for it.
bool sameForm(const BatchMember& a, const BatchMember& b)
{
    return a.iType == b.iType && a.VAut_ID == b.VAut_ID && a.disFAAut_ID == b.disFAAut_ID && a.UseState == b.UseState
        && a.isGZ == b.isGZ && a.isTime == b.isTime && a.isCZ == b.isCZ && a.Times == b.Times && a.YMoney == b.YMoney
        && a.dqDate == b.dqDate;
}

// The values of a member row that a statement binds once for all its rows (suffix empty) or
// per row.
Params memberValues(const BatchMember& m, const QString& k)
{
    // Without a trigger, the balance and its journal row are written together.
    const Money balance = m.isCZ ? m.YMoney : Money();
    // With an empty suffix the names fit the shared pattern (":itype"), with a row number the
    // other one (":itype3"). A card that is not a stored-value card gets a zero balance whatever
    // its YMoney says.
    return {{QStringLiteral(":itype") + k, m.iType},
            {QStringLiteral(":vt") + k, keyOrNull(m.VAut_ID)}, {QStringLiteral(":dis") + k, keyOrNull(m.disFAAut_ID)},
            {QStringLiteral(":state") + k, m.UseState}, {QStringLiteral(":gz") + k, m.isGZ ? 1 : 0},
            {QStringLiteral(":time") + k, m.isTime ? 1 : 0}, {QStringLiteral(":cz") + k, m.isCZ ? 1 : 0},
            {QStringLiteral(":times") + k, m.Times}, {QStringLiteral(":ymoney") + k, QVariant::fromValue(balance)},
            {QStringLiteral(":dq") + k, m.dqDate}};
}

// The first member whose number a row of the table holds, in any letter case; empty when none.
QString firstUsedNumber(Db& db, const QList<BatchMember>& members)
{
    // Reads all used numbers once into a set, in place of one query for each member of the batch.
    QSet<QString> used;
    db.forEachValues(QStringLiteral("SELECT C_ID FROM B_Client WHERE C_ID IS NOT NULL"), {},
                     [&](QVariantList& v) { used.insert(v.first().toString().toLower()); });
    for (const BatchMember& m : members)
        if (used.contains(m.C_ID.toLower()))
            return m.C_ID;
    return {};
}

} // namespace

// Writes members and journal in one transaction, so a balance cannot be stored without its journal
// row. Any number already in use refuses the whole batch. An empty list does nothing.
void saveBatchMembers(Db& db, QList<BatchMember>& members, const QString& operatorName)
{
    if (members.isEmpty())
        return;
    bool hashed = true;
    for (const BatchMember& m : std::as_const(members))
        hashed = hashed && !m.CardPWD.isEmpty();
    // A single missing PIN leads to hashing them all again. This is done before the transaction
    // starts, so that no lock is held meanwhile.
    if (!hashed)
        hashBatchPins(members);
    const QString op = operatorName.left(10);
    try {
        core::Transaction tx(db);
        if (const QString used = firstUsedNumber(db, members); !used.isEmpty())
            throw core::UserError(QStringLiteral("卡号 %1 已经存在").arg(used));
        // Read once, so all journal rows of the batch carry the same database time.
        const QDateTime now = db.serverNow();
        QHash<QString, QString> texts;
        // Statement texts are kept by pattern and row count. A uniform batch of 120 members goes
        // in as 50, 50 and 20 rows and needs two texts. The returned reference may become invalid
        // with the next insertion into texts, so it is used at once.
        auto statement = [&](const QString& head, const QString& row, int n) -> const QString& {
            const QString key = row + QString::number(n);
            auto it = texts.find(key);
            if (it == texts.end())
                it = texts.insert(key, manyRowsInsert(head, row, n));
            return *it;
        };
        // Pointers into members, used by the journal loop below; the list must not change in size
        // before that loop ends.
        QList<const BatchMember*> stored;
        for (const BatchMember& m : std::as_const(members))
            if (m.isCZ)
                stored << &m;
        for (qsizetype at = 0; at < members.size(); at += kRowsPerInsert) {
            const int n = int(qMin<qsizetype>(kRowsPerInsert, members.size() - at));
            // Decided for each block of up to 50 rows. When all rows match the first, the ten
            // common values are bound once: 50 rows then take 110 values in place of 600.
            bool shared = true;
            for (int r = 1; r < n && shared; ++r)
                shared = sameForm(members[at], members[at + r]);
            Params p;
            if (shared)
                p = memberValues(members[at], QString());
            for (int r = 0; r < n; ++r) {
                const BatchMember& m = members[at + r];
                const QString k = QString::number(r);
                p << Params{{QStringLiteral(":cid") + k, m.C_ID}, {QStringLiteral(":pwd") + k, m.CardPWD}};
                if (!shared)
                    p << memberValues(m, k);
            }
            db.execKept(statement(kMemberInsertHead, shared ? kSharedMemberInsertRow : kMemberInsertRow, n), p);
        }
        // The journal has its own blocks, since cards without stored value are missing from it.
        // Only the amount can differ between rows here, so that alone decides whether it is
        // shared.
        for (qsizetype at = 0; at < stored.size(); at += kRowsPerInsert) {
            const int n = int(qMin<qsizetype>(kRowsPerInsert, stored.size() - at));
            bool shared = true;
            for (int r = 1; r < n && shared; ++r)
                shared = stored[at]->YMoney == stored[at + r]->YMoney;
            Params p{{QStringLiteral(":now"), now}, {QStringLiteral(":op"), op}};
            if (shared)
                p << Params{{QStringLiteral(":cmoney"), QVariant::fromValue(stored[at]->YMoney)}};
            for (int r = 0; r < n; ++r) {
                const QString k = QString::number(r);
                p << Params{{QStringLiteral(":vip") + k, stored[at + r]->C_ID}};
                if (!shared)
                    p << Params{{QStringLiteral(":cmoney") + k, QVariant::fromValue(stored[at + r]->YMoney)}};
            }
            db.execKept(statement(kJournalInsertHead, shared ? kSharedJournalInsertRow : kJournalInsertRow, n), p);
        }
        tx.commit();
    } catch (const core::DbError&) {
        // Another station's batch took a number between our check and our insert.
        if (const QString used = firstUsedNumber(db, members); !used.isEmpty())
            throw core::UserError(QStringLiteral("卡号 %1 已经存在").arg(used));
        throw;
    }
}

// ---------------------------------------------------------------- stored-value card settings

VIPSettings loadVIPSettings(Db& db)
{
    VIPSettings s;
    const std::optional<Row> r = db.one(QStringLiteral("SELECT * FROM P_VIPSet ORDER BY Aut_ID"));
    if (!r)
        return s;
    s.Aut_ID = r->integer(QStringLiteral("Aut_ID"));
    s.CarType = r->text(QStringLiteral("CarType"));
    s.UseState = r->text(QStringLiteral("UseState"));
    s.isFDSelf = r->flag(QStringLiteral("isFDSelf"));
    s.isCZCard = r->flag(QStringLiteral("isCZCard"));
    s.isFindCard = r->flag(QStringLiteral("isFindCard"));
    s.isNotNet = r->flag(QStringLiteral("isNotNet"));
    s.isUMIMa = r->flag(QStringLiteral("isUMIMa"));
    s.isPrint = r->flag(QStringLiteral("isPrint"));
    s.CardPWD = core::openStoredKey(r->text(QStringLiteral("CardPWD")));
    s.DServer = r->text(QStringLiteral("DServer"));
    s.DUser = r->text(QStringLiteral("DUser"));
    s.DPwd = core::openStoredKey(r->text(QStringLiteral("DPwd")));
    // A null port is shown as an empty text, not as 0; saving turns the empty text back into null.
    s.DPort = r->isNull(QStringLiteral("DPort")) ? QString() : QString::number(r->integer(QStringLiteral("DPort")));
    return s;
}

// Updates the row loadVIPSettings reads, or inserts the first one, and puts its key into s. An
// empty port is allowed; any other must be a number from 1 to 65535, checked before the
// transaction starts. Both passwords are sealed before storing, and empty ones stay empty.
void saveVIPSettings(Db& db, VIPSettings& s)
{
    QVariant port;
    if (!s.DPort.trimmed().isEmpty()) {
        bool ok = false;
        const int p = s.DPort.trimmed().toInt(&ok);
        if (!ok || p <= 0 || p > 65535)
            throw core::UserError(QStringLiteral("端口号应为 1 到 65535 的整数"));
        port = p;
    }
    const Params values{
        {QStringLiteral("CarType"), s.CarType},     {QStringLiteral("UseState"), s.UseState},
        {QStringLiteral("isFDSelf"), s.isFDSelf ? 1 : 0}, {QStringLiteral("isCZCard"), s.isCZCard ? 1 : 0},
        {QStringLiteral("isFindCard"), s.isFindCard ? 1 : 0}, {QStringLiteral("isNotNet"), s.isNotNet ? 1 : 0},
        {QStringLiteral("isUMIMa"), s.isUMIMa ? 1 : 0}, {QStringLiteral("isPrint"), s.isPrint ? 1 : 0},
        {QStringLiteral("CardPWD"), s.CardPWD.isEmpty() ? QString() : core::sealSecret(s.CardPWD)},
        {QStringLiteral("DServer"), s.DServer},      {QStringLiteral("DUser"), s.DUser},
        {QStringLiteral("DPwd"), s.DPwd.isEmpty() ? QString() : core::sealSecret(s.DPwd)},
        {QStringLiteral("DPort"), port}};
    // The card key joins the history in the same transaction as the settings, so a key cannot come
    // into use without being recorded there. One already in the history is not added again.
    core::Transaction tx(db);
    // Member cards are keyed with the empty kind, as the card dialog writes them.
    if (!s.CardPWD.isEmpty() && !core::cardKeyHistory(db, kMemberCardKind).contains(s.CardPWD))
        db.exec(QStringLiteral("INSERT INTO S_CardPwdHistory (ctype, epwd) VALUES (:kind, :key)"),
                {{QStringLiteral(":kind"), kMemberCardKind}, {QStringLiteral(":key"), core::sealSecret(s.CardPWD)}});
    const QVariant key = db.scalar(QStringLiteral("SELECT Aut_ID FROM P_VIPSet ORDER BY Aut_ID"));
    if (key.isNull())
        s.Aut_ID = db.insertRow(QStringLiteral("P_VIPSet"), values, QStringLiteral("Aut_ID"));
    else {
        s.Aut_ID = key.toLongLong();
        db.updateRow(QStringLiteral("P_VIPSet"), values, {{QStringLiteral("Aut_ID"), s.Aut_ID}});
    }
    tx.commit();
}

// True as soon as one customer has a card text. Both null and "" count as having none.
bool memberCardsLinked(Db& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client WHERE CCIP IS NOT NULL AND CCIP <> ''")).toInt() > 0;
}

} // namespace stock
