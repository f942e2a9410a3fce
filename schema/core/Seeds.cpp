/*
 * Fills the system tables of a fresh catalog with their default rows, nearly all through seedRow,
 * which is given a table name and a list of column and value pairs. The order of calls matters:
 * grantEverything builds its rows from B_Model, so seedFunctions has to run first, and
 * seedSampleCompany only updates the row that seedOptions inserts. The administrators' group and
 * operator are tied to their rights by the constant key 1, not by a lookup. seedTemp stands apart:
 * it writes a branding row and derives from the schema model the list of tables that a repair
 * copies.
 */
#include "schema/core/Seeds.h"

#include "schema/SchemaModel.h"
#include "schema/SeedRows.h"
#include "schema/Seeds.h"

#include "core/logic/FunctionList.h"

#include <QDate>
#include <QStringList>

namespace schema {

using core::Db;
using core::Params;

namespace {

// The operation columns of the rights grid take these titles unless a function names its own.
const char* const kOperationTitles[][2] = {
    {"bAdd", "新增"},    {"bSave", "保存"},   {"bDelete", "删除"}, {"bPrint", "打印"},
    {"bEditPrint", "修打印"}, {"bExcel", "导出"}, {"bShenHe", "审核"}, {"bRed", "冲红"},
    {"bStop", "作废"},   {"bExec", "运行"},
};

// The ten operation columns titled above plus bBrower, the right that has no title of its own.
// grantEverything takes both the column names and the number of ones from this array, so a right
// added to the tables but not here is missing from its INSERT and is not granted.
const char* const kRightColumns[] = {"bBrower", "bAdd",    "bSave", "bDelete", "bPrint", "bEditPrint",
                                     "bExcel",  "bShenHe", "bRed",  "bStop",   "bExec"};

} // namespace

// Both rows must be the first of their tables, as each is expected to get key 1; a row already
// present would push the new one to a higher number.
void seedAdministrators(Db& db, const CatalogSettings& settings)
{
    // grantEverything writes R_ID 1 as a constant, so with any other key here the group's rights
    // would hang on a different group.
    expectKey(seedRow(db, QStringLiteral("B_UGroup"),
                      {{QStringLiteral("UGroup"), QStringLiteral("系统管理员")}, {QStringLiteral("isAd"), 1}}),
              1, "管理员组");
    // The same holds for the operator, whose rights are written with U_ID 1. The password is
    // stored as the result of cachedHash, not as the text held in the settings. PosRight is a sum
    // of flags: 1 + 2 = 3 gives the operator both login and payment.
    expectKey(seedRow(db, QStringLiteral("B_User"),
                      {{QStringLiteral("UserID"), defaultAdminId()},
                       {QStringLiteral("UName"), QStringLiteral("系统管理员")},
                       {QStringLiteral("RType"), 1},
                       {QStringLiteral("P_WD"), cachedHash(settings.adminPassword)},
                       {QStringLiteral("isSys"), 1},
                       // front-desk login (1) and payment (2)
                       {QStringLiteral("PosRight"), 3}}),
              1, "默认操作员");
}

// The function table is the dispatcher's own list, so each tag's row names what the tag opens.
void seedFunctions(Db& db)
{
    using namespace core::FunctionFlag;
    // Raised before its first use, so the first function gets BID 1 and ShowOrder 1 while its
    // TImgIndex, one less, is 0.
    int order = 0;
    // The position in the list becomes the BID. Adding a function at the end keeps the existing
    // numbers; putting one in the middle moves every later function up by one, and with it
    // whatever refers to them by number.
    for (const core::FunctionDef& f : core::functionDefs()) {
        ++order;
        // A function without a screen gets an empty BModel, and a tag of zero is stored as a null
        // of type int, so rows that open nothing do not share a tag 0. Each flag is a bit of
        // f.flags, tested on its own and written as 1 or 0.
        Params p{{QStringLiteral("BID"), order},
                 {QStringLiteral("iNode"), f.node},
                 {QStringLiteral("iParentNode"), f.parent},
                 {QStringLiteral("BModel"), f.screen ? QString::fromUtf8(f.screen) : QString()},
                 {QStringLiteral("BMName"), QString::fromUtf8(f.caption)},
                 {QStringLiteral("ShowOrder"), order},
                 {QStringLiteral("Tag"), f.tag ? QVariant(f.tag) : QVariant(QMetaType::fromType<int>())},
                 {QStringLiteral("iTitle"), (f.flags & Title) ? 1 : 0},
                 {QStringLiteral("iType"), 0},
                 {QStringLiteral("isMenuShow"), (f.flags & Menu) ? 1 : 0},
                 {QStringLiteral("isToolBar"), (f.flags & ToolBar) ? 1 : 0},
                 {QStringLiteral("isNav"), (f.flags & Nav) ? 1 : 0},
                 {QStringLiteral("isPrint"), (f.flags & Print) ? 1 : 0},
                 {QStringLiteral("isRight"), (f.flags & Right) ? 1 : 0},
                 {QStringLiteral("MiRight"), 0},
                 {QStringLiteral("TImgIndex"), order - 1},
                 {QStringLiteral("tLayout"), 0},
                 {QStringLiteral("tWidth"), 80}};
        // The titles go into the same parameter list, so they are inserted with the row and need
        // no later update. Column names are plain ASCII and read as Latin-1; the titles are
        // Chinese and must be read as UTF-8.
        for (const auto& t : kOperationTitles)
            p.append({QString::fromLatin1(t[0]), QString::fromUtf8(t[1])});
        // BID is the number rights rows and exported start-up scripts refer to; a fresh
        // table numbers its rows from 1, so both keys agree.
        expectKey(seedRow(db, QStringLiteral("B_Model"), p), order, "功能");
    }
}

// Every right on every function, for the administrators' group and its operator.
void grantEverything(Db& db)
{
    // The names are collected once and serve both statements, so the group and the operator cannot
    // end up with different sets of rights.
    QStringList cols;
    for (const char* c : kRightColumns)
        cols << QString::fromLatin1(c);
    // Each piece brings its own leading comma, which is why %2 follows BID directly in the
    // statements below. With three columns the select list would read "1, BID, 1, 1, 1"; the
    // number of ones has to equal the number of names or the INSERT is refused.
    const QString ones = QStringLiteral(", 1").repeated(cols.size());
    // INSERT with SELECT gives one rights row per function without a loop here. On an empty
    // B_Model it inserts nothing and that is not an SQL error, so a wrong order of calls would
    // show only as missing rights.
    db.exec(QStringLiteral("INSERT INTO B_GMRight (R_ID, BID, %1) SELECT 1, BID%2 FROM B_Model")
                .arg(cols.join(QStringLiteral(", ")), ones));
    // The operator gets rows of its own in addition to the group's, under U_ID instead of R_ID.
    db.exec(QStringLiteral("INSERT INTO B_UMRight (U_ID, BID, %1) SELECT 1, BID%2 FROM B_Model")
                .arg(cols.join(QStringLiteral(", ")), ones));
}

namespace {

// One numbering rule, written as one row of D_BID. Entries are filled by position, so the order of
// the fields must stay in step with kNumbering.
struct NumberingSeed
{
    // The key of the rule, which is not always a table name: bills of the single table BillMaster
    // have a rule per bill type, formed by adding the type's number, as in BillMaster2. There is
    // no entry for type 9.
    const char* billType;
    const char* caption;
    // May be empty, as for vendors and stores, whose numbers then carry no letters.
    const char* prefix;
    // One flag sets isYear, isDate and isPerDate together, so a seeded rule has either all three
    // or none: XFMaster gets 1, 1, 1 and B_Vendor gets 0, 0, 0.
    bool dated;          // two-digit year, MMDD and a daily restart: documents
    // Stored as iLen. The dated rules all use 4, since their count starts again each day; the
    // undated ones range from 2 to 6 and have to last for the whole run of numbers.
    int width;
};

// Dated entries are the documents; undated ones are master data and the cash vouchers of B_Ticket,
// whose count goes on without a daily restart.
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

} // namespace

// The day comes from the caller and is not read from the clock here, so one run can give the same
// day to the numbering and to the options.
void seedNumbering(Db& db, const QDate& today)
{
    // LastID 0 means that no number has been drawn yet, and uDate holds the start of the given day
    // as the date that count belongs to.
    for (const NumberingSeed& n : kNumbering)
        seedRow(db, QStringLiteral("D_BID"),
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

// The position in the array ties a colour to its state, so the entries must not be reordered: the
// third one, (135, 206, 250), becomes P3, reserved.
void seedRoomColours(Db& db)
{
    // P1 free, P2 opened, P3 reserved, P4 ordered, P5 all served, P6 paid, P7 banquet side
    // table, P8 bill asked for.
    const int colours[8] = {colour(144, 238, 144), colour(255, 215, 0),   colour(135, 206, 250),
                            colour(255, 165, 0),   colour(218, 112, 214), colour(192, 192, 192),
                            colour(255, 182, 193), colour(255, 99, 71)};
    // The index runs from 0 and the names from 1, hence i + 1. The bound repeats the size of the
    // array; a ninth state needs both changed. The default goes into DColor, while UColor starts
    // at 0.
    for (int i = 0; i < 8; ++i)
        seedRow(db, QStringLiteral("RoomColor"),
                {{QStringLiteral("PName"), QStringLiteral("P%1").arg(i + 1)},
                 {QStringLiteral("UColor"), 0},
                 {QStringLiteral("DColor"), colours[i]}});
}

// The two keys arrive as parameters and are stored as they are, so the scheme and the consumption
// type have to be inserted before this call.
void seedOptions(Db& db, const QDate& today, qint64 schemeKey, qint64 wayKey)
{
    // The options start with the current month as their period, whatever day of it the catalog is
    // made on.
    const QDate first(today.year(), today.month(), 1);
    // Going to the first of the next month and one day back avoids any table of month lengths. For
    // 15 February of a leap year the steps are 1 February, 1 March, 29 February; in December the
    // step runs into January of the next year and back to the 31st.
    const QDate last = first.addMonths(1).addDays(-1);
    // The table is meant to hold this single row. EndDate is the start of the month's last day,
    // not its end, so code that compares times with it must allow for the hours of that day.
    // CompanyName stays empty until someone fills it in.
    seedRow(db, QStringLiteral("S_Option"),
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

void seedTemplates(Db& db)
{
    // Every fixed template is marked both as default and as a system row. The list comes from
    // fixedTemplates, so a template added there gets its row without a change here.
    for (const FixedTemplate& t : fixedTemplates())
        seedRow(db, QStringLiteral("B_MPrint"),
                {{QStringLiteral("Tag"), t.tag},
                 {QStringLiteral("FileName"), QString::fromLatin1(t.fileName)},
                 {QStringLiteral("FileTitle"), QString::fromUtf8(t.title)},
                 {QStringLiteral("isDefault"), 1},
                 {QStringLiteral("isSys"), 1}});
}

void seedSampleCompany(Db& db)
{
    // There is no WHERE because S_Option holds one row. Without that row the statement changes
    // nothing and raises no SQL error.
    db.exec(QStringLiteral("UPDATE S_Option SET CompanyName = :name, CompanyAddr = :addr, "
                           "CompanyTel = :tel"),
            {{QStringLiteral(":name"), QStringLiteral("演示餐厅")},
             {QStringLiteral(":addr"), QStringLiteral("幸福路 88 号")},
             {QStringLiteral(":tel"), QStringLiteral("020-12345678")}});
}

const QList<FixedTemplate>& fixedTemplates()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. In each entry the file name is the tag followed by ".rmf"; keep the two in step
    // when adding one.
    static const QList<FixedTemplate> list = {
        {999, "999.rmf", "收款单"},      {998, "998.rmf", "挂账单"},
        {997, "997.rmf", "消费单"},      {777, "777.rmf", "回款单"},
        {776, "776.rmf", "调整单"},      {3105, "3105.rmf", "收银金额统计"},
        {6103, "6103.rmf", "挂账明细"},      {5103, "5103.rmf", "现金券"},
        {3101, "3101.rmf", "接待预订"},      {3102, "3102.rmf", "点菜收银"},
        {6104, "6104.rmf", "酒水寄放"},
    };
    return list;
}

// ---------------------------------------------------------------- local branding file

void seedTemp(Db& db)
{
    // TDate is asked from the database given here, not taken from a day passed in as in
    // seedNumbering and seedOptions.
    seedRow(db, QStringLiteral("DBOEM"),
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
                                           "B_Memo", "B_MPrint", "S_Bill", "P_VIPSet",
                                           "RepCenter", "RepQuery", "dit_Grid"};
    // These tables get no row in UpGradeTable at all, XFDetailTmp included, whereas a replaced
    // table gets one with isDelete 1. A business table that is given default rows belongs in one
    // of the two lists; otherwise its old rows are not marked to take the place of the defaults.
    static const char* const skipped[] = {"S_Option", "D_BID", "B_Model", "XFDetailTmp"};
    // Compares whole names without regard to case, so a table spelled with other capitals in the
    // model still matches. The length is passed separately because an array handed over as a
    // pointer no longer knows its size.
    auto listed = [](const char* const* list, int n, const QString& name) {
        for (int i = 0; i < n; ++i)
            if (name.compare(QLatin1String(list[i]), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Counts the rows written, not the tables visited, so OrderNum has no gaps where a table is
    // skipped.
    int order = 0;
    // Walking the model means a business table added to the schema joins the list without a change
    // here, with isDelete 0 unless it is named above.
    for (const Table* t : model().tablesIn(Store::Business)) {
        if (listed(skipped, int(std::size(skipped)), t->name))
            continue;
        // If the model gave S_Option, B_User and C_Order in this order, S_Option would be passed
        // over, B_User would get OrderNum 1 with isDelete 1, and C_Order OrderNum 2 with isDelete
        // 0. Finish starts at 0 for each of them.
        seedRow(db, QStringLiteral("UpGradeTable"),
                {{QStringLiteral("OrderNum"), ++order},
                 {QStringLiteral("Name"), t->name},
                 {QStringLiteral("isDelete"), listed(replaced, int(std::size(replaced)), t->name) ? 1 : 0},
                 {QStringLiteral("Finish"), 0}});
    }
}

} // namespace schema
