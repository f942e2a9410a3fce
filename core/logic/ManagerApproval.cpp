/*
 * Decides whether a privileged change is approved, by whom, and with what result text. A manager
 * lookup by card or code counts only when exactly one row matches, and a finger goes from matched
 * template to employee code to that same code lookup. ManagerApproval keeps the state of one
 * approval: reason and manager may come in either order, and the first success fixes approver and
 * result text against later input. The card check's lists and the clearing of registrations work
 * on the tables directly, apart from that state.
 */
#include "core/logic/ManagerApproval.h"
#include "core/logic/Login.h"   // fingerprintTemplates
#include "core/logic/PasswordCheck.h"

namespace core {

namespace {

Manager managerOf(const Row& r)
{
    Manager m;
    m.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    m.E_ID = r.text(QStringLiteral("E_ID"));
    m.E_Name = r.text(QStringLiteral("E_Name"));
    return m;
}

std::optional<Manager> single(const Rows& rows)
{
    // Two rows are refused just like none: with a duplicate card or code it is unclear which
    // manager is meant, so nobody is chosen.
    if (rows.size() != 1)
        return std::nullopt;
    return managerOf(rows.first());
}

// Fills %1 in the operators' SELECT, so a column added here reaches the caller with every filter.
const QString kOperatorColumns = QStringLiteral(
    "U_ID, UserID, UName, isCard, isHand1, isHand2, isHand3, FID1, FID2, FID3");
const QString kEmployeeColumns = QStringLiteral(
    "Aut_ID, E_ID, E_Name, Sex, isManger, isCard, isHand1, isHand2, isHand3, FID1, FID2, FID3");

} // namespace

QString memoKindText(int kind)
{
    switch (kind) {
    case MemoGift:
        return QStringLiteral("赠送");
    case MemoReturn:
        return QStringLiteral("退菜");
    case MemoVoid:
        return QStringLiteral("作废");
    case MemoDiscount:
        return QStringLiteral("折扣");
    default:
        return QString();
    }
}

ApprovalOptions approvalOptionsOf(const SysOption& option)
{
    ApprovalOptions a;
    a.TCMangerMIRemark = option.TCMangerMIRemark;
    a.MangerMIMA = option.MangerMIMA;
    a.TCReadCard = option.TCReadCard;
    a.empCardPWD = option.empCardPWD;
    return a;
}

Rows managerRows(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, E_ID, E_Name, Sex, isManger FROM B_Employee "
                                   "WHERE isManger = 1 ORDER BY Aut_ID"));
}

Rows memoRows(Db& db, int kind)
{
    // mType holds the text and not the number: kind 1 is searched as "退菜". An unknown kind, such
    // as 7, returns before any query.
    const QString text = memoKindText(kind);
    if (text.isEmpty())
        return {};
    return db.query(QStringLiteral("SELECT Aut_ID, mType, Memo FROM B_Memo WHERE mType = :kind "
                                   "ORDER BY Aut_ID"),
                    {{QStringLiteral(":kind"), text}});
}

std::optional<Manager> managerByCard(Db& db, const QString& cardText)
{
    // Without this, a blank read would be compared with ReadCard and could match a manager whose
    // stored card text is empty.
    if (cardText.isEmpty())
        return std::nullopt;
    return single(db.query(QStringLiteral("SELECT Aut_ID, E_ID, E_Name FROM B_Employee "
                                          "WHERE isManger = 1 AND ReadCard = :card"),
                           {{QStringLiteral(":card"), cardText}}));
}

std::optional<Manager> managerByCode(Db& db, const QString& E_ID)
{
    if (E_ID.isEmpty())
        return std::nullopt;
    return single(db.query(QStringLiteral("SELECT Aut_ID, E_ID, E_Name FROM B_Employee "
                                          "WHERE isManger = 1 AND E_ID = :code"),
                           {{QStringLiteral(":code"), E_ID}}));
}

FingerApproval managerByFinger(Db& db, platform::FingerprintReader& reader, const QString& captured)
{
    FingerApproval a;
    // The search covers all employees, not just managers, so that a known finger without approval
    // rights can be told from an unknown one.
    const QString code = fingerOwner(db, reader, true, captured);
    if (code.isEmpty())
        return a;
    // Stands unless the code leads to exactly one manager; a code shared by two managers therefore
    // stays NotAManager as well.
    a.match = FingerMatch::NotAManager;
    if (const auto m = managerByCode(db, code)) {
        a.match = FingerMatch::Manager;
        a.manager = *m;
    }
    return a;
}

std::optional<Row> employeeByKey(Db& db, const QString& autId)
{
    bool ok = false;
    // The whole text must be a number: "12" gives key 12, while "12a" or empty text gives no row
    // and no query.
    const qint64 key = autId.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return db.one(QStringLiteral("SELECT Aut_ID, E_ID, E_Name, PWD FROM B_Employee WHERE Aut_ID = :k"),
                  {{QStringLiteral(":k"), key}});
}

bool checkEmployeePassword(Db& db, const QString& autId, const QString& typed)
{
    const auto row = employeeByKey(db, autId);
    if (!row)
        return false;
    // A null PWD is handed on as empty text. Table, column and key go along because the check may
    // write the hash back to this row.
    const QString stored = row->isNull(QStringLiteral("PWD")) ? QString() : row->text(QStringLiteral("PWD"));
    return checkAndUpgradePassword(db, QStringLiteral("B_Employee"), QStringLiteral("Aut_ID"),
                                   row->value(QStringLiteral("Aut_ID")), QStringLiteral("PWD"),
                                   stored, typed);
}

