// Cashiers' shifts: starting and handing over, the hand-over sums and slip, the station id, and the checkout's shift test.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/logic/Operator.h"
#include "core/logic/ProgramKind.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace core {

class TZuzOvoPublic;

// The workstation setting that holds the shift open here ("0" for none).
inline constexpr const char* kStationShiftSetting = "HDClass";

// A meal period of the options ("营业班次", B_BC).
struct MealPeriod
{
    qint64 Aut_ID = 0;
    QString B_ID;
    QString B_Name;
    QDateTime BeginDate;
    QDateTime EndDate;
};
QList<MealPeriod> mealPeriods(Db& db);

// One row of S_PosClass.
struct Shift
{
    qint64 Aut_ID = 0;
    QString ClassName;
    qint64 U_ID = 0;
    QString UName;
    QString PosID;
    QDateTime BDate, EDate;
    QDateTime BeginDate, EndDate;
    Money InMoney;
    Money GathTotal;
    bool isFinish = false;
};
std::optional<Shift> shiftById(Db& db, qint64 id);
// The operator's open shift. An operator may have shifts open on several stations; the one
// recorded on this station (`stationShift`, the setting's text) is preferred, else the
// oldest, so the checkout never books this station's takings into another station's shift.
std::optional<Shift> openShiftOf(Db& db, const QString& operatorId, const QString& stationShift = {});
// The open shift of a station, if any.
std::optional<Shift> openShiftOnStation(Db& db, const QString& stationId);

struct PayWayTotal
{
    QString P_ID;
    QString PName;
    Money total;
};

// What a shift took: every bill booked into it counts in the number and the takings; the
// pay ways list only normal bills, and the change given is taken from the first way.
struct ShiftTotals
{
    int billCount = 0;
    Money takings;      // received less change
    Money change;
    Money toHandOver;   // float plus takings
    QList<PayWayTotal> ways;

    // "收单总数:  ...", "收单总额:  ...", " ", "------收款明细------", one line per way.
    QStringList summaryLines() const;
};
ShiftTotals shiftTotals(Db& db, const Shift& shift);

// Amounts on the hand-over page and slip.
QString shiftMoneyText(Money m);

// The station id of a list of this computer's addresses: the last IPv4 address that is not
// a loopback one (a Linux host name often resolves to 127.0.1.1, which would give every
// station the same id); empty when there is none.
QString stationIdOf(const QList<QHostAddress>& addresses);
// This workstation's id: the machine code when the marker file "CPU" lies in the program
// folder, else the address of the computer's own name, else of its network interfaces.
QString stationId(const QString& programDir);

// Stores the shift open on this station (the program's main window writes the setting);
// false when it could not be stored.
using StationShiftWriter = std::function<bool(const QString& shiftId)>;

// Starts the operator's shift on this station with the meal period and the float typed:
// 1152 without a period, 1153 without a float, 1159 when the station has an open shift,
// 1155 when the row or the station's record of it cannot be written (nothing is kept then).
// Answers the new shift's id.
qint64 startShift(Db& db, const Operator& op, const std::optional<MealPeriod>& period,
                  const QString& floatText, const QString& stationId,
                  const StationShiftWriter& storeOnStation, ProgramKind program = ProgramKind::Corvane);

// Refuses a hand-over that may not happen: a shift already handed over, another operator's
// shift, a shift of another station (1160).
void checkHandOver(const Shift& shift, const Operator& op, const QString& stationId,
                   ProgramKind program = ProgramKind::Corvane);

struct HandOver
{
    Shift shift;           // as it was closed
    ShiftTotals totals;
    QDateTime at;          // the server's time of the hand-over
};

// Hands the shift over: checked again on the row as it stands now, its sums taken at this
// moment, and closed only from the open state, so a shift closed meanwhile (from any
// station) is refused and stays as that hand-over left it. A failed write gives 1157.
HandOver handOverShift(Db& db, const Operator& op, qint64 shiftId, const QString& stationId,
                       ProgramKind program = ProgramKind::Corvane);

// The text of the hand-over slip, each line ended by a carriage return; the counter's slip
// names the cashier.
QString handOverSlipText(const Shift& shift, const ShiftTotals& totals, const QDateTime& handedOverAt,
                         const Operator& op, ProgramKind program);

// The shift recorded on this station, "0" when none.
QString readStationShift();

// Puts the operator's open shift (0 for none) into the shared routines object, and answers it.
int LoadOpenShift(TZuzOvoPublic& pub);
int LoadOpenShift(TZuzOvoPublic& pub, const QString& stationShift);

// Whether the operator may take payment: always without the option GathClass; with it only
// when the operator's open shift is the one recorded on this station.
bool IsOnShift(const TZuzOvoPublic& pub);
bool IsOnShift(const TZuzOvoPublic& pub, const QString& stationShift);

} // namespace core
