/*
 * Takes a table from what the form shows to a saved bill. A draft is loaded together with the
 * state its tables were seen in, is changed in memory by the banquet, seat and client functions,
 * and is written by saveOpenBill in one transaction. The seen states tie both ends together: the
 * save locks the bill and then the tables, compares them with what was seen, and throws when one
 * has moved. Up to that point the database is only read.
 */
#include "tableservice/logic/OpenBill.h"

#include "core/logic/Errors.h"
#include "core/logic/LimitedSale.h"
#include "tableservice/logic/BillLock.h"
#include "tableservice/logic/ReservationForm.h"

#include <QMap>
#include <QSet>

namespace tableservice {

using core::Db;
using core::Row;
using core::Rows;
using core::SeenTable;

namespace {

// This text marks a further seat of one table. setSeatRows writes it and takesTable tests for it,
// so both must use the same value.
const QString kSeatType = QStringLiteral("多席");

// Reserved counts along with free, so that a table held for a booking can still be opened.
bool takesFreeTable(int iType)
{
    return iType == core::RoomFree || iType == core::RoomReserved;
}

// The table of the code, when exactly one row carries it: a code that several rows carry
// names no table to open or take.
core::TableRow onlyTable(Db& db, const QString& R_ID)
{
    core::TableRow t = core::readTable(db, R_ID);
    if (t.found && db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE R_ID = :r"), {{":r", R_ID}}).toInt() != 1)
        return {};
    return t;
}

// A table that was not found becomes nothing(), which sameTable never accepts as a match and
// takesTable never takes.
SeenTable seenOf(const core::TableRow& t)
{
    return t.found ? t.seen() : SeenTable::nothing();
}

// These columns are written by a new bill and by an edit alike. The number, X_Date, TCWay,
// OpenUser and isFinish are left out because only the opening sets them; put here, they would be
// rewritten by each edit.
core::Params headerValues(const BillHeader& h)
{
    return {{QStringLiteral("R_ID"), h.R_ID},
            {QStringLiteral("R_Name"), h.R_Name},
            {QStringLiteral("X_ID"), h.X_ID},
            {QStringLiteral("C_Name"), h.C_Name},
            {QStringLiteral("MNum"), h.MNum},
            {QStringLiteral("Remark"), h.Remark},
            {QStringLiteral("V_ID"), h.V_ID},
            {QStringLiteral("CAut_ID"), keyOrNull(h.CAut_ID)},
            {QStringLiteral("tcB_EmployeeAut_ID"), keyOrNull(h.tcB_EmployeeAut_ID)},
            {QStringLiteral("disFAAut_ID"), keyOrNull(h.disFAAut_ID)},
            {QStringLiteral("B_XFAut_ID"), keyOrNull(h.B_XFAut_ID)}};
}

// Thrown before the commit, so what the save has written so far is given up with the transaction.
[[noreturn]] void refuseTaken(const QString& R_ID)
{
    throw core::ConflictError(
        QStringLiteral("房台 %1 的状态刚被其他站点改变，本次操作已撤销，请刷新后重试。").arg(R_ID));
}

// A null QString would be bound as SQL NULL, and a comparison with NULL is never true. Texts pass
// through here before they are compared with a column read through COALESCE(..., '').
QString bound(const QString& s)
{
    return s.isNull() ? QString("") : s;
}

// The table as it stands now; codes carried by no row or by several are no table.
SeenTable tableNow(Db& db, const QString& R_ID)
{
    return seenOf(onlyTable(db, R_ID));
}

// Two missing tables are not the same table: if either side saw nothing the answer is false, so a
// code that names no table cannot be opened. Otherwise both the state and the bill number must
// agree; a table freed and opened again for another bill differs in its number even though its
// state is the same.
bool sameTable(const SeenTable& now, const SeenTable& seen)
{
    return !now.nothingSeen && !seen.nothingSeen && now.iType == seen.iType && bound(now.bno) == bound(seen.bno);
}

// Seats of one table and codes carried by several rows are no table to take; a table the
// screen showed in use (or already this bill's) is left as it is.
bool takesTable(const BanquetTable& room)
{
    // The state that was seen decides, not the present one: a table seen free is meant to be
    // taken, and the save then refuses if it has moved since.
    return room.TName != kSeatType && !room.seen.nothingSeen && takesFreeTable(room.seen.iType);
}

// A new party sits down only while the host's bill is open, and the host cannot be settled
// or moved until the party is saved.
void lockHostBill(Db& db, const QString& hostBNo)
{
    // Key 0 covers both a host bill that does not exist and one that is finished.
    const qint64 host = openBillKey(db, hostBNo);
    if (host == 0)
        throw core::ConflictError(kChangedMeanwhile);
    lockOpenBill(db, host);
}

// A side table goes to state 7 by a direct write (the state machine keeps 7 to itself), but
// only while it still stands as the screen showed it.
void takeSideTable(Db& db, const BanquetTable& room, const QString& BNo, const QString& mainCode,
                   const core::RoomStatusOptions& opts)
{
    // The expected state and bill number are part of the update's condition, so test and write are
    // one step. A NULL state is compared as 0 and a NULL number as an empty text. Any count other
    // than one row refuses the whole save.
    const int changed = db.updateRow(QStringLiteral("B_CRoom"),
                                     {{QStringLiteral("isGroup"), 1},
                                      {QStringLiteral("BNo"), BNo},
                                      {QStringLiteral("iType"), int(core::RoomBanquetSide)},
                                      {QStringLiteral("GR_ID"), mainCode}},
                                     {{QStringLiteral("R_ID"), room.R_ID}},
                                     QStringLiteral("COALESCE(iType, 0) = :st AND COALESCE(BNo, '') = :sb"),
                                     {{":st", room.seen.iType}, {":sb", bound(room.seen.bno)}});
    if (changed != 1)
        refuseTaken(room.R_ID);
    if (opts.redrawBoards)
        core::BoardNotifier::instance().tableChanged(room.R_ID);
}

// A side table taken off a banquet leaves it only while it still serves this bill as its
// side table; one that has moved on meanwhile is not this bill's to free.
void freeSideTable(Db& db, const BanquetTable& room, const QString& BNo, const QString& mainCode,
                   const core::RoomStatusOptions& opts)
{
    // The condition asks for the side state, this bill's number and this main table's code
    // together. The flags are cleared along with the state so that the next party does not inherit
    // them. Unlike in takeSideTable, a count of 0 is accepted quietly: the table already serves
    // something else and the banquet merely lets go of it.
    const int changed = db.updateRow(
        QStringLiteral("B_CRoom"),
        {{QStringLiteral("BNo"), QStringLiteral("")}, {QStringLiteral("iType"), int(core::RoomFree)},
         {QStringLiteral("isGroup"), 0}, {QStringLiteral("GR_ID"), QStringLiteral("")},
         {QStringLiteral("isCheck"), 0}, {QStringLiteral("isFCheck"), 0}, {QStringLiteral("isMorning"), 0},
         {QStringLiteral("isMessage"), 0}, {QStringLiteral("isMoveGo"), 0}, {QStringLiteral("isClear"), 0},
         {QStringLiteral("isLock"), 0}},
        {{QStringLiteral("R_ID"), room.R_ID}},
        QStringLiteral("iType = :side AND COALESCE(BNo, '') = :b AND COALESCE(GR_ID, '') = :g"),
        {{":side", int(core::RoomBanquetSide)}, {":b", bound(BNo)}, {":g", bound(mainCode)}});
    if (changed > 0 && opts.redrawBoards)
        core::BoardNotifier::instance().tableChanged(room.R_ID);
}

// These columns are copied under the same name, so each of them must exist in C_OrderMenu and in
// XFDetail. The bill key, YPrice, DYPrice, disCount and XDate are missing here because
// copyPreOrderedDishes sets them itself; a name in both places would be given twice in the insert.
const QStringList kCopiedLineColumns = {
    QStringLiteral("B_ChuPinAut_ID"), QStringLiteral("No"), QStringLiteral("B_CRoomAut_ID"),
    QStringLiteral("R_ID"), QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Unit"),
    QStringLiteral("SPrice"), QStringLiteral("disFA"), QStringLiteral("disMemo"), QStringLiteral("JGWay"),
    QStringLiteral("JPrice"), QStringLiteral("AddPrice"), QStringLiteral("Amount"), QStringLiteral("TuiAmount"),
    QStringLiteral("SongAmount"), QStringLiteral("FeiAmount"), QStringLiteral("ChuPinAmount"),
    QStringLiteral("NoCPAmount"), QStringLiteral("YTotal"), QStringLiteral("Total"), QStringLiteral("TypeName"),
    QStringLiteral("Operator"), QStringLiteral("tcEAut_ID"), QStringLiteral("TCEName"), QStringLiteral("Remark"),
    QStringLiteral("Remark1"), QStringLiteral("UnitRate")};

// Pre-ordered dishes become the bill's first lines. A limited dish that no longer fits keeps
// its line (the guests ordered it in advance) but books nothing.
int copyPreOrderedDishes(Db& db, qint64 orderKey, qint64 billKey, const QDateTime& now)
{
    const Rows menu = db.query(QStringLiteral("SELECT * FROM C_OrderMenu WHERE C_OrderAut_ID = :k ORDER BY Aut_ID"),
                               {{":k", orderKey}});
    for (const Row& m : menu) {
        core::Money quantity = m.money(QStringLiteral("Amount"));
        core::CheckLimitedSale(db, m.text(QStringLiteral("C_ID")), quantity);
        core::Params values{{QStringLiteral("XFMasterAut_ID"), billKey}};
        for (const QString& c : kCopiedLineColumns)
            values.append({c, m.value(c)});
        // The gross and discount totals are taken from the price before discount, so the copy
        // carries the list price there too; a rate left empty would read as everything off.
        const QVariant price = m.value(QStringLiteral("SPrice"));
        values.append({QStringLiteral("YPrice"), price});
        values.append({QStringLiteral("DYPrice"), price});
        const core::Money rate = m.money(QStringLiteral("disCount"));
        // A rate of 0.85 is copied as it stands, while 0 or a negative rate becomes 1, which is
        // the full price.
        values.append({QStringLiteral("disCount"),
                       (rate.isZero() || rate.isNegative() ? core::Money::fromInt(1) : rate).toVariant()});
        values.append({QStringLiteral("XDate"), now});
        db.insertRow(QStringLiteral("XFDetail"), values);
    }
    // The count includes limited dishes that booked nothing, since their lines were written too.
    // The save uses it to decide whether the table moves on to the ordered state.
    return int(menu.size());
}

} // namespace

// The row must carry all the columns named here, as the SELECT * in loadOpenBill provides.
BillHeader headerOf(const Row& r)
{
    BillHeader h;
    h.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    h.BNo = r.text(QStringLiteral("BNo"));
    h.R_ID = r.text(QStringLiteral("R_ID"));
    h.R_Name = r.text(QStringLiteral("R_Name"));
    h.X_ID = r.text(QStringLiteral("X_ID"));
    h.C_Name = r.text(QStringLiteral("C_Name"));
    h.MNum = int(r.integer(QStringLiteral("MNum")));
    h.Remark = r.text(QStringLiteral("Remark"));
    h.V_ID = r.text(QStringLiteral("V_ID"));
    h.CAut_ID = r.integer(QStringLiteral("CAut_ID"));
    h.tcB_EmployeeAut_ID = r.integer(QStringLiteral("tcB_EmployeeAut_ID"));
    h.disFAAut_ID = r.integer(QStringLiteral("disFAAut_ID"));
    h.B_XFAut_ID = r.integer(QStringLiteral("B_XFAut_ID"));
    h.TCWay = r.text(QStringLiteral("TCWay"));
    h.OpenUser = r.text(QStringLiteral("OpenUser"));
    h.X_Date = r.dateTime(QStringLiteral("X_Date"));
    return h;
}

// Key 0 means no reference in the structs. It is stored as a typed NULL, not as an id 0.
QVariant keyOrNull(qint64 key)
{
    return key ? QVariant(key) : QVariant(QMetaType::fromType<qlonglong>());
}

// Screens read a table by the same rule the save applies under its locks, so what was seen and
// what is found later can be compared.
SeenTable seeTable(Db& db, const QString& R_ID)
{
    return seenOf(onlyTable(db, R_ID));
}

// What BNo means depends on the call: the host's bill number when shared, the reservation's key as
// text in mode 3, otherwise the bill to edit. A draft that comes back with bill.Aut_ID 0 is a new
// bill, and saveOpenBill tells new from edited by that key alone.
OpenBillDraft loadOpenBill(Db& db, const QString& R_ID, const QString& BNo, bool shared, int mode,
                           const OpenBillOptions& opts)
{
    OpenBillDraft d;
    d.shared = shared;
    d.mode = mode;
    d.table = onlyTable(db, R_ID);
    d.tableFound = d.table.found;
    d.seen = seenOf(d.table);

    QString billNo = BNo;
    if (shared) {
        if (const auto host = db.one(QStringLiteral("SELECT BNo, X_ID FROM XFMaster WHERE BNo = :b ORDER BY Aut_ID"),
                                     {{":b", BNo}})) {
            d.hostBNo = host->text(QStringLiteral("BNo"));
            d.hostCard = host->text(QStringLiteral("X_ID"));
        } else {
            // The number is kept even though no such bill was found; the save then fails in
            // lockHostBill instead of opening a party without a host.
            d.hostBNo = BNo;
        }
        // With the number cleared, the host's header and tables are not loaded for editing, and
        // the draft becomes a bill of its own.
        billNo.clear();
    }
    // In mode 3 the number given is the reservation's key, never a bill.
    if (!billNo.isEmpty() && (mode != 3 || shared)) {
        if (const auto bill = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = :b ORDER BY Aut_ID"),
                                     {{":b", billNo}})) {
            d.bill = headerOf(*bill);
            for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, R_ID, TName, R_Name, isMaster FROM XFRoom "
                                                        "WHERE XFMasterAut_ID = :k ORDER BY Aut_ID"),
                                         {{":k", d.bill.Aut_ID}})) {
                BanquetTable t;
                t.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
                t.R_ID = r.text(QStringLiteral("R_ID"));
                t.TName = r.text(QStringLiteral("TName"));
                t.R_Name = r.text(QStringLiteral("R_Name"));
                t.isMaster = r.flag(QStringLiteral("isMaster"));
                // The state is read from the table itself, not from the stored banquet row. A side
                // table already serving this bill is in the side state, so takesTable leaves it
                // alone when the bill is saved again.
                t.seen = seeTable(db, t.R_ID);
                d.rooms << t;
            }
            d.reservations = db.query(QStringLiteral("SELECT * FROM C_Order WHERE BNo = :b ORDER BY Aut_ID"),
                                      {{":b", d.bill.BNo}});
        }
    }
    // A bill found above stays in the draft, but without its table the save refuses with 1057.
    if (!d.tableFound)
        return d;
    // This also covers a number that no bill carries: the draft starts afresh with an empty BNo,
    // and the save draws a new number.
    if (d.bill.Aut_ID == 0) {
        d.bill = BillHeader{};
        d.bill.X_Date = db.serverNow();
        d.bill.R_ID = R_ID;
        d.bill.R_Name = d.table.TZContent;
        d.bill.disFAAut_ID = opts.disFAAut_ID;
        d.bill.TCWay = opts.TCWay;
        d.bill.OpenUser = opts.operatorName;
        const qint64 type = d.table.fAut_ID;
        // The table's own fAut_ID goes first; the option applies only when the table has none (0).
        d.bill.B_XFAut_ID = type != 0 ? type : opts.XFAut_ID;
    }
    if (mode == 3 && !shared) {
        bool isKey = false;
        // A text that is no whole number finds no reservation. reservationKey then stays 0, and
        // the save opens an ordinary bill without touching C_Order.
        const qint64 key = BNo.toLongLong(&isKey);
        const auto order = isKey ? db.one(QStringLiteral("SELECT * FROM C_Order WHERE Aut_ID = :k"), {{":k", key}})
                                 : std::nullopt;
        if (order) {
            d.reservationKey = key;
            if (d.reservations.isEmpty())
                d.reservations = {*order};
            // The name is taken from the reservation once more when the bill is saved, so a change
            // to it in the form does not last. The two keys are saved as the draft holds them.
            d.bill.C_Name = order->text(QStringLiteral("CName"));
            d.bill.CAut_ID = order->integer(QStringLiteral("CAut_ID"));
            d.bill.tcB_EmployeeAut_ID = order->integer(QStringLiteral("B_EmployeeAut_ID"));
            const Rows others = db.query(QStringLiteral("SELECT R_ID, TName, R_Name FROM C_OrderRoom "
                                                        "WHERE C_OrderAut_ID = :k AND R_ID <> :r ORDER BY Aut_ID"),
                                         {{":k", key}, {":r", R_ID}});
            // A reservation for this table alone leaves rooms empty, which the save treats as a
            // plain opening. Only further tables make it a banquet, and then the form's own table
            // goes in first as the main row.
            if (!others.isEmpty()) {
                BanquetTable main;
                main.R_ID = R_ID;
                main.TName = d.table.TName;
                main.R_Name = d.table.TZContent;
                main.isMaster = true;
                main.seen = d.seen;
                d.rooms << main;
                for (const Row& o : others) {
                    BanquetTable t;
                    t.R_ID = o.text(QStringLiteral("R_ID"));
                    t.TName = o.text(QStringLiteral("TName"));
                    t.R_Name = o.text(QStringLiteral("R_Name"));
                    t.seen = seeTable(db, t.R_ID);
                    d.rooms << t;
                }
            }
        }
    }
    return d;
}

