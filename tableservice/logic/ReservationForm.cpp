/*
 * Builds, loads, edits, saves and deletes reservations together with their tables, dishes and
 * guests, and handles refunds of their deposits. Edits work on a ReservationDraft in memory: rows
 * with key 0 are new, and keys of removed stored rows are collected until saveReservation writes
 * everything in one transaction. Refunds are rows of C_Order too, marked by IOType -1 and tied to
 * their reservation through CBNo, so the deposit still held is always worked out as DPay less
 * those rows. Saving, deleting and refunding first take a write lock on the reservation's row, so
 * what they read next includes the work of whoever held it before.
 */
#include "tableservice/logic/ReservationForm.h"

#include "core/logic/Rights.h"
#include "tableservice/logic/TableRoutines.h"

#include <QSqlField>

namespace tableservice {

ReservationContext reservationContextOf(const core::Operator& op, core::ProgramKind program, int mask)
{
    ReservationContext c;
    c.mask = mask;
    c.operatorName = op.UName;
    // The same U_ID is converted twice, to 64 bits for the key stored in GathUID and to int for
    // the numbering. Text that isn't a number converts to 0, and orNull then stores that key as
    // NULL.
    c.operatorKey = op.U_ID.toLongLong();
    c.numbering.U_ID = op.U_ID.toInt();
    c.program = program;
    return c;
}

using core::Db;
using core::Money;
using core::Row;
using core::Rows;

namespace {

QVariant money(const Money& m)
{
    return QVariant::fromValue(m);
}

QVariant orNull(qint64 key)
{
    // Key 0 stands for no linked record and is written as a NULL typed as a 64-bit integer, so the
    // column never holds a 0 that points to no row.
    return key ? QVariant(key) : QVariant(QMetaType(QMetaType::LongLong));
}

ReservationHeader headerOf(const Row& r)
{
    // Expects a row with all of C_Order's columns, as the SELECT * queries of loadReservation and
    // deleteReservation give it.
    ReservationHeader h;
    h.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    h.CNo = r.text(QStringLiteral("CNo"));
    h.C_ID = r.text(QStringLiteral("C_ID"));
    h.CType = r.text(QStringLiteral("CType"));
    h.CAut_ID = r.integer(QStringLiteral("CAut_ID"));
    h.CName = r.text(QStringLiteral("CName"));
    h.Tel = r.text(QStringLiteral("Tel"));
    h.MNum = int(r.integer(QStringLiteral("MNum")));
    h.RNum = int(r.integer(QStringLiteral("RNum")));
    h.ODate = r.dateTime(QStringLiteral("ODate"));
    h.DDate = r.dateTime(QStringLiteral("DDate"));
    h.B_EmployeeAut_ID = r.integer(QStringLiteral("B_EmployeeAut_ID"));
    h.E_ID = r.text(QStringLiteral("E_ID"));
    h.E_Name = r.text(QStringLiteral("E_Name"));
    h.Remark = r.text(QStringLiteral("Remark"));
    h.DPay = r.money(QStringLiteral("DPay"));
    h.Status = int(r.integer(QStringLiteral("Status")));
    h.isFinish = r.flag(QStringLiteral("isFinish"));
    h.operatorName = r.text(QStringLiteral("operator"));
    h.GathUID = r.integer(QStringLiteral("GathUID"));
    h.GathName = r.text(QStringLiteral("GathName"));
    h.isPayGath = r.flag(QStringLiteral("isPayGath"));
    h.BNo = r.text(QStringLiteral("BNo"));
    h.isReturn = r.flag(QStringLiteral("isReturn"));
    h.CBNo = r.text(QStringLiteral("CBNo"));
    return h;
}

// The columns the form edits, written alike by a new row and a change.
core::Params editedColumns(const ReservationHeader& h)
{
    // CNo, ODate, Status, isFinish, isReturn and the operator columns are left out, so changing an
    // existing reservation can't overwrite its number or its progress with what the form once
    // read. saveReservation adds them for a new row only.
    return {{QStringLiteral("C_ID"), h.C_ID},
            {QStringLiteral("CType"), h.CType},
            {QStringLiteral("CAut_ID"), orNull(h.CAut_ID)},
            {QStringLiteral("CName"), h.CName},
            {QStringLiteral("Tel"), h.Tel},
            {QStringLiteral("MNum"), h.MNum},
            {QStringLiteral("RNum"), h.RNum},
            {QStringLiteral("DDate"), h.DDate},
            {QStringLiteral("B_EmployeeAut_ID"), orNull(h.B_EmployeeAut_ID)},
            {QStringLiteral("E_ID"), h.E_ID},
            {QStringLiteral("E_Name"), h.E_Name},
            {QStringLiteral("Remark"), h.Remark},
            {QStringLiteral("DPay"), money(h.DPay)},
            {QStringLiteral("isPayGath"), h.isPayGath ? 1 : 0}};
}

QString reservationKeyText(qint64 key)
{
    // A table held by a reservation carries this text in BNo. It is the row's Aut_ID in decimal,
    // not the CNo that guests and staff see, so 57 is compared as "57".
    return QString::number(key);
}

// A table that shows this reservation as its own goes back to free; a table that another
// party or reservation holds meanwhile is left to them.
void releaseTable(Db& db, const QString& R_ID, qint64 key, const core::RoomStatusOptions& rooms)
{
    const QString keyText = reservationKeyText(key);
    const core::TableRow table = core::readTable(db, R_ID);
    // All three must hold: the table exists, it is still reserved, and the reservation named on it
    // is this one. Otherwise freeing it would take it from whoever has it now.
    if (!table.found || table.iType != core::RoomReserved || table.BNo != keyText)
        return;
    // The state and number just checked go along as the table's last seen state.
    core::SetRoomStatus(db, R_ID, core::KindState, core::RoomFree, QString(),
                        core::SeenTable{core::RoomReserved, keyText, false}, rooms);
}

QString numberOf(Db& db, const ReservationContext& ctx)
{
    // Reservations and refunds share this numbering, since both are rows of C_Order.
    return core::GetBillNo(db, QStringLiteral("C_Order"), QStringLiteral("CNo"), 0, ctx.numbering);
}

// A reservation or refund without a number could not be told apart from the others, so the
// numbering of "C_Order" must be on.
void requireNumber(const QString& CNo)
{
    if (CNo.trimmed().isEmpty())
        throw core::UserError(QStringLiteral("没有预订单号：请在编号规则中启用“预订单”后再保存。"));
}

// Written without a table alias, so it fits queries that read C_Order alone. Rows with a NULL
// IOType must count as reservations, which a bare <> -1 would not do.
const QString kNotRefund = QStringLiteral("(IOType IS NULL OR IOType <> -1)");

// What the refund rows of the reservation `CNo` paid back of its deposit.
Money refundedOf(Db& db, const QString& CNo)
{
    // Refund rows hold their DPay as positive amounts, so refunds of 100 and 50 give 150; a
    // reservation without refunds gives zero. Callers that decide on the result lock the
    // reservation first, or a refund could be added after the sum is read.
    Money paidBack;
    for (const Row& r : db.query(QStringLiteral("SELECT DPay FROM C_Order WHERE IOType = -1 AND CBNo = :c"), {{":c", CNo}}))
        paidBack += r.money(QStringLiteral("DPay"));
    return paidBack;
}

// Holds the reservation's row until the caller's transaction ends, so that a refund, a save
// of the form and an arrival are made one after the other; answers whether the row is there.
bool lockReservation(Db& db, qint64 key)
{
    // Setting Status to itself changes no data but takes the row's write lock. It needs an open
    // transaction, since the lock would otherwise end with the statement.
    return db.exec(QStringLiteral("UPDATE C_Order SET Status = Status WHERE Aut_ID = :k"), {{":k", key}}) == 1;
}

} // namespace

QVariant ReservationDish::value(const QString& column) const
{
    // QMap keys are case-sensitive, while the names come either from the database's own column
    // spelling or from addReservationDishes, so the search compares each key without regard to
    // case. An absent column gives an invalid QVariant.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

ReservationDraft newReservation(Db& db, const ReservationContext& ctx, const QDateTime& now)
{
    ReservationDraft d;
    ReservationHeader& h = d.order;
    // The number is drawn when the form opens, not at saving. It may come back empty, which
    // saveReservation refuses.
    h.CNo = numberOf(db, ctx);
    h.ODate = now;
    // Noon today is only a starting value. saveReservation wants 28 minutes 48 seconds of notice,
    // so after 11:31:12 this arrival must be moved before the draft can be saved.
    h.DDate = QDateTime(now.date(), QTime(12, 0));
    h.operatorName = ctx.operatorName;
    h.CType = kReserveTables;
    h.GathUID = ctx.operatorKey;
    h.GathName = ctx.operatorName;
    return d;
}

std::optional<ReservationDraft> loadReservation(Db& db, const QString& CNo)
{
    // Refund rows are kept out, so a refund's own number opens nothing here. If several
    // reservations share a number, the order puts the oldest key first.
    const auto row = db.one(QStringLiteral("SELECT * FROM C_Order WHERE CNo = :c AND %1 ORDER BY Aut_ID").arg(kNotRefund),
                            {{":c", CNo}});
    if (!row)
        return std::nullopt;
    ReservationDraft d;
    d.order = headerOf(*row);
    const qint64 key = d.order.Aut_ID;
    // Each table keeps its row key, by which saveReservation tells stored rows from new ones and
    // removeReservationTable knows what to delete.
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, R_ID, TName, R_Name FROM C_OrderRoom "
                                                "WHERE C_OrderAut_ID = :k ORDER BY Aut_ID"),
                                 {{":k", key}}))
        d.tables.append({r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("R_ID")), r.text(QStringLiteral("TName")),
                         r.text(QStringLiteral("R_Name"))});
    // All columns are read and carried by name, so the dish also keeps those that no code here
    // mentions.
    for (const Row& r : db.query(QStringLiteral("SELECT * FROM C_OrderMenu WHERE C_OrderAut_ID = :k ORDER BY Aut_ID"),
                                 {{":k", key}})) {
        ReservationDish dish;
        dish.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
        for (int i = 0; i < r.count(); ++i) {
            const QString name = r.fieldName(i);
            // The two keys are not part of the dish's content: the row's own key sits in
            // dish.Aut_ID, and saveReservation supplies the reservation's key itself when it
            // inserts a dish.
            if (name.compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("C_OrderAut_ID"), Qt::CaseInsensitive) == 0)
                continue;
            dish.columns.insert(name, r.value(i));
        }
        d.dishes.append(dish);
    }
    // Guests are loaded without their keys, because saving deletes and rewrites the whole list.
    for (const Row& r : db.query(QStringLiteral("SELECT BName, Remark FROM C_OrderMan WHERE C_OrderAut_ID = :k "
                                                "ORDER BY Aut_ID"),
                                 {{":k", key}}))
        d.guests.append({r.text(QStringLiteral("BName")), r.text(QStringLiteral("Remark"))});
    return d;
}

