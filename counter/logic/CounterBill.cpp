/*
 * Gathers what a counter bill needs before its first dish: the station's settings copied into one
 * value, the keys of the dish area, and a header that already carries its number. The settings are
 * read once into CounterBillValues, so later changes to the station file do not reach a copy
 * already taken.
 */
#include "counter/logic/CounterBill.h"

#include "core/logic/Errors.h"
#include "frontdesk/logic/PosSettings.h"
#include "tableservice/logic/Ordering.h"

namespace counter {

using core::Db;
using core::Row;
using core::Rows;

CounterBillValues readCounterBillValues()
{
    const CounterSettings s = readCounterSettings();
    CounterBillValues v;
    v.stationNumber = QString::number(s.KCsetPosIndex);
    v.tableCode = counterTableCode(s);
    v.displayPort = counterDisplayPort();
    v.buttons = counterButtonSize(s);
    v.typeHeight = s.KCsetTypeHeight;
    v.showPrices = s.bsSkinCheckRadioBox9;
    v.ownWaysOnly = s.bsSkinCheckRadioBox10;
    v.tasteAfterDish = s.bsSkinCheckRadioBox5;
    return v;
}

QString counterDisplayPort()
{
    return frontdesk::displayPortName(QString::fromLatin1(kCounterSection), true);
}

QList<frontdesk::DishKey> counterDishKeys(Db& db, const QString& category, bool tamselOnly, bool showPrice)
{
    Rows dishes = tableservice::loadDishes(db, category);
    // Filtering the loaded rows before the keys are built means a dropped dish leaves no key
    // behind.
    if (tamselOnly)
        dishes.removeIf([](const Row& d) { return !d.flag(QStringLiteral("isTamsel")); });
    // The counter shows the dish's own name, never the second one.
    return frontdesk::dishKeys(dishes, false, showPrice);
}

int subCategoryBarHeight(const Rows& branch)
{
    return branch.size() >= 2 ? kSubCategoryBarHeight : 0;
}

QString dishNameOf(const Rows& dishes, const QString& C_ID)
{
    // The first row with the code wins if several share it.
    for (const Row& d : dishes)
        if (d.text(QStringLiteral("C_ID")) == C_ID)
            return d.text(QStringLiteral("C_Name"));
    return {};
}

QString soldOutText(const QString& C_Name)
{
    return QStringLiteral("【") + C_Name + QStringLiteral("】 已经沽清");
}

CounterHeader startCounterBill(Db& db, const CounterBillDefaults& d, const QDateTime& now)
{
    // Works on a copy, so the caller's defaults keep their own site while the number is drawn for
    // the front desk.
    core::BillNoContext numbering = d.numbering;
    numbering.site = core::BillNoSite::FrontDesk;
    const QString BNo = core::GetBillNo(db, QStringLiteral("KCMaster"), QStringLiteral("BNo"), 1, numbering);
    // Thrown before any header exists, so no caller receives a bill without a number.
    if (BNo.isEmpty())
        throw core::UserError(QStringLiteral("快餐单号没有取到，请检查单据编号设置。"));
    CounterHeader h;
    h.BNo = BNo;
    h.X_Date = now;
    // The table code serves as both id and name. Fields not set here keep their defaults: a
    // discount of 1, no member and no remark.
    h.R_ID = h.R_Name = d.tableCode;
    h.disFAAut_ID = d.disFAAut_ID;
    h.B_XFAut_ID = d.XFAut_ID;
    h.TCWay = d.TCWay;
    return h;
}

} // namespace counter
