/*
 * Reads the customers' ledger and writes movements to it. Both kinds of movement end in
 * saveMovement, which shifts the running total on the customer's row, draws a number and inserts
 * one ledger row inside a single transaction. The balance stored with a row is worked out from the
 * sums of the ledger, not from GZTotal, so each movement shifts two separate records by the same
 * amount. The list of debtors goes by GZTotal, a ledger page by the stored rows.
 */
#include "tableservice/logic/OnAccount.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/TableRoutines.h"

namespace tableservice {

using core::Db;
using core::Money;
using core::Params;
using core::Row;
using core::Rows;
using core::Transaction;
using core::UserError;

namespace {

QVariant mv(Money m)
{
    return QVariant::fromValue(m);
}

// An empty text is stored as a typed NULL, so a field left blank is kept as no value rather than
// as an empty string.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// One column list serves the opening row, the period's rows and the single row, so loadLedger can
// put its altered opening record in front of the others with the same columns.
const QString kLedgerColumns = QStringLiteral(
    "Aut_ID, B_ClientAut_ID, C_ID, BillAut_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney, Ticket, TicketMoney, "
    "GMan, Way, Operator, Memo");

// `income` is added to what the customer owes, `outgo` taken off it.
LedgerSaved saveMovement(Db& db, const LedgerMovement& m, const LedgerContext& ctx, const QString& kind, Money income,
                         Money outgo)
{
    Transaction tx(db);
    // The customer's row first, moved by an atomic increment: from here to the commit no
    // other movement of this customer can be written, so the balance read below is the
    // one this row follows.
    const int held = db.exec(QStringLiteral("UPDATE B_Client SET GZTotal = COALESCE(GZTotal, 0) + :in - :out WHERE Aut_ID = :c"),
                             {{":in", mv(income)}, {":out", mv(outgo)}, {":c", m.clientId}});
    // The update count tells whether the customer exists. At this point no number has been drawn
    // and no row inserted.
    if (held != 1)
        throw UserError(QStringLiteral("找不到这个挂账客户，可能已被删除，本次%1没有保存。").arg(kind));
    LedgerSaved saved;
    saved.BNo = core::GetBillNo(db, QStringLiteral("C_GuaZhang"), QStringLiteral("BNo"), 0, ctx.numbering);
    // The new row is not in the table yet, so its amounts are added here: with sums of 500 in and
    // 200 out, a repayment of 100 stores 500 - 200 + 0 - 100 = 200. Run after the insert, the same
    // sum would count the movement twice.
    saved.SMoney = ledgerBalance(db, m.clientId) + income - outgo;
    saved.Aut_ID = db.insertRow(
        QStringLiteral("C_GuaZhang"),
        {{QStringLiteral("B_ClientAut_ID"), m.clientId}, {QStringLiteral("C_ID"), textOrNull(m.C_ID)},
         {QStringLiteral("BNo"), saved.BNo}, {QStringLiteral("BDate"), ctx.now}, {QStringLiteral("GDate"), ctx.now},
         {QStringLiteral("GType"), kind}, {QStringLiteral("IMoney"), mv(income)}, {QStringLiteral("OMoney"), mv(outgo)},
         {QStringLiteral("SMoney"), mv(saved.SMoney)}, {QStringLiteral("Ticket"), textOrNull(m.Ticket)},
         {QStringLiteral("TicketMoney"), mv(m.TicketMoney)}, {QStringLiteral("GMan"), textOrNull(m.GMan)},
         {QStringLiteral("Way"), textOrNull(m.Way)}, {QStringLiteral("Operator"), ctx.operatorName},
         {QStringLiteral("Memo"), textOrNull(m.Memo)}},
        QStringLiteral("Aut_ID"));
    tx.commit();
    return saved;
}

} // namespace

Rows loadDebtors(Db& db, const QString& nameText, const QString& numberText)
{
    QString sql = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, Tel, LinkMan, GZMoney, GZTotal FROM B_Client "
                                 "WHERE COALESCE(GZTotal, 0) <> 0");
    Params p;
    if (!nameText.isEmpty()) {
        // The column is lowered and '!' is the escape character, so the pattern from
        // containsPattern has to follow both conventions.
        sql += QStringLiteral(" AND LOWER(COALESCE(C_Name, '')) LIKE :name ESCAPE '!'");
        p.append({QStringLiteral(":name"), containsPattern(nameText)});
    }
    if (!numberText.isEmpty()) {
        sql += QStringLiteral(" AND LOWER(COALESCE(C_ID, '')) LIKE :no ESCAPE '!'");
        p.append({QStringLiteral(":no"), containsPattern(numberText)});
    }
    return db.query(sql + QStringLiteral(" ORDER BY C_ID, Aut_ID"), p);
}