namespace {

// The form's own table as the main row of a banquet that has none yet.
BanquetTable mainRowOf(const OpenBillDraft& draft)
{
    // The row keeps Aut_ID 0, so the save stores it as new. Its state is the one the form was
    // loaded with, not a fresh reading, so a change since then is still noticed.
    BanquetTable main;
    main.R_ID = draft.bill.R_ID;
    main.TName = draft.table.TName;
    main.R_Name = draft.table.TZContent;
    main.isMaster = true;
    main.seen = draft.seen;
    return main;
}

} // namespace

// Codes already on the draft are not filtered out here and would be added twice;
// chooseBanquetTables passes only new ones.
void addBanquetTables(Db& db, OpenBillDraft& draft, const QStringList& codes)
{
    if (codes.isEmpty())
        return;
    if (draft.rooms.isEmpty())
        draft.rooms << mainRowOf(draft);
    for (const QString& code : codes) {
        const core::TableRow row = core::readTable(db, code);
        BanquetTable t;
        t.R_ID = code;
        t.TName = row.TName;
        t.R_Name = row.TZContent;
        // tableNow finds nothing for a code that several rows carry. Such a table is listed on the
        // banquet but never taken.
        t.seen = tableNow(db, code);
        draft.rooms << t;
    }
}

// `chosen` is the complete set of side tables, not an addition to it. With main table A1, side
// tables B1 and B2 on the draft and B2 and B3 chosen, B1 is taken off, B2 stays as it is and B3 is
// read and added. The main row stays even when it is not among the chosen.
void chooseBanquetTables(Db& db, OpenBillDraft& draft, const QStringList& chosen)
{
    // The loop runs backwards so that removeAt does not shift rows still to be visited.
    for (qsizetype i = draft.rooms.size() - 1; i >= 0; --i) {
        const BanquetTable& room = draft.rooms[i];
        if (room.isMaster || chosen.contains(room.R_ID))
            continue;
        // Only a stored row has something to undo in the database when the bill is saved. One
        // added in this session just disappears from the draft.
        if (room.Aut_ID != 0)
            draft.removedRooms << room;
        draft.rooms.removeAt(i);
    }
    auto onDraft = [&](const QString& code) {
        for (const BanquetTable& room : std::as_const(draft.rooms))
            if (room.R_ID == code)
                return true;
        return false;
    };
    QStringList added;
    for (const QString& code : chosen) {
        // Skips the form's own table, tables still on the draft and codes that appear twice in the
        // choice.
        if (code == draft.bill.R_ID || onDraft(code) || added.contains(code))
            continue;
        // A stored table taken off and chosen again stays as it was stored.
        bool restored = false;
        for (qsizetype i = 0; i < draft.removedRooms.size(); ++i)
            if (draft.removedRooms[i].R_ID == code) {
                // Taking the row out of removedRooms keeps the save from deleting it and freeing
                // its table. Its Aut_ID comes back with it, so no second banquet row is inserted.
                draft.rooms << draft.removedRooms.takeAt(i);
                restored = true;
                break;
            }
        if (!restored)
            added << code;
    }
    // addBanquetTables returns at once when nothing is to be added, so the main row is supplied
    // here as well. After this call rooms is never empty, and the save takes its banquet branch.
    if (draft.rooms.isEmpty())
        draft.rooms << mainRowOf(draft);
    addBanquetTables(db, draft, added);
}