// The Db is kept by reference and must outlive this object. The options are an own copy, so
// changing the program's options does not alter an approval under way.
ManagerApproval::ManagerApproval(Db& db, ApprovalOptions options, int memoKind)
    : m_db(db), m_options(std::move(options)), m_kind(memoKind)
{
}

bool ManagerApproval::chooseReason(const QString& memo)
{
    if (m_approved)
        return true;
    // The reason is stored before the manager question is settled, because approveBy needs it
    // later. While the dialog waits, resultText() is already the reason alone, so callers must go
    // by approved() and not by the text.
    m_reason = memo;
    m_result = memo;
    if (managerRequired())
        return false;
    m_approved = true;
    return true;
}

bool ManagerApproval::pickManager(const Manager& manager, const std::function<bool()>& confirm)
{
    if (m_approved)
        return true;
    // Cards and fingers only: the list is not offered, so a pick approves nothing.
    if (cardOnly() || manager.Aut_ID == 0)
        return false;
    // Asked last, so no password is requested for a pick that cannot count. A missing callback
    // refuses, as a wrong password does.
    if (!confirm || !confirm())
        return false;
    approveBy(manager);
    return true;
}

bool ManagerApproval::swipeCard(const QString& cardText)
{
    // A swipe after approval reports true without a lookup, whoever's card it is, and the first
    // approver stays.
    if (m_approved)
        return true;
    const auto m = managerByCard(m_db, cardText);
    if (!m)
        return false;
    approveBy(*m);
    return true;
}

FingerMatch ManagerApproval::placeFinger(platform::FingerprintReader& reader, const QString& captured)
{
    const FingerApproval a = managerByFinger(m_db, reader, captured);
    // Unlike a card, a finger is still identified after approval: the answer describes this
    // finger, but the approver does not change.
    if (a.match == FingerMatch::Manager && !m_approved)
        approveBy(a.manager);
    return a.match;
}

void ManagerApproval::approveBy(const Manager& m)
{
    m_approver = m;
    // Name and reason are joined without a separator: "Li" and "Spill" give "LiSpill". The text is
    // built once, so a reason set after approval no longer reaches it.
    m_result = m.E_Name + m_reason;
    m_approved = true;
}

Rows cardCheckOperators(Db& db, CardOwnerFilter filter, const QString& value)
{
    const QString sql = QStringLiteral("SELECT %1 FROM B_User").arg(kOperatorColumns);
    // The value is used only by the two exact filters; All ignores it. Ordering by key keeps the
    // list in the same order on every read.
    switch (filter) {
    case CardOwnerFilter::All:
        return db.query(sql + QStringLiteral(" ORDER BY U_ID"));
    case CardOwnerFilter::ByReadCard:
        return db.query(sql + QStringLiteral(" WHERE ReadCard = :v ORDER BY U_ID"), {{QStringLiteral(":v"), value}});
    case CardOwnerFilter::ByCode:
        return db.query(sql + QStringLiteral(" WHERE UserID = :v ORDER BY U_ID"), {{QStringLiteral(":v"), value}});
    }
    return {};
}

Rows cardCheckEmployees(Db& db, CardOwnerFilter filter, const QString& value)
{
    const QString sql = QStringLiteral("SELECT %1 FROM B_Employee").arg(kEmployeeColumns);
    switch (filter) {
    case CardOwnerFilter::All:
        return db.query(sql + QStringLiteral(" ORDER BY Aut_ID"));
    case CardOwnerFilter::ByReadCard:
        return db.query(sql + QStringLiteral(" WHERE ReadCard = :v ORDER BY Aut_ID"), {{QStringLiteral(":v"), value}});
    case CardOwnerFilter::ByCode:
        return db.query(sql + QStringLiteral(" WHERE E_ID = :v ORDER BY Aut_ID"), {{QStringLiteral(":v"), value}});
    }
    return {};
}

QString fingerOwner(Db& db, platform::FingerprintReader& reader, bool employees,
                    const QString& captured)
{
    // The cache lives for this one capture only.
    const FingerprintTemplates t =
        employees ? fingerprintTemplates(db.query(QStringLiteral("SELECT E_ID, Hand1, Hand2, Hand3 "
                                                                 "FROM B_Employee ORDER BY Aut_ID")),
                                         QStringLiteral("E_ID"))
                  : fingerprintTemplates(db.query(QStringLiteral("SELECT UserID, Hand1, Hand2, Hand3 "
                                                                 "FROM B_User ORDER BY U_ID")));
    // The number returned refers to the templates just read, so the owner must be taken from the
    // same t. A negative number means no match.
    const int matched = reader.identify(t.cache, captured);
    return matched < 0 ? QString() : t.ownerOf(matched);
}

void clearRegistration(Db& db, bool employee, qint64 key)
{
    // One statement clears flags, finger numbers, templates and card text, so no flag can claim
    // data that is gone. Table and key column come from fixed literals; only the key is bound.
    db.exec(QStringLiteral("UPDATE %1 SET isCard = 0, isHand1 = 0, isHand2 = 0, isHand3 = 0, "
                           "FID1 = NULL, FID2 = NULL, FID3 = NULL, Hand1 = NULL, Hand2 = NULL, "
                           "Hand3 = NULL, ReadCard = NULL WHERE %2 = :k")
                .arg(employee ? QStringLiteral("B_Employee") : QStringLiteral("B_User"),
                     employee ? QStringLiteral("Aut_ID") : QStringLiteral("U_ID")),
            {{QStringLiteral(":k"), key}});
}

} // namespace core
