/*
 * Logs in the operator whose U_ID is 1 by asking for the password until it matches or the prompt
 * is cancelled. The row is read once, before the first question, so every attempt is checked
 * against the same stored P_WD.
 */
#include "core/screens/UPlaceholderLogin.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/Prompter.h"

namespace core {

bool placeholderLogin(TZuzOvoPublic& pub)
{
    // The operator with key 1 is the system's own first administrator.
    const Row user = pub.db().one(QStringLiteral("SELECT * FROM B_User WHERE U_ID = :id"),
                                  {{QStringLiteral(":id"), 1}});
    if (user.count() == 0) {
        showError(QStringLiteral("没有可以登录的操作员"));
        return false;
    }
    const QString userId = user.text(QStringLiteral("UserID"));
    for (;;) {
        QString typed;
        if (!prompter().input(QStringLiteral("操作员 %1 的口令：").arg(userId), &typed, true,
                              QStringLiteral("登录系统")))
            return false;
        if (verifyPassword(user.text(QStringLiteral("P_WD")), typed)) {
            // The operator is filled completely before it is assigned, so a cancelled or failed
            // attempt leaves pub.currentOperator as it was.
            Operator op;
            op.U_ID = QString::number(user.integer(QStringLiteral("U_ID")));
            op.UserID = userId;
            op.UName = user.text(QStringLiteral("UName"));
            op.RType = int(user.integer(QStringLiteral("RType")));
            op.PosRight = int(user.integer(QStringLiteral("PosRight")));
            pub.currentOperator = op;
            return true;
        }
        showError(QStringLiteral("用户编号或者密码输入错误，请重新输入"));
    }
}

} // namespace core
