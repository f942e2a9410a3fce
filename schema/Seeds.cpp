#include "schema/Seeds.h"

#include "schema/SchemaModel.h"

#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "core/logic/PasswordHash.h"

#include <QDate>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace schema {

namespace {

using core::Db;
using core::Money;
using core::Params;

Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// Hashing costs about a tenth of a second by design. Every test builds its own catalog,
// so the hash of one password is made once per process and reused; a hash is salted and
// self-contained, so sharing it between catalogs made together gives nothing away.
QString cachedHash(const QString& password)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(password);
    if (it != cache.constEnd())
        return *it;
    const QString h = core::hashPassword(password);
    cache.insert(password, h);
    return h;
}

// Seeds a row of the model's table and gives its key.
qint64 insertRow(Db& db, const QString& table, const Params& values)
{
    const Table* t = model().table(table);
    if (!t)
        throw core::Error(QStringLiteral("种子数据的表 %1 不在数据库结构中").arg(table));
    return db.insertRow(t->name, values, t->keyColumn());
}

void expectKey(qint64 got, qint64 wanted, const char* what)
{
    // The programs rely on these keys: group and operator 1 are the system's own, and rights
    // rows and exported scripts name a function by its BID.
    if (got != wanted)
        throw core::Error(QStringLiteral("新帐套的%1编号应为 %2，实际为 %3")
                              .arg(QString::fromUtf8(what)).arg(wanted).arg(got));
}

// ---------------------------------------------------------------- function table

enum : unsigned { Menu = 1, Tool = 2, Nav = 4, Print = 8, Right = 16, Title = 32 };

struct FunctionSeed
{
    int node;
    int parent;
    int tag;              // 0 for a heading
    const char* form;
    const char* caption;
    unsigned flags;
};

