#include "core/logic/RoomStatus.h"

#include "core/logic/Columns.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace core {

namespace {

// A freed table carries no bill and none of the seven status flags the board shows.
Params freedTable()
{
    return {{QStringLiteral("BNo"), QStringLiteral("")}, {QStringLiteral("isCheck"), 0},
            {QStringLiteral("isFCheck"), 0},             {QStringLiteral("isMorning"), 0},
            {QStringLiteral("isMessage"), 0},            {QStringLiteral("isMoveGo"), 0},
            {QStringLiteral("isClear"), 0},              {QStringLiteral("isLock"), 0},
            {QStringLiteral("iType"), int(RoomFree)}};
}

// A freed table also leaves the banquet it was part of.
Params freedFromBanquet()
{
    Params p = freedTable();
    p.append({QStringLiteral("isGroup"), 0});
    p.append({QStringLiteral("GR_ID"), QStringLiteral("")});
    return p;
}

// A null QString binds as SQL NULL, which equals nothing; an empty bill number is compared
// as the empty text that COALESCE gives.
QString bound(const QString& s)
{
    return s.isNull() ? QString("") : s;
}

// The table's own columns as readTable hands them out; the kind's name is joined.
const Columns<TableRow> kTableColumns = {
    {QStringLiteral("Aut_ID"), &TableRow::id, ColumnUse::Key},
    {QStringLiteral("R_ID"), &TableRow::R_ID},
    {QStringLiteral("TZContent"), &TableRow::TZContent},
    {QStringLiteral("TAut_ID"), &TableRow::TAut_ID},
    {QStringLiteral("TName"), &TableRow::TName, ColumnUse::Joined},
    {QStringLiteral("fAut_ID"), &TableRow::fAut_ID},
    {QStringLiteral("MNum"), &TableRow::MNum},
    {QStringLiteral("iType"), &TableRow::iType},
    {QStringLiteral("BNo"), &TableRow::BNo},
    {QStringLiteral("isGroup"), &TableRow::isGroup},
    {QStringLiteral("GR_ID"), &TableRow::GR_ID},
};

TableRow firstTableWhere(Db& db, const QString& column, const QString& value)
{
    const auto r = db.one(QStringLiteral("SELECT %1, t.TName FROM B_CRoom r LEFT JOIN B_CRoomType t "
                                         "ON t.Aut_ID = r.TAut_ID WHERE r.%2 = :v ORDER BY r.Aut_ID")
                              .arg(selectList(kTableColumns, QStringLiteral("r")), column),
                          {{":v", value}});
    if (!r)
        return {};
    TableRow t = fromRow(*r, kTableColumns);
    t.found = true;
    return t;
}

[[noreturn]] void refuse(const QString& rid)
{
    throw ConflictError(QStringLiteral("房台 %1 的状态刚被其他站点改变，本次操作已撤销，请刷新后重试。")
                            .arg(rid));
}

// Writes the table row only while it still holds the state and bill this call read, so a
// change made by another station in between is never overwritten.
void updateTable(Db& db, const QString& rid, const TableRow& seen, const Params& values)
{
    const int changed = db.updateRow(QStringLiteral("B_CRoom"), values, {{QStringLiteral("Aut_ID"), seen.id}},
                                     QStringLiteral("COALESCE(iType, 0) = :seenType AND COALESCE(BNo, '') = :seenBno"),
                                     {{QStringLiteral(":seenType"), seen.iType},
                                      {QStringLiteral(":seenBno"), bound(seen.BNo)}});
    if (changed == 0)
        refuse(rid);
}

// A single status flag does not depend on the state, so it is set without comparing.
void setFlags(Db& db, const TableRow& t, const Params& flags)
{
    db.updateRow(QStringLiteral("B_CRoom"), flags, {{QStringLiteral("Aut_ID"), t.id}});
}

// The first sub-bill row of a shared table that carries this bill, or id 0.
qint64 firstSubBill(Db& db, const QString& bno)
{
    return db.scalar(QStringLiteral("SELECT Aut_ID FROM XFDTRoom WHERE BNo = :bno ORDER BY Aut_ID"),
                     {{":bno", bno}})
        .toLongLong();
}

void setSubBillState(Db& db, qint64 subId, RoomState state)
{
    db.updateRow(QStringLiteral("XFDTRoom"), {{QStringLiteral("iType"), int(state)}}, {{QStringLiteral("Aut_ID"), subId}});
}

void setState(Db& db, const QString& rid, const TableRow& t, RoomState state)
{
    updateTable(db, rid, t, {{QStringLiteral("iType"), int(state)}});
}

// Places a reservation on its table, or records why it could not be placed.
void placeReservation(Db& db, const QString& rid, const TableRow& t, const QString& key)
{
    bool isKey = false;
    const qint64 orderId = key.toLongLong(&isKey);
    const std::optional<Row> order =
        isKey ? db.one(QStringLiteral("SELECT Aut_ID, DDate FROM C_Order WHERE Aut_ID = :k"), {{":k", orderId}})
              : std::nullopt;
    if (t.iType == RoomFree) {
        if (order) {
            // A reservation voided or arrived meanwhile (another station, or since the check
            // read it) has nothing left to place.
            const int changed = db.updateRow(QStringLiteral("C_Order"), {{QStringLiteral("Status"), 1}},
                                             {{QStringLiteral("Aut_ID"), orderId}},
                                             QStringLiteral("Status IN (0, 1) AND COALESCE(isFinish, 0) = 0"));
            if (changed == 0)
                return;
        }
        updateTable(db, rid, t, {{QStringLiteral("iType"), int(RoomReserved)}, {QStringLiteral("BNo"), key}});
        return;
    }
    if (t.iType == RoomReserved || !order)
        return;
    // One conflict row per reservation, however often the check runs.
    db.exec(QStringLiteral("INSERT INTO tmp_MDRoom (MDTime, R_ID, orderDate, NowStatus, Remark, BNo) "
                           "SELECT :now, :rid, :ddate, :status, :remark, :key "
                           "WHERE NOT EXISTS (SELECT 1 FROM tmp_MDRoom WHERE BNo = :key)"),
            {{":now", db.serverNow()},
             {":rid", rid},
             {":ddate", order->dateTime(QStringLiteral("DDate"))},
             {":status", QStringLiteral("使用中")},
             {":remark", QStringLiteral("预订安排房台矛盾")},
             {":key", key}});
}

void moveState(Db& db, const QString& rid, const TableRow& t, RoomState state, const QString& bno,
               const RoomStatusOptions& opts)
{
    switch (state) {
    case RoomFree:
        updateTable(db, rid, t, freedTable());
        break;
    case RoomOpened:
        // A table already in use keeps its bill; only a move marker is dropped.
        if (t.iType == RoomFree || t.iType == RoomReserved)
            updateTable(db, rid, t,
                        {{QStringLiteral("iType"), int(RoomOpened)}, {QStringLiteral("BNo"), bno},
                         {QStringLiteral("isMoveGo"), 0}});
        else
            updateTable(db, rid, t, {{QStringLiteral("isMoveGo"), 0}});
        break;
    case RoomReserved:
        placeReservation(db, rid, t, bno);
        if (opts.showConflicts)
            BoardNotifier::instance().alertsWanted(1);
        break;
    case RoomOrdered:
    case RoomServed:
    case RoomBillAsked: {
        const qint64 sub = bno.isEmpty() ? 0 : firstSubBill(db, bno);
        if (sub == 0) {
            setState(db, rid, t, state);
        } else {
            setSubBillState(db, sub, state);
            if (t.BNo == bno)
                setState(db, rid, t, state);
        }
        break;
    }
    case RoomCheckedOut: {
        if (bno.isEmpty()) {
            setState(db, rid, t, state);
            break;
        }
        const qint64 sub = firstSubBill(db, bno);
        if (sub == 0) {
            if (t.BNo == bno)
                setState(db, rid, t, state);
            break;
        }
        setSubBillState(db, sub, state);
        if (opts.waitForOtherParties) {
            const int stillOpen = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDTRoom WHERE R_ID = :rid "
                                                           "AND COALESCE(iType, 0) <> :checkedOut"),
                                            {{":rid", rid}, {":checkedOut", int(RoomCheckedOut)}})
                                      .toInt();
            if (stillOpen > 0)
                break;
        }
        if (t.BNo == bno)
            setState(db, rid, t, state);
        break;
    }
    default:
        break;   // side tables are written by the banquet opening; other values mean nothing
    }
}

