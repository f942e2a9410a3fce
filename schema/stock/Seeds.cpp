/*
 * Writes the first rows of a new catalog: defaults and fixed lists that a live catalog needs, and
 * one demo restaurant for training. The rows go through seedRow, whose returned key the functions
 * hand on, so a parent row has to be written before the rows that point at it. seedSampleCatalogue
 * is the longest such chain, running from store to kitchens, categories, dishes and set meal, and
 * then from discount scheme to member card. No state is kept between calls; what links the
 * functions is the catalog itself and the keys passed by the caller.
 */
#include "schema/stock/Seeds.h"

#include "schema/SeedRows.h"

#include <QHash>
#include <tuple>

namespace schema {

using core::Db;
using core::Money;

qint64 seedDefaultConsumptionType(Db& db)
{
    // The code is text, not a number: as an integer, 00 would become 0 and no longer match the
    // text that the catalog test compares.
    return seedRow(db, QStringLiteral("B_XF"),
                   {{QStringLiteral("X_ID"), QStringLiteral("00")},
                    {QStringLiteral("XWay"), QStringLiteral("默认消费")},
                    {QStringLiteral("XType"), QStringLiteral("正常消费")}});
}

// Returns the scheme's key, which S_Option.disFAAut_ID has to match in a new catalog.
qint64 seedDefaultDiscountScheme(Db& db)
{
    // The rate is a multiplier, so 1 leaves a price as it is, while the member scheme further down
    // uses 0.9 for ten percent off. The rate must stay at 1: viewsAnswerFromTheirTables finds the
    // member scheme by looking for a discount below 1.
    return seedRow(db, QStringLiteral("disFA"),
                   {{QStringLiteral("disName"), QStringLiteral("不折扣")},
                    {QStringLiteral("discount"), QVariant::fromValue(m("1"))}});
}

// Writes one row for each pair of code and name, all at rate 1. The catalog test needs exactly one
// way named 储值卡, so renaming that entry or adding another with the same name breaks it.
void seedPayWays(Db& db)
{
    // The first element is the code and the second the caption. The codes stay text to keep their
    // leading zero.
    const char* const ways[][2] = {{"01", "现金"}, {"02", "银行卡"}, {"03", "储值卡"}, {"04", "支票"}};
    // The codes are plain ASCII, which fromLatin1 converts correctly. The names are UTF-8 and need
    // fromUtf8, since fromLatin1 would turn each byte of a Chinese character into a character of
    // its own.
    for (const auto& w : ways)
        seedRow(db, QStringLiteral("B_PayWay"),
                {{QStringLiteral("P_ID"), QString::fromLatin1(w[0])},
                 {QStringLiteral("PName"), QString::fromUtf8(w[1])},
                 {QStringLiteral("Rate"), QVariant::fromValue(m("1"))}});
}

// Groups the reasons by repeating the group's name in mType, so a reader can select one group with
// a plain comparison. A new catalog must have at least one reason in each of the four groups 赠送,
// 退菜, 作废 and 折扣.
void seedMemos(Db& db)
{
    // The first element is the group and the second the reason. 退菜 has three reasons and the other
    // groups two, which makes nine rows.
    const char* const memos[][2] = {
        {"赠送", "老顾客赠送"}, {"赠送", "经理招待"},   {"退菜", "客人不要了"},
        {"退菜", "上菜太慢"},   {"退菜", "出品质量问题"}, {"作废", "点错菜"},
        {"作废", "重复点单"},   {"折扣", "老顾客优惠"}, {"折扣", "经理特批"},
    };
    // Both elements are Chinese text, so both go through fromUtf8, unlike the codes in
    // seedPayWays.
    for (const auto& r : memos)
        seedRow(db, QStringLiteral("B_Memo"),
                {{QStringLiteral("mType"), QString::fromUtf8(r[0])},
                 {QStringLiteral("Memo"), QString::fromUtf8(r[1])}});
}

// Stores the number and its caption side by side in S_Bill, so the number is data that other rows
// can refer to. Change a caption freely, but do not renumber an entry.
void seedMovementCaptions(Db& db)
{
    // The kinds run from 0 to 11 without a gap. The document kinds that the catalog test expects
    // to be numbered, BillMaster0 to BillMaster8, BillMaster10 and BillMaster11, leave out 9,
    // which here is 销售耗用.
    const std::pair<int, const char*> kinds[] = {
        {0, "配送申购"}, {1, "采购订单"}, {2, "购货入库"}, {3, "退货出库"},
        {4, "仓库调拨"}, {5, "部门调拨"}, {6, "部门退货"}, {7, "货品报损"},
        {8, "货品盘点"}, {9, "销售耗用"}, {10, "厨部领料"}, {11, "厨部退料"},
    };
    for (const auto& [kind, caption] : kinds)
        seedRow(db, QStringLiteral("S_Bill"),
                {{QStringLiteral("iBillType"), kind}, {QStringLiteral("Caption"), QString::fromUtf8(caption)}});
}

// Returns nothing, as the row is not referred to by key here. A new catalog must hold exactly one
// row in P_VIPSet, which seedsAreThereOnce checks.
void seedCardServerSettings(Db& db)
{
    // The branch front desks read their card-server settings from this one row.
    seedRow(db, QStringLiteral("P_VIPSet"),
            {{QStringLiteral("CardPWD"), QString()}, {QStringLiteral("isUMIMa"), 0},
             {QStringLiteral("isFDSelf"), 1}});
}

// Builds the demo data from the top down, keeping the key of each parent in a local variable for
// the rows below it. The counts are fixed by the tests: three categories, twelve dishes, one set
// meal of three parts and one manager. The caller supplies the time, so the journal row gets the
// moment the caller chose, and the manager's password comes from the settings.
void seedSampleCatalogue(Db& db, const CatalogSettings& settings, const QDateTime& now)
{
    // Written first because both kitchens below store this key in B_StoreAut_ID.
    const qint64 store = seedRow(db, QStringLiteral("B_Store"),
                                 {{QStringLiteral("S_ID"), QStringLiteral("01")},
                                  {QStringLiteral("S_Name"), QStringLiteral("总仓库")}});
    const qint64 floor = seedRow(db, QStringLiteral("B_DepartMent"),
                                 {{QStringLiteral("DepID"), QStringLiteral("01")},
                                  {QStringLiteral("DepName"), QStringLiteral("楼面部")}});
    // The kitchen and the bar are two rows of one table that share the store. Their keys decide
    // where a dish is prepared, in the dish row and again in its print row.
    const qint64 kitchen = seedRow(db, QStringLiteral("B_DepartMentChuPin"),
                                   {{QStringLiteral("DepC_ID"), QStringLiteral("01")},
                                    {QStringLiteral("DepCName"), QStringLiteral("中厨房")},
                                    {QStringLiteral("B_StoreAut_ID"), store},
                                    {QStringLiteral("CBNo"), 0}});
    const qint64 bar = seedRow(db, QStringLiteral("B_DepartMentChuPin"),
                               {{QStringLiteral("DepC_ID"), QStringLiteral("02")},
                                {QStringLiteral("DepCName"), QStringLiteral("吧台")},
                                {QStringLiteral("B_StoreAut_ID"), store},
                                {QStringLiteral("CBNo"), 0}});

    // The category codes 01, 02 and 03 are also the first two digits of the dish codes and the IDs
    // of the member scheme's detail rows. The view test relies on this: it changes the rate with
    // ID 03 and expects beer, 0301, to follow.
    const qint64 hot = seedRow(db, QStringLiteral("B_ChuPinType"),
                               {{QStringLiteral("ID"), QStringLiteral("01")}, {QStringLiteral("TName"), QStringLiteral("热菜")}});
    const qint64 cold = seedRow(db, QStringLiteral("B_ChuPinType"),
                                {{QStringLiteral("ID"), QStringLiteral("02")}, {QStringLiteral("TName"), QStringLiteral("凉菜")}});
    const qint64 drinks = seedRow(db, QStringLiteral("B_ChuPinType"),
                                  {{QStringLiteral("ID"), QStringLiteral("03")}, {QStringLiteral("TName"), QStringLiteral("酒水")}});
    // The type and dept members hold keys of rows just inserted, so this array cannot be static or
    // move above them. Prices are text because a decimal such as 0.9 has no exact binary form;
    // given as text, 20.5 reaches m() as it is written here.
    const struct { const char* code; const char* name; const char* initials; qint64 type; qint64 dept; const char* unit; const char* price; } dishes[] = {
        {"0101", "宫保鸡丁", "GBJD", hot, kitchen, "份", "28"},
        {"0102", "鱼香肉丝", "YXRS", hot, kitchen, "份", "26"},
        {"0103", "麻婆豆腐", "MPDF", hot, kitchen, "份", "18"},
        {"0104", "红烧排骨", "HSPG", hot, kitchen, "份", "48"},
        {"0105", "清蒸鲈鱼", "QZLY", hot, kitchen, "条", "68"},
        {"0201", "拍黄瓜", "PHG", cold, kitchen, "份", "12"},
        {"0202", "凉拌木耳", "LBME", cold, kitchen, "份", "16"},
        {"0203", "口水鸡", "KSJ", cold, kitchen, "份", "32"},
        {"0301", "青岛啤酒", "QDPJ", drinks, bar, "瓶", "8"},
        {"0302", "可乐", "KL", drinks, bar, "罐", "5"},
        {"0303", "鲜榨橙汁", "XZCZ", drinks, bar, "杯", "18"},
        {"0304", "茉莉花茶", "MLHC", drinks, bar, "壶", "20.5"},
    };
    // Maps a dish code to the key its row received. The print rows and the set meal both look
    // dishes up here.
    QHash<QString, qint64> dishKey;
    // The inner seedRow call inserts the dish and its result becomes the map's value. Codes must
    // differ from each other, because QHash::insert replaces the value of a code it already has,
    // and the first dish could then no longer be found.
    for (const auto& d : dishes)
        dishKey.insert(QString::fromLatin1(d.code),
                       seedRow(db, QStringLiteral("B_ChuPin"),
                               {{QStringLiteral("C_ID"), QString::fromLatin1(d.code)},
                                {QStringLiteral("C_Name"), QString::fromUtf8(d.name)},
                                {QStringLiteral("JianPin"), QString::fromLatin1(d.initials)},
                                {QStringLiteral("Unit1"), QString::fromUtf8(d.unit)},
                                {QStringLiteral("UPrice1"), QVariant::fromValue(m(d.price))},
                                {QStringLiteral("B_ChuPinTypeAut_ID"), d.type},
                                {QStringLiteral("B_DepartMentChuPinAut_ID"), d.dept}}));
    // Gives each dish one print row that points at the department preparing it: 0101 gets the
    // kitchen's key and 0301 the bar's. This needs the finished map, hence the second pass.
    for (const auto& d : dishes)
        seedRow(db, QStringLiteral("B_ChuPinPrint"),
                {{QStringLiteral("B_ChuPinAut_ID"), dishKey.value(QString::fromLatin1(d.code))},
                 {QStringLiteral("C_ID"), QString::fromLatin1(d.code)},
                 {QStringLiteral("MB_Aut_ID"), d.dept}});

    // One set meal of three dishes.
    const qint64 mealType = seedRow(db, QStringLiteral("B_TaoCanType"),
                                    {{QStringLiteral("ID"), QStringLiteral("01")},
                                     {QStringLiteral("TName"), QStringLiteral("商务套餐")}});
    // CPAmount is the number of dishes in the meal and has to agree with the parts below: three
    // parts with amount 1 each give 3.
    const qint64 meal = seedRow(db, QStringLiteral("B_TaoCan"),
                                {{QStringLiteral("T_ID"), QStringLiteral("T001")},
                                 {QStringLiteral("B_TaoCanTypeAut_ID"), mealType},
                                 {QStringLiteral("TName"), QStringLiteral("双人套餐")},
                                 {QStringLiteral("TPrice"), QVariant::fromValue(m("88"))},
                                 {QStringLiteral("CPAmount"), QVariant::fromValue(m("3"))}});
    // Names and units repeat what the dish rows say, so a change to one of these dishes must be
    // made in both arrays. The code must occur in dishes: QHash::value returns 0 for an unknown
    // key, and the part would then join to no dish and miss the test's count of three.
    const struct { const char* code; const char* name; const char* unit; } parts[] = {
        {"0101", "宫保鸡丁", "份"}, {"0201", "拍黄瓜", "份"}, {"0302", "可乐", "罐"}};
    // Each part carries the key of the meal and of the dish, and also copies of their names, so
    // the meal's name has to match the one given in B_TaoCan above.
    for (const auto& p : parts)
        seedRow(db, QStringLiteral("B_TaoCanBOM"),
                {{QStringLiteral("B_TalCanAut_ID"), meal},
                 {QStringLiteral("B_ChuPinAut_ID"), dishKey.value(QString::fromLatin1(p.code))},
                 {QStringLiteral("C_ID"), QString::fromLatin1(p.code)},
                 {QStringLiteral("C_Name"), QString::fromUtf8(p.name)},
                 {QStringLiteral("Unit"), QString::fromUtf8(p.unit)},
                 {QStringLiteral("Amount"), QVariant::fromValue(m("1"))},
                 {QStringLiteral("TName"), QStringLiteral("双人套餐")}});

    // A manager who can approve gifts and voids, and a waiter.
    seedRow(db, QStringLiteral("B_Employee"),
            {{QStringLiteral("E_ID"), QStringLiteral("E001")},
             {QStringLiteral("E_Name"), QStringLiteral("王经理")},
             {QStringLiteral("Sex"), QStringLiteral("男")},
             {QStringLiteral("PWD"), cachedHash(settings.managerPassword)},
             {QStringLiteral("isManger"), 1},
             {QStringLiteral("B_DepartMentChuPinAut_ID"), floor}});
    // This row leaves out isManger and PWD. An unwritten flag reads as 0, so the waiter does not
    // count as a manager, and the catalog test expects exactly one.
    seedRow(db, QStringLiteral("B_Employee"),
            {{QStringLiteral("E_ID"), QStringLiteral("E002")},
             {QStringLiteral("E_Name"), QStringLiteral("小李")},
             {QStringLiteral("Sex"), QStringLiteral("女")},
             {QStringLiteral("isServer"), 1},
             {QStringLiteral("B_DepartMentChuPinAut_ID"), floor}});

    // A member scheme and a member card holding stored value. The balance is the sum of
    // the card's journal, so the journal row is written with it.
    const qint64 memberScheme = seedRow(db, QStringLiteral("disFA"),
                                        {{QStringLiteral("disName"), QStringLiteral("会员九折")},
                                         {QStringLiteral("discount"), QVariant::fromValue(m("0.9"))}});
    // One detail row per category gives every dish one rate in this scheme, through its category.
    // A category without a row would leave its dishes out of what viewsAnswerFromTheirTables
    // counts, and a second row would double them. The three tuples must have the same type for the
    // braced list to compile.
    for (const auto& [key, code, name] : {std::tuple{hot, "01", "热菜"}, std::tuple{cold, "02", "凉菜"},
                                          std::tuple{drinks, "03", "酒水"}})
        seedRow(db, QStringLiteral("disFADetail"),
                {{QStringLiteral("disFAAut_ID"), memberScheme},
                 {QStringLiteral("B_ChuPinTypeAut_ID"), key},
                 {QStringLiteral("ID"), QString::fromLatin1(code)},
                 {QStringLiteral("TName"), QString::fromUtf8(name)},
                 {QStringLiteral("Discount"), QVariant::fromValue(m("0.9"))}});
    // Made before the card because the card stores this key in VAut_ID.
    const qint64 memberType = seedRow(db, QStringLiteral("B_VType"),
                                      {{QStringLiteral("VTName"), QStringLiteral("储值会员")}});
    // One variable feeds the card's balance and both amounts of the journal row, so they cannot
    // drift apart: a single top-up of 500 sums to 500, the balance on the card.
    const Money balance = m("500");
    // iType 3 together with isCZ 1 is how the catalog test finds this card. The scheme key ties it
    // to the 0.9 rates above.
    seedRow(db, QStringLiteral("B_Client"),
            {{QStringLiteral("C_ID"), QStringLiteral("V0001")},
             {QStringLiteral("C_Name"), QStringLiteral("张会员")},
             {QStringLiteral("iType"), 3},
             {QStringLiteral("UseState"), QStringLiteral("使用")},
             {QStringLiteral("VAut_ID"), memberType},
             {QStringLiteral("isCZ"), 1},
             {QStringLiteral("YMoney"), QVariant::fromValue(balance)},
             {QStringLiteral("disFAAut_ID"), memberScheme},
             {QStringLiteral("Mobile"), QStringLiteral("13800000000")}});
    // The journal is linked to the card by the card's number in VIP, not by its Aut_ID, so V0001
    // must be the same text in both rows. The test sums CMoney over that number.
    seedRow(db, QStringLiteral("P_VIPMoney"),
            {{QStringLiteral("VIP"), QStringLiteral("V0001")},
             {QStringLiteral("F_Name"), QStringLiteral("张会员")},
             {QStringLiteral("CZTT"), QStringLiteral("充值")},
             {QStringLiteral("CMoney"), QVariant::fromValue(balance)},
             {QStringLiteral("YMoney"), QVariant::fromValue(balance)},
             {QStringLiteral("MDate"), now},
             {QStringLiteral("XFID"), QStringLiteral("CZ0001")},
             {QStringLiteral("Operator"), QStringLiteral("系统管理员")}});
}

} // namespace schema