// `n` counts the first seat too: code A1 with n = 3 gives A1, A1-2 and A1-3, and n of 1 or less
// leaves the main row alone.
void setSeatRows(OpenBillDraft& draft, int n)
{
    draft.rooms.clear();
    const QString code = draft.bill.R_ID;
    BanquetTable first;
    // The type of the first row is the table's code, not the seat marker, so takesTable still lets
    // this row open the real table. The other rows carry the marker and never touch B_CRoom.
    first.R_ID = first.TName = first.R_Name = code;
    first.isMaster = true;
    first.seen = draft.seen;
    draft.rooms << first;
    for (int i = 2; i <= n; ++i) {
        BanquetTable seat;
        seat.R_ID = code + QLatin1Char('-') + QString::number(i);
        seat.TName = kSeatType;
        seat.R_Name = QStringLiteral("一台多席");
        draft.rooms << seat;
    }
}

void applyClient(Db& db, BillHeader& bill, qint64 clientKey, bool cardMode)
{
    const auto c = db.one(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID FROM B_Client "
                                         "WHERE Aut_ID = :k"),
                          {{":k", clientKey}});
    // An unknown client leaves the bill as it was.
    if (!c)
        return;
    bill.C_Name = c->text(QStringLiteral("C_Name"));
    bill.CAut_ID = c->integer(QStringLiteral("Aut_ID"));
    bill.tcB_EmployeeAut_ID = c->integer(QStringLiteral("B_EmployeeAut_ID"));
    // A client without a scheme of their own (0) keeps the one the bill already has, such as the
    // default from the options.
    if (const qint64 scheme = c->integer(QStringLiteral("disFAAut_ID")))
        bill.disFAAut_ID = scheme;
    if (cardMode)
        bill.V_ID = c->text(QStringLiteral("C_ID"));
}

