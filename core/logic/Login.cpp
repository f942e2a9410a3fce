/*
 * Checks an operator's password, card or finger against the user rows and turns the result into a
 * LoginOutcome. Each way needs exactly one row left after the optional administrator filter, and
 * granted then decides on the front-desk right. A fingerprint is first resolved to a user id and
 * continues as a card login. recordLogin is a separate step that none of the login functions
 * calls.
 */
#include "core/logic/Login.h"
#include "core/logic/DataModule.h"
#include "core/logic/PasswordCheck.h"

namespace core {

namespace {

TUserTable usersOf(Db& db)
{
    // The lambda holds `db` by reference, so the table must not be used after `db` is gone.
    return TUserTable([&db]() -> Db& { return db; });
}

Rows onlyAdmins(const Rows& rows)
{
    Rows out;
    for (const Row& r : rows)
        if (r.integer(QStringLiteral("RType")) == 1)
            out.append(r);
    return out;
}

// The outcome for the one operator found.
LoginOutcome granted(const Row& user, const LoginRules& rules)
{
    LoginOutcome o;
    o.op = operatorOf(user);
    // The right is one bit: a PosRight of 3 logs in, while 2 gives NoRight. Outside the front
    // desks the bit is not asked for.
    o.status = rules.frontDesk && (o.op.PosRight & kPosRightLogin) == 0 ? LoginStatus::NoRight
                                                                        : LoginStatus::LoggedIn;
    return o;
}

LoginOutcome single(const Rows& rows, const LoginRules& rules)
{
    // Filtering comes before counting, so a card shared by an administrator and another operator
    // is still unique under `adminOnly` but gives NoMatch otherwise.
    const Rows found = rules.adminOnly ? onlyAdmins(rows) : rows;
    if (found.size() != 1)
        return {};
    return granted(found.first(), rules);
}

} // namespace

Operator operatorOf(const Row& user)
{
    Operator op;
    op.U_ID = QString::number(user.integer(QStringLiteral("U_ID")));
    op.UserID = user.text(QStringLiteral("UserID"));
    op.UName = user.text(QStringLiteral("UName"));
    op.RType = int(user.integer(QStringLiteral("RType")));
    op.PosRight = int(user.integer(QStringLiteral("PosRight")));
    return op;
}

LoginOutcome loginByPassword(Db& db, const LoginRules& rules, const QString& userId,
                             const QString& password)
{
    if (userId.isEmpty())
        return {};
    Rows rows = usersOf(db).byUserID(userId);
    if (rules.adminOnly)
        rows = onlyAdmins(rows);
    // The count is tested first, so first() is not called on an empty list. An unknown id, a
    // shared id and a wrong password all give the same NoMatch.
    if (rows.size() != 1 || !checkOperatorPassword(db, rows.first(), password))
        return {};
    return granted(rows.first(), rules);
}

LoginOutcome loginByWedgeCard(Db& db, const LoginRules& rules, const QString& cardText)
{
    // An empty text is turned away before the query, where it would be compared with operators
    // whose card field is empty.
    if (cardText.isEmpty())
        return {};
    return single(usersOf(db).byReadCard(cardText), rules);
}

LoginOutcome loginByCardUserID(Db& db, const LoginRules& rules, const QString& cardText)
{
    if (cardText.isEmpty())
        return {};
    return single(usersOf(db).byUserID(cardText), rules);
}

QString FingerprintTemplates::ownerOf(int number) const
{
    for (const auto& [code, n] : owners)
        if (n == number)
            return code;
    return QString();
}

FingerprintTemplates fingerprintTemplates(const Rows& users, const QString& codeColumn)
{
    FingerprintTemplates t;
    int number = 0;
    for (const Row& u : users) {
        for (const char* hand : {"Hand1", "Hand2", "Hand3"}) {
            const QString col = QLatin1String(hand);
            const QString tmpl = u.isNull(col) ? QString() : u.text(col);
            if (tmpl.isEmpty())
                continue;
            // Only enrolled templates are counted, and both lists grow together. If the first row
            // has Hand1 and Hand3 and the second has Hand2, numbers 1 and 2 belong to the first
            // and 3 to the second.
            ++number;
            t.cache.append({number, tmpl});
            t.owners.append({u.text(codeColumn), number});
        }
    }
    return t;
}

LoginOutcome loginByFingerprint(Db& db, const LoginRules& rules, platform::FingerprintReader& reader,
                                const QString& captured)
{
    // The numbers are made anew from the current rows on each call, so a matched number has
    // meaning only together with this `t`.
    const FingerprintTemplates t = fingerprintTemplates(usersOf(db).all());
    const int matched = reader.identify(t.cache, captured);
    if (matched < 0) {
        LoginOutcome o;
        o.status = LoginStatus::FingerNotMatched;
        return o;
    }
    for (const auto& [userId, number] : t.owners)
        if (number == matched)
            return loginByCardUserID(db, rules, userId);
    return {};
}

void recordLogin(Db& db, const LogContext& ctx, int tag, const QString& screen, const Operator& op)
{
    WriteLog(db, ctx, tag, kLogActionFirst, QString(), QStringLiteral("89001"), op.UName, screen);
}

} // namespace core
