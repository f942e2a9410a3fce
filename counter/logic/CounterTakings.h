// The counter's takings summary of a period: bills, collected money, payments per pay way and sales, and the summary text the cashier reads and prints.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace counter {

struct PayWayTakings
{
    QString P_ID, PName;
    core::Money total;
};

// A bill belongs to the period when its X_Date lies between the bounds, both included.
struct CounterTakings
{
    qint64 bills = 0;          // every bill of the period, of any kind and state
    core::Money collected;     // settled minus change over those bills
    core::Money change;
    core::Money average;       // collected per bill to the cent, halves to the even cent
    // Payments of the bills not voided, by pay way in P_ID order; the change is taken off the
    // first, since it went back in the first way (cash).
    QList<PayWayTakings> payWays;
    core::Money portions;      // sold less given away and returned, settled bills not voided
    core::Money sales;

    // What was sold and not collected: discounts, rounding, gifts.
    core::Money concession() const { return sales - collected; }
};

CounterTakings countCounterTakings(core::Db& db, const QDateTime& begin, const QDateTime& end);

// The summary as it is shown and printed, one line per entry, amounts as plain decimals.
QStringList takingsSummaryLines(const CounterTakings& t, const QDateTime& begin, const QDateTime& end,
                                const QDateTime& queried, const QString& operatorName);

// The template of the printed summary, in the program folder.
inline constexpr char kTakingsTemplate[] = "PosYYCollect.rmf";

} // namespace counter