// The texts are filled in with a single arg call, so a percent sign followed by a digit inside a
// type name is not taken for a placeholder. chooserCode reads the code back from this form, so the
// two must change together.
QString ChooserTable::caption() const
{
    return QStringLiteral("%1 (%2)  (%3)").arg(R_ID, TName, QString::number(seats));
}

QString chooserCode(const QString& caption)
{
    // "A1 (Hall)  (8)" gives "A1". The cut is at the first " (", so a code must not contain that
    // itself; a bare code comes back whole.
    const qsizetype at = caption.indexOf(QStringLiteral(" ("));
    return at < 0 ? caption : caption.left(at);
}

// Works from one of two sources: a valid reservation time takes each status from the bookings
// around it, otherwise the tables' present state is used. The filters then apply to either in the
// same way.
QList<ChooserTable> loadChooserTables(Db& db, const ChooserQuery& q)
{
    using State = ChooserQuery::State;
    QMap<QString, int> windowStatus;
    const bool timed = q.reservationTime.isValid();
    if (timed) {
        // orderHour is a scaled number of hours, turned into whole seconds: 1.5 hours gives 5400,
        // and the window reaches that far to both sides of the time. The multiplication comes
        // first so that the integer division does not drop the part of an hour.
        const qint64 half = q.orderHour.raw() * 3600 / core::Money::Scale;
        const core::Rows rows = db.query(QStringLiteral("SELECT IType, CNo, R_ID FROM vwm_StatusRoom "
                                                        "WHERE DDate >= :from AND DDate <= :to"),
                                         {{":from", q.reservationTime.addSecs(-half)},
                                          {":to", q.reservationTime.addSecs(half)}});
        QMap<QString, int> perTable;
        for (const Row& r : rows)
            perTable[r.text(QStringLiteral("R_ID"))] += 1;
        for (const Row& r : rows) {
            const QString code = r.text(QStringLiteral("R_ID"));
            if (perTable.value(code) == 1)
                windowStatus[code] = int(r.integer(QStringLiteral("IType")));
        }
        // A banquet's side tables in the window count as in use, whatever else they hold.
        for (const Row& r : rows)
            if (r.integer(QStringLiteral("IType")) == core::RoomBanquetSide)
                windowStatus[r.text(QStringLiteral("R_ID"))] = core::RoomOpened;
    }
    QList<ChooserTable> out;
    const core::Rows tables = db.query(QStringLiteral("SELECT r.R_ID, r.MNum, r.iType, t.TName FROM B_CRoom r "
                                                      "LEFT JOIN B_CRoomType t ON t.Aut_ID = r.TAut_ID "
                                                      "ORDER BY r.R_ID"));
    for (const Row& r : tables) {
        ChooserTable t;
        t.R_ID = r.text(QStringLiteral("R_ID"));
        t.TName = r.text(QStringLiteral("TName"));
        t.seats = int(r.integer(QStringLiteral("MNum")));
        // A table with no entry in windowStatus answers 0, which is why the free test below
        // compares with 0 when a time is given and with RoomFree when not.
        t.status = timed ? windowStatus.value(t.R_ID) : int(r.integer(QStringLiteral("iType")));
        if (t.R_ID == q.excluded)
            continue;
        if (!q.typeName.isEmpty() && t.TName != q.typeName)
            continue;
        if (!q.codePart.isEmpty() && !t.R_ID.contains(q.codePart, Qt::CaseInsensitive))
            continue;
        const int s = t.status;
        bool keep = true;
        switch (q.state) {
        case State::All: break;
        case State::Free: keep = timed ? s == 0 : s == core::RoomFree; break;
        case State::Reserved: keep = s == core::RoomReserved; break;
        // Reserved tables count as in use here, so they appear under both this choice and
        // Reserved. Side tables found in the time window were mapped to RoomOpened above and are
        // kept as well.
        case State::InUse: keep = s == core::RoomOpened || s == core::RoomReserved || s == core::RoomOrdered
                                  || s == core::RoomServed;
            break;
        }
        if (keep)
            out << t;
    }
    return out;
}

