#include "core/logic/FunctionTable.h"

#include "core/logic/EventLog.h"
#include "core/logic/Errors.h"

#include <QUrl>
#include <exception>

namespace core {

namespace {

struct FunctionSeed
{
    int tag;
    const char* screen;
    const char* caption;
    OpenWay way;
};

using W = OpenWay;

constexpr FunctionSeed kFunctions[] = {
    {1001, "TFrmBaseSysOption", "系统参数", W::Modal},
    {1003, "TFrmBaseDataBR", "数据操作", W::Modal},
    {1004, "TFrmRight", "权限控制", W::Child},
    {1005, "TFrmBaseSysLog", "事件日志", W::Child},
    {1006, "TFrmDataUpgrade", "数据维护", W::Modal},
    {1007, "TFrmPwd", "修改口令", W::ModalTagOnly},
    {1901, "TFrmCDate", "万年历", W::Child},
    {1902, "calc", "", W::Shell},
    {1903, "Lumarin.exe", "", W::Shell},
    {2001, "TFrmBaseListVendor", "供货商", W::Child},
    {2003, "TFrmBaseListDepartMentChuPin", "出品部门", W::Child},
    {2004, "TFrmBaseListChuPin", "出品资料", W::Child},
    {2005, "TFrmBaseListTaoCan", "套餐资料", W::Child},
    {2006, "TFrmBaseJGWay", "出品备注", W::Modal},
    {2007, "TFrmBaseListStore", "仓库资料", W::Child},
    {2008, "TFrmBaseListDepartMent", "部门资料", W::Child},
    {2101, "TFrmBaseQTSet", "其他设置", W::Modal},
    {2102, "TFrmBaseCRoom", "房台设置", W::Modal},
    {2103, "TFrmBaseRemarkBill", "单据备注", W::Modal},
    {2104, "TFrmBaseListEmployee", "员工资料", W::Child},
    {2105, "TFrmBaseListLW", "礼物定义", W::Child},
    {2901, "TFrmAbout", "关于", W::Modal},
    {2902, "Http", "", W::Shell},
    {2903, "hlp.chm", "", W::Shell},
    {3001, "TFrmBaseBillSGD", "配送申购", W::List},
    {3002, "TFrmBaseBillCGDD", "采购订单", W::List},
    {3003, "TFrmBaseBillYSRK", "购货入库", W::List},
    {3004, "TFrmBaseBillTHCK", "退货出库", W::List},
    {3005, "TFrmBaseBillHPBS", "货品报损", W::List},
    {3006, "TFrmBaseBillHPPD", "货品盘点", W::List},
    {3101, "TFrmBaseRoom", "接待预订", W::Child},
    {3102, "TFrmBaseRoomPos", "点菜收银", W::Child},
    {3103, "TFrmBaseGQChuPin", "出品沽清", W::Modal},
    {3104, "TFrmBaseSJTiaoZheng", "时价调整", W::Modal},
    {3105, "TFrmBaseGathCollect", "收银金额统计", W::ChildPlain},
    {3106, "TFrmBaseXLSale", "限量销售", W::Modal},
    {3107, "TFrmBaseTCWeiHu", "出品提成维护", W::Modal},
    {3108, "TFrmBaseYYKS", "营业开市", W::Modal},
    {3109, "TFrmBasePosClass", "收银员当班", W::Modal},
    {4001, "TFrmBaseBillBMDB", "部门调拨", W::List},
    {4002, "TFrmBaseBillBMTH", "部门退货", W::List},
    {4101, "TFrmBaseRepCenterBook", "预订分析报表", W::Child},
    {4102, "TFrmBaseRepCenterOpen", "点菜收银分析报表", W::Child},
    {4103, "TFrmBaseRepCenterCaiWu", "财务分析报表", W::Child},
    {4104, "TFrmBaseRepCenterJYAnalyse", "营业情况", W::Child},
    {4105, "TFrmBaseRepCenterVIP", "会员分析报表", W::Child},
    {5001, "TFrmBaseBillCKDB", "仓库调拨", W::List},
    {5003, "TFrmBaseStoreSum", "仓库库存", W::List},
    {5101, "TFrmBaseDisFA", "折扣方案", W::Modal},
    {5102, "TFrmBaseMRTJ", "每日特价", W::Modal},
    {5103, "TFrmBaseTicket", "现金券管理", W::Modal},
    {6101, "TFrmBaseClient", "客户档案", W::Child},
    {6103, "TFrmBaseGuaZhang", "挂账管理", W::Child},
    {6104, "TFrmBaseFSCF", "酒水寄放", W::Child},
    {6105, "TFrmBaseClientRecordRule", "积分规则", W::Modal},
    {6106, "TFrmBaseOpenBillCollect", "单据核查", W::ChildPlain},
    {6107, "TFrmBaseCreateVIP", "批量制会员卡", W::Modal},
    {6108, "TFrmBaseVIPMoneySet", "储值卡设置", W::Modal},
    {6109, "TFrmBaseVIPMoneyCZ", "储值卡充值", W::Modal},
    {6110, "TFrmBaseVIPMoneyFind", "储值卡查询", W::Modal},
    {6111, "TFrmBaseVIPRecordUse", "积分处理", W::Modal},
    {7101, "TFrmBaseCBChuPin", "吧厨出品", W::Child},
    {7102, "TFrmBaseDLChuanCai", "地哩传菜", W::Child},
    {9001, "TFrmBaseStoreTotalSum", "货品库存量", W::ChildPlain},
    {9002, "TFrmBaseStoreInOutHistory", "货品进出历史", W::ChildPlain},
    {9003, "TFrmBaseBillLX", "厨部领料单", W::List},
    {9004, "TFrmBaseBillTL", "厨部退料单", W::List},
    {9005, "TFrmBaseStoreChuPinBOM", "出品用料报表", W::ChildPlain},
    {9006, "TFrmBaseStoreChuPinDepartmentBOM", "出品部门用料情况", W::ChildPlain},
    {9007, "TFrmBaseStoreChuPinAnalyse", "综合分析报表", W::ChildPlain},
    {9008, "TFrmBaseCalCPMertic", "核算点菜用料", W::Modal},
};

struct EditorSeed
{
    int number;
    const char* screen;
    const char* caption;
};

constexpr EditorSeed kMasterEditors[] = {
    {1002, "TFrmBaseEditListVendor", "供货商资料编辑"},
    {1003, "TFrmBaseEditListDepartMentChuPin", "出品部门资料编辑"},
    {1004, "TFrmBaseEditListChuPin", "出品资料编辑"},
    {1005, "TFrmBaseEditListTalCan", "套餐资料编辑"},
    {1006, "TFrmBaseEditListStroe", "仓库资料编辑"},
    {1007, "TFrmBaseEditListEmployee", "员工资料编辑"},
    {1008, "TFrmBaseEditListLW", "礼物定义"},
    {1009, "TFrmBaseEditListDepartMent", "部门资料编辑"},
};

constexpr EditorSeed kBillEditors[] = {
    {2001, "TFrmBaseEditBillSGD", "配送申购"},   {2002, "TFrmBaseEditBillCGDD", "采购订单"},
    {2003, "TFrmBaseEditBillYSRK", "购货入库"},  {2004, "TFrmBaseEditBillTHCK", "退货出库"},
    {2005, "TFrmBaseEditBillCKDB", "仓库调拨"},  {2006, "TFrmBaseEditBillHPBS", "货品报损"},
    {2007, "TFrmBaseEditBillHPPD", "货品盘点"},  {4001, "TFrmBaseEditBillBMDB", "部门调拨"},
    {4002, "TFrmBaseEditBillBMTH", "部门退货"},  {9003, "TFrmBaseEditBillLX", "厨部领料单"},
    {9004, "TFrmBaseEditBillTL", "厨部退料单"},
};

const QList<FunctionEntry>& functionList()
{
    static const QList<FunctionEntry> list = [] {
        QList<FunctionEntry> l;
        for (const FunctionSeed& s : kFunctions)
            l.append({s.tag, QString::fromUtf8(s.screen), QString::fromUtf8(s.caption), s.way});
        return l;
    }();
    return list;
}

template <std::size_t N>
QList<EditorEntry> editorList(const EditorSeed (&seeds)[N])
{
    QList<EditorEntry> l;
    for (const EditorSeed& s : seeds)
        l.append({s.number, QString::fromUtf8(s.screen), QString::fromUtf8(s.caption)});
    return l;
}

const QList<EditorEntry>& masterList()
{
    static const QList<EditorEntry> list = editorList(kMasterEditors);
    return list;
}

const QList<EditorEntry>& billList()
{
    static const QList<EditorEntry> list = editorList(kBillEditors);
    return list;
}

const EditorEntry* findIn(const QList<EditorEntry>& list, int number)
{
    for (const EditorEntry& e : list)
        if (e.number == number)
            return &e;
    return nullptr;
}

void recordFailure(const RightsContext& ctx, const QString& text)
{
    if (ctx.logFailure)
        ctx.logFailure(text);
    else
        qWarning("%s", qPrintable(text));
}

} // namespace

const FunctionEntry* findFunction(int tag)
{
    for (const FunctionEntry& e : functionList())
        if (e.tag == tag)
            return &e;
    return nullptr;
}

QList<FunctionEntry> functionEntries()
{
    return functionList();
}

const EditorEntry* findMasterEditor(int number)
{
    return findIn(masterList(), number);
}

const EditorEntry* findBillEditor(int number)
{
    return findIn(billList(), number);
}

QList<EditorEntry> masterEditors()
{
    return masterList();
}

QList<EditorEntry> billEditors()
{
    return billList();
}

bool isWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

ShellTarget shellTargetOf(int tag, const QString& helpFile, const QString& webAddress)
{
    switch (tag) {
    case kTagCalculator:
        return {ShellTarget::Kind::Program, QStringLiteral("calc")};
    case kTagReportTool:
        return {ShellTarget::Kind::Program, QStringLiteral("Lumarin.exe")};
    case kTagHelp:
        return {ShellTarget::Kind::Document, helpFile};
    case kTagWebSite:
        if (isWebAddress(webAddress))
            return {ShellTarget::Kind::Address, webAddress.trimmed()};
        return {};
    default:
        return {};
    }
}

QString functionName(Db& db, int tag)
{
    const auto r = db.one(QStringLiteral("SELECT BMName FROM B_Model WHERE Tag = :tag ORDER BY BID"),
                          {{QStringLiteral(":tag"), tag}});
    return r ? r->text(QStringLiteral("BMName")) : QString();
}

void logOpening(Db& db, const RightsContext& ctx, int tag)
{
    try {
        WriteLog(db, ctx.log(), tag, -1, QString(), QStringLiteral("89001"), ctx.UName,
                 functionName(db, tag));
    } catch (const std::exception& e) {
        recordFailure(ctx, QStringLiteral("事件日志写入失败：%1").arg(QString::fromLocal8Bit(e.what())));
    }
}

int admitFunction(Db& db, const RightsContext& ctx, int tag, int& currentTag)
{
    const int mask = GetRight(db, ctx, tag);
    if (mask == 0)
        throw UserError::numbered(QStringLiteral("1064"), ctx.program);
    currentTag = tag;
    logOpening(db, ctx, tag);
    return mask;
}

int admitMasterEdit(Db& db, const RightsContext& ctx, int number, int mask, int& currentTag)
{
    if (mask == 0)
        mask = GetRight(db, ctx, number);
    if (mask == 0)
        throw UserError::numbered(QStringLiteral("1064"), ctx.program);
    currentTag = number;
    logOpening(db, ctx, number);
    return mask;
}

} // namespace core
