// Ordering dishes for a table bill: the cached order list, its refusals and edits, and the one-transaction save.
#pragma once
#include "core/logic/BillCalc.h"
#include "core/logic/BillNo.h"
#include "core/logic/Db.h"
#include "core/logic/KitchenNotice.h"
#include "core/logic/Money.h"
#include "core/logic/ProgramKind.h"
#include "core/logic/RoomStatus.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tableservice {

inline const QString kOrdered = QStringLiteral("点单");
inline const QString kGiven = QStringLiteral("赠单");

// One unsaved XFDetail line of the order list.
struct OrderLine
{
    qint64 B_ChuPinAut_ID = 0;
    QString C_ID, C_Name, Unit;
    QString C_BarCode;              // the dish's bar code
    core::Money DYPrice, YPrice, SPrice;
    bool isTJ = false;
    core::Money Amount = core::Money::fromInt(1);
    core::Money disCount = core::Money::fromInt(1);
    core::Money Total;
    QString TypeName = kOrdered;
    QString JGWay;
    core::Money JPrice;
    core::Money notePrice;          // summed price of the chosen notes, per portion
    qint64 tcEAut_ID = 0;
    QString TCEName;
    QString Operator;
    QDateTime XDate;
    bool isPrice = false, isZJ = false;
    bool isTaoCan = false;          // a set-meal header
    qint64 B_TaoCanAut_ID = 0;      // set by member lines
    int TNo = 0;
    int No = 0;
    bool isPrint = false;           // released to the kitchen when saved (set meals: never)
    bool isKCPrint = false;         // the dish stays off the counter's kitchen slips
    QString Remark1;                // the approval of a gift

    bool isMember() const { return B_TaoCanAut_ID != 0 && !isTaoCan; }
    // The line at its list price, as the bill's discount shows it.
    core::Money YTotal() const { return core::mulHalfEven(DYPrice, Amount); }
};

struct OrderOptions
{
    bool isBillMan = false;
    bool MultChuPin = false;
    bool reservation = false;       // collects lines for a reservation and writes nothing
    bool orderTakerFirst = true;    // with isBillMan off, no dish before the order-taker (1089)
    QString operatorName;
    core::KitchenOptions kitchen;
    core::RecalcOptions recalc;
    core::RoomStatusOptions rooms = core::RoomStatusOptions::backOffice();
    core::ProgramKind program = core::ProgramKind::Corvane;
    core::RecalcCopy recalcCopy = core::RecalcCopy::BackOffice;
    // The front desks' ways, off for the back office: no refusals when adding (1085, 1086,
    // 1094 and the question 1093: the touch keys show sold-out dishes and take a dish
    // again), a line number given when a line is added (its badge) and renumbered after a
    // delete, "[套餐]" after the names of a set meal's dishes rather than the set meal's,
    // and a bill with saved lines only is recalculated and shown ordered by a save.
    bool addRefusals = true;
    bool numberAtAdding = false;
    bool markSetMealParts = false;
    bool saveWithoutNewLines = false;
};

// The front desks' options of ordering for `program` (Mesaro or Quillet).
OrderOptions frontDeskOrderOptions(core::ProgramKind program);

// A daily special is in force at `now` when it is active, `now` lies within its days and
// its daily window (both ends included) and the flag of the weekday is set.
bool specialInForce(const core::Row& special, const QDateTime& now);
// The special price of a dish's unit at `now`: the first special in force, if any.
std::optional<core::Money> specialPrice(core::Db& db, const QString& C_ID, const QString& unit, const QDateTime& now);
// The specials in force at `now`, ordered by code.
core::Rows specialsInForce(core::Db& db, const QDateTime& now);

// The dishes offered: no ingredients, none stopped, by code. `category` (a B_ChuPinType
// ID, empty for all) keeps that category and its sub-categories; `filter` keeps codes that
// start with it and initials or names that contain it; `recommendedOnly` the isTJ ones.
core::Rows loadDishes(core::Db& db, const QString& category = {}, const QString& filter = {},
                      bool recommendedOnly = false);

