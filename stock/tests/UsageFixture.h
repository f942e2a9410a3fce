// A costed day of the usage reports' tests: two kitchens, dishes in a category and its sub-category, two materials, bill lines and the rows the costing run left for them.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace usagetest {

// Wraps the amount as core::Money, so tests write decimals as text and no binary floating-point
// value comes between, for example with 28.01.
inline QVariant mv(const char* text)
{
    return QVariant::fromValue(core::Money::parse(QString::fromLatin1(text)));
}

// A fixed day keeps the expected figures independent of the date on which the tests run.
inline const QDate kDay(2026, 3, 5);

// 热菜部 (store 厨房仓) cooks 宫保鸡丁 (category 0101 under 01) and 回锅肉 (01); 凉菜部 cooks
// 拍黄瓜 (02). On kDay: 宫保鸡丁 sold twice (2 at 28, 1 at 28.01), 回锅肉 once, 拍黄瓜 once; a row
// whose dish name is empty (code "C_9"); a 回锅肉 of the day before; a bill of the day not costed yet. Pork (M01) costs 13 and
// chicken (M02) 20 when costed; `reprice` changes them afterwards.
struct UsageFixture
{
    // Builds the whole day in one go. The order matters, because each insert returns the key that
    // later ones need: the store for the kitchens, a bill for its lines, and a line, category,
    // kitchen and material for the costing rows.
    explicit UsageFixture(core::Db& db) : db(db)
    {
        store = db.insertRow("B_Store", {{"S_ID", "02"}, {"S_Name", QStringLiteral("厨房仓")}}, "Aut_ID");
        hot = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "01"}, {"DepCName", QStringLiteral("热菜部")}, {"B_StoreAut_ID", store}},
                           "Aut_ID");
        cold = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "02"}, {"DepCName", QStringLiteral("凉菜部")}, {"B_StoreAut_ID", store}},
                            "Aut_ID");
        catHot = db.insertRow("B_ChuPinType", {{"ID", "01"}, {"TName", QStringLiteral("热菜")}}, "Aut_ID");
        // The row names no parent category. Only the leading 01 of its ID places it under 热菜.
        catSichuan = db.insertRow("B_ChuPinType", {{"ID", "0101"}, {"TName", QStringLiteral("川菜")}}, "Aut_ID");
        catCold = db.insertRow("B_ChuPinType", {{"ID", "02"}, {"TName", QStringLiteral("凉菜")}}, "Aut_ID");
        // Only the two materials get a row in B_ChuPin. The dishes exist merely as codes and names
        // copied into bill lines and costing rows.
        pork = db.insertRow("B_ChuPin", {{"C_ID", "M01"}, {"C_Name", QStringLiteral("猪肉")}, {"Unit1", QStringLiteral("斤")},
                                         {"isMertic", 1}, {"Price", mv("13")}},
                            "Aut_ID");
        chicken = db.insertRow("B_ChuPin", {{"C_ID", "M02"}, {"C_Name", QStringLiteral("鸡肉")}, {"Unit1", QStringLiteral("斤")},
                                            {"isMertic", 1}, {"Price", mv("20")}},
                               "Aut_ID");
        // The earlier bill is from 23:00, one hour before kDay begins, so a report whose lower
        // bound reaches back too far would pick it up.
        const QDateTime noon(kDay, QTime(12, 0)), evening(kDay, QTime(19, 30)), dayBefore(kDay.addDays(-1), QTime(23, 0));
        const qint64 bill = db.insertRow("XFMaster", {{"BNo", "B1"}, {"X_Date", noon}, {"isFinish", 1}, {"isCal", 1}}, "Aut_ID");
        const qint64 late = db.insertRow("XFMaster", {{"BNo", "B2"}, {"X_Date", evening}, {"isFinish", 1}, {"isCal", 1}}, "Aut_ID");
        const qint64 before = db.insertRow("XFMaster", {{"BNo", "B0"}, {"X_Date", dayBefore}, {"isFinish", 1}, {"isCal", 1}}, "Aut_ID");
        const qint64 gb1 = line(bill, "C01", "宫保鸡丁", "2", "28", "56");
        // The second sale costs one cent more than the first portions, so the dish has no single
        // price for the day: 3 portions bring 56 + 28.01 = 84.01.
        const qint64 gb2 = line(late, "C01", "宫保鸡丁", "1", "28.01", "28.01");
        const qint64 hgr = line(bill, "C02", "回锅肉", "1", "38", "38");
        const qint64 phg = line(late, "C03", "拍黄瓜", "1", "12", "12");
        const qint64 odd = line(late, "C_9", "", "1", "5", "5");
        const qint64 old = line(before, "C02", "回锅肉", "1", "38", "38");
        // Sold today but not costed yet: the reports read costed rows only.
        const qint64 open = db.insertRow("XFMaster", {{"BNo", "B3"}, {"X_Date", noon}, {"isFinish", 1}, {"isCal", 0}}, "Aut_ID");
        // Were this bill counted, 拍黄瓜 would show 5 portions on the day instead of 1. It also gets
        // no costing row below.
        line(open, "C03", "拍黄瓜", "4", "12", "48");
        // A bill line has one costing row per material, and each repeats the portions sold. Adding
        // CAmount over the four 宫保鸡丁 rows gives 2 + 2 + 1 + 1 = 6, although 3 were sold. The
        // material amounts do add up: on kDay 0.6 + 0.3 + 0.5 + 0.2 = 1.6 of pork and 0.5 + 0.25 +
        // 0.1 = 0.85 of chicken, which at 13 and 20 cost 20.8 and 17.
        row(gb1, noon, "C01", "宫保鸡丁", catSichuan, hot, pork, "M01", "猪肉", "2", "0.6");
        row(gb1, noon, "C01", "宫保鸡丁", catSichuan, hot, chicken, "M02", "鸡肉", "2", "0.5");
        row(gb2, evening, "C01", "宫保鸡丁", catSichuan, hot, pork, "M01", "猪肉", "1", "0.3");
        row(gb2, evening, "C01", "宫保鸡丁", catSichuan, hot, chicken, "M02", "鸡肉", "1", "0.25");
        row(hgr, noon, "C02", "回锅肉", catHot, hot, pork, "M01", "猪肉", "1", "0.5");
        row(phg, evening, "C03", "拍黄瓜", catCold, cold, chicken, "M02", "鸡肉", "1", "0.1");
        row(odd, evening, "C_9", "", catCold, cold, pork, "M01", "猪肉", "1", "0.2");
        row(old, dayBefore, "C02", "回锅肉", catHot, hot, pork, "M01", "猪肉", "1", "0.5");
    }

    // Returns the new line's key, which row stores as BillAut_ID. The total is written as given
    // and not worked out from amount and price, so the caller has to keep the three in agreement.
    qint64 line(qint64 bill, const char* code, const char* name, const char* amount, const char* price, const char* total)
    {
        return db.insertRow("XFDetail", {{"XFMasterAut_ID", bill}, {"C_ID", code}, {"C_Name", QString::fromUtf8(name)},
                                         {"Unit", QStringLiteral("份")}, {"Amount", mv(amount)}, {"SPrice", mv(price)},
                                         {"Total", mv(total)}},
                            "Aut_ID");
    }

    // Codes and names are copied into the row beside the keys, and the store is the fixture's only
    // one. `consumed` is the number of portions on the bill line and `used` the material for all
    // of them, not for one portion.
    void row(qint64 line, const QDateTime& at, const char* code, const char* name, qint64 category, qint64 kitchen,
             qint64 material, const char* gid, const char* gname, const char* consumed, const char* used)
    {
        db.insertRow("tmpBOMStore", {{"BillAut_ID", line}, {"X_Date", at}, {"CC_ID", code}, {"CC_Name", QString::fromUtf8(name)},
                                     {"Unit", QStringLiteral("份")}, {"CAmount", mv(consumed)}, {"B_ChuPinTypeAut_ID", category},
                                     {"B_DepartMentChuPinAut_ID", kitchen}, {"B_StoreAut_ID", store}, {"S_ID", "02"},
                                     {"S_Name", QStringLiteral("厨房仓")}, {"GAut_ID", material}, {"G_ID", gid},
                                     {"G_Name", QString::fromUtf8(gname)}, {"G_Unit", QStringLiteral("斤")},
                                     {"GAmount", mv(used)}, {"isCal", 1}});
    }

    // Touches the material's own row only; the costing rows already written stay as they are.
    void reprice(qint64 material, const char* price)
    {
        db.exec(QStringLiteral("UPDATE B_ChuPin SET Price = :p WHERE Aut_ID = :k"), {{":p", mv(price)}, {":k", material}});
    }

    // An audited requisition (10) or kitchen return (11) of one goods line for a kitchen.
    void document(const QString& no, int kind, qint64 kitchen, const QDateTime& at, qint64 goods, const char* gid,
                  const char* a1, const char* a2 = "0", const char* r2 = "0", bool audited = true, bool reversed = false)
    {
        // Master and detail are tied by number and kind together, with no generated key passed
        // between them, so both inserts must be given the same pair.
        db.insertRow("BillMaster", {{"BNo", no}, {"BillType", kind}, {"BDate", at}, {"isShenHe", int(audited)},
                                    {"isRed", int(reversed)}, {"B_DepMentChuPinAut_ID", kitchen}, {"B_StoreAut_ID", store}});
        db.insertRow("BillDetail", {{"BNo", no}, {"BillType", kind}, {"B_GoodsAut_ID", goods}, {"G_ID", gid},
                                    {"Unit_1", QStringLiteral("斤")}, {"Amount_1", mv(a1)}, {"Amount_2", mv(a2)},
                                    {"Rate_2", mv(r2)}});
    }

    // Borrowed from the test, so the catalog has to outlive the fixture.
    core::Db& db;
    // Keys of the rows made by the constructor, for tests that add documents, change prices or
    // filter by them.
    qint64 store = 0, hot = 0, cold = 0, catHot = 0, catSichuan = 0, catCold = 0, pork = 0, chicken = 0;
};

} // namespace usagetest