// Headings carry small node numbers; a function's node is its tag.
const FunctionSeed kFunctions[] = {
    {10, 0, 0, nullptr, "系统管理", Menu | Nav | Right | Title},
    {1001, 10, 1001, "TFrmBaseSysOption", "系统参数", Menu | Nav | Right | Tool},
    {1004, 10, 1004, "TFrmRight", "权限控制", Menu | Nav | Right},
    {1007, 10, 1007, "TFrmPwd", "修改口令", Menu | Nav | Right},
    {1005, 10, 1005, "TFrmBaseSysLog", "事件日志", Menu | Nav | Right | Print},
    {1003, 10, 1003, "TFrmBaseDataBR", "数据操作", Menu | Nav | Right},
    {1006, 10, 1006, "TFrmDataUpgrade", "数据维护", Menu | Nav | Right},

    {20, 0, 0, nullptr, "基础资料", Menu | Nav | Right | Title},
    {2001, 20, 2001, "TFrmBaseListVendor", "供货商", Menu | Nav | Right | Print},
    {2003, 20, 2003, "TFrmBaseListDepartMentChuPin", "出品部门", Menu | Nav | Right | Print},
    {2004, 20, 2004, "TFrmBaseListChuPin", "出品资料", Menu | Nav | Right | Print | Tool},
    {2005, 20, 2005, "TFrmBaseListTaoCan", "套餐资料", Menu | Nav | Right | Print},
    {2006, 20, 2006, "TFrmBaseJGWay", "出品备注", Menu | Nav | Right},
    {2007, 20, 2007, "TFrmBaseListStore", "仓库资料", Menu | Nav | Right | Print},
    {2008, 20, 2008, "TFrmBaseListDepartMent", "部门资料", Menu | Nav | Right | Print},
    {2104, 20, 2104, "TFrmBaseListEmployee", "员工资料", Menu | Nav | Right | Print},
    {2105, 20, 2105, "TFrmBaseListLW", "礼物定义", Menu | Nav | Right | Print},

    {21, 0, 0, nullptr, "前台设置", Menu | Nav | Right | Title},
    {2102, 21, 2102, "TFrmBaseCRoom", "房台设置", Menu | Nav | Right},
    {2101, 21, 2101, "TFrmBaseQTSet", "其他设置", Menu | Nav | Right},
    {2103, 21, 2103, "TFrmBaseRemarkBill", "单据备注", Menu | Nav | Right},
    {5101, 21, 5101, "TFrmBaseDisFA", "折扣方案", Menu | Nav | Right},
    {5102, 21, 5102, "TFrmBaseMRTJ", "每日特价", Menu | Nav | Right},
    {5103, 21, 5103, "TFrmBaseTicket", "现金券管理", Menu | Nav | Right | Print},

    {30, 0, 0, nullptr, "前台营业", Menu | Nav | Right | Title},
    {3101, 30, 3101, "TFrmBaseRoom", "接待预订", Menu | Nav | Right | Print | Tool},
    {3102, 30, 3102, "TFrmBaseRoomPos", "点菜收银", Menu | Nav | Right | Print | Tool},
    {3103, 30, 3103, "TFrmBaseGQChuPin", "出品沽清", Menu | Nav | Right},
    {3104, 30, 3104, "TFrmBaseSJTiaoZheng", "时价调整", Menu | Nav | Right},
    {3106, 30, 3106, "TFrmBaseXLSale", "限量销售", Menu | Nav | Right},
    {3107, 30, 3107, "TFrmBaseTCWeiHu", "出品提成维护", Menu | Nav | Right},
    {3108, 30, 3108, "TFrmBaseYYKS", "营业开市", Menu | Nav | Right},
    {3109, 30, 3109, "TFrmBasePosClass", "收银员当班", Menu | Nav | Right},
    {3105, 30, 3105, "TFrmBaseGathCollect", "收银金额统计", Menu | Nav | Right | Print | Tool},
    {6106, 30, 6106, "TFrmBaseOpenBillCollect", "单据核查", Menu | Nav | Right | Print},
    {7101, 30, 7101, "TFrmBaseCBChuPin", "吧厨出品", Menu | Nav | Right},
    {7102, 30, 7102, "TFrmBaseDLChuanCai", "地哩传菜", Menu | Nav | Right},

    {40, 0, 0, nullptr, "仓库管理", Menu | Nav | Right | Title},
    {3001, 40, 3001, "TFrmBaseBillSGD", "配送申购", Menu | Nav | Right | Print},
    {3002, 40, 3002, "TFrmBaseBillCGDD", "采购订单", Menu | Nav | Right | Print},
    {3003, 40, 3003, "TFrmBaseBillYSRK", "购货入库", Menu | Nav | Right | Print},
    {3004, 40, 3004, "TFrmBaseBillTHCK", "退货出库", Menu | Nav | Right | Print},
    {5001, 40, 5001, "TFrmBaseBillCKDB", "仓库调拨", Menu | Nav | Right | Print},
    {4001, 40, 4001, "TFrmBaseBillBMDB", "部门调拨", Menu | Nav | Right | Print},
    {4002, 40, 4002, "TFrmBaseBillBMTH", "部门退货", Menu | Nav | Right | Print},
    {3005, 40, 3005, "TFrmBaseBillHPBS", "货品报损", Menu | Nav | Right | Print},
    {3006, 40, 3006, "TFrmBaseBillHPPD", "货品盘点", Menu | Nav | Right | Print},
    {9003, 40, 9003, "TFrmBaseBillLX", "厨部领料单", Menu | Nav | Right | Print},
    {9004, 40, 9004, "TFrmBaseBillTL", "厨部退料单", Menu | Nav | Right | Print},
    {5003, 40, 5003, "TFrmBaseStoreSum", "仓库库存", Menu | Nav | Right | Print},
    {9001, 40, 9001, "TFrmBaseStoreTotalSum", "货品库存量", Menu | Nav | Right | Print},
    {9002, 40, 9002, "TFrmBaseStoreInOutHistory", "货品进出历史", Menu | Nav | Right | Print},
    {9005, 40, 9005, "TFrmBaseStoreChuPinBOM", "出品用料报表", Menu | Nav | Right | Print},
    {9006, 40, 9006, "TFrmBaseStoreChuPinDepartmentBOM", "出品部门用料情况", Menu | Nav | Right | Print},
    {9007, 40, 9007, "TFrmBaseStoreChuPinAnalyse", "综合分析报表", Menu | Nav | Right | Print},
    {9008, 40, 9008, "TFrmBaseCalCPMertic", "核算点菜用料", Menu | Nav | Right},

    {60, 0, 0, nullptr, "客户会员", Menu | Nav | Right | Title},
    {6101, 60, 6101, "TFrmBaseClient", "客户档案", Menu | Nav | Right | Print | Tool},
    {6103, 60, 6103, "TFrmBaseGuaZhang", "挂账管理", Menu | Nav | Right | Print},
    {6104, 60, 6104, "TFrmBaseFSCF", "酒水寄放", Menu | Nav | Right | Print},
    {6105, 60, 6105, "TFrmBaseClientRecordRule", "积分规则", Menu | Nav | Right},
    {6107, 60, 6107, "TFrmBaseCreateVIP", "批量制会员卡", Menu | Nav | Right},
    {6108, 60, 6108, "TFrmBaseVIPMoneySet", "储值卡设置", Menu | Nav | Right},
    {6109, 60, 6109, "TFrmBaseVIPMoneyCZ", "储值卡充值", Menu | Nav | Right},
    {6110, 60, 6110, "TFrmBaseVIPMoneyFind", "储值卡查询", Menu | Nav | Right},
    {6111, 60, 6111, "TFrmBaseVIPRecordUse", "积分处理", Menu | Nav | Right},

    {41, 0, 0, nullptr, "报表中心", Menu | Nav | Right | Title},
    {4101, 41, 4101, "TFrmBaseRepCenterBook", "预订分析报表", Menu | Nav | Right | Print},
    {4102, 41, 4102, "TFrmBaseRepCenterOpen", "点菜收银分析报表", Menu | Nav | Right | Print},
    {4103, 41, 4103, "TFrmBaseRepCenterCaiWu", "财务分析报表", Menu | Nav | Right | Print},
    {4104, 41, 4104, "TFrmBaseRepCenterJYAnalyse", "营业情况", Menu | Nav | Right | Print},
    {4105, 41, 4105, "TFrmBaseRepCenterVIP", "会员分析报表", Menu | Nav | Right | Print},

    {19, 0, 0, nullptr, "辅助工具", Menu | Nav | Right | Title},
    {1901, 19, 1901, "TFrmCDate", "万年历", Menu | Nav | Right},
    {1902, 19, 1902, "calc", "计算器", Menu | Nav | Right},
    {1903, 19, 1903, "Lumarin", "报表工具", Menu | Nav | Right},

    {29, 0, 0, nullptr, "帮助", Menu | Nav | Right | Title},
    {2903, 29, 2903, "hlp.chm", "帮助主题", Menu | Nav | Right},
    {2902, 29, 2902, "Http", "访问网站", Menu | Nav | Right},
    {2901, 29, 2901, "TFrmAbout", "关于", Menu | Nav | Right},

    // Tags that exist only for their print templates: listed so the template screen's
    // function page offers them, never shown in a menu.
    {90, 0, 0, nullptr, "打印模板", Title},
    {999, 90, 999, "TFrmGath", "收款单", Print},
    {998, 90, 998, "TFrmGath", "挂账单", Print},
    {997, 90, 997, "TFrmGath", "消费单", Print},
    {777, 90, 777, "TFrmBaseHuikuan", "回款单", Print},
    {776, 90, 776, "TFrmBaseTiaoZheng", "调整单", Print},
};

