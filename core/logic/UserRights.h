// Keeping operators, groups and their rights rows: refill, copy, grants, front-desk rights and passwords.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/ProgramKind.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace core {

// The group and the operator with this key are the system's own: never deleted, and their
// rights are changed only by an administrator in initialisation mode or after "初始权限".
inline constexpr qint64 kSystemKey = 1;

// The eleven rights columns of B_GMRight and B_UMRight, browse first; the bit value of the
// column at position k is 2^(k+1) in a rights mask and 2^k in a function's MiRight.
const QStringList& rightsColumnNames();

// Adds a rights row, without any right, for every pair that has none: groups x functions and
// groups x reports, operators x functions and operators x reports. Every function row counts,
// whatever its isRight and iType.
void RefillGroupRights(Db& db);
void RefillUserRights(Db& db);

// The operator's function rights become those of the group, function by function.
void CopyGroupRightsToUser(Db& db, qint64 U_ID, qint64 R_ID);

struct UserGroup
{
    qint64 R_ID = 0;
    QString UGroup;
};
struct UserEntry
{
    qint64 U_ID = 0;
    QString UserID;
    QString UName;
    qint64 RType = 0;
    int PosRight = 0;
    QString caption() const { return QStringLiteral("[%1]%2").arg(UserID, UName); }
};
QList<UserGroup> userGroups(Db& db);
// Every operator (no group) or those of one group, by key.
QList<UserEntry> operatorsOf(Db& db, std::optional<qint64> R_ID);
std::optional<UserEntry> findUser(Db& db, qint64 U_ID);

// A new group with its rights rows; an empty name is refused.
qint64 AddUserGroup(Db& db, const QString& name);
// Refuses the system's group ("系统保留不可以删除！") and a group that still has operators
// (they would be left pointing at nothing). Removes the group and its function rights.
void deleteUserGroup(Db& db, qint64 R_ID);

struct NewUser
{
    QString UserID;
    QString UName;
    qint64 RType = 0;
    QString password;
    QString confirm;
    bool byAdministrator = false;   // the operator adding him is an administrator
};
// An operator in the administrators' group passes every administrator check, so only an
// administrator may put one into that group or take one out of it (1113 otherwise).
// `fromGroup` 0: a new operator.
void checkGroupChange(qint64 fromGroup, qint64 toGroup, bool byAdministrator,
                      ProgramKind program = ProgramKind::Corvane);
// The groups an operator may pick for a new operator: the administrators' group only for
// an administrator.
QList<UserGroup> groupsOffered(Db& db, bool byAdministrator);
// Checks (1136 empty id or name, 1137 empty password, 1135 passwords differ, the
// administrators' group as checkGroupChange says, a login id already in use), stores the
// password as a hash, gives the operator his rights rows and the group's rights; all in one
// transaction. Answers the new U_ID.
qint64 AddUser(Db& db, const NewUser& user, ProgramKind program = ProgramKind::Corvane);
// Refuses the system's operator; removes the operator and his function rights.
void deleteUser(Db& db, qint64 U_ID);
// Dragging an operator onto a group: the group's rights are copied to him (his group stays).
void copyGroupToUser(Db& db, qint64 U_ID, qint64 R_ID);

// "使用前台" (1) and "收款功能" (2).
void savePosRight(Db& db, qint64 U_ID, bool useFrontDesk, bool takePayment);

// Whose rights a grid shows.
struct RightsOwner
{
    bool isGroup = true;
    qint64 key = 0;
    bool isProtected() const { return key == kSystemKey; }
};

// Who asks to change rights. The system's own rows need an administrator: initialisation
// mode or "初始权限" alone does not open them.
struct GrantContext
{
    bool isInit = false;         // initialisation mode
    bool isAdmin = false;        // the logged-in operator is an administrator
    bool unlocked = false;       // "初始权限" ran on this selection
    ProgramKind program = ProgramKind::Corvane;
};
// Throws "系统保留不可以修改！" unless the owner's rights may be edited.
void checkRightsEditable(const RightsOwner& owner, const GrantContext& ctx);
bool rightsEditable(const RightsOwner& owner, const GrantContext& ctx);

// "初始权限": only an administrator in initialisation mode (others: 1113); refills both.
void initialRights(Db& db, const GrantContext& ctx);

// The owner's function rights: the rows of functions under rights control of this program,
// by node, with Aut_ID (of the rights row), BID, BMName, MiRight, iTitle, ShowOrder,
// iParentNode, iNode and the eleven columns.
Rows functionRights(Db& db, const RightsOwner& owner);
// The owner's report rights: Aut_ID, BID, RName, bBrower.
Rows reportRights(Db& db, const RightsOwner& owner);

// Writes rights of the owner's rows (Aut_ID of the rights rows): each named column := on.
// Rows of another owner are left alone. Refused as checkRightsEditable refuses.
void setFunctionRights(Db& db, const RightsOwner& owner, const GrantContext& ctx,
                       const QList<qint64>& rowIds, const QStringList& columns, bool on);
void setReportRights(Db& db, const RightsOwner& owner, const GrantContext& ctx,
                     const QList<qint64>& rowIds, bool on);

// Whether an operation column (1 = bAdd ... 10 = bExec) applies to a function: MiRight
// marks the operations that do not.
bool operationApplies(int miRight, int column);

// The captions a function gives its operation columns (bAdd ... bExec of its B_Model row),
// by BID; an empty caption keeps the column's own title.
QHash<qint64, QStringList> operationTitles(Db& db);

// Rows of the function tree: B_Model rows under rights control of this program, by parent
// node and node (iNode, iParentNode, BMName).
Rows functionTreeRows(Db& db);

// The logged-in operator's own password (TFrmPwd). The old one must match what is stored;
// the new one is stored as a hash.
void changeUserPassword(Db& db, qint64 U_ID, const QString& oldPassword, const QString& newPassword,
                        const QString& confirm);
// An employee's password (TFrmBaseEmpPWD), the same way on B_Employee.PWD.
bool employeeExists(Db& db, qint64 autId);
void changeEmployeePassword(Db& db, qint64 autId, const QString& oldPassword, const QString& newPassword,
                            const QString& confirm);

} // namespace core
