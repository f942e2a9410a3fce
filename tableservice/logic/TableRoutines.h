// The table service's small routines without screens: the bill log, the table card check, meal periods, the board's bill list and the searches of the pickers.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace tableservice {

// Appends one row to the event log for an action on a bill, whatever the option isLog:
// actions on bills are always kept. `operatorName` is the logged-in operator's name.
void WriteBillLog(core::Db& db, const QString& operatorName, const QString& R_ID, const QString& BNo,
                  const QString& action, const QString& text);

// Whether any bill carries this table card number.
bool TableCardExists(core::Db& db, const QString& cardNo);

// The begin, end and latest-arrival times of a meal period of B_BC, as texts "HH:mm:ss".
// Only when exactly one row has the key are the outputs written.
bool GetShiftTimes(core::Db& db, qint64 key, QString& BeginDate, QString& EndDate, QString& OrderDate);

// The meal periods of B_BC, for the menus that offer them.
struct MealPeriodRow
{
    qint64 key = 0;
    QString name;
};
QList<MealPeriodRow> loadMealPeriods(core::Db& db);

// The fixed meal periods of the board's bill list ("入餐类型"); "整天" runs to the day's
// last second.
struct MealPeriod
{
    QString name;
    QTime begin;
    QTime end;
};
const QList<MealPeriod>& boardMealPeriods();
std::optional<MealPeriod> boardMealPeriod(const QString& name);

// "今天", "昨天", "前天" (the bill list), "明天", "后天" (the reception board): the day the
// choice stands for.
QDate dayChoice(const QString& choice, const QDate& today);

// The bills opened on `day` from `begin` to `end`, both included.
core::Rows LoadBillList(core::Db& db, const QDate& day, const QTime& begin, const QTime& end);
enum class BillListFilter { All, Finished, Open };
core::Rows filterBillList(const core::Rows& rows, BillListFilter filter);
// The first row whose guest name is `name` (letter case aside), or -1.
int findBillByClient(const core::Rows& rows, const QString& name);

// ---- pickers

// A typed text as a bound "contains" pattern: wildcards and the escape mark in the text
// are taken literally, and letters match in either case.
QString containsPattern(const QString& typed);

// Employees who are not stopped, each with the name of its department.
core::Rows loadServerMen(core::Db& db);
// Every employee not stopped (Aut_ID, E_ID, E_Name), by code: the salespeople a bill may name.
core::Rows loadActiveEmployees(core::Db& db);
// The consumption types of B_XF with what the checkout charges by them (Aut_ID, X_ID, XWay,
// PerMoney, FWL, ZDXF, XType, RoomMoney), by key.
core::Rows loadConsumptionTypes(core::Db& db);
core::Rows loadDepartments(core::Db& db);
// The employee picker's filters; each replaces the one before.
struct ServerManFilter
{
    enum class Kind { None, Department, Managers, Waiters, Code, Name };
    Kind kind = Kind::None;
    QString value;   // the department's name, the code or the name
};
core::Rows filterServerMen(const core::Rows& all, const ServerManFilter& filter);

// The customer picker's pages.
enum class ClientPage { Regular = 0, Members = 1, Groups = 2 };
// The search boxes of a page; an empty box does not filter, filled ones must all match.
struct ClientSearch
{
    QString code, name, aName, tel, carNo, linkMan;
};
core::Rows searchClients(core::Db& db, ClientPage page, const ClientSearch& search);
core::Rows loadGroupContacts(core::Db& db, qint64 groupKey);

// A customer chosen in the picker: key and code and name, or key -1 for nothing.
struct ChosenClient
{
    qint64 key = -1;
    QString code;
    QString name;
    bool chosen() const { return key != -1; }
};
ChosenClient clientOf(const core::Row& client);
// A group's contact person stands for the group: its key and code (what the bill and its
// discount scheme are looked up by), with the contact's name.
ChosenClient contactOf(const ChosenClient& group, const QString& contactName);

// The banquet tables of a bill for the banquet picker.
core::Rows loadBanquetTables(core::Db& db, const QString& BNo);
// "[101][103]": the checked tables in list order.
QString banquetTablesText(const QStringList& checkedCodes);

// Bill remark phrases and cooking notes.
core::Rows loadBillRemarks(core::Db& db);
// Appends a phrase to a text, separated by ";".
QString appendPhrase(const QString& text, const QString& phrase);

core::Rows loadDishNotes(core::Db& db, qint64 dishKey);   // notes of the dish's own
core::Rows loadAllNotes(core::Db& db, qint64 groupKey = 0); // 0: every group
core::Rows loadNoteGroups(core::Db& db);

// What the notes picker collects: the notes text and the summed surcharge.
struct NoteChoice
{
    QString text;
    core::Money surcharge;
    void add(const QString& note, core::Money price);
    void clear();
};

// The units of a dish for the unit chooser; an empty unit cannot be chosen.
struct DishUnit
{
    QString unit;
    core::Money price;
};
QList<DishUnit> loadDishUnits(core::Db& db, qint64 dishKey);

} // namespace tableservice