// Clears the bill `bno` from the table. Returns false when the table stays shared by other
// parties, in which case the caller refreshes the boards itself.
bool clearBill(Db& db, const QString& rid, const TableRow& t, const QString& bno)
{
    db.exec(QStringLiteral("DELETE FROM XFDTRoom WHERE BNo = :bno"), {{":bno", bno}});
    const Rows parties = db.query(QStringLiteral("SELECT Aut_ID, BNo, iType FROM XFDTRoom WHERE R_ID = :rid "
                                                 "ORDER BY Aut_ID"),
                                  {{":rid", rid}});
    if (parties.size() == 1) {
        // The last party left owns the table alone again.
        const Row& last = parties.first();
        updateTable(db, rid, t,
                    {{QStringLiteral("BNo"), last.text(QStringLiteral("BNo"))},
                     {QStringLiteral("iType"), int(last.integer(QStringLiteral("iType")))}});
        db.exec(QStringLiteral("DELETE FROM XFDTRoom WHERE Aut_ID = :id"),
                {{":id", last.integer(QStringLiteral("Aut_ID"))}});
    }
    if (!parties.isEmpty())
        return false;

    // Side tables of a banquet carry its bill; a table that only kept a stale GR_ID from an
    // earlier banquet and now serves another party is left alone.
    db.updateRow(QStringLiteral("B_CRoom"), freedFromBanquet(), {{QStringLiteral("GR_ID"), rid}},
                 QStringLiteral("COALESCE(BNo, '') = :bno AND R_ID <> :rid"), {{":bno", bno}, {":rid", rid}});

    if (t.BNo != bno)
        return true;   // the table has moved on to another bill
    updateTable(db, rid, t, freedFromBanquet());
    if (t.iType == RoomReserved && !bno.isEmpty()) {
        bool isKey = false;
        const qint64 orderId = bno.toLongLong(&isKey);
        if (isKey)
            db.updateRow(QStringLiteral("C_Order"), {{QStringLiteral("Status"), 3}}, {{QStringLiteral("Aut_ID"), orderId}});
    }
    return true;
}

} // namespace