Rows loadLedger(Db& db, qint64 clientId, const QDate& from, const QDate& to)
{
    // The days become points in time: 3 May to 5 May gives a start of 3 May 00:00 and an end of 6
    // May 00:00.
    const QDateTime start(from, QTime(0, 0));
    const QDateTime end(to.addDays(1), QTime(0, 0));
    Rows out;
    // The last movement is the one entered last (highest Aut_ID), not the one with the latest
    // GDate. A customer without any up to the start gets no opening row.
    if (auto opening = db.one(QStringLiteral("SELECT %1 FROM C_GuaZhang WHERE B_ClientAut_ID = :c AND GDate <= :start "
                                             "ORDER BY Aut_ID DESC")
                                  .arg(kLedgerColumns),
                              {{":c", clientId}, {":start", start}})) {
        // Only the copy in memory is altered. SMoney stays, as the balance carried forward, while
        // the amounts and texts of that single movement are blanked.
        QSqlRecord rec = opening->record();
        rec.setValue(QStringLiteral("GType"), QString::fromUtf8(kLedgerOpening));
        rec.setValue(QStringLiteral("IMoney"), Money().toVariant());
        rec.setValue(QStringLiteral("OMoney"), Money().toVariant());
        rec.setValue(QStringLiteral("Ticket"), QString());
        rec.setValue(QStringLiteral("Memo"), QString());
        out << Row(rec);
    }
    out += db.query(QStringLiteral("SELECT %1 FROM C_GuaZhang WHERE B_ClientAut_ID = :c AND GDate >= :start "
                                   "AND GDate <= :end ORDER BY Aut_ID")
                        .arg(kLedgerColumns),
                    {{":c", clientId}, {":start", start}, {":end", end}});
    return out;
}

std::optional<Row> loadLedgerRow(Db& db, qint64 rowId)
{
    return db.one(QStringLiteral("SELECT %1 FROM C_GuaZhang WHERE Aut_ID = :id").arg(kLedgerColumns), {{":id", rowId}});
}

// The text is trimmed first, so a pay way of blanks counts as missing.
void checkRepayment(const LedgerMovement& m)
{
    if (m.Way.trimmed().isEmpty())
        throw UserError::numbered(1108);
}

void checkAdjustment(const LedgerMovement& m)
{
    if (m.Memo.trimmed().isEmpty())
        throw UserError::numbered(1181);
}

// The check is repeated before the transaction begins, so no caller can store a repayment without
// a pay way. The amount goes in as outgo: 100 lowers GZTotal by 100.
LedgerSaved saveRepayment(Db& db, const LedgerMovement& m, const LedgerContext& ctx)
{
    checkRepayment(m);
    return saveMovement(db, m, ctx, QString::fromUtf8(kLedgerRepayment), Money(), m.amount);
}

// The amount keeps its sign as income: -50 is stored as IMoney -50 and lowers what is owed by 50.
LedgerSaved saveAdjustment(Db& db, const LedgerMovement& m, const LedgerContext& ctx)
{
    checkAdjustment(m);
    return saveMovement(db, m, ctx, QString::fromUtf8(kLedgerAdjustment), m.amount, Money());
}

// Rows of every date and kind count. saveMovement calls it while it holds the customer's row,
// which keeps the sums still until its own row is in.
Money ledgerBalance(Db& db, qint64 clientId)
{
    const auto sums = db.one(QStringLiteral("SELECT SUM(IMoney) AS i, SUM(OMoney) AS o FROM C_GuaZhang WHERE B_ClientAut_ID = :c"),
                             {{":c", clientId}});
    return sums ? sums->money(QStringLiteral("i")) - sums->money(QStringLiteral("o")) : Money();
}

QStringList loadPayWayNames(core::Db& db)
{
    QStringList names;
    for (const core::Row& w : db.query(QStringLiteral("SELECT PName FROM B_PayWay ORDER BY P_ID, Aut_ID")))
        names << w.text(QStringLiteral("PName"));
    return names;
}

} // namespace tableservice