// The set meals offered (B_TaoCan not stopped), by code; one set meal by key; and the
// composition rows of a set meal (B_TaoCanBOM), in their order.
core::Rows loadSetMeals(core::Db& db);
std::optional<core::Row> findSetMeal(core::Db& db, qint64 key);
core::Rows loadSetMealComposition(core::Db& db, qint64 setMealKey);

// What a saved line's keys change: written by the next save, dropped with the screen.
struct SavedLineValues
{
    core::Money Amount, SPrice;
    QString JGWay;
    qint64 tcEAut_ID = 0;
    QString TCEName;
    bool operator==(const SavedLineValues&) const = default;
};

// A line saved by an earlier order, as the screen shows it. A save compares `shown` and
// the quantities given, returned and voided with the database before it writes `edited`.
struct SavedLine
{
    qint64 Aut_ID = 0;
    int No = 0;
    QString C_ID, C_Name, Unit;
    core::Money disCount, SongAmount, TuiAmount, FeiAmount;
    bool isPrice = false, isTaoCan = false;
    qint64 B_TaoCanAut_ID = 0;
    SavedLineValues shown, edited;

    bool isMember() const { return B_TaoCanAut_ID != 0 && !isTaoCan; }
    bool changed() const { return !(shown == edited); }
};

// A takeout bill's header, made when its screen opens and written by its first save.
struct TakeoutHeader
{
    QString BNo;
    QDateTime X_Date;
    qint64 disFAAut_ID = 0, B_XFAut_ID = 0;
    QString TCWay, OpenUser;
};
// The table code of a takeout bill, and the number a new one starts from.
inline const QString kTakeoutTable = QStringLiteral("[外卖]");
inline const QString kTakeoutNewBill = QStringLiteral("000000");

// What the bill brings to an order.
struct OrderBill
{
    qint64 Aut_ID = 0;
    QString BNo, R_ID;
    int MNum = 0;
    QString Remark;
    int banquetTables = 0;          // XFRoom rows of the bill
    int lastTNo = 0;                // highest set-meal number on the bill's saved lines
    QList<SavedLine> saved;         // its lines, by key
    std::optional<TakeoutHeader> takeout;   // a takeout bill not yet written
    // The saved lines that carry a number (all but set meals).
    int numberedLines() const;
};
OrderBill loadOrderBill(core::Db& db, qint64 billKey);

struct TakeoutDefaults
{
    qint64 disFAAut_ID = 0;         // the default discount scheme
    qint64 XFAut_ID = 0;            // the default consumption type
    QString TCWay;
    QString operatorName;
    core::BillNoContext numbering;
};
// A new takeout bill in memory: its number ("XFMasterWF") is taken now, so a screen left
// without saving uses one up. UserError when the numbering gives none.
OrderBill newTakeoutBill(core::Db& db, const TakeoutDefaults& defaults, const QDateTime& now);

struct SaveOrderResult
{
    bool saved = false;
    QString BNo;                    // the bill written
};

class DishOrder
{
public:
    DishOrder(OrderBill bill, OrderOptions opts)
        : m_bill(std::move(bill)), m_opts(std::move(opts)), m_guests(m_bill.MNum), m_remark(m_bill.Remark)
    {
    }

    const QList<OrderLine>& lines() const { return m_lines; }
    const OrderBill& bill() const { return m_bill; }
    const OrderOptions& options() const { return m_opts; }

    // The order-taker (`isBillMan` off): its employee key and name.
    void setOrderTaker(qint64 employeeKey, const QString& name);
    bool hasOrderTaker() const { return !m_takerName.isEmpty(); }

