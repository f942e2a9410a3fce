// Manager approval of privileged changes: reasons, managers, and approving by password, card or finger.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Options.h"
#include "platform/logic/Fingerprint.h"

#include <QString>
#include <functional>
#include <optional>

namespace core {

// The kinds of reason memos (B_Memo.mType) a privileged change asks for.
enum MemoKind { MemoGift = 0, MemoReturn = 1, MemoVoid = 2, MemoDiscount = 3 };
// "赠送", "退菜", "作废", "折扣"; empty for any other number.
QString memoKindText(int kind);

// The options that decide how a change is approved.
struct ApprovalOptions
{
    bool TCMangerMIRemark = false;   // a reason alone is not enough: a manager must approve
    bool MangerMIMA = false;         // the manager picked from the list types his password
    bool TCReadCard = false;         // managers approve only by card or fingerprint
    QString empCardPWD;              // key text of staff cards, opened
};
ApprovalOptions approvalOptionsOf(const SysOption& option);

struct Manager
{
    qint64 Aut_ID = 0;
    QString E_ID, E_Name;
};

// The managers (isManger = 1) for the list: Aut_ID, E_ID, E_Name, Sex, isManger.
Rows managerRows(Db& db);
// The reasons of a kind for the list: Aut_ID, mType, Memo. A kind without a text has none.
Rows memoRows(Db& db, int kind);

// The one manager whose ReadCard is exactly the card's text; none when nobody or more than
// one manager holds it (a card of a non-manager approves nothing).
std::optional<Manager> managerByCard(Db& db, const QString& cardText);
// The one manager with the employee code.
std::optional<Manager> managerByCode(Db& db, const QString& E_ID);

enum class FingerMatch { NoMatch, NotAManager, Manager };
struct FingerApproval
{
    FingerMatch match = FingerMatch::NoMatch;
    Manager manager;
};
// A captured finger identified among the templates of every employee (numbered in reading
// order), then the one manager with the matched employee's code.
FingerApproval managerByFinger(Db& db, platform::FingerprintReader& reader, const QString& captured);

// The employee row of a key given as text (the confirmation keyboard's argument).
std::optional<Row> employeeByKey(Db& db, const QString& autId);
// Whether `typed` is the password of the employee with that key; an older stored form that
// matches is replaced by its hash. False when the row does not exist.
bool checkEmployeePassword(Db& db, const QString& autId, const QString& typed);

// The rules both approval dialogs follow, without their widgets: a reason chosen from the
// list, a manager picked from the list, a card or a finger. The result text is the
// approving manager's name immediately followed by the reason (the reason alone when no
// manager was needed, the name alone when a manager approved before any reason).
//
// A manager picked from the list always confirms with his password, whatever MangerMIMA
// says: a picked name alone would let anyone approve in a manager's name.
class ManagerApproval
{
public:
    ManagerApproval(Db& db, ApprovalOptions options, int memoKind);

    const ApprovalOptions& options() const { return m_options; }
    int memoKind() const { return m_kind; }

    // Managers approve only by card or finger, and the manager list is not offered.
    bool cardOnly() const { return m_options.TCReadCard; }
    // A reason chosen: true when that approves alone (no manager asked for), false when
    // the dialog now waits for a manager.
    bool chooseReason(const QString& memo);
    // Sets the reason without deciding anything (a card swiped over a reason list).
    void setReason(const QString& memo) { m_reason = memo; }
    QString reason() const { return m_reason; }

    // A manager picked from the list; `confirm` asks his password (true when typed right).
    bool pickManager(const Manager& manager, const std::function<bool()>& confirm);
    // A staff card (keyboard wedge or Mifare): approves when it is one manager's card.
    bool swipeCard(const QString& cardText);
    // A captured finger: approves when it is one manager's finger.
    FingerMatch placeFinger(platform::FingerprintReader& reader, const QString& captured);
    // Requires a manager whatever the options say (clearing a card registration).
    void requireManager() { m_managerRequired = true; }
    bool managerRequired() const { return m_managerRequired || m_options.TCMangerMIRemark; }

    bool approved() const { return m_approved; }
    QString resultText() const { return m_result; }
    // The manager who approved; empty Aut_ID when none did.
    Manager approver() const { return m_approver; }

private:
    void approveBy(const Manager& m);

    Db& m_db;
    ApprovalOptions m_options;
    int m_kind;
    QString m_reason;
    QString m_result;
    Manager m_approver;
    bool m_approved = false;
    bool m_managerRequired = false;
};

// The card check's lists: operators and employees with their card and finger flags, and
// never a password, a card's text or a template. Filters are exact and bound.
enum class CardOwnerFilter { All, ByReadCard, ByCode };
Rows cardCheckOperators(Db& db, CardOwnerFilter filter = CardOwnerFilter::All,
                        const QString& value = {});   // ByCode: UserID
Rows cardCheckEmployees(Db& db, CardOwnerFilter filter = CardOwnerFilter::All,
                        const QString& value = {});   // ByCode: E_ID
// The code (UserID or E_ID) whose template a captured finger matches, among operators or
// employees; empty when it matches none.
QString fingerOwner(Db& db, platform::FingerprintReader& reader, bool employees,
                    const QString& captured);
// Clears a card and fingerprint registration of an operator (U_ID) or employee (Aut_ID).
void clearRegistration(Db& db, bool employee, qint64 key);

} // namespace core
