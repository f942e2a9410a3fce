// The customers' on-account ledger: who owes, a customer's ledger for a period, and the repayments and adjustments that move the balance.
#pragma once
#include "core/logic/BillNo.h"
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace tableservice {

// The kinds of ledger rows.
inline constexpr char kLedgerOnAccount[] = "挂账";
inline constexpr char kLedgerRepayment[] = "回款";
inline constexpr char kLedgerAdjustment[] = "调整";
inline constexpr char kLedgerOpening[] = "期初";   // shown only, never stored

// The customers who owe (GZTotal not 0), narrowed to names and numbers that contain the
// typed texts (an empty text does not narrow).
core::Rows loadDebtors(core::Db& db, const QString& nameText = {}, const QString& numberText = {});

// A customer's ledger from `from` to `to` (whole days): first the opening row, the last
// movement up to the start shown as "期初" with its balance, then the movements of the
// period in the order they were entered.
core::Rows loadLedger(core::Db& db, qint64 clientId, const QDate& from, const QDate& to);

// The pay ways' names a repayment may be made with, in their order.
QStringList loadPayWayNames(core::Db& db);

// One stored ledger row.
std::optional<core::Row> loadLedgerRow(core::Db& db, qint64 rowId);

// A movement as the dialog gathers it. `amount` is the repayment (OMoney) or the
// adjustment (IMoney, negative lowers what is owed).
struct LedgerMovement
{
    qint64 clientId = 0;
    QString C_ID;
    QString GMan;
    core::Money amount;
    QString Way;          // pay way of a repayment
    QString Ticket;
    core::Money TicketMoney;
    QString Memo;
};

struct LedgerContext
{
    QString operatorName;
    QDateTime now;
    core::BillNoContext numbering;
};

struct LedgerSaved
{
    qint64 Aut_ID = 0;
    QString BNo;
    core::Money SMoney;   // the customer's balance after the movement
};

// Checks a repayment before it is asked about: a pay way is required (1108).
void checkRepayment(const LedgerMovement& m);
// Checks an adjustment: a remark is required (1181).
void checkAdjustment(const LedgerMovement& m);

// Writes the movement in one transaction: its number from the rule "C_GuaZhang", the
// customer's GZTotal moved by the amount first (which holds the customer's row, so a
// movement entered at the same moment at another station waits), then the ledger row with
// the balance after it, worked out from the ledger under that hold. Refused when the
// customer is not there any more.
LedgerSaved saveRepayment(core::Db& db, const LedgerMovement& m, const LedgerContext& ctx);
LedgerSaved saveAdjustment(core::Db& db, const LedgerMovement& m, const LedgerContext& ctx);

// The ledger's balance: the sum of IMoney less the sum of OMoney of all the customer's rows.
core::Money ledgerBalance(core::Db& db, qint64 clientId);

} // namespace tableservice
