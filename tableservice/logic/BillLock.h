// The locks a change of a table bill takes before it reads what it writes from: the bill's row first, then its table's.
//
// Every save on an open bill takes them in this one order (two bills by key, smaller first;
// several tables by code), so two stations never wait on each other in a circle, and reads
// made after the lock see what the other station committed before it.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Errors.h"

#include <QString>
#include <QStringList>

namespace tableservice {

using core::kChangedMeanwhile;

// Locks the open bill for a change and reads its header (Aut_ID, BNo, R_ID, MNum, X_ID, Log)
// after the lock. A bill closed or removed meanwhile throws ConflictError with `refusal`.
core::Row lockOpenBill(core::Db& db, qint64 billKey, const QString& refusal = kChangedMeanwhile);
// The same for two bills (a move, a merge), the smaller key first; both must be open.
void lockOpenBills(core::Db& db, qint64 first, qint64 second, const QString& refusal = kChangedMeanwhile);
// Locks whatever bill rows carry the number, open or closed (a table being cleared).
void lockBillNumber(core::Db& db, const QString& BNo);
// Locks the rows of the tables, in code order; a code no row carries locks nothing.
void lockTables(core::Db& db, QStringList codes);
// The lock every check of a table card's uniqueness takes before it looks: on a server a bill
// another station has not yet committed is invisible to the check, so the checks queue here.
// Taken after the bill and table locks (it is the bill numbers' counter, which every
// opening takes after them).
void lockTableCards(core::Db& db);

} // namespace tableservice
