#include "counter/logic/DeliveryDispatch.h"

#include "core/logic/Errors.h"
#include "counter/logic/CounterDisplay.h"
#include "counter/logic/CounterSale.h"
#include "tableservice/logic/BillLock.h"

#include <algorithm>

namespace counter {

using core::Db;
using core::Money;
using core::Row;

namespace {

DeliveryRecord recordOf(const Row& r)
{
    DeliveryRecord d;
    d.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    d.XFMasterAut_ID = r.integer(QStringLiteral("XFMasterAut_ID"));
    d.BNo = r.text(QStringLiteral("BNo"));
    d.CName = r.text(QStringLiteral("CName"));
    d.Tel = r.text(QStringLiteral("Tel"));
    d.Address = r.text(QStringLiteral("Address"));
    d.SName = r.text(QStringLiteral("SName"));
    d.isFinish = r.flag(QStringLiteral("isFinish"));
    d.isGath = r.flag(QStringLiteral("isGath"));
    return d;
}

QList<DeliveryRecord> recordsOf(const core::Rows& rows)
{
    QList<DeliveryRecord> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.append(recordOf(r));
    return out;
}

const QString kRecordColumns = QStringLiteral("SELECT Aut_ID, XFMasterAut_ID, BNo, CName, Tel, Address, SName, "
                                              "COALESCE(isFinish, 0) AS isFinish, COALESCE(isGath, 0) AS isGath "
                                              "FROM XFSongCan ");

} // namespace

QList<DeliveryRecord> loadDispatchList(Db& db)
{
    return recordsOf(db.query(kRecordColumns +
                              QStringLiteral("WHERE COALESCE(isFinish, 0) = 0 AND COALESCE(isGath, 0) = 0 ORDER BY Aut_ID")));
}

QList<DeliveryRecord> loadSettlementList(Db& db, const std::optional<QString>& deliveryMan)
{
    if (!deliveryMan)
        return recordsOf(db.query(kRecordColumns + QStringLiteral("WHERE COALESCE(isGath, 0) = 0 ORDER BY Aut_ID")));
    return recordsOf(db.query(kRecordColumns + QStringLiteral("WHERE COALESCE(isGath, 0) = 0 AND SName = :s ORDER BY Aut_ID"),
                              {{":s", *deliveryMan}}));
}

QString addressFilterOf(const QString& address)
{
    return gbkPrefix(address, kAddressFilterBytes);
}

QString toggleDispatch(DeliveryRecord& record, const QString& deliveryMan)
{
    if (deliveryMan.isEmpty())
        throw core::UserError(QString::fromUtf8(kChooseDeliveryMan));
    record.isFinish = !record.isFinish;
    if (!record.isFinish) {
        record.SName.clear();
        return {};
    }
    record.SName = deliveryMan;
    return addressFilterOf(record.Address);
}

QList<int> dispatchRowsShown(const QList<DeliveryRecord>& records, const QString& filter)
{
    QList<int> rows;
    for (int i = 0; i < records.size(); ++i) {
        if (filter.isEmpty() || records[i].isFinish || records[i].Address.contains(filter))
            rows.append(i);
    }
    return rows;
}

QStringList saveDispatch(Db& db, const QList<DeliveryRecord>& records)
{
    QStringList missed;
    core::Transaction tx(db);
    for (const DeliveryRecord& r : records) {
        if (!r.isFinish)
            continue;
        // Only a record still open is dispatched: one settled or sent out by another station
        // keeps what that station gave it.
        const int changed = db.exec(QStringLiteral("UPDATE XFSongCan SET isFinish = 1, SName = :s WHERE Aut_ID = :k "
                                                   "AND COALESCE(isFinish, 0) = 0 AND COALESCE(isGath, 0) = 0"),
                                    {{":s", r.SName}, {":k", r.Aut_ID}});
        if (changed != 1)
            missed << r.BNo;
    }
    tx.commit();
    return missed;
}

DeliveryBill loadDeliveryBill(Db& db, qint64 billKey)
{
    const auto r = db.one(QStringLiteral("SELECT Aut_ID, BNo, X_Date, Total FROM XFMaster "
                                         "WHERE Aut_ID = :k AND COALESCE(isFinish, 0) = 0 AND COALESCE(KType, 0) = 0"),
                          {{":k", billKey}});
    if (!r)
        throw core::ConflictError(tableservice::kChangedMeanwhile);
    return {r->integer(QStringLiteral("Aut_ID")), r->text(QStringLiteral("BNo")), r->dateTime(QStringLiteral("X_Date")),
            r->money(QStringLiteral("Total"))};
}

void settleDeliveries(Db& db, const QList<DeliverySettlement>& bills, const QString& P_ID, const CounterSaleContext& ctx)
{
    // Bills are locked in key order, so two stations settling overlapping sets never wait
    // on each other in a circle; the bill's row goes before its record's, as the void takes them.
    QList<DeliverySettlement> ordered = bills;
    std::sort(ordered.begin(), ordered.end(),
              [](const DeliverySettlement& a, const DeliverySettlement& b) { return a.billKey < b.billKey; });

    core::Transaction tx(db);
    QList<CounterPayRow> ways = buildCounterPayRows(db, 0);
    const auto way = std::find_if(ways.begin(), ways.end(), [&](const CounterPayRow& p) { return p.P_ID == P_ID; });
    if (way == ways.end())
        throw core::ConflictError(tableservice::kChangedMeanwhile);
    // Settling here swipes no card: a stored-value payment would book money never taken off one.
    if (way->PName == QString::fromUtf8(tableservice::kStoredValuePayWay))
        throw core::UserError(QString::fromUtf8(kDeliveryNoStoredValue));
    for (const DeliverySettlement& s : ordered)
        tableservice::lockOpenBill(db, s.billKey);
    // The money comes in now, so it belongs to the shift of the cashier taking it, not to the
    // one the order was placed on. Its row is taken after the bills' rows.
    tableservice::SettleContext shift = ctx.settle;
    shift.classId = counterShiftForSale(db, ctx);
    tableservice::holdShift(db, shift);
    const QDateTime now = db.serverNow();
    for (const DeliverySettlement& s : ordered) {
        if (db.exec(QStringLiteral("UPDATE XFSongCan SET isGath = 1 WHERE Aut_ID = :k AND XFMasterAut_ID = :b "
                                   "AND COALESCE(isGath, 0) = 0"),
                    {{":k", s.recordKey}, {":b", s.billKey}})
            != 1)
            throw core::ConflictError(tableservice::kChangedMeanwhile);
        // The amount comes from the bill as it stands under the lock, and must be the one the
        // cashier confirmed.
        const Row bill = db.one(QStringLiteral("SELECT Total, COALESCE(KType, 0) AS KType FROM XFMaster WHERE Aut_ID = :k"),
                                {{":k", s.billKey}})
                             .value();
        const Money total = bill.money(QStringLiteral("Total"));
        if (bill.integer(QStringLiteral("KType")) != 0 || total != s.shownTotal)
            throw core::ConflictError(tableservice::kChangedMeanwhile);
        db.exec(QStringLiteral("UPDATE XFMaster SET GathTotal = :t, isFinish = 1, GathRate = 100, GathDate = :d, "
                               "GathUID = :u, GathName = :n, ClassID = COALESCE(:c, ClassID) WHERE Aut_ID = :k"),
                {{":t", QVariant::fromValue(total)},
                 {":d", now},
                 {":u", ctx.settle.operatorId.toLongLong()},
                 {":n", ctx.settle.operatorName},
                 {":c", shift.classId != 0 ? QVariant(qint64(shift.classId)) : QVariant(QMetaType(QMetaType::LongLong))},
                 {":k", s.billKey}});

        QList<CounterPayRow> pays = ways;
        for (CounterPayRow& p : pays) {
            if (p.P_ID != P_ID)
                continue;
            // A foreign currency is counted in its own units, so that at its rate the row
            // comes to what the bill costs.
            p.pTotal = total;
            p.YTotal = p.Rate == Money::fromInt(1) || p.Rate <= Money() ? total : core::divHalfEven(total, p.Rate, 4);
            break;
        }
        writeCounterPayRows(db, s.billKey, pays);
    }
    tx.commit();
}

} // namespace counter