const QStringList& reservationMealPeriods()
{
    // The positions matter: mealPeriodArrival uses a name's index to pick its time, so a change
    // here needs the same change in its list of times.
    static const QStringList names{QStringLiteral("早市餐饮"), QStringLiteral("中餐"), QStringLiteral("晚餐"),
                                   QStringLiteral("夜市餐饮")};
    return names;
}

QDateTime mealPeriodArrival(const QDateTime& arrival, const QString& period)
{
    static const QList<QTime> times{QTime(8, 0), QTime(12, 0), QTime(19, 0), QTime(22, 0)};
    const qsizetype i = reservationMealPeriods().indexOf(period);
    // An unknown or empty period leaves the arrival as it is. A known one replaces the time and
    // keeps the day: 晚餐 has index 2, so an arrival at 15:30 becomes 19:00 on that day.
    if (i < 0)
        return arrival;
    return QDateTime(arrival.date(), times[i]);
}

void applyReservationClient(Db& db, ReservationHeader& order, qint64 clientKey)
{
    const auto c = db.one(QStringLiteral("SELECT Aut_ID, C_Name, Tel, B_EmployeeAut_ID FROM B_Client WHERE Aut_ID = :k"),
                          {{":k", clientKey}});
    // An unknown client leaves the order as typed. A found one overwrites name, telephone and
    // employee, even with empty values.
    if (!c)
        return;
    order.CAut_ID = c->integer(QStringLiteral("Aut_ID"));
    order.CName = c->text(QStringLiteral("C_Name"));
    order.Tel = c->text(QStringLiteral("Tel"));
    order.B_EmployeeAut_ID = c->integer(QStringLiteral("B_EmployeeAut_ID"));
}

