// Reading and writing what the system options screen edits: the options row, numbering rules, meal periods, the defaults check and the drawer program.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/ProgramKind.h"

#include <QList>
#include <QString>
#include <QVariantHash>
#include <span>

namespace core {

// How a column of the options row is edited.
enum class OptionKind { Text, Int, Check, Date, Number, CardKey, ProgramPath };

struct OptionColumn
{
    const char* column;
    OptionKind kind;
};

// Every S_Option column the options screen edits (the card keys of members and the login
// ways are only loaded and stay as stored).
std::span<const OptionColumn> editedOptionColumns();

// The options row for the screen: one value per edited column, the staff card key opened
// as the card routines open it (openStoredKey: sealed, the older enciphered form or plain;
// a key this site cannot open reads empty).
QVariantHash readOptionValues(Db& db);

// The columns the operator changed: those whose value now differs from the one the screen
// showed when it opened. Only these are written back, so a value the screen cannot show as
// stored (an older form of the card key, a key of another site) stays as it is.
QVariantHash changedOptions(const QVariantHash& shownAtOpen, const QVariantHash& shownNow);

// The two defaults the table board needs: 1145 without a discount scheme, 1146 without a
// consumption type.
void checkOptionDefaults(const QVariant& disFAAut_ID, const QVariant& XFAut_ID,
                         ProgramKind program = ProgramKind::Corvane);
// Whether the stored options row has both defaults.
bool posDefaultsPresent(Db& db);

// The drawer program is started without a shell, so it must name its file completely: an
// absolute path, cleaned, or empty. A relative name is refused.
QString checkedBoxFile(const QString& path);
// Starts the drawer program (no shell, no arguments); false when it is not there.
bool startBoxFile(const QString& boxFile);

// The numbering rules of D_BID as the screen edits them, by key.
Rows numberingRules(Db& db);
// The columns of a numbering rule the screen writes.
const QStringList& numberingColumns();

// Writes the options row and the numbering rules in one transaction, after the defaults
// check (a default not given is checked as stored): the given columns only, the staff card
// key stored sealed, the drawer program as an absolute path. Each
// numbering row carries its Aut_ID and any of numberingColumns(). Values of columns that the
// screen does not edit are refused.
void saveSysOptions(Db& db, const QVariantHash& options, const QList<QVariantHash>& numbering,
                    ProgramKind program = ProgramKind::Corvane);

// Meal periods (B_BC): times of day, "当天" or "次日".
Rows mealPeriodRows(Db& db);
qint64 AddMealPeriod(Db& db);
// `values` holds any of B_Type, B_ID, B_Name, BeginDate, EndDate (times as "HH:MM" or
// date-times), OrderDate, Remark.
void saveMealPeriod(Db& db, qint64 autId, const QVariantHash& values);
void deleteMealPeriod(Db& db, qint64 autId);
// A time of day as the meal periods store it.
QDateTime mealPeriodTime(const QVariant& value);

// The pick lists of the two defaults: (Aut_ID, name).
QList<std::pair<qint64, QString>> discountSchemes(Db& db);
QList<std::pair<qint64, QString>> consumptionTypes(Db& db);

} // namespace core