bool isRoomStateIn(int iType, std::span<const RoomState> states)
{
    for (RoomState s : states)
        if (int(s) == iType)
            return true;
    return false;
}

QString roomStatesSql(std::span<const RoomState> states)
{
    QStringList numbers;
    for (RoomState s : states)
        numbers << QString::number(int(s));
    return numbers.join(QStringLiteral(", "));
}

TableRow readTable(Db& db, const QString& rid)
{
    return firstTableWhere(db, QStringLiteral("R_ID"), rid);
}

TableRow readTableOfBill(Db& db, const QString& bno)
{
    return firstTableWhere(db, QStringLiteral("BNo"), bno);
}

void SetRoomStatus(Db& db, const QString& rid, RoomStatusKind kind, RoomState state, const QString& billNo,
                   const SeenTable& seen, const RoomStatusOptions& opts)
{
    const QString bno = bound(billNo);
    Transaction tx(db);   // joins the caller's; a refusal leaves that one unable to commit
    const TableRow t = readTable(db, rid);
    if (!seen.nothingSeen && (!t.found || t.iType != seen.iType || t.BNo != bound(seen.bno)))
        refuse(rid);
    if (!t.found) {
        tx.commit();   // nothing to change is no reason to spoil the caller's save
        return;
    }

    bool redraw = true;
    switch (kind) {
    case KindState:
        moveState(db, rid, t, state, bno, opts);
        break;
    case KindClear:
        redraw = clearBill(db, rid, t, bno);
        break;
    case KindChecked:
        setFlags(db, t, {{QStringLiteral("isCheck"), 1}, {QStringLiteral("isFCheck"), 0}});
        break;
    case KindFChecked:
        setFlags(db, t, {{QStringLiteral("isFCheck"), 1}, {QStringLiteral("isCheck"), 0}});
        break;
    case KindMorningOn:
        setFlags(db, t, {{QStringLiteral("isMorning"), 1}});
        break;
    case KindMorningOff:
        setFlags(db, t, {{QStringLiteral("isMorning"), 0}});
        break;
    case KindMessage: {
        const bool waiting = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Y_KFMessage WHERE BNo = :bno "
                                                      "AND COALESCE(isCD, 0) = 0"),
                                       {{":bno", bno}})
                                 .toInt()
                             > 0;
        setFlags(db, t, {{QStringLiteral("isMessage"), waiting ? 1 : 0}});
        break;
    }
    case KindMoveGoOn:
        setFlags(db, t, {{QStringLiteral("isMoveGo"), 1}});
        break;
    case KindMoveGoOff:
        setFlags(db, t, {{QStringLiteral("isMoveGo"), 0}});
        break;
    case KindLockOn:
        setFlags(db, t, {{QStringLiteral("isLock"), 1}});
        break;
    case KindLockOff:
        setFlags(db, t, {{QStringLiteral("isLock"), 0}});
        break;
    case KindClearFlagOn:
        setFlags(db, t, {{QStringLiteral("isClear"), 1}});
        break;
    case KindClearFlagOff:
        setFlags(db, t, {{QStringLiteral("isClear"), 0}});
        break;
    default:
        break;
    }
    tx.commit();
    if (redraw && opts.redrawBoards)
        BoardNotifier::instance().tableChanged(rid);
}