void addReservationTables(Db& db, ReservationDraft& draft, const QStringList& codes)
{
    for (const QString& code : codes) {
        // The draft is searched again for each code, so a code given twice in one call is also
        // added once.
        bool listed = false;
        for (const ReservationTable& t : std::as_const(draft.tables))
            listed = listed || t.R_ID == code;
        if (listed)
            continue;
        // The left join keeps a table whose type is missing; its TName is then empty.
        const Rows rows = db.query(QStringLiteral("SELECT r.TZContent, t.TName FROM B_CRoom r "
                                                  "LEFT JOIN B_CRoomType t ON t.Aut_ID = r.TAut_ID WHERE r.R_ID = :r"),
                                   {{":r", code}});
        // A code that matches no table, or more than one, is passed over without a message.
        if (rows.size() != 1)
            continue;
        // Key 0 marks the row as not stored yet, and the table's TZContent becomes its R_Name in
        // the reservation.
        draft.tables.append({0, code, rows.first().text(QStringLiteral("TName")), rows.first().text(QStringLiteral("TZContent"))});
    }
}

void removeReservationTable(ReservationDraft& draft, int row)
{
    if (row < 0 || row >= draft.tables.size())
        return;
    // Only a stored row needs a DELETE later; one added and removed before saving just disappears.
    // The key has to be read before removeAt takes the row out.
    if (const qint64 key = draft.tables[row].Aut_ID)
        draft.removedTables.append(key);
    draft.tables.removeAt(row);
}