// Answers 0 for an empty number, an unknown one and a finished bill. A NULL isFinish counts as
// open, and among several open bills with the number the oldest key is taken.
qint64 openBillKey(Db& db, const QString& BNo)
{
    if (BNo.isEmpty())
        return 0;
    return db.scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = :b AND COALESCE(isFinish, 0) = 0 "
                                    "ORDER BY Aut_ID"),
                     {{":b", BNo}})
        .toLongLong();
}

bool tableCardInUse(Db& db, const QString& cardNo, const QString& exceptBNo)
{
    // The excluded number must not be bound as NULL: the comparison would then never be true and
    // every card would seem unused. A new bill has no number yet at the time of the check, so it
    // excludes only open bills without one, while an edited bill leaves itself out.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE X_ID = :card AND COALESCE(isFinish, 0) = 0 "
                                    "AND COALESCE(BNo, '') <> :own"),
                     {{":card", cardNo}, {":own", exceptBNo.isNull() ? QString("") : exceptBNo}})
               .toInt() > 0;
}

// Only open parties of this host hold their letter, so one that has finished frees it again. With
// A1-A and A1-C open, the next party gets B.
QChar nextPartyLetter(Db& db, const QString& R_ID, const QString& hostBNo)
{
    QSet<QChar> held;
    for (const Row& r : db.query(QStringLiteral("SELECT NR_ID FROM XFDTRoom WHERE R_ID = :r AND MBNo = :m "
                                                "AND COALESCE(isFinish, 0) = 0"),
                                 {{":r", R_ID}, {":m", hostBNo}})) {
        const QString nr = r.text(QStringLiteral("NR_ID"));
        const QString prefix = R_ID + QLatin1Char('-');
        // Exactly one character may follow the prefix: "A1-B" holds a letter, "A1-B2" does not.
        if (nr.size() == prefix.size() + 1 && nr.startsWith(prefix))
            held.insert(nr.back());
    }
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!held.contains(QLatin1Char(c)))
            return QLatin1Char(c);
    throw core::UserError(QStringLiteral("房台 %1 的搭台已满").arg(R_ID));
}

