/*
 * Holds the back office's functions as one constant table and hands it out as a read-only view.
 * Each group is a heading row followed by the rows that name it as their parent, so a reader going
 * from top to bottom meets a parent before its children. FunctionTable.cpp walks the view once,
 * keeps the rows for which dispatched() is true and builds its lookup entries from them. Nothing
 * is computed or changed here at run time, so a function is added, moved or renamed by editing its
 * row.
 */
#include "core/logic/FunctionList.h"

namespace core {

namespace {

using W = OpenWay;
using namespace FunctionFlag;

// A heading has tag 0, no screen and the Title flag; a function repeats its tag as its node. Tags
// must stay unique, because findFunction() returns the first match, while a screen may recur: 999,
// 998 and 997 share "TFrmGath". The group comes from the parent field and not from the tag's
// digits, as 5101 sits under 21 and 5001 under 40. Flags add up: 2004 has 1 + 4 + 16 + 8 + 2 = 31,
// and 999 has 8 + 64 = 72, which dispatched() rejects. On rows it rejects, W::Modal merely fills
// the field.
constexpr FunctionDef kFunctions[] = {
    {10, 0, 0, nullptr, "系统管理", Menu | Nav | Right | Title, W::Modal},
    {1001, 10, 1001, "TFrmBaseSysOption", "系统参数", Menu | Nav | Right | ToolBar, W::Modal},
    {1004, 10, 1004, "TFrmRight", "权限控制", Menu | Nav | Right, W::Child},
    {1007, 10, 1007, "TFrmPwd", "修改口令", Menu | Nav | Right, W::ModalTagOnly},
    {1005, 10, 1005, "TFrmBaseSysLog", "事件日志", Menu | Nav | Right | Print, W::Child},
    {1003, 10, 1003, "TFrmBaseDataBR", "数据操作", Menu | Nav | Right, W::Modal},
    {1006, 10, 1006, "TFrmDataUpgrade", "数据维护", Menu | Nav | Right, W::Modal},

    {20, 0, 0, nullptr, "基础资料", Menu | Nav | Right | Title, W::Modal},
    {2001, 20, 2001, "TFrmBaseListVendor", "供货商", Menu | Nav | Right | Print, W::Child},
    {2003, 20, 2003, "TFrmBaseListDepartMentChuPin", "出品部门", Menu | Nav | Right | Print, W::Child},
    {2004, 20, 2004, "TFrmBaseListChuPin", "出品资料", Menu | Nav | Right | Print | ToolBar, W::Child},
    {2005, 20, 2005, "TFrmBaseListTaoCan", "套餐资料", Menu | Nav | Right | Print, W::Child},
    {2006, 20, 2006, "TFrmBaseJGWay", "出品备注", Menu | Nav | Right, W::Modal},
    {2007, 20, 2007, "TFrmBaseListStore", "仓库资料", Menu | Nav | Right | Print, W::Child},
    {2008, 20, 2008, "TFrmBaseListDepartMent", "部门资料", Menu | Nav | Right | Print, W::Child},
    {2104, 20, 2104, "TFrmBaseListEmployee", "员工资料", Menu | Nav | Right | Print, W::Child},
    {2105, 20, 2105, "TFrmBaseListLW", "礼物定义", Menu | Nav | Right | Print, W::Child},

    {21, 0, 0, nullptr, "前台设置", Menu | Nav | Right | Title, W::Modal},
    {2102, 21, 2102, "TFrmBaseCRoom", "房台设置", Menu | Nav | Right, W::Modal},
    {2101, 21, 2101, "TFrmBaseQTSet", "其他设置", Menu | Nav | Right, W::Modal},
    {2103, 21, 2103, "TFrmBaseRemarkBill", "单据备注", Menu | Nav | Right, W::Modal},
    {5101, 21, 5101, "TFrmBaseDisFA", "折扣方案", Menu | Nav | Right, W::Modal},
    {5102, 21, 5102, "TFrmBaseMRTJ", "每日特价", Menu | Nav | Right, W::Modal},
    {5103, 21, 5103, "TFrmBaseTicket", "现金券管理", Menu | Nav | Right | Print, W::Modal},

    {30, 0, 0, nullptr, "前台营业", Menu | Nav | Right | Title, W::Modal},
    {3101, 30, 3101, "TFrmBaseRoom", "接待预订", Menu | Nav | Right | Print | ToolBar, W::Child},
    {3102, 30, 3102, "TFrmBaseRoomPos", "点菜收银", Menu | Nav | Right | Print | ToolBar, W::Child},
    {3103, 30, 3103, "TFrmBaseGQChuPin", "出品沽清", Menu | Nav | Right, W::Modal},
    {3104, 30, 3104, "TFrmBaseSJTiaoZheng", "时价调整", Menu | Nav | Right, W::Modal},
    {3106, 30, 3106, "TFrmBaseXLSale", "限量销售", Menu | Nav | Right, W::Modal},
    {3107, 30, 3107, "TFrmBaseTCWeiHu", "出品提成维护", Menu | Nav | Right, W::Modal},
    {3108, 30, 3108, "TFrmBaseYYKS", "营业开市", Menu | Nav | Right, W::Modal},
    {3109, 30, 3109, "TFrmBasePosClass", "收银员当班", Menu | Nav | Right, W::Modal},
    {3105, 30, 3105, "TFrmBaseGathCollect", "收银金额统计", Menu | Nav | Right | Print | ToolBar, W::ChildPlain},
    {6106, 30, 6106, "TFrmBaseOpenBillCollect", "单据核查", Menu | Nav | Right | Print, W::ChildPlain},
    {7101, 30, 7101, "TFrmBaseCBChuPin", "吧厨出品", Menu | Nav | Right, W::Child},
    {7102, 30, 7102, "TFrmBaseDLChuanCai", "地哩传菜", Menu | Nav | Right, W::Child},

    {40, 0, 0, nullptr, "仓库管理", Menu | Nav | Right | Title, W::Modal},
    {3001, 40, 3001, "TFrmBaseBillSGD", "配送申购", Menu | Nav | Right | Print, W::List},
    {3002, 40, 3002, "TFrmBaseBillCGDD", "采购订单", Menu | Nav | Right | Print, W::List},
    {3003, 40, 3003, "TFrmBaseBillYSRK", "购货入库", Menu | Nav | Right | Print, W::List},
    {3004, 40, 3004, "TFrmBaseBillTHCK", "退货出库", Menu | Nav | Right | Print, W::List},
    {5001, 40, 5001, "TFrmBaseBillCKDB", "仓库调拨", Menu | Nav | Right | Print, W::List},
    {4001, 40, 4001, "TFrmBaseBillBMDB", "部门调拨", Menu | Nav | Right | Print, W::List},
    {4002, 40, 4002, "TFrmBaseBillBMTH", "部门退货", Menu | Nav | Right | Print, W::List},
    {3005, 40, 3005, "TFrmBaseBillHPBS", "货品报损", Menu | Nav | Right | Print, W::List},
    {3006, 40, 3006, "TFrmBaseBillHPPD", "货品盘点", Menu | Nav | Right | Print, W::List},
    {9003, 40, 9003, "TFrmBaseBillLX", "厨部领料单", Menu | Nav | Right | Print, W::List},
    {9004, 40, 9004, "TFrmBaseBillTL", "厨部退料单", Menu | Nav | Right | Print, W::List},
    {5003, 40, 5003, "TFrmBaseStoreSum", "仓库库存", Menu | Nav | Right | Print, W::List},
    {9001, 40, 9001, "TFrmBaseStoreTotalSum", "货品库存量", Menu | Nav | Right | Print, W::ChildPlain},
    {9002, 40, 9002, "TFrmBaseStoreInOutHistory", "货品进出历史", Menu | Nav | Right | Print, W::ChildPlain},
    {9005, 40, 9005, "TFrmBaseStoreChuPinBOM", "出品用料报表", Menu | Nav | Right | Print, W::ChildPlain},
    {9006, 40, 9006, "TFrmBaseStoreChuPinDepartmentBOM", "出品部门用料情况", Menu | Nav | Right | Print, W::ChildPlain},
    {9007, 40, 9007, "TFrmBaseStoreChuPinAnalyse", "综合分析报表", Menu | Nav | Right | Print, W::ChildPlain},
    {9008, 40, 9008, "TFrmBaseCalCPMertic", "核算点菜用料", Menu | Nav | Right, W::Modal},

    {60, 0, 0, nullptr, "客户会员", Menu | Nav | Right | Title, W::Modal},
    {6101, 60, 6101, "TFrmBaseClient", "客户档案", Menu | Nav | Right | Print | ToolBar, W::Child},
    {6103, 60, 6103, "TFrmBaseGuaZhang", "挂账管理", Menu | Nav | Right | Print, W::Child},
    {6104, 60, 6104, "TFrmBaseFSCF", "酒水寄放", Menu | Nav | Right | Print, W::Child},
    {6105, 60, 6105, "TFrmBaseClientRecordRule", "积分规则", Menu | Nav | Right, W::Modal},
    {6107, 60, 6107, "TFrmBaseCreateVIP", "批量制会员卡", Menu | Nav | Right, W::Modal},
    {6108, 60, 6108, "TFrmBaseVIPMoneySet", "储值卡设置", Menu | Nav | Right, W::Modal},
    {6109, 60, 6109, "TFrmBaseVIPMoneyCZ", "储值卡充值", Menu | Nav | Right, W::Modal},
    {6110, 60, 6110, "TFrmBaseVIPMoneyFind", "储值卡查询", Menu | Nav | Right, W::Modal},
    {6111, 60, 6111, "TFrmBaseVIPRecordUse", "积分处理", Menu | Nav | Right, W::Modal},

    {41, 0, 0, nullptr, "报表中心", Menu | Nav | Right | Title, W::Modal},
    {4101, 41, 4101, "TFrmBaseRepCenterBook", "预订分析报表", Menu | Nav | Right | Print, W::Child},
    {4102, 41, 4102, "TFrmBaseRepCenterOpen", "点菜收银分析报表", Menu | Nav | Right | Print, W::Child},
    {4103, 41, 4103, "TFrmBaseRepCenterCaiWu", "财务分析报表", Menu | Nav | Right | Print, W::Child},
    {4104, 41, 4104, "TFrmBaseRepCenterJYAnalyse", "营业情况", Menu | Nav | Right | Print, W::Child},
    {4105, 41, 4105, "TFrmBaseRepCenterVIP", "会员分析报表", Menu | Nav | Right | Print, W::Child},

    {19, 0, 0, nullptr, "辅助工具", Menu | Nav | Right | Title, W::Modal},
    {1901, 19, 1901, "TFrmCDate", "万年历", Menu | Nav | Right, W::Child},
    {1902, 19, 1902, "calc", "计算器", Menu | Nav | Right, W::Shell},
    {1903, 19, 1903, "Lumarin.exe", "报表工具", Menu | Nav | Right, W::Shell},

    {29, 0, 0, nullptr, "帮助", Menu | Nav | Right | Title, W::Modal},
    {2903, 29, 2903, "hlp.chm", "帮助主题", Menu | Nav | Right, W::Shell},
    {2902, 29, 2902, "Http", "访问网站", Menu | Nav | Right, W::Shell},
    {2901, 29, 2901, "TFrmAbout", "关于", Menu | Nav | Right, W::Modal},

    // Tags that exist only for their print templates: listed so the template screen's
    // function page offers them, never shown in a menu.
    {90, 0, 0, nullptr, "打印模板", Title, W::Modal},
    {999, 90, 999, "TFrmGath", "收款单", Print | TemplateOnly, W::Modal},
    {998, 90, 998, "TFrmGath", "挂账单", Print | TemplateOnly, W::Modal},
    {997, 90, 997, "TFrmGath", "消费单", Print | TemplateOnly, W::Modal},
    {777, 90, 777, "TFrmBaseHuikuan", "回款单", Print | TemplateOnly, W::Modal},
    {776, 90, 776, "TFrmBaseTiaoZheng", "调整单", Print | TemplateOnly, W::Modal},
};

} // namespace

// Gives the whole table, headings and template rows included. A caller that wants what can be
// opened must test dispatched() on each row, as functionList() does; it must also expect a null
// screen on headings. The screen and caption pointers refer to string literals that the reader
// decodes as UTF-8, so this source has to be compiled with UTF-8 narrow strings. For W::Shell rows
// the screen text does not decide what is started: shellTargetOf() chooses that by tag.
std::span<const FunctionDef> functionDefs()
{
    // The array converts to a span that takes its length from the array's type, so no count needs
    // changing when a row is added. The span owns nothing: it is a pointer and a length over
    // static storage, which makes it cheap to copy and valid for as long as the program runs.
    return kFunctions;
}

} // namespace core