void addReservationDishes(ReservationDraft& draft, const QList<OrderLine>& lines)
{
    for (const OrderLine& l : lines) {
        ReservationDish d;
        QVariantMap& c = d.columns;
        // The names used here are column names of C_OrderMenu: saveReservation inserts each entry
        // of the map under its key, so a misspelt name would make the INSERT fail.
        c.insert(QStringLiteral("B_ChuPinAut_ID"), l.B_ChuPinAut_ID);
        c.insert(QStringLiteral("No"), l.No);
        c.insert(QStringLiteral("C_ID"), l.C_ID);
        c.insert(QStringLiteral("C_Name"), l.C_Name);
        c.insert(QStringLiteral("Unit"), l.Unit);
        c.insert(QStringLiteral("SPrice"), money(l.SPrice));
        c.insert(QStringLiteral("YPrice"), money(l.YPrice));
        c.insert(QStringLiteral("DYPrice"), money(l.DYPrice));
        c.insert(QStringLiteral("disCount"), money(l.disCount));
        c.insert(QStringLiteral("JGWay"), l.JGWay);
        c.insert(QStringLiteral("JPrice"), money(l.JPrice));
        c.insert(QStringLiteral("Amount"), money(l.Amount));
        c.insert(QStringLiteral("Total"), money(l.Total));
        c.insert(QStringLiteral("TypeName"), l.TypeName);
        c.insert(QStringLiteral("XDate"), l.XDate);
        c.insert(QStringLiteral("Operator"), l.Operator);
        c.insert(QStringLiteral("tcEAut_ID"), l.tcEAut_ID);
        c.insert(QStringLiteral("TCEName"), l.TCEName);
        // Flags are stored as 1 or 0, the form in which the other writes of this code store
        // theirs.
        c.insert(QStringLiteral("isTJ"), l.isTJ ? 1 : 0);
        c.insert(QStringLiteral("isZJ"), l.isZJ ? 1 : 0);
        c.insert(QStringLiteral("isPrice"), l.isPrice ? 1 : 0);
        c.insert(QStringLiteral("isTaoCan"), l.isTaoCan ? 1 : 0);
        // A dish outside any set has key 0, which is stored as NULL.
        c.insert(QStringLiteral("B_TaoCanAut_ID"), orNull(l.B_TaoCanAut_ID));
        c.insert(QStringLiteral("TNO"), l.TNo);
        draft.dishes.append(d);
    }
}

void removeReservationDish(ReservationDraft& draft, int row)
{
    if (row < 0 || row >= draft.dishes.size())
        return;
    // Works like removeReservationTable: the key of a stored dish is remembered for
    // saveReservation, a new dish is simply dropped.
    if (const qint64 key = draft.dishes[row].Aut_ID)
        draft.removedDishes.append(key);
    draft.dishes.removeAt(row);
}

