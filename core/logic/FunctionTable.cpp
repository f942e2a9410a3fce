/*
 * Looks up functions and editors by number, decides what a shell function starts, and admits an
 * operator to a screen. The lookup lists are built from constant tables on first use and never
 * changed afterwards, so the pointers that the find functions return stay valid. Admission runs in
 * a fixed order: the right is checked, the current tag is set, then the opening is logged. A
 * refusal is thrown to the caller, while a failure to log is recorded and does not stop the
 * opening.
 */
#include "core/logic/FunctionTable.h"
#include "core/logic/FunctionList.h"

#include "core/logic/EventLog.h"
#include "core/logic/Errors.h"
#include "platform/logic/ProgramStarter.h"
#include "platform/logic/WebAddress.h"

#include <exception>

namespace core {

namespace {

struct EditorSeed
{
    int number;
    const char* screen;
    const char* caption;
};

// These numbers are a series apart from the function tags: 1004 is an editor here but "TFrmRight"
// in the function list. They are therefore searched in a list of their own.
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

// The entries come from the one list the catalog's function table is seeded from, so a
// tag opens what its B_Model row says it is.
const QList<FunctionEntry>& functionList()
{
    // A local static is initialised once, even with several threads calling, and the lambda lets
    // the finished list be const.
    static const QList<FunctionEntry> list = [] {
        QList<FunctionEntry> l;
        for (const FunctionDef& f : functionDefs())
            if (f.dispatched())
                l.append({f.tag, QString::fromUtf8(f.screen), QString::fromUtf8(f.caption), f.way});
        return l;
    }();
    return list;
}

// Taking the array by reference lets the compiler deduce N, so both seed tables can grow without a
// count to maintain.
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
    return platform::isWebAddress(address);
}

ShellTarget shellTargetOf(int tag, const QString& helpFile, const QString& webAddress)
{
    switch (tag) {
    case kTagCalculator:
        return {ShellTarget::Kind::Program, QString::fromLatin1(platform::kCalculatorName)};
    case kTagReportTool:
        return {ShellTarget::Kind::Program, QStringLiteral("Lumarin.exe")};
    case kTagHelp:
        return {ShellTarget::Kind::Document, helpFile};
    case kTagWebSite:
        // An address that fails the test gives the same default target as an unknown tag; one that
        // passes is trimmed of surrounding blanks.
        if (isWebAddress(webAddress))
            return {ShellTarget::Kind::Address, webAddress.trimmed()};
        return {};
    default:
        return {};
    }
}

QString functionName(Db& db, int tag)
{
    // Should several rows carry the tag, the order makes the one with the lowest BID come first.
    const auto r = db.one(QStringLiteral("SELECT BMName FROM B_Model WHERE Tag = :tag ORDER BY BID"),
                          {{QStringLiteral(":tag"), tag}});
    return r ? r->text(QStringLiteral("BMName")) : QString();
}

void logOpening(Db& db, const RightsContext& ctx, int tag)
{
    try {
        // The name lookup is an argument of this call, so a database error in it is caught here as
        // well.
        WriteLog(db, ctx.log(), tag, -1, QString(), QStringLiteral("89001"), ctx.UName,
                 functionName(db, tag));
    } catch (const std::exception& e) {
        recordFailure(ctx, QStringLiteral("事件日志写入失败：%1").arg(QString::fromLocal8Bit(e.what())));
    }
}

int admitFunction(Db& db, const RightsContext& ctx, int tag, int& currentTag)
{
    const int mask = GetRight(db, ctx, tag);
    // Thrown before currentTag is touched, so a refused function leaves the previous one current
    // and no log entry.
    if (mask == 0)
        throw UserError::numbered(QStringLiteral("1064"), ctx.program);
    currentTag = tag;
    logOpening(db, ctx, tag);
    return mask;
}

int admitMasterEdit(Db& db, const RightsContext& ctx, int number, int mask, int& currentTag)
{
    // A mask other than 0 is taken as the right already found and saves the lookup; 0 makes the
    // right be read under the editor's number.
    if (mask == 0)
        mask = GetRight(db, ctx, number);
    if (mask == 0)
        throw UserError::numbered(QStringLiteral("1064"), ctx.program);
    currentTag = number;
    logOpening(db, ctx, number);
    return mask;
}

} // namespace core