// The steps depend on their order: locks, comparison with what was seen, card check, header,
// tables, removed tables, pre-ordered dishes, totals, commit. The header's number and key are
// needed by every row written after it, and nothing may be written before the comparison has
// passed. A throw at any step leaves the transaction uncommitted.
OpenBillResult saveOpenBill(Db& db, const OpenBillDraft& draft, const OpenBillOptions& opts)
{
    if (!draft.tableFound)
        throw core::UserError::numbered(QStringLiteral("1057"), opts.program);
    // The save fills in the number, card, name and key on this copy. The caller's draft stays
    // unchanged and learns the number and key from the result.
    BillHeader bill = draft.bill;
    const bool isNew = bill.Aut_ID == 0;

    OpenBillResult result;
    core::Transaction tx(db);
    // The bill first (the one edited, or the host's of a shared table), then the tables: the
    // order every change of a bill takes, so no two stations wait on each other in a circle.
    if (!isNew)
        lockOpenBill(db, bill.Aut_ID, QStringLiteral("此单已被其他站点结账或删除，本次修改未保存。"));
    else if (draft.shared)
        lockHostBill(db, draft.hostBNo);
    // The bill's own table is locked for an edit too. Removed tables are added without the
    // takesTable test, because they were seen in use by this bill and it would leave them out.
    QStringList tables{bill.R_ID};
    for (const BanquetTable& room : draft.rooms)
        if (takesTable(room))
            tables << room.R_ID;
    for (const BanquetTable& room : draft.removedRooms)
        tables << room.R_ID;
    lockTables(db, tables);

    // What the form showed is compared with the tables as they stand now, before anything is
    // written: a board that was behind opens nothing.
    if (isNew && draft.shared) {
        // Only the bill number is compared for a shared table. It is in use by the host, and its
        // state may move on while the same bill stays on it.
        if (tableNow(db, bill.R_ID).bno != bound(draft.seen.bno))
            refuseTaken(bill.R_ID);
    } else if (isNew) {
        // The table must have been seen free or reserved and still be exactly so. An edited bill
        // skips this test, since its own table is in use by itself.
        if (!takesFreeTable(draft.seen.iType) || !sameTable(tableNow(db, bill.R_ID), draft.seen))
            refuseTaken(bill.R_ID);
    }
    // Only the tables about to be taken are compared. Those seen in use are not written by the
    // loop that takes tables, so a change there does not refuse the save.
    for (const BanquetTable& room : draft.rooms)
        if (takesTable(room) && !sameTable(tableNow(db, room.R_ID), room.seen))
            refuseTaken(room.R_ID);

    if (opts.ReCardNo && !bill.X_ID.isEmpty()) {
        // Another station's bill not yet committed is invisible to the check below, so every
        // check of a card waits here for the one before it to end.
        lockTableCards(db);
        if (tableCardInUse(db, bill.X_ID, bill.BNo))
            throw core::UserError::numbered(QStringLiteral("1095"), opts.program);
    }
    // One reading of the server's clock serves the copied dishes and, when the draft has no valid
    // X_Date, the bill.
    const QDateTime now = db.serverNow();
    std::optional<Row> order;
    if (isNew) {
        // A number drawn inside the transaction goes back with it when the opening is refused.
        if (bill.BNo.isEmpty())
            bill.BNo = core::GetBillNo(db, QStringLiteral("XFMaster"), QStringLiteral("BNo"), 0, opts.numbering);
        // Has to follow the drawing of the number, which it uses as the card.
        if (bill.X_ID.isEmpty() && opts.cardFromNumber)
            bill.X_ID = bill.BNo;
        if (draft.mode == 3 && !draft.shared && draft.reservationKey != 0) {
            // The row is read for the guest's name, but the condition on isFinish in the update
            // below decides between two stations: the second one changes 0 rows and is refused.
            order = db.one(QStringLiteral("SELECT * FROM C_Order WHERE Aut_ID = :k"), {{":k", draft.reservationKey}});
            // Guests arrive once: a reservation another station has already seated is not seated again.
            const int changed = db.updateRow(QStringLiteral("C_Order"),
                                             {{QStringLiteral("BNo"), bill.BNo}, {QStringLiteral("isFinish"), 1}},
                                             {{QStringLiteral("Aut_ID"), draft.reservationKey}},
                                             QStringLiteral("COALESCE(isFinish, 0) = 0"));
            if (!order || changed != 1)
                throw core::ConflictError(
                    QStringLiteral("此预订的客人已由其他站点开台，本次操作已撤销，请刷新后重试。"));
            bill.C_Name = order->text(QStringLiteral("CName"));
        }
        core::Params values = headerValues(bill);
        values.append({QStringLiteral("BNo"), bill.BNo});
        // The time the form was loaded with is kept; the present time only fills in for an invalid
        // one.
        values.append({QStringLiteral("X_Date"), bill.X_Date.isValid() ? bill.X_Date : now});
        values.append({QStringLiteral("TCWay"), bill.TCWay});
        values.append({QStringLiteral("OpenUser"), bill.OpenUser});
        values.append({QStringLiteral("isFinish"), 0});
        // Read after the reservation was taken: a deposit refunded meanwhile is not credited.
        if (order)
            values.append({QStringLiteral("Pay"), creditedDeposit(db, draft.reservationKey).toVariant()});
        // The generated key is asked for because the banquet rows and the copied dishes refer to
        // it.
        bill.Aut_ID = db.insertRow(QStringLiteral("XFMaster"), values, QStringLiteral("Aut_ID"));
    } else {
        db.updateRow(QStringLiteral("XFMaster"), headerValues(bill), {{QStringLiteral("Aut_ID"), bill.Aut_ID}});
    }
    result.BNo = bill.BNo;
    result.Aut_ID = bill.Aut_ID;

    // Set once this save has put the bill's own table into the opened state. The later step to
    // ordered needs it, because draft.seen no longer describes the table by then.
    bool mainOpened = false;
    // Without banquet rows there are three cases: a new bill opens its table, a new party at a
    // shared table is entered in XFDTRoom, and an edit leaves the tables alone.
    if (draft.rooms.isEmpty()) {
        if (isNew && !draft.shared) {
            core::SetRoomStatus(db, bill.R_ID, core::KindState, core::RoomOpened, bill.BNo, draft.seen, opts.rooms);
            mainOpened = true;
        }
        // The table itself is not written here: it goes on carrying the host's bill, and the
        // parties are told apart only by their XFDTRoom rows.
        if (draft.shared && isNew) {
            const int tableState = db.scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = :r ORDER BY Aut_ID"),
                                             {{":r", bill.R_ID}})
                                       .toInt();
            const int hostRows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDTRoom WHERE R_ID = :r AND MBNo = :m"),
                                           {{":r", bill.R_ID}, {":m", draft.hostBNo}})
                                     .toInt();
            // When the first party joins, the host gets its own row as letter A, with its number
            // as both BNo and MBNo. This must come before the letter is chosen: on table A1 the
            // host becomes A1-A and the newcomer A1-B.
            if (hostRows == 0)
                db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) "
                                       "VALUES (:r, :nr, :m, :m, :x, :t, 0)"),
                        {{":r", bill.R_ID}, {":nr", bill.R_ID + QStringLiteral("-A")}, {":m", draft.hostBNo},
                         {":x", draft.hostCard}, {":t", tableState}});
            const QChar letter = nextPartyLetter(db, bill.R_ID, draft.hostBNo);
            db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) "
                                   "VALUES (:r, :nr, :b, :m, :x, :t, 0)"),
                    {{":r", bill.R_ID}, {":nr", bill.R_ID + QLatin1Char('-') + letter}, {":b", bill.BNo},
                     {":m", draft.hostBNo}, {":x", bill.X_ID}, {":t", int(core::RoomOpened)}});
        }
    } else {
        bool sideTaken = false;
        for (const BanquetTable& room : draft.rooms) {
            // Rows loaded from the bill have a key and are not inserted again. Extra seats and
            // tables seen in use do get a banquet row, but the test below stops them before the
            // table is written.
            if (room.Aut_ID == 0)
                db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, TName, R_Name, isMaster) "
                                       "VALUES (:k, :b, :r, :t, :n, :m)"),
                        {{":k", bill.Aut_ID}, {":b", bill.BNo}, {":r", room.R_ID}, {":t", room.TName},
                         {":n", room.R_Name}, {":m", room.isMaster ? 1 : 0}});
            if (!takesTable(room))
                continue;
            if (room.isMaster) {
                core::SetRoomStatus(db, room.R_ID, core::KindState, core::RoomOpened, bill.BNo, room.seen, opts.rooms);
                // The group flag is a second write, tied to the bill number so that it reaches the
                // table only once it carries this bill.
                db.updateRow(QStringLiteral("B_CRoom"), {{QStringLiteral("isGroup"), 1}},
                             {{QStringLiteral("R_ID"), room.R_ID}, {QStringLiteral("BNo"), bill.BNo}});
                if (room.R_ID == bill.R_ID)
                    mainOpened = true;
            } else {
                // The bill's own table code is stored as GR_ID, the same value freeSideTable later
                // asks for when the table is taken off.
                takeSideTable(db, room, bill.BNo, bill.R_ID, opts.rooms);
                sideTaken = true;
            }
        }
        // An open bill that grows into a banquet marks its own table as the group's, as long
        // as the table still carries it.
        if (!isNew && sideTaken)
            db.updateRow(QStringLiteral("B_CRoom"), {{QStringLiteral("isGroup"), 1}},
                         {{QStringLiteral("R_ID"), bill.R_ID}, {QStringLiteral("BNo"), bill.BNo}});
    }
    for (const BanquetTable& room : draft.removedRooms) {
        // A row that was never stored has nothing to delete, and the main table cannot be taken
        // off its own banquet.
        if (room.Aut_ID == 0 || room.isMaster)
            continue;
        // The bill's key is part of the condition, so a row that belongs to another bill is not
        // deleted.
        db.exec(QStringLiteral("DELETE FROM XFRoom WHERE Aut_ID = :a AND XFMasterAut_ID = :k"),
                {{":a", room.Aut_ID}, {":k", bill.Aut_ID}});
        freeSideTable(db, room, bill.BNo, bill.R_ID, opts.rooms);
    }

    if (isNew && order) {
        // `order` is set only for a new, unshared bill made from a reservation, so an edit never
        // copies the dishes a second time.
        result.linesCopied = copyPreOrderedDishes(db, draft.reservationKey, bill.Aut_ID, now);
        // A reservation without dishes leaves the table merely opened. With dishes, the state
        // expected before the change is opened under this bill's number if this save opened the
        // table, and otherwise none is given.
        if (result.linesCopied > 0)
            core::SetRoomStatus(db, bill.R_ID, core::KindState, core::RoomOrdered, bill.BNo,
                                mainOpened ? SeenTable{core::RoomOpened, bill.BNo} : SeenTable::nothing(), opts.rooms);
    }
    // The copied dishes and the deposit are in the totals by the time anyone can see the bill.
    if (draft.mode == 3 && isNew)
        core::RecalcBill(db, bill.BNo, opts.recalc, opts.recalcCopy);
    tx.commit();
    return result;
}

} // namespace tableservice