// The operation columns of the rights grid take these titles unless a function names its own.
const char* const kOperationTitles[][2] = {
    {"bAdd", "新增"},    {"bSave", "保存"},   {"bDelete", "删除"}, {"bPrint", "打印"},
    {"bEditPrint", "修打印"}, {"bExcel", "导出"}, {"bShenHe", "审核"}, {"bRed", "冲红"},
    {"bStop", "作废"},   {"bExec", "运行"},
};

const char* const kRightColumns[] = {"bBrower", "bAdd",    "bSave", "bDelete", "bPrint", "bEditPrint",
                                     "bExcel",  "bShenHe", "bRed",  "bStop",   "bExec"};

void seedFunctions(Db& db)
{
    int order = 0;
    for (const FunctionSeed& f : kFunctions) {
        ++order;
        Params p{{QStringLiteral("BID"), order},
                 {QStringLiteral("iNode"), f.node},
                 {QStringLiteral("iParentNode"), f.parent},
                 {QStringLiteral("BModel"), f.form ? QString::fromUtf8(f.form) : QString()},
                 {QStringLiteral("BMName"), QString::fromUtf8(f.caption)},
                 {QStringLiteral("ShowOrder"), order},
                 {QStringLiteral("Tag"), f.tag ? QVariant(f.tag) : QVariant(QMetaType::fromType<int>())},
                 {QStringLiteral("iTitle"), (f.flags & Title) ? 1 : 0},
                 {QStringLiteral("iType"), 0},
                 {QStringLiteral("isMenuShow"), (f.flags & Menu) ? 1 : 0},
                 {QStringLiteral("isToolBar"), (f.flags & Tool) ? 1 : 0},
                 {QStringLiteral("isNav"), (f.flags & Nav) ? 1 : 0},
                 {QStringLiteral("isPrint"), (f.flags & Print) ? 1 : 0},
                 {QStringLiteral("isRight"), (f.flags & Right) ? 1 : 0},
                 {QStringLiteral("MiRight"), 0},
                 {QStringLiteral("TImgIndex"), order - 1},
                 {QStringLiteral("tLayout"), 0},
                 {QStringLiteral("tWidth"), 80}};
        for (const auto& t : kOperationTitles)
            p.append({QString::fromLatin1(t[0]), QString::fromUtf8(t[1])});
        // BID is the number rights rows and exported start-up scripts refer to; a fresh
        // table numbers its rows from 1, so both keys agree.
        expectKey(insertRow(db, QStringLiteral("B_Model"), p), order, "功能");
    }
}

// Every right on every function, for the administrators' group and its operator.
void grantEverything(Db& db)
{
    QStringList cols;
    for (const char* c : kRightColumns)
        cols << QString::fromLatin1(c);
    const QString ones = QStringLiteral(", 1").repeated(cols.size());
    db.exec(QStringLiteral("INSERT INTO B_GMRight (R_ID, BID, %1) SELECT 1, BID%2 FROM B_Model")
                .arg(cols.join(QStringLiteral(", ")), ones));
    db.exec(QStringLiteral("INSERT INTO B_UMRight (U_ID, BID, %1) SELECT 1, BID%2 FROM B_Model")
                .arg(cols.join(QStringLiteral(", ")), ones));
}

