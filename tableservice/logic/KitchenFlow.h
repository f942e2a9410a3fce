// The kitchen's and the runners' marks on bill lines, the dishes' sales limits, their sold-out marks and the day start's refusal.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tableservice {

// ---------------------------------------------------------------- bar-and-kitchen output

// Lines waiting for the kitchen (isChuPin 0, set-meal lines left out), oldest first, with
// the bill's table: Aut_ID, R_ID, C_Name, Amount, Unit, JGWay, CPCS.
core::Rows readWaitingLines(core::Db& db);
// The given lines as the output list shows them (the ones put out since the last reload).
core::Rows readLinesById(core::Db& db, const QList<qint64>& ids);
// Chefs (B_Employee with isCS): Aut_ID, E_Name.
core::Rows readChefs(core::Db& db);
// Marks a waiting line as put out by `chef`. Only a line still waiting changes, so two
// screens putting out one line record one chef; false when it was put out already.
bool putLineOut(core::Db& db, qint64 lineId, const QString& chef);

// ---------------------------------------------------------------- dish runner

enum class RunnerList { Unfinished, Finished, All };
// Bills of the runner board: Aut_ID, BNo, R_ID, R_Name, X_ID, SAmount (served), XAmount
// (ordered less returned and voided). Unfinished: a line has something left to serve;
// Finished: every line is served; All: every open bill with lines.
core::Rows readRunnerBills(core::Db& db, RunnerList which);

// What is left to serve of a line: ordered less returned, voided and served.
core::Money servingRest(const core::Row& line);

// A line in the serving list, held in memory until confirmed.
struct ServingLine
{
    qint64 Aut_ID = 0;
    int No = 0;
    QString C_ID, C_Name, Unit;
    core::Money Amount, FeiAmount, TuiAmount, ChuPinAmount;
    core::Money SongAmount;   // served now
    core::Money NoCPAmount;   // what stays unserved after it

    core::Money rest() const { return Amount - TuiAmount - FeiAmount - ChuPinAmount; }
    // Served now, kept between 0 and the rest; the unserved rest follows.
    void setSongAmount(core::Money quantity);
    static ServingLine fromRow(const core::Row& line);
};

// The bill's lines with something left to serve (set-meal lines and `listed` left out):
// Aut_ID, No, C_ID, C_Name, Unit, Amount, FeiAmount, TuiAmount, ChuPinAmount, NoCPAmount.
core::Rows readUnservedLines(core::Db& db, qint64 billId, const QList<qint64>& listed = {});

// Records the serving list in one transaction. Each line is written only while its
// served quantity is still the one read when it was listed and the quantity still fits,
// so a portion two runners carried is counted once. Returns the lines that another
// runner served meanwhile (not written); the rest is written.
QList<qint64> ServeLines(core::Db& db, const QList<ServingLine>& lines);
// Serves the whole rest of one line; false when nothing was left to serve.
bool serveLineFully(core::Db& db, qint64 lineId);

// ---------------------------------------------------------------- limited sales

// Dishes sold in limited quantity and not withdrawn: Aut_ID, C_ID, C_Name, JianPin,
// ysAmount, XlAmount, ordered by code.
core::Rows readLimitedDishes(core::Db& db);
struct DishLimit
{
    qint64 dishId = 0;
    core::Money limit;
};
// Writes the limits in one transaction. A limit at or below what was sold already marks
// the dish sold out, as the sale that reached it would have. A negative limit is refused.
void saveLimits(core::Db& db, const QList<DishLimit>& limits);

// ---------------------------------------------------------------- sold-out dishes
// The front desk's sold-out list and the back office's sold-out screen change the marks
// through these, so a mark never overwrites the sold quantity that another station's
// limited-sale check books meanwhile: each writes isGQ and GQTime of one dish only, by one
// conditional update that reads the row as it stands.

// The dish lists of the sold-out screens.
enum class DishList {
    SoldOut,   // isGQ = 1
    Limited,   // a daily limit set (XlAmount <> 0)
    Stopped,   // isStop = 1
};
// The dishes of a list with their category, by code: Aut_ID, TName, C_ID, C_Name, Unit1,
// GQTime, XlAmount, ysAmount. A dish whose category is gone is listed too (no TName), so a
// sold-out mark can always be lifted.
core::Rows readDishList(core::Db& db, DishList which);

// Marks the dish of that code sold out at the server's time; a dish marked already gets
// the new time. A code that names no dish, or several, changes nothing: false.
bool markDishSoldOut(core::Db& db, const QString& C_ID);

// A sold-out dish as a list showed it: its code and the time of its mark (invalid when the
// list showed none, as after a limited-sale check marked it).
struct SeenSoldOut
{
    QString C_ID;
    QDateTime GQTime;
    static SeenSoldOut fromRow(const core::Row& listRow);
};
enum class Availability {
    Freed,
    LimitUsedUp,        // a limited dish with nothing left to sell stays sold out
    ChangedMeanwhile,   // no longer marked as shown (freed, or marked anew, elsewhere)
    NoDish,             // the code names no dish, or several
};
// Offers the dish again: only while it is still marked as the list showed it and, when it
// is sold in limited quantity, while some of its limit is left (both read in the update).
Availability makeDishAvailable(core::Db& db, const SeenSoldOut& seen);

// What making a whole list available did: the dishes freed and, by code, those left sold
// out because their limit is used up or their mark changed after the list was read.
struct AvailabilityTally
{
    int freed = 0;
    QStringList limitUsedUp;
    QStringList changed;
};
// Each dish of the list by makeDishAvailable, one after the other; a dish marked after the
// list was read is not on it and stays marked.
AvailabilityTally makeListedDishesAvailable(core::Db& db, const QList<SeenSoldOut>& listed);

// ---------------------------------------------------------------- business day

// The day start through the shared opening: refused with message 1112 while a bill is open.
void startBusinessDay(core::Db& db, const std::function<void(int)>& progress = {});

} // namespace tableservice
