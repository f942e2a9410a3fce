// What Quillet's counter bill reads and holds: its values taken at opening, the dish, set-meal and special keys of its dish area, and the bill in progress it starts with its number.
#pragma once
#include "core/logic/BillNo.h"
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "counter/logic/CounterSettings.h"
#include "frontdesk/logic/PosBill.h"

#include <QDateTime>
#include <QString>

namespace counter {

// What the counter bill takes of the station section when it opens, for as long as it is
// open. A station never set up opens with the dialog's defaults (92 by 88 keys, no prices,
// every cooking way shown).
struct CounterBillValues
{
    QString stationNumber;          // KCsetPosIndex, as text
    QString tableCode;              // "No." and the station number, every bill's table
    QString displayPort;            // "COM1" .. "COM4" (an empty KMonitorPort is COM1), or empty
    CounterButtonSize buttons;      // dish keys, also the specials' and the cooking ways' width
    int typeHeight = 0;             // KCsetTypeHeight: read, used nowhere
    bool showPrices = false;        // bsSkinCheckRadioBox9
    bool ownWaysOnly = false;       // bsSkinCheckRadioBox10
    bool tasteAfterDish = false;    // bsSkinCheckRadioBox5: the item-note picker after a dish
};
CounterBillValues readCounterBillValues();

// The customer display's port of the counter: an empty KMonitorPort counts as the first.
QString counterDisplayPort();

// The keys of the dish area for a category code (empty: every category): dishes neither
// stopped nor ingredients, by code, and with `tamselOnly` (bsSkinCheckRadioBox8) only the
// counter's own; sold-out ones are marked. Captions are the dish names broken after byte
// 12, with `showPrice` the price below.
QList<frontdesk::DishKey> counterDishKeys(core::Db& db, const QString& category, bool tamselOnly, bool showPrice);

// The height of the sub-category bar: shown only for a branch of two rows or more.
inline constexpr int kSubCategoryBarHeight = 80;
int subCategoryBarHeight(const core::Rows& branch);

// A dish's name by code among rows of dishes (the search list holds them all); empty when
// none has it.
QString dishNameOf(const core::Rows& dishes, const QString& C_ID);
// The refusal of a sold-out dish.
QString soldOutText(const QString& C_Name);

// The header of the bill in progress, kept in memory until the sale is saved.
struct CounterHeader
{
    QString BNo;
    QDateTime X_Date;
    QString R_ID, R_Name;           // "No." and the station number
    qint64 disFAAut_ID = 0;         // the options' default discount scheme
    core::Money disCount = core::Money::fromInt(1);
    QString TCWay;
    qint64 B_XFAut_ID = 0;          // the options' default consumption type
    QString Remark;
    qint64 CAut_ID = 0;             // the member, none yet
    QString C_Name;
    QString V_ID;                   // the member's card number
};

struct CounterBillDefaults
{
    QString tableCode;
    qint64 disFAAut_ID = 0;
    qint64 XFAut_ID = 0;
    QString TCWay;
    core::BillNoContext numbering;  // the operator; the site is the front desk's
};
// Starts a bill: its number ("KCMaster", free among the bills) is taken now, so a bill
// dropped unsaved leaves its number used. UserError when the numbering gives none.
CounterHeader startCounterBill(core::Db& db, const CounterBillDefaults& defaults, const QDateTime& now);

} // namespace counter