// ---------------------------------------------------------------- numbering rules

struct NumberingSeed
{
    const char* billType;
    const char* caption;
    const char* prefix;
    bool dated;          // two-digit year, MMDD and a daily restart: documents
    int width;
};

const NumberingSeed kNumbering[] = {
    {"XFMaster", "点菜单", "XF", true, 4},
    {"XFMasterWF", "外卖单", "WM", true, 4},
    {"KCMaster", "快餐单", "KC", true, 4},
    {"C_Order", "预订单", "YD", true, 4},
    {"C_GuaZhang", "挂账回款单", "GZ", true, 4},
    {"C_JSCF", "酒水寄存单", "JC", true, 4},
    {"B_Ticket", "现金券", "QJ", false, 6},
    {"BillMaster0", "配送申购", "SG", true, 4},
    {"BillMaster1", "采购订单", "CG", true, 4},
    {"BillMaster2", "购货入库", "RK", true, 4},
    {"BillMaster3", "退货出库", "TH", true, 4},
    {"BillMaster4", "仓库调拨", "DB", true, 4},
    {"BillMaster5", "部门调拨", "BD", true, 4},
    {"BillMaster6", "部门退货", "BT", true, 4},
    {"BillMaster7", "货品报损", "BS", true, 4},
    {"BillMaster8", "货品盘点", "PD", true, 4},
    {"BillMaster10", "厨部领料单", "LL", true, 4},
    {"BillMaster11", "厨部退料单", "TL", true, 4},
    {"B_Vendor", "供货商编号", "", false, 4},
    {"B_DepartMentChuPin", "出品部门编号", "", false, 2},
    {"B_ChuPin", "出品编号", "", false, 4},
    {"B_TaoCan", "套餐编号", "T", false, 3},
    {"B_Store", "仓库编号", "", false, 2},
    {"B_DepartMent", "部门编号", "", false, 2},
    {"B_Employee", "员工编号", "E", false, 3},
    {"B_LW", "礼物编号", "L", false, 3},
};

void seedNumbering(Db& db, const QDate& today)
{
    for (const NumberingSeed& n : kNumbering)
        insertRow(db, QStringLiteral("D_BID"),
                  {{QStringLiteral("BillType"), QString::fromLatin1(n.billType)},
                   {QStringLiteral("BillCaption"), QString::fromUtf8(n.caption)},
                   {QStringLiteral("Prex"), QString::fromLatin1(n.prefix)},
                   {QStringLiteral("isOperator"), 0},
                   {QStringLiteral("isYear"), n.dated ? 1 : 0},
                   {QStringLiteral("isDate"), n.dated ? 1 : 0},
                   {QStringLiteral("iLen"), n.width},
                   {QStringLiteral("LastID"), 0},
                   {QStringLiteral("uDate"), today.startOfDay()},
                   {QStringLiteral("isPerDate"), n.dated ? 1 : 0},
                   {QStringLiteral("isUse"), 1},
                   {QStringLiteral("isFD"), 0}});
}

// ---------------------------------------------------------------- the rest of the live seeds