ReservationDraft saveReservation(Db& db, const ReservationDraft& draft, const ReservationContext& ctx,
                                 const QDateTime& now)
{
    // The right and the form's contents are checked before the transaction opens, so a refused
    // save holds no lock and writes nothing.
    core::CheckRight(core::kRightSave, ctx.mask, true, ctx.program);
    if (draft.readOnly())
        throw core::UserError(QStringLiteral("此预订已完成或作废，不能修改。"));
    const ReservationHeader& h = draft.order;
    if (h.CName.trimmed().isEmpty())
        throw core::UserError::numbered(QStringLiteral("1107"), ctx.program);
    // 0.02 of a day: the guests must be due at least 28.8 minutes from now.
    if (!h.DDate.isValid() || h.DDate < now.addSecs(1728))
        throw core::UserError::numbered(QStringLiteral("1118"), ctx.program);
    if (draft.tables.isEmpty())
        throw core::UserError::numbered(QStringLiteral("1119"), ctx.program);
    requireNumber(h.CNo);

    // New keys go into this copy and the caller's draft stays untouched. After a throw the form
    // still has its key-0 rows and removal lists and can be saved again.
    ReservationDraft saved = draft;
    core::Transaction tx(db);
    qint64 key = h.Aut_ID;
    int storedStatus = 0;
    // A new reservation starts unplaced, unfinished and unreturned whatever the draft's header
    // says, and takes now as its order date if none is valid.
    if (key == 0) {
        core::Params cols = editedColumns(h);
        cols.append(core::Params{{QStringLiteral("CNo"), h.CNo},
                 {QStringLiteral("ODate"), h.ODate.isValid() ? h.ODate : now},
                 {QStringLiteral("Status"), 0},
                 {QStringLiteral("isFinish"), 0},
                 {QStringLiteral("isReturn"), 0},
                 {QStringLiteral("operator"), h.operatorName},
                 {QStringLiteral("GathUID"), orNull(h.GathUID)},
                 {QStringLiteral("GathName"), h.GathName}});
        key = db.insertRow(QStringLiteral("C_Order"), cols, QStringLiteral("Aut_ID"));
    } else {
        // Only a reservation still open is changed: one seated or voided by another station
        // since the form read it stays as it is.
        if (!lockReservation(db, key))
            throw core::ConflictError(QStringLiteral("预订 %1 已被删除，请重新打开。").arg(h.CNo));
        // Once money went back, the deposit the refunds were measured against and whether
        // it counts toward the bill stand: a form read before the refund would otherwise
        // credit the bill with money the guest already has back.
        const auto held = db.one(QStringLiteral("SELECT DPay, isPayGath FROM C_Order WHERE Aut_ID = :k"), {{":k", key}});
        // Refunds are summed only if the deposit or its flag differs from the stored one. With a
        // deposit of 500 and 200 refunded, changing it to 600 is refused, while a new remark with
        // the deposit still at 500 is saved.
        if (held && (held->money(QStringLiteral("DPay")) != h.DPay || held->flag(QStringLiteral("isPayGath")) != h.isPayGath)
            && !refundedOf(db, h.CNo).isZero())
            throw core::ConflictError(
                QStringLiteral("预订 %1 的订金已办理退订，订金和“计消费”不能再修改，请刷新后再试。").arg(h.CNo));
        // The extra condition lets the update match only an unfinished reservation with Status 0,
        // 1 or NULL, so a changed count of 0 means that it was finished or voided.
        const int changed = db.updateRow(QStringLiteral("C_Order"), editedColumns(h), {{QStringLiteral("Aut_ID"), key}},
                                         QStringLiteral("COALESCE(isFinish, 0) = 0 AND COALESCE(Status, 0) IN (0, 1)"));
        // Status isn't among the edited columns and may have gone from 0 to 1 since the form was
        // read, so the value handed back comes from the database.
        const auto stored = db.one(QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = :k"), {{":k", key}});
        if (!stored)
            throw core::ConflictError(QStringLiteral("预订 %1 已被删除，请重新打开。").arg(h.CNo));
        if (changed == 0)
            throw core::ConflictError(QStringLiteral("预订 %1 已完成或作废，没有保存修改。").arg(h.CNo));
        storedStatus = int(stored->integer(QStringLiteral("Status")));
    }
    saved.order.Aut_ID = key;

    // Removals run before the inserts. A row that is already gone, or that belongs to another
    // reservation, is skipped.
    for (const qint64 removed : draft.removedTables) {
        const auto row = db.one(QStringLiteral("SELECT R_ID FROM C_OrderRoom WHERE Aut_ID = :a AND C_OrderAut_ID = :k"),
                                {{":a", removed}, {":k", key}});
        if (!row)
            continue;
        db.exec(QStringLiteral("DELETE FROM C_OrderRoom WHERE Aut_ID = :a"), {{":a", removed}});
        // A placed reservation holds its tables: the one taken off it is given back, unless
        // the reservation still lists it on another row.
        const QString code = row->text(QStringLiteral("R_ID"));
        // A table taken off and added again has its old key in removedTables and a new row in
        // draft.tables. Releasing it would free a table that the reservation still lists.
        bool stillListed = false;
        for (const ReservationTable& t : draft.tables)
            stillListed = stillListed || t.R_ID == code;
        if (!stillListed)
            releaseTable(db, code, key, ctx.rooms);
    }
    // Only rows without a key are inserted; stored ones are not written again. The new key goes
    // into the returned draft, so a second save doesn't insert the row twice.
    for (ReservationTable& t : saved.tables)
        if (t.Aut_ID == 0)
            t.Aut_ID = db.insertRow(QStringLiteral("C_OrderRoom"),
                                    {{QStringLiteral("C_OrderAut_ID"), key},
                                     {QStringLiteral("R_ID"), t.R_ID},
                                     {QStringLiteral("TName"), t.TName},
                                     {QStringLiteral("R_Name"), t.R_Name}},
                                    QStringLiteral("Aut_ID"));

    // Naming the reservation's key as well keeps the DELETE from reaching another reservation's
    // dish.
    for (const qint64 removed : draft.removedDishes)
        db.exec(QStringLiteral("DELETE FROM C_OrderMenu WHERE Aut_ID = :a AND C_OrderAut_ID = :k"),
                {{":a", removed}, {":k", key}});
    // Stored dishes are left as they are, so a change to the columns of a dish that already has a
    // key is not written here.
    for (ReservationDish& d : saved.dishes) {
        if (d.Aut_ID != 0)
            continue;
        // The link to the reservation comes first, then each entry of the map as a column of its
        // own.
        core::Params cols{{QStringLiteral("C_OrderAut_ID"), key}};
        for (auto it = d.columns.cbegin(); it != d.columns.cend(); ++it)
            cols.append({it.key(), it.value()});
        d.Aut_ID = db.insertRow(QStringLiteral("C_OrderMenu"), cols, QStringLiteral("Aut_ID"));
    }

    // The invitees are edited in place as one list: it is written again as it stands.
    db.exec(QStringLiteral("DELETE FROM C_OrderMan WHERE C_OrderAut_ID = :k"), {{":k", key}});
    for (const ReservationGuest& g : draft.guests) {
        // Lines with neither name nor remark are not stored; one with a remark alone is.
        if (g.BName.trimmed().isEmpty() && g.Remark.trimmed().isEmpty())
            continue;
        db.insertRow(QStringLiteral("C_OrderMan"),
                     {{QStringLiteral("C_OrderAut_ID"), key}, {QStringLiteral("BName"), g.BName},
                      {QStringLiteral("Remark"), g.Remark}});
    }
    tx.commit();
    // The removals are done, so the returned draft starts with empty lists and its next save
    // doesn't repeat them.
    saved.removedTables.clear();
    saved.removedDishes.clear();
    saved.order.Status = storedStatus;
    return saved;
}

void deleteReservation(Db& db, qint64 key, const ReservationContext& ctx)
{
    core::CheckRight(core::kRightDelete, ctx.mask, true, ctx.program);
    core::Transaction tx(db);
    // Locking before the read keeps a refund or an arrival from slipping in while the checks run.
    // The answer isn't needed, because the query below finds out whether the row is there.
    lockReservation(db, key);
    const auto row = db.one(QStringLiteral("SELECT * FROM C_Order WHERE Aut_ID = :k AND %1").arg(kNotRefund), {{":k", key}});
    if (!row)
        throw core::ConflictError(QStringLiteral("此预订已不存在。"));
    const ReservationHeader h = headerOf(*row);
    // A finished reservation belongs to guests who are seated, so it stays whatever its deposit.
    if (h.isFinish)
        throw core::UserError(QStringLiteral("预订 %1 的客人已到达开台，不能删除。").arg(h.CNo));
    // The reservation is the only record of a deposit still held: what the refunds left.
    const Money held = h.DPay - refundedOf(db, h.CNo);
    if (held > Money())
        throw core::UserError(QStringLiteral("预订 %1 还有订金 %2 未退，请先办理订金退订再删除。")
                                  .arg(h.CNo, held.toString(2)));
    // The tables must be released before their rows are deleted, since those rows are the list of
    // what to release. releaseTable leaves alone those that others hold by now.
    for (const Row& t : db.query(QStringLiteral("SELECT R_ID FROM C_OrderRoom WHERE C_OrderAut_ID = :k"), {{":k", key}}))
        releaseTable(db, t.text(QStringLiteral("R_ID")), key, ctx.rooms);
    db.exec(QStringLiteral("DELETE FROM C_OrderRoom WHERE C_OrderAut_ID = :k"), {{":k", key}});
    db.exec(QStringLiteral("DELETE FROM C_OrderMenu WHERE C_OrderAut_ID = :k"), {{":k", key}});
    db.exec(QStringLiteral("DELETE FROM C_OrderMan WHERE C_OrderAut_ID = :k"), {{":k", key}});
    // Guests seated by another station since the row was read keep their reservation.
    if (db.exec(QStringLiteral("DELETE FROM C_Order WHERE Aut_ID = :k AND COALESCE(isFinish, 0) = 0"), {{":k", key}}) == 0)
        throw core::ConflictError(QStringLiteral("预订 %1 的客人已到达开台，不能删除。").arg(h.CNo));
    tx.commit();
}

Rows searchRefundable(Db& db, const RefundSearch& s)
{
    // These terms always apply: reservations only, with a deposit that doesn't count toward the
    // bill and isn't refunded whole. A partly refunded one has isReturn 0 and is still found. The
    // dates limit when it was ordered, not when guests are due.
    QStringList terms{kNotRefund, QStringLiteral("COALESCE(isPayGath, 0) = 0"), QStringLiteral("COALESCE(isReturn, 0) = 0"),
                      QStringLiteral("ODate >= :from"), QStringLiteral("ODate <= :to")};
    core::Params params{{QStringLiteral(":from"), s.from}, {QStringLiteral(":to"), s.to}};
    auto contains = [&](const QString& typed, const char* column) {
        // A blank field adds no condition, so with all four blank the search returns everything in
        // the date range.
        if (typed.trimmed().isEmpty())
            return;
        // The parameter count makes each name unique. With :from and :to already there, the first
        // filled field gets :p2 and the next :p3.
        const QString ph = QStringLiteral(":p%1").arg(params.size());
        // The column is put in lower case, so the pattern has to be in lower case as well and use
        // ! as its escape sign. Column names come from the calls below, and typed text goes in as
        // a parameter.
        terms << QStringLiteral("LOWER(COALESCE(%1, '')) LIKE %2 ESCAPE '!'").arg(QString::fromLatin1(column), ph);
        params.append({ph, containsPattern(typed.trimmed())});
    };
    contains(s.CNo, "CNo");
    contains(s.C_ID, "C_ID");
    contains(s.CName, "CName");
    contains(s.Tel, "Tel");
    return db.query(QStringLiteral("SELECT Aut_ID, DPay, CNo, C_ID, CName, ODate, Tel, isFinish, GathName FROM C_Order "
                                   "WHERE %1 ORDER BY ODate, Aut_ID")
                        .arg(terms.join(QStringLiteral(" AND "))),
                    params);
}

Rows listRefunds(Db& db, const QDateTime& from, const QDateTime& to)
{
    // Refunds are selected by their own date and come newest first, with the key deciding between
    // equal times. CBNo names the reservation each belongs to.
    return db.query(QStringLiteral("SELECT Aut_ID, CNo, ODate, operator, C_ID, DPay, CBNo, CType, CName, Tel, Remark, "
                                   "GathName FROM C_Order WHERE IOType = -1 AND isReturn = 1 "
                                   "AND COALESCE(isPayGath, 0) = 0 AND ODate >= :from AND ODate <= :to "
                                   "ORDER BY ODate DESC, Aut_ID DESC"),
                    {{":from", from}, {":to", to}});
}

ReservationHeader newRefund(Db& db, const Row& reservation, const ReservationContext& ctx, const QDateTime& now)
{
    ReservationHeader h;
    // Draws a number but writes no refund row; that is left to SaveRefund.
    h.CNo = numberOf(db, ctx);
    h.ODate = now;
    h.DDate = QDateTime(now.date(), QTime(12, 0));
    h.operatorName = ctx.operatorName;
    h.GathName = ctx.operatorName;
    h.GathUID = ctx.operatorKey;
    h.CType = kRefundType;
    h.isReturn = true;
    // This link has to be set before the amount is worked out, because refundedOf finds earlier
    // refunds by it.
    h.CBNo = reservation.text(QStringLiteral("CNo"));
    // What earlier refunds left of the deposit.
    h.DPay = reservation.money(QStringLiteral("DPay")) - refundedOf(db, h.CBNo);
    h.CName = reservation.text(QStringLiteral("CName"));
    h.Tel = reservation.text(QStringLiteral("Tel"));
    return h;
}

qint64 SaveRefund(Db& db, const ReservationHeader& refund, const ReservationContext& ctx)
{
    core::CheckRight(core::kRightSave, ctx.mask, true, ctx.program);
    // Amounts are entered as positive numbers. A negative one would lower the refunded total and
    // so raise the deposit that seems to be held.
    if (refund.DPay.isZero())
        throw core::UserError::numbered(QStringLiteral("1148"), ctx.program);
    if (refund.DPay.isNegative())
        throw core::UserError(QStringLiteral("退订金额不能小于0。"));
    requireNumber(refund.CNo);
    core::Transaction tx(db);
    // This read only finds the row to lock. Its DPay is not used, because it may change before the
    // lock is taken.
    const auto order = db.one(QStringLiteral("SELECT Aut_ID, DPay FROM C_Order WHERE CNo = :c AND %1 ORDER BY Aut_ID")
                                  .arg(kNotRefund),
                              {{":c", refund.CBNo}});
    if (!order)
        throw core::UserError(QStringLiteral("原订单 %1 不存在。").arg(refund.CBNo));
    const qint64 orderKey = order->integer(QStringLiteral("Aut_ID"));
    // Taken only while the deposit is still held and does not count toward the bill: two
    // stations refunding it wait for each other here, and what the second one reads below
    // includes the first one's refund.
    if (db.exec(QStringLiteral("UPDATE C_Order SET isReturn = isReturn WHERE Aut_ID = :k AND COALESCE(isReturn, 0) = 0 "
                               "AND COALESCE(isPayGath, 0) = 0"),
                {{":k", orderKey}})
        == 0)
        throw core::ConflictError(QStringLiteral("原订单 %1 的订金已退订或计入消费，不能再退。").arg(refund.CBNo));
    // Read again under the lock, so that a save of the form which changed the deposit meanwhile is
    // taken into account.
    const Money deposit = Money::fromVariant(db.scalar(QStringLiteral("SELECT DPay FROM C_Order WHERE Aut_ID = :k"), {{":k", orderKey}}));
    const Money left = deposit - refundedOf(db, refund.CBNo);
    // Measured against what earlier refunds left. With 300 left, 350 is refused; a remainder below
    // zero is shown in the message as 0.
    if (refund.DPay > left)
        throw core::UserError(QStringLiteral("退订金额 %1 超过原订单剩余的订金 %2。")
                                  .arg(refund.DPay.toString(2), (left.isNegative() ? Money() : left).toString(2)));
    // Only a deposit paid back whole is refunded: the rest of a partial refund stays to be
    // refunded later, and keeps the reservation from being deleted.
    if (refund.DPay == left)
        db.exec(QStringLiteral("UPDATE C_Order SET isReturn = 1 WHERE Aut_ID = :k"), {{":k", orderKey}});
    // The amount is stored as a positive DPay and IOType -1 makes the row a refund. With isReturn
    // 1 and isPayGath 0 it appears in listRefunds, and through CBNo it counts in refundedOf.
    const qint64 key = db.insertRow(QStringLiteral("C_Order"),
                                    {{QStringLiteral("CNo"), refund.CNo},
                                     {QStringLiteral("C_ID"), refund.C_ID},
                                     {QStringLiteral("CType"), kRefundType},
                                     {QStringLiteral("CName"), refund.CName},
                                     {QStringLiteral("Tel"), refund.Tel},
                                     {QStringLiteral("ODate"), refund.ODate},
                                     {QStringLiteral("DDate"), refund.DDate},
                                     {QStringLiteral("Remark"), refund.Remark},
                                     {QStringLiteral("DPay"), money(refund.DPay)},
                                     {QStringLiteral("Status"), 0},
                                     {QStringLiteral("isFinish"), 0},
                                     {QStringLiteral("operator"), refund.operatorName},
                                     {QStringLiteral("GathUID"), orNull(refund.GathUID)},
                                     {QStringLiteral("GathName"), refund.GathName},
                                     {QStringLiteral("isPayGath"), 0},
                                     {QStringLiteral("isReturn"), 1},
                                     {QStringLiteral("IOType"), -1},
                                     {QStringLiteral("CBNo"), refund.CBNo}},
                                    QStringLiteral("Aut_ID"));
    tx.commit();
    return key;
}

Money creditedDeposit(Db& db, qint64 reservationKey)
{
    const auto order = db.one(QStringLiteral("SELECT CNo, DPay, isPayGath, isReturn FROM C_Order WHERE Aut_ID = :k"),
                              {{":k", reservationKey}});
    // Nothing is credited if the reservation is missing, its deposit doesn't count toward the
    // bill, or it was refunded whole.
    if (!order || !order->flag(QStringLiteral("isPayGath")) || order->flag(QStringLiteral("isReturn")))
        return {};
    // Refunds already booked reduce the credit: 500 less 200 credits 300. The result is never
    // below zero, so it can't add to a bill.
    const Money held = order->money(QStringLiteral("DPay")) - refundedOf(db, order->text(QStringLiteral("CNo")));
    return held.isNegative() ? Money() : held;
}

void deleteRefund(Db& db, qint64 refundKey, const ReservationContext& ctx)
{
    core::CheckRight(core::kRightSave, ctx.mask, true, ctx.program);
    core::Transaction tx(db);
    // The IOType condition keeps an ordinary reservation from being deleted through its key here.
    // CBNo must be read now, while the row still exists.
    const auto refund = db.one(QStringLiteral("SELECT CBNo FROM C_Order WHERE Aut_ID = :k AND IOType = -1"), {{":k", refundKey}});
    if (!refund)
        throw core::ConflictError(QStringLiteral("此退订记录已不存在。"));
    // The deposit is held again in part at least, so it is no longer refunded whole.
    db.exec(QStringLiteral("UPDATE C_Order SET isReturn = 0 WHERE CNo = :c AND %1").arg(kNotRefund),
            {{":c", refund->text(QStringLiteral("CBNo"))}});
    db.exec(QStringLiteral("DELETE FROM C_Order WHERE Aut_ID = :k AND IOType = -1"), {{":k", refundKey}});
    tx.commit();
}

} // namespace tableservice
