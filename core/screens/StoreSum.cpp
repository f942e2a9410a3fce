/*
 * Runs a stock procedure and reads its outcome from the rows it returns: no row means done, and a
 * row means refused, with the reason in its first column. The two public functions differ only in
 * the procedure they name.
 */
#include "core/screens/StoreSum.h"

#include "core/logic/Prompter.h"
#include "core/logic/Procedures.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"

namespace core {

namespace {

bool runStockProcedure(const QString& procedure, const QString& billNo, int mode, const QString& seen)
{
    TZuzOvoPublic& pub = golPub();
    QVariantList args{billNo, pub.currentOperator.UName, mode};
    // The stamp is added as a fourth argument only when given; otherwise the procedure gets three.
    if (!seen.isEmpty())
        args << seen;
    const Rows rows = callProcedure(pub.db(), procedure, args);
    // Every mode other than 2 gets the posting messages.
    const bool reversing = mode == 2;
    if (rows.isEmpty()) {
        ShowMsg(reversing ? 1055 : 1053);
        return true;
    }
    prompter().message(Prompter::Kind::Info, rows.first().value(0).toString(), messageBoxTitle());
    ShowMsg(reversing ? 1056 : 1054);
    return false;
}

} // namespace

bool AddStoreSum(const QString& billNo, int mode, const QString& seen)
{
    return runStockProcedure(QStringLiteral("MP_AddStoreSum"), billNo, mode, seen);
}

bool AddStoreSumLX(const QString& billNo, int mode, const QString& seen)
{
    return runStockProcedure(QStringLiteral("MP_LXAddStoreSum"), billNo, mode, seen);
}

} // namespace core
