/*
 * Builds an operator's rights mask from the database and tests such masks. GetRight hands the work
 * to lookUp, which reads the operator's row for a function, has maskOf fold its flag columns into
 * bits, and settles on a fixed mask or 0 when no single row decides. CheckRight then needs only
 * the mask, while ReportRight answers directly from a separate table. The program kind selects
 * both the fallback mask and whether a database error is caught or reaches the caller.
 */
#include "core/logic/Rights.h"

#include "core/logic/Errors.h"

#include <QtGlobal>
#include <exception>

namespace core {

namespace {

struct RightColumn
{
    const char* column;
    int bit;
};

// Browse is absent because maskOf tests it first as the gate to the rest. A column added here must
// also be added to the SELECT in lookUp, which supplies the row.
constexpr RightColumn kRightColumns[] = {
    {"bAdd", kRightAdd},         {"bSave", kRightSave},     {"bDelete", kRightDelete},
    {"bPrint", kRightPrint},     {"bEditPrint", kRightEditPrint},
    {"bExcel", kRightExport},    {"bShenHe", kRightAudit},  {"bRed", kRightRed},
    {"bStop", kRightVoid},       {"bExec", kRightExec},
};

// Flags for browse, add and print give 2 + 4 + 32 = 38; with add and print but no browse the
// result is 0, not 36.
int maskOf(const Row& row)
{
    if (!row.flag(QStringLiteral("bBrower")))
        return 0;
    int mask = kRightBrowse;
    for (const RightColumn& c : kRightColumns) {
        if (row.flag(QString::fromLatin1(c.column)))
            mask |= c.bit;
    }
    return mask;
}

// The operator key is an integer column; a key that is no number names no operator.
qint64 operatorKey(const QString& uid)
{
    bool ok = false;
    const qint64 key = uid.trimmed().toLongLong(&ok);
    return ok ? key : -1;
}

void recordFailure(const RightsContext& ctx, const QString& text)
{
    if (ctx.logFailure)
        ctx.logFailure(text);
    else
        qWarning("%s", qPrintable(text));
}

int lookUp(Db& db, const RightsContext& ctx, int tag)
{
    const int fallback = ctx.program == ProgramKind::Corvane ? kUncontrolledMask
                                                             : kFrontDeskUncontrolledMask;
    const Rows rows = db.query(
        QStringLiteral("SELECT m.Tag, m.BMName, r.bBrower, r.bAdd, r.bSave, r.bDelete, r.bPrint, "
                       "r.bEditPrint, r.bExcel, r.bShenHe, r.bRed, r.bStop, r.bExec "
                       "FROM B_UMRight r JOIN B_Model m ON m.BID = r.BID "
                       "WHERE r.U_ID = :uid AND m.Tag = :tag AND m.isRight = 1"),
        {{QStringLiteral(":uid"), operatorKey(ctx.U_ID)}, {QStringLiteral(":tag"), tag}});

    // A single row is final: its mask is returned even when 0, and the administrator fallback
    // below is not reached.
    if (rows.size() == 1) {
        const Row& row = rows.first();
        const int mask = maskOf(row);
        if (mask != 0) {
            const LogContext log = ctx.log();
            const int rowTag = static_cast<int>(row.integer(QStringLiteral("Tag")));
            const QString name = row.text(QStringLiteral("BMName"));
            // Without the inner catch, a failed log write would reach GetRight's handler and
            // replace the mask just read.
            if (ctx.program == ProgramKind::Corvane) {
                // The right stands whether or not its log row could be written.
                try {
                    WriteLog(db, log, rowTag, -1, QString(), QStringLiteral("89002"), QString(), name);
                } catch (const std::exception& e) {
                    recordFailure(ctx, QStringLiteral("事件日志写入失败：%1")
                                           .arg(QString::fromLocal8Bit(e.what())));
                }
            } else {
                WriteLog(db, log, rowTag, -1, QString(), QStringLiteral("89002"), QString(), name);
            }
        }
        return mask;
    }

    // The join above comes back empty both for an uncontrolled function and for an operator
    // without a row, so this count tells the two apart.
    const bool underControl =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Model WHERE Tag = :tag AND isRight = 1"),
                  {{QStringLiteral(":tag"), tag}})
            .toLongLong()
        > 0;
    if (!underControl || ctx.isAdmin)
        return fallback;
    return 0;
}

} // namespace

int GetRight(Db& db, const RightsContext& ctx, int tag)
{
    if (ctx.program != ProgramKind::Corvane)
        return lookUp(db, ctx, tag);
    try {
        return lookUp(db, ctx, tag);
    } catch (const std::exception& e) {
        recordFailure(ctx, QStringLiteral("权限读取失败（功能 %1）：%2")
                               .arg(tag)
                               .arg(QString::fromLocal8Bit(e.what())));
        return ctx.isAdmin ? kUncontrolledMask : 0;
    }
}

bool CheckRight(int bit, int mask, bool show, ProgramKind program)
{
    // Comparing with bit, not with zero, demands all requested bits: mask 6 against bit 12 leaves
    // 4, which is refused.
    if ((mask & bit) == bit)
        return true;
    if (show)
        throw UserError::numbered(QStringLiteral("1064"), program);
    return false;
}

void requireAdministrator(const Operator& op, ProgramKind program)
{
    if (!op.isAdmin())
        throw UserError::numbered(QStringLiteral("1113"), program);
}

bool ReportRight(Db& db, const RightsContext& ctx, const QString& iTag)
{
    const Rows rows = db.query(
        QStringLiteral("SELECT r.bBrower FROM B_UMRRight r JOIN S_Rep s ON s.Aut_ID = r.BID "
                       "WHERE r.U_ID = :uid AND s.iTag = :tag"),
        {{QStringLiteral(":uid"), operatorKey(ctx.U_ID)}, {QStringLiteral(":tag"), iTag}});
    // Several reports may share a number; a refusal on any of them holds.
    for (const Row& r : rows) {
        if (!r.flag(QStringLiteral("bBrower")))
            return false;
    }
    return true;
}

int PowerOfTwo(int n)
{
    // Shifting 1 by 31 would not fit a signed int, and a negative shift is undefined.
    if (n < 0 || n > 30)
        return 0;
    return 1 << n;
}

} // namespace core