    // The questions adding may ask: again the same dish (1093), and its unit (1 to 3; any
    // other answer keeps unit 1). Unset: yes, and unit 1.
    struct Ask
    {
        std::function<bool()> addAgain;
        std::function<int(const core::Row& dish)> chooseUnit;
    };
    // Appends a line of the dish with code `C_ID`; refusals 1089, 1085, 1086, 1094 are
    // thrown. False when nothing was added (empty code, an answer no).
    bool addDish(core::Db& db, const QString& C_ID, const Ask& ask, const QDateTime& now);
    // Appends the set meal with its chosen composition rows (B_TaoCanBOM); 1073 when their
    // summed quantity is not the set meal's number of dishes.
    void addSetMeal(const core::Row& setMeal, const core::Rows& chosen, const QDateTime& now);

    // A quantity of 0 or below is refused (UserError).
    void setAmount(int row, core::Money amount);
    // `markSpecial`: the line then counts as priced apart from its list price (isTJ).
    void setPrice(int row, core::Money price, bool markSpecial = false);
    void setDiscount(int row, core::Money rate);
    // Unit 1 to 3 of the line's dish, with its special price.
    void setUnit(core::Db& db, int row, int unit, const QDateTime& now);
    void setNotes(int row, const QString& typeName, const QString& notes, core::Money summedPrice);
    // Gives the line free with the approval's text (the front desks' "赠送"): "[赠单]" once
    // after its name; the price stays, the charged quantity carries the zero.
    void giveLine(int row, const QString& approval);
    // The responsible employee (the picker; a key below 0 clears it) and the line's
    // order-taker name (its box).
    void setEmployee(int row, qint64 employeeKey, const QString& name);
    void setTakerName(int row, const QString& name);
    void byGuests(int row, int guests);
    void byBanquetTables(int tables);
    // The line's banquet tables: earlier bracketed codes are replaced by `picked`.
    void serveAtTables(int row, const QString& picked);
    // 1143 for a member line; a header takes its members with it.
    void removeLine(int row);

    // Changes to the bill's saved lines (row of bill().saved) and its header, written by the
    // next save: a market price, the salesperson, the banquet tables; the guests and note.
    void setSavedPrice(int row, core::Money price);
    void setSavedEmployee(int row, qint64 employeeKey, const QString& name);
    void serveSavedAtTables(int row, const QString& picked);
    void setGuests(int guests);
    void setBillRemark(const QString& remark);
    int guests() const { return m_guests; }
    const QString& billRemark() const { return m_remark; }
    // The bill as read again after another station changed it: its saved lines and header
    // replace the ones shown (with their changes here), the new lines stay and are numbered
    // after it.
    void rebase(OrderBill bill);
    // Anything for a save to write besides new lines.
    bool hasPendingChanges() const;

    // Saves the list into the bill in one transaction with the bill's recalculation
    // (reservation mode: numbers the lines and keeps them for the caller). The bill and then
    // its table are locked before anything is read: the lines are numbered after those the
    // bill has now, and the table follows the order from the state it has now, so two
    // stations ordering for one bill both succeed, in either order. A bill closed meanwhile
    // refuses (ConflictError) and the list stays; once committed the list is empty.
    // Changed saved lines and header values are written only while the database still holds
    // what the screen showed (refused with kChangedMeanwhile, nothing written). A takeout
    // bill's header is written with its first lines; after a failure nothing of it stays.
    SaveOrderResult save(core::Db& db);
    // Reservation mode: the lines collected by the last save.
    const QList<OrderLine>& collected() const { return m_collected; }

private:
    void recompute(OrderLine& l) const;
    void renumber();
    int nextNumber() const;
    void newLineDefaults(OrderLine& l, const QDateTime& now) const;

    OrderBill m_bill;
    OrderOptions m_opts;
    QList<OrderLine> m_lines;
    QList<OrderLine> m_collected;
    qint64 m_takerKey = 0;
    QString m_takerName;
    int m_guests = 0;
    QString m_remark;
};

} // namespace tableservice
