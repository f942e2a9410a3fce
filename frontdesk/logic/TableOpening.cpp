/*
 * Opens tables for the touch front desk by preparing options and drafts for the table service,
 * which does the loading and saving. posOpenBillOptions supplies the options that both
 * drawOpeningNumber and QuickOpenTable take. The banquet and takeout functions only read, each
 * through a single load or query.
 */
#include "frontdesk/logic/TableOpening.h"

#include "core/logic/BillCalc.h"
#include "core/logic/BillNo.h"
#include "core/logic/Errors.h"
#include "tableservice/logic/BillLock.h"

namespace frontdesk {

using core::Db;

tableservice::OpenBillOptions posOpenBillOptions(const core::SysOption& option, const core::Operator& op)
{
    tableservice::OpenBillOptions o;
    o.ReCardNo = false;
    o.TCWay = option.TCWay;
    o.disFAAut_ID = option.disFAAut_ID;
    o.XFAut_ID = option.XFAut_ID;
    o.operatorName = op.UName;
    // toInt() answers 0 when U_ID is not a number.
    o.numbering.U_ID = op.U_ID.toInt();
    o.numbering.site = core::BillNoSite::FrontDesk;
    o.recalc = core::RecalcOptions::from(option);
    o.recalcCopy = core::RecalcCopy::TableFrontDesk;
    o.rooms = core::RoomStatusOptions::frontDesk();
    o.program = core::ProgramKind::Mesaro;
    o.cardFromNumber = false;
    return o;
}

QString drawOpeningNumber(Db& db, const tableservice::OpenBillOptions& opts)
{
    core::Transaction tx(db);
    const QString number = core::GetBillNo(db, QStringLiteral("XFMaster"), QStringLiteral("BNo"), 0, opts.numbering);
    tx.commit();
    return number;
}

QString QuickOpenTable(Db& db, const QString& R_ID, const core::SeenTable& seen,
                       const tableservice::OpenBillOptions& opts)
{
    // A copy, so switching cardFromNumber on for the quick opening leaves the caller's options as
    // they were.
    tableservice::OpenBillOptions o = opts;
    o.cardFromNumber = true;
    tableservice::OpenBillDraft draft = tableservice::loadOpenBill(db, R_ID, QString(), false, 1, o);
    // An unknown table is a plain refusal; one the board did not show as free is reported as a
    // conflict.
    if (!draft.tableFound)
        throw core::UserError(kQuickOpenFailed);
    // The save compares the table with what the board showed, not with what was read now.
    if (seen.nothingSeen || seen.iType != core::RoomFree)
        throw core::ConflictError(tableservice::kChangedMeanwhile);
    draft.seen = seen;
    draft.bill.MNum = 0;
    // The card is emptied so that cardFromNumber can supply it from the bill number.
    draft.bill.X_ID.clear();
    return tableservice::saveOpenBill(db, draft, o).BNo;
}

QString BanquetCandidate::caption() const
{
    return TName + QLatin1Char('\n') + R_ID + QLatin1Char('\n') + TZContent;
}

QList<BanquetCandidate> loadBanquetCandidates(Db& db, qint64 typeKey, const QString& mainCode,
                                              const QStringList& chosen)
{
    // The board's query by the type's key: a type is never matched through its name.
    const tableservice::BoardFilter filter =
        typeKey != 0 ? tableservice::BoardFilter::byType(typeKey) : tableservice::BoardFilter::byState(core::RoomFree);
    QList<BanquetCandidate> out;
    for (const tableservice::TRoomStatus& c : tableservice::loadRoomCells(db, filter)) {
        // A type filter does not ask for a state, so the free test is needed here; for typeKey 0
        // the filter has already asked for it.
        if (c.iType != core::RoomFree || c.R_ID == mainCode || chosen.contains(c.R_ID))
            continue;
        out.append({c.R_ID, c.TName, c.TZContent});
    }
    return out;
}

core::Rows loadTakeoutHistory(Db& db, const QString& operatorName)
{
    // Newest means highest Aut_ID, so the order does not depend on X_Date.
    return db.query(QStringLiteral("SELECT R_ID, BNo, X_Date, OpenUser FROM XFMaster "
                                   "WHERE R_ID = :takeout AND OpenUser = :user ORDER BY Aut_ID DESC LIMIT 5"),
                    {{":takeout", kTakeoutTable}, {":user", operatorName}});
}

} // namespace frontdesk
