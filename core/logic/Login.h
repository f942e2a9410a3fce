// The operators' login: the checks of each way to log in, the card poll and the login's log row.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/EventLog.h"
#include "core/logic/MifareCard.h"   // CardPoll
#include "core/logic/Operator.h"
#include "core/logic/ProgramKind.h"
#include "platform/logic/CardReader.h"
#include "platform/logic/Fingerprint.h"

#include <QList>
#include <QString>
#include <utility>

namespace core {

// Front-desk rights of B_User.PosRight.
inline constexpr int kPosRightLogin = 1;
inline constexpr int kPosRightPay = 2;

// What a login asks beyond the operator's identity.
struct LoginRules
{
    bool frontDesk = false;   // the front desks: the operator needs the front-desk right
    bool adminOnly = false;   // the station settings: administrators (RType 1) only
};

enum class LoginStatus {
    LoggedIn,
    NoMatch,              // no single operator with that id, card or password
    NoRight,              // found, but without the front-desk right
    FingerNotMatched,     // the finger matches no stored template
};

struct LoginOutcome
{
    LoginStatus status = LoginStatus::NoMatch;
    // The operator found; the front desks keep it even when the right is missing.
    Operator op;
    bool ok() const { return status == LoginStatus::LoggedIn; }
};

Operator operatorOf(const Row& user);

// Operator id and password: one row with exactly that id (and, admin-only, RType 1) whose
// stored password matches; a stored value of an older form is replaced by its hash.
LoginOutcome loginByPassword(Db& db, const LoginRules& rules, const QString& userId,
                             const QString& password);
// A keyboard-wedge card: the one operator whose ReadCard is the card's text.
LoginOutcome loginByWedgeCard(Db& db, const LoginRules& rules, const QString& cardText);
// A Mifare staff card: the card holds the operator id.
LoginOutcome loginByCardUserID(Db& db, const LoginRules& rules, const QString& cardText);

// The fingerprint templates of every row (operators, or employees with the code column
// E_ID), numbered 1, 2, 3 ... across all rows in reading order (Hand1, Hand2, Hand3 each
// when enrolled), and whose code each number belongs to.
struct FingerprintTemplates
{
    platform::FingerprintCache cache;
    QList<std::pair<QString, int>> owners;   // (code, number)
    // The code of the row a matched number belongs to; empty for none.
    QString ownerOf(int number) const;
};
FingerprintTemplates fingerprintTemplates(const Rows& users,
                                          const QString& codeColumn = QStringLiteral("UserID"));
// A captured finger identified among the operators' templates.
LoginOutcome loginByFingerprint(Db& db, const LoginRules& rules, platform::FingerprintReader& reader,
                                const QString& captured);

// The event-log row of a login.
void recordLogin(Db& db, const LogContext& ctx, int tag, const QString& screen, const Operator& op);

} // namespace core