// Windows colour values (0x00BBGGRR), as the board stores them.
int colour(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

void seedRoomColours(Db& db)
{
    // P1 free, P2 opened, P3 reserved, P4 ordered, P5 all served, P6 paid, P7 banquet side
    // table, P8 bill asked for.
    const int colours[8] = {colour(144, 238, 144), colour(255, 215, 0),   colour(135, 206, 250),
                            colour(255, 165, 0),   colour(218, 112, 214), colour(192, 192, 192),
                            colour(255, 182, 193), colour(255, 99, 71)};
    for (int i = 0; i < 8; ++i)
        insertRow(db, QStringLiteral("RoomColor"),
                  {{QStringLiteral("PName"), QStringLiteral("P%1").arg(i + 1)},
                   {QStringLiteral("UColor"), 0},
                   {QStringLiteral("DColor"), colours[i]}});
}

void seedOptions(Db& db, const QDate& today, qint64 schemeKey, qint64 wayKey)
{
    const QDate first(today.year(), today.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    insertRow(db, QStringLiteral("S_Option"),
              {{QStringLiteral("CompanyName"), QString()},
               {QStringLiteral("DotNum"), 2},
               {QStringLiteral("moLin"), QStringLiteral("不抹零")},
               {QStringLiteral("DoubleColor"), colour(255, 250, 240)},
               {QStringLiteral("FooterColor"), colour(192, 220, 192)},
               {QStringLiteral("FixColor"), colour(240, 240, 240)},
               {QStringLiteral("RowHeight"), 20},
               {QStringLiteral("Skin"), 1},
               {QStringLiteral("ShowIcon"), 1},
               {QStringLiteral("PosPY"), 1},
               {QStringLiteral("buttonWidth"), 70},
               {QStringLiteral("buttonHeight"), 60},
               {QStringLiteral("BeginDate"), first.startOfDay()},
               {QStringLiteral("EndDate"), last.startOfDay()},
               {QStringLiteral("isLog"), 1},
               {QStringLiteral("refreshTime"), 30},
               {QStringLiteral("DLRefreshTime"), 30},
               {QStringLiteral("CBRefreshTime"), 30},
               {QStringLiteral("disFAAut_ID"), schemeKey},
               {QStringLiteral("XFAut_ID"), wayKey},
               {QStringLiteral("TCWay"), QStringLiteral("指定")},
               {QStringLiteral("OrderHour"), QVariant::fromValue(m("2"))},
               {QStringLiteral("orderOverMinuter"), QVariant::fromValue(m("30"))},
               // Without it the front desks hide payment altogether.
               {QStringLiteral("PosMoney"), 1},
               {QStringLiteral("TicketNum"), 1},
               {QStringLiteral("RoomTime"), 0},
               {QStringLiteral("RoomMinuter"), 30},
               {QStringLiteral("OpenBox"), QStringLiteral("无")},
               {QStringLiteral("BoxFile"), QString()},
               // Empty key texts: staff and member cards keep the card maker's factory key.
               {QStringLiteral("empCardPWD"), QString()},
               {QStringLiteral("vipCardPwd"), QString()},
               {QStringLiteral("loginmode"), QStringLiteral("账户密码")},
               {QStringLiteral("PLoginmode"), QStringLiteral("账户密码")},
               {QStringLiteral("itVerson"), QVariant::fromValue(m("3"))},
               {QStringLiteral("L_ID"), QString()},
               {QStringLiteral("imgFile"), QStringLiteral("img")}});
}

void seedPayWays(Db& db)
{
    const char* const ways[][2] = {{"01", "现金"}, {"02", "银行卡"}, {"03", "储值卡"}, {"04", "支票"}};
    for (const auto& w : ways)
        insertRow(db, QStringLiteral("B_PayWay"),
                  {{QStringLiteral("P_ID"), QString::fromLatin1(w[0])},
                   {QStringLiteral("PName"), QString::fromUtf8(w[1])},
                   {QStringLiteral("Rate"), QVariant::fromValue(m("1"))}});
}

void seedMemos(Db& db)
{
    const char* const memos[][2] = {
        {"赠送", "老顾客赠送"}, {"赠送", "经理招待"},   {"退菜", "客人不要了"},
        {"退菜", "上菜太慢"},   {"退菜", "出品质量问题"}, {"作废", "点错菜"},
        {"作废", "重复点单"},   {"折扣", "老顾客优惠"}, {"折扣", "经理特批"},
    };
    for (const auto& r : memos)
        insertRow(db, QStringLiteral("B_Memo"),
                  {{QStringLiteral("mType"), QString::fromUtf8(r[0])},
                   {QStringLiteral("Memo"), QString::fromUtf8(r[1])}});
}

void seedTemplates(Db& db)
{
    for (const FixedTemplate& t : fixedTemplates())
        insertRow(db, QStringLiteral("B_MPrint"),
                  {{QStringLiteral("Tag"), t.tag},
                   {QStringLiteral("FileName"), QString::fromLatin1(t.fileName)},
                   {QStringLiteral("FileTitle"), QString::fromUtf8(t.title)},
                   {QStringLiteral("isDefault"), 1},
                   {QStringLiteral("isSys"), 1}});
}

void seedMovementCaptions(Db& db)
{
    const std::pair<int, const char*> kinds[] = {
        {0, "配送申购"}, {1, "采购订单"}, {2, "购货入库"}, {3, "退货出库"},
        {4, "仓库调拨"}, {5, "部门调拨"}, {6, "部门退货"}, {7, "货品报损"},
        {8, "货品盘点"}, {9, "销售耗用"}, {10, "厨部领料"}, {11, "厨部退料"},
    };
    for (const auto& [kind, caption] : kinds)
        insertRow(db, QStringLiteral("S_Bill"),
                  {{QStringLiteral("iBillType"), kind}, {QStringLiteral("Caption"), QString::fromUtf8(caption)}});
}

} // namespace

const QList<FixedTemplate>& fixedTemplates()
{
    static const QList<FixedTemplate> list = {
        {999, "999.rmf", "收款单"},      {998, "998.rmf", "挂账单"},
        {997, "997.rmf", "消费单"},      {777, "777.rmf", "回款单"},
        {776, "776.rmf", "调整单"},      {3105, "3105.rmf", "收银金额统计"},
        {6103, "6103.rmf", "挂账明细"},
    };
    return list;
}

void seedLive(Db& db, const CatalogSettings& settings)
{
    const QDate today = db.serverNow().date();

    expectKey(insertRow(db, QStringLiteral("B_UGroup"),
                        {{QStringLiteral("UGroup"), QStringLiteral("系统管理员")}, {QStringLiteral("isAd"), 1}}),
              1, "管理员组");
    expectKey(insertRow(db, QStringLiteral("B_User"),
                        {{QStringLiteral("UserID"), defaultAdminId()},
                         {QStringLiteral("UName"), QStringLiteral("系统管理员")},
                         {QStringLiteral("RType"), 1},
                         {QStringLiteral("P_WD"), cachedHash(settings.adminPassword)},
                         {QStringLiteral("isSys"), 1},
                         // front-desk login (1) and payment (2)
                         {QStringLiteral("PosRight"), 3}}),
              1, "默认操作员");

    seedFunctions(db);
    grantEverything(db);
    seedNumbering(db, today);
    seedRoomColours(db);

    const qint64 wayKey = insertRow(db, QStringLiteral("B_XF"),
                                    {{QStringLiteral("X_ID"), QStringLiteral("00")},
                                     {QStringLiteral("XWay"), QStringLiteral("默认消费")},
                                     {QStringLiteral("XType"), QStringLiteral("正常消费")}});
    const qint64 schemeKey = insertRow(db, QStringLiteral("disFA"),
                                       {{QStringLiteral("disName"), QStringLiteral("不折扣")},
                                        {QStringLiteral("discount"), QVariant::fromValue(m("1"))}});
    seedOptions(db, today, schemeKey, wayKey);
    seedPayWays(db);
    seedMemos(db);
    seedTemplates(db);
    seedMovementCaptions(db);
    // The branch front desks read their card-server settings from this one row.
    insertRow(db, QStringLiteral("P_VIPSet"),
              {{QStringLiteral("CardPWD"), QString()}, {QStringLiteral("isUMIMa"), 0},
               {QStringLiteral("isFDSelf"), 1}});
}

// ---------------------------------------------------------------- the training catalog

void seedSample(Db& db, const CatalogSettings& settings)
{
    const QDateTime now = db.serverNow();
    db.exec(QStringLiteral("UPDATE S_Option SET CompanyName = :name, CompanyAddr = :addr, "
                           "CompanyTel = :tel"),
            {{QStringLiteral(":name"), QStringLiteral("演示餐厅")},
             {QStringLiteral(":addr"), QStringLiteral("幸福路 88 号")},
             {QStringLiteral(":tel"), QStringLiteral("020-12345678")}});
    const qint64 wayKey = db.scalar(QStringLiteral("SELECT XFAut_ID FROM S_Option")).toLongLong();

    const qint64 store = insertRow(db, QStringLiteral("B_Store"),
                                   {{QStringLiteral("S_ID"), QStringLiteral("01")},
                                    {QStringLiteral("S_Name"), QStringLiteral("总仓库")}});
    const qint64 floor = insertRow(db, QStringLiteral("B_DepartMent"),
                                   {{QStringLiteral("DepID"), QStringLiteral("01")},
                                    {QStringLiteral("DepName"), QStringLiteral("楼面部")}});
    const qint64 kitchen = insertRow(db, QStringLiteral("B_DepartMentChuPin"),
                                     {{QStringLiteral("DepC_ID"), QStringLiteral("01")},
                                      {QStringLiteral("DepCName"), QStringLiteral("中厨房")},
                                      {QStringLiteral("B_StoreAut_ID"), store},
                                      {QStringLiteral("CBNo"), 0}});
    const qint64 bar = insertRow(db, QStringLiteral("B_DepartMentChuPin"),
                                 {{QStringLiteral("DepC_ID"), QStringLiteral("02")},
                                  {QStringLiteral("DepCName"), QStringLiteral("吧台")},
                                  {QStringLiteral("B_StoreAut_ID"), store},
                                  {QStringLiteral("CBNo"), 0}});

    // Two kinds of table: four hall tables and two private rooms.
    const qint64 hall = insertRow(db, QStringLiteral("B_CRoomType"),
                                  {{QStringLiteral("TypeID"), QStringLiteral("01")},
                                   {QStringLiteral("TName"), QStringLiteral("大厅")}});
    const qint64 room = insertRow(db, QStringLiteral("B_CRoomType"),
                                  {{QStringLiteral("TypeID"), QStringLiteral("02")},
                                   {QStringLiteral("TName"), QStringLiteral("包房")}});
    const struct { const char* code; const char* name; qint64 type; int seats; } tables[] = {
        {"A01", "大厅一号", hall, 4}, {"A02", "大厅二号", hall, 4}, {"A03", "大厅三号", hall, 6},
        {"A04", "大厅四号", hall, 6}, {"V01", "牡丹厅", room, 10},  {"V02", "芙蓉厅", room, 12},
    };
    int order = 0;
    for (const auto& t : tables)
        insertRow(db, QStringLiteral("B_CRoom"),
                  {{QStringLiteral("R_ID"), QString::fromLatin1(t.code)},
                   {QStringLiteral("TZContent"), QString::fromUtf8(t.name)},
                   {QStringLiteral("TAut_ID"), t.type},
                   {QStringLiteral("fAut_ID"), wayKey},
                   {QStringLiteral("MNum"), t.seats},
                   {QStringLiteral("iType"), 1},
                   {QStringLiteral("BNo"), QString()},
                   {QStringLiteral("OrderNo"), ++order}});

    const qint64 hot = insertRow(db, QStringLiteral("B_ChuPinType"),
                                 {{QStringLiteral("ID"), QStringLiteral("01")}, {QStringLiteral("TName"), QStringLiteral("热菜")}});
    const qint64 cold = insertRow(db, QStringLiteral("B_ChuPinType"),
                                  {{QStringLiteral("ID"), QStringLiteral("02")}, {QStringLiteral("TName"), QStringLiteral("凉菜")}});
    const qint64 drinks = insertRow(db, QStringLiteral("B_ChuPinType"),
                                    {{QStringLiteral("ID"), QStringLiteral("03")}, {QStringLiteral("TName"), QStringLiteral("酒水")}});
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
    QHash<QString, qint64> dishKey;
    for (const auto& d : dishes)
        dishKey.insert(QString::fromLatin1(d.code),
                       insertRow(db, QStringLiteral("B_ChuPin"),
                                 {{QStringLiteral("C_ID"), QString::fromLatin1(d.code)},
                                  {QStringLiteral("C_Name"), QString::fromUtf8(d.name)},
                                  {QStringLiteral("JianPin"), QString::fromLatin1(d.initials)},
                                  {QStringLiteral("Unit1"), QString::fromUtf8(d.unit)},
                                  {QStringLiteral("UPrice1"), QVariant::fromValue(m(d.price))},
                                  {QStringLiteral("B_ChuPinTypeAut_ID"), d.type},
                                  {QStringLiteral("B_DepartMentChuPinAut_ID"), d.dept}}));
    for (const auto& d : dishes)
        insertRow(db, QStringLiteral("B_ChuPinPrint"),
                  {{QStringLiteral("B_ChuPinAut_ID"), dishKey.value(QString::fromLatin1(d.code))},
                   {QStringLiteral("C_ID"), QString::fromLatin1(d.code)},
                   {QStringLiteral("MB_Aut_ID"), d.dept}});

    // One set meal of three dishes.
    const qint64 mealType = insertRow(db, QStringLiteral("B_TaoCanType"),
                                      {{QStringLiteral("ID"), QStringLiteral("01")},
                                       {QStringLiteral("TName"), QStringLiteral("商务套餐")}});
    const qint64 meal = insertRow(db, QStringLiteral("B_TaoCan"),
                                  {{QStringLiteral("T_ID"), QStringLiteral("T001")},
                                   {QStringLiteral("B_TaoCanTypeAut_ID"), mealType},
                                   {QStringLiteral("TName"), QStringLiteral("双人套餐")},
                                   {QStringLiteral("TPrice"), QVariant::fromValue(m("88"))},
                                   {QStringLiteral("CPAmount"), QVariant::fromValue(m("3"))}});
    const struct { const char* code; const char* name; const char* unit; } parts[] = {
        {"0101", "宫保鸡丁", "份"}, {"0201", "拍黄瓜", "份"}, {"0302", "可乐", "罐"}};
    for (const auto& p : parts)
        insertRow(db, QStringLiteral("B_TaoCanBOM"),
                  {{QStringLiteral("B_TalCanAut_ID"), meal},
                   {QStringLiteral("B_ChuPinAut_ID"), dishKey.value(QString::fromLatin1(p.code))},
                   {QStringLiteral("C_ID"), QString::fromLatin1(p.code)},
                   {QStringLiteral("C_Name"), QString::fromUtf8(p.name)},
                   {QStringLiteral("Unit"), QString::fromUtf8(p.unit)},
                   {QStringLiteral("Amount"), QVariant::fromValue(m("1"))},
                   {QStringLiteral("TName"), QStringLiteral("双人套餐")}});

    // A manager who can approve gifts and voids, and a waiter.
    insertRow(db, QStringLiteral("B_Employee"),
              {{QStringLiteral("E_ID"), QStringLiteral("E001")},
               {QStringLiteral("E_Name"), QStringLiteral("王经理")},
               {QStringLiteral("Sex"), QStringLiteral("男")},
               {QStringLiteral("PWD"), cachedHash(settings.managerPassword)},
               {QStringLiteral("isManger"), 1},
               {QStringLiteral("B_DepartMentChuPinAut_ID"), floor}});
    insertRow(db, QStringLiteral("B_Employee"),
              {{QStringLiteral("E_ID"), QStringLiteral("E002")},
               {QStringLiteral("E_Name"), QStringLiteral("小李")},
               {QStringLiteral("Sex"), QStringLiteral("女")},
               {QStringLiteral("isServer"), 1},
               {QStringLiteral("B_DepartMentChuPinAut_ID"), floor}});

    // A member scheme and a member card holding stored value. The balance is the sum of
    // the card's journal, so the journal row is written with it.
    const qint64 memberScheme = insertRow(db, QStringLiteral("disFA"),
                                          {{QStringLiteral("disName"), QStringLiteral("会员九折")},
                                           {QStringLiteral("discount"), QVariant::fromValue(m("0.9"))}});
    for (const auto& [key, code, name] : {std::tuple{hot, "01", "热菜"}, std::tuple{cold, "02", "凉菜"},
                                          std::tuple{drinks, "03", "酒水"}})
        insertRow(db, QStringLiteral("disFADetail"),
                  {{QStringLiteral("disFAAut_ID"), memberScheme},
                   {QStringLiteral("B_ChuPinTypeAut_ID"), key},
                   {QStringLiteral("ID"), QString::fromLatin1(code)},
                   {QStringLiteral("TName"), QString::fromUtf8(name)},
                   {QStringLiteral("Discount"), QVariant::fromValue(m("0.9"))}});
    const qint64 memberType = insertRow(db, QStringLiteral("B_VType"),
                                        {{QStringLiteral("VTName"), QStringLiteral("储值会员")}});
    const Money balance = m("500");
    insertRow(db, QStringLiteral("B_Client"),
              {{QStringLiteral("C_ID"), QStringLiteral("V0001")},
               {QStringLiteral("C_Name"), QStringLiteral("张会员")},
               {QStringLiteral("iType"), 3},
               {QStringLiteral("UseState"), QStringLiteral("使用")},
               {QStringLiteral("VAut_ID"), memberType},
               {QStringLiteral("isCZ"), 1},
               {QStringLiteral("YMoney"), QVariant::fromValue(balance)},
               {QStringLiteral("disFAAut_ID"), memberScheme},
               {QStringLiteral("Mobile"), QStringLiteral("13800000000")}});
    insertRow(db, QStringLiteral("P_VIPMoney"),
              {{QStringLiteral("VIP"), QStringLiteral("V0001")},
               {QStringLiteral("F_Name"), QStringLiteral("张会员")},
               {QStringLiteral("CZTT"), QStringLiteral("充值")},
               {QStringLiteral("CMoney"), QVariant::fromValue(balance)},
               {QStringLiteral("YMoney"), QVariant::fromValue(balance)},
               {QStringLiteral("MDate"), now},
               {QStringLiteral("XFID"), QStringLiteral("CZ0001")},
               {QStringLiteral("Operator"), QStringLiteral("系统管理员")}});
}

// ---------------------------------------------------------------- local branding file

void seedTemp(Db& db)
{
    insertRow(db, QStringLiteral("DBOEM"),
              {{QStringLiteral("Title"), QStringLiteral("Quelo餐饮管理系统")},
               {QStringLiteral("Version"), QVariant::fromValue(m("3"))},
               {QStringLiteral("Company"), QStringLiteral("Quelo")},
               {QStringLiteral("About"), QStringLiteral("Quelo餐饮管理系统：点菜收银、快餐、库存、会员与报表。")},
               {QStringLiteral("Http"), QString()},
               {QStringLiteral("TDate"), db.serverNow()}});

    // The repair copies these tables from the old catalog into a fresh one. The options,
    // the numbering rules and the function table are carried over by the repair itself;
    // where a new catalog already holds default rows, the old rows replace them.
    static const char* const replaced[] = {"B_UGroup", "B_User", "B_UMRight", "B_GMRight",
                                           "RoomColor", "B_XF", "disFA", "B_PayWay",
                                           "B_Memo", "B_MPrint", "S_Bill", "P_VIPSet"};
    static const char* const skipped[] = {"S_Option", "D_BID", "B_Model", "XFDetailTmp"};
    auto listed = [](const char* const* list, int n, const QString& name) {
        for (int i = 0; i < n; ++i)
            if (name.compare(QLatin1String(list[i]), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    int order = 0;
    for (const Table* t : model().tablesIn(Store::Business)) {
        if (listed(skipped, int(std::size(skipped)), t->name))
            continue;
        insertRow(db, QStringLiteral("UpGradeTable"),
                  {{QStringLiteral("OrderNum"), ++order},
                   {QStringLiteral("Name"), t->name},
                   {QStringLiteral("isDelete"), listed(replaced, int(std::size(replaced)), t->name) ? 1 : 0},
                   {QStringLiteral("Finish"), 0}});
    }
}

} // namespace schema