namespace {

// The state the open bill `bno` holds at table `t`: the table's own, or its shared party's;
// RoomNoState when the bill is not there.
int stateOfBill(Db& db, const QString& rid, const TableRow& t, const QString& bno)
{
    if (!t.found)
        return RoomNoState;
    if (t.BNo == bno)
        return t.iType;
    const auto party = db.one(QStringLiteral("SELECT iType FROM XFDTRoom WHERE R_ID = :rid AND BNo = :bno ORDER BY Aut_ID"),
                              {{":rid", rid}, {":bno", bno}});
    return party ? int(party->integer(QStringLiteral("iType"))) : int(RoomNoState);
}

bool nothingLeftToServe(Db& db, qint64 billId)
{
    // A set meal's own line is served through its members; it never comes out of the kitchen.
    const Rows lines = db.query(QStringLiteral("SELECT Amount, ChuPinAmount, FeiAmount, TuiAmount "
                                               "FROM XFDetail WHERE XFMasterAut_ID = :id AND COALESCE(isTaoCan, 0) = 0"),
                                {{":id", billId}});
    for (const Row& l : lines) {
        const Money rest = l.money(QStringLiteral("Amount")) - l.money(QStringLiteral("ChuPinAmount"))
                           - l.money(QStringLiteral("FeiAmount")) - l.money(QStringLiteral("TuiAmount"));
        if (rest > Money())
            return false;
    }
    return true;
}

} // namespace

void MarkTableServed(Db& db, const QString& rid, const QString& bno, qint64 billId,
                     const RoomStatusOptions& opts)
{
    Transaction tx(db);
    // The bill first, as every change of a bill takes it: an order saved meanwhile has either
    // committed before (its lines are read below) or waits for this one.
    const bool open = db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = isFinish WHERE Aut_ID = :id "
                                             "AND COALESCE(isFinish, 0) = 0"),
                              {{":id", billId}})
                      == 1;
    if (open && nothingLeftToServe(db, billId)) {
        // Only an ordered bill is served: a table (or shared party) that moved on to another
        // state or bill meanwhile is left as it is.
        const TableRow t = readTable(db, rid);
        if (stateOfBill(db, rid, t, bno) == RoomOrdered)
            SetRoomStatus(db, rid, KindState, RoomServed, bno, t.seen(), opts);
    }
    tx.commit();
}

BoardNotifier::BoardNotifier() = default;

BoardNotifier& BoardNotifier::instance()
{
    // Never destroyed: boards may still disconnect from it while the program ends.
    static BoardNotifier* const notifier = [] {
        auto* n = new BoardNotifier;
        if (auto* app = QCoreApplication::instance())
            n->moveToThread(app->thread());
        return n;
    }();
    return *notifier;
}

void BoardNotifier::tableChanged(const QString& tableCode)
{
    QMutexLocker lock(&m_lock);
    if (!m_tables.contains(tableCode))
        m_tables.append(tableCode);
    schedule();
}

void BoardNotifier::alertsWanted(int mode)
{
    QMutexLocker lock(&m_lock);
    m_alertModes.insert(mode);
    schedule();
}

void BoardNotifier::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
}

void BoardNotifier::flush()
{
    QList<QString> tables;
    QSet<int> modes;
    {
        QMutexLocker lock(&m_lock);
        tables.swap(m_tables);
        modes.swap(m_alertModes);
        m_scheduled = false;
    }
    for (const QString& code : std::as_const(tables))
        emit boardChanged(code);
    for (int mode : std::as_const(modes))
        emit alertsRequested(mode);
}

} // namespace core
