/*
 * Keeps operators, operator groups and the rights rows that tie each of them to functions and
 * reports, with SQL run on the Db the caller passes in. Groups and operators have parallel rights
 * tables, and a RightsOwner decides which of them the grid queries and updates address. Refilling
 * creates missing rows, while copying and setting only update rows that exist, so a new owner has
 * to be refilled before rights can be given to it. Refusals are thrown as exceptions, and where a
 * transaction is open its commit comes last, so a throw on the way skips it.
 */
#include "core/logic/UserRights.h"

#include "core/logic/Errors.h"
#include "core/logic/PasswordCheck.h"
#include "core/logic/PasswordHash.h"

#include <QHash>

namespace core {

namespace {

const QString kReserved = QStringLiteral("系统保留不可以删除！");
const QString kReservedEdit = QStringLiteral("系统保留不可以修改！");

// SQL parameters cannot stand for table or column names, so these three helpers return fixed
// literals that are pasted into the statement text. The owner's key is a value and is bound
// instead.
QString rightsTable(const RightsOwner& owner) { return owner.isGroup ? QStringLiteral("B_GMRight") : QStringLiteral("B_UMRight"); }
QString reportTable(const RightsOwner& owner) { return owner.isGroup ? QStringLiteral("B_UGRRight") : QStringLiteral("B_UMRRight"); }
QString ownerColumn(const RightsOwner& owner) { return owner.isGroup ? QStringLiteral("R_ID") : QStringLiteral("U_ID"); }

// The pairs of the owners with every object that have no rights row yet, in one statement.
void refill(Db& db, const QString& rights, const QString& ownerCol, const QString& owners,
            const QString& objectKey, const QString& objects)
{
    // The cross join yields each owner with each object and NOT EXISTS drops the pairs already
    // present, so a second run adds nothing: 3 owners and 40 objects with 118 rows present gain 2.
    // An object with a null key must be kept out, because null equals nothing and NOT EXISTS would
    // let it in again on each run. Note that the arguments fill %3 with the object key and %4 with
    // the owners table, the reverse of the parameter order.
    db.exec(QStringLiteral("INSERT INTO %1 (%2, BID) SELECT o.%2, f.%3 FROM %4 o CROSS JOIN %5 f "
                           "WHERE f.%3 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %1 r "
                           "WHERE r.%2 = o.%2 AND r.BID = f.%3)")
                .arg(rights, ownerCol, objectKey, owners, objects));
}

// A null column reads as an empty string, so callers need no null case of their own.
QString stored(const Row& r, const QString& column)
{
    return r.isNull(column) ? QString() : r.text(column);
}

} // namespace

// The order is a contract: operationTitles cuts off the first entry and operationApplies takes a
// column's position as its bit number. The names also go straight into SQL as column names of the
// rights tables and of B_Model, so they must match the schema.
const QStringList& rightsColumnNames()
{
    static const QStringList cols{QStringLiteral("bBrower"), QStringLiteral("bAdd"),  QStringLiteral("bSave"),
                                  QStringLiteral("bDelete"), QStringLiteral("bPrint"), QStringLiteral("bEditPrint"),
                                  QStringLiteral("bExcel"),  QStringLiteral("bShenHe"), QStringLiteral("bRed"),
                                  QStringLiteral("bStop"),   QStringLiteral("bExec")};
    return cols;
}

// Opens no transaction itself; AddUserGroup and initialRights call it inside theirs.
void RefillGroupRights(Db& db)
{
    refill(db, QStringLiteral("B_GMRight"), QStringLiteral("R_ID"), QStringLiteral("B_UGroup"),
           QStringLiteral("BID"), QStringLiteral("B_Model"));
    // Reports are identified by Aut_ID, but the rights row keeps that key in its BID column too,
    // which is why reportRights joins S_Rep.Aut_ID to BID.
    refill(db, QStringLiteral("B_UGRRight"), QStringLiteral("R_ID"), QStringLiteral("B_UGroup"),
           QStringLiteral("Aut_ID"), QStringLiteral("S_Rep"));
}

// Works over all operators, not just a new one, so adding one operator also fills gaps that others
// have.
void RefillUserRights(Db& db)
{
    refill(db, QStringLiteral("B_UMRight"), QStringLiteral("U_ID"), QStringLiteral("B_User"),
           QStringLiteral("BID"), QStringLiteral("B_Model"));
    refill(db, QStringLiteral("B_UMRRight"), QStringLiteral("U_ID"), QStringLiteral("B_User"),
           QStringLiteral("Aut_ID"), QStringLiteral("S_Rep"));
}

// Updates existing rows only: an operator without rights rows gets nothing, so RefillUserRights
// has to come first. Report rights are not touched.
void CopyGroupRightsToUser(Db& db, qint64 U_ID, qint64 R_ID)
{
    QStringList sets;
    // Builds one correlated subquery per column, for example bAdd = (SELECT g.bAdd ...), each
    // finding the group's row for the same function.
    for (const QString& c : rightsColumnNames())
        sets << QStringLiteral("%1 = (SELECT g.%1 FROM B_GMRight g WHERE g.R_ID = :rid AND g.BID = B_UMRight.BID)").arg(c);
    // The EXISTS condition skips functions for which the group has no row. Without it the
    // subqueries would find nothing there and set the operator's rights to null.
    db.exec(QStringLiteral("UPDATE B_UMRight SET %1 WHERE U_ID = :uid AND EXISTS "
                           "(SELECT 1 FROM B_GMRight g WHERE g.R_ID = :rid AND g.BID = B_UMRight.BID)")
                .arg(sets.join(QStringLiteral(", "))),
            {{QStringLiteral(":uid"), U_ID}, {QStringLiteral(":rid"), R_ID}});
}

QList<UserGroup> userGroups(Db& db)
{
    QList<UserGroup> out;
    for (const Row& r : db.query(QStringLiteral("SELECT R_ID, UGroup FROM B_UGroup ORDER BY R_ID")))
        out.append({r.integer(QStringLiteral("R_ID")), r.text(QStringLiteral("UGroup"))});
    return out;
}

// Expects the five columns that both operatorsOf and findUser select; a field added here must be
// added to both queries.
static UserEntry userOf(const Row& r)
{
    UserEntry u;
    u.U_ID = r.integer(QStringLiteral("U_ID"));
    u.UserID = r.text(QStringLiteral("UserID"));
    u.UName = r.text(QStringLiteral("UName"));
    u.RType = r.integer(QStringLiteral("RType"));
    u.PosRight = static_cast<int>(r.integer(QStringLiteral("PosRight")));
    return u;
}

// No value means no filter, which differs from a key of 0: that would look for operators whose
// RType is 0.
QList<UserEntry> operatorsOf(Db& db, std::optional<qint64> R_ID)
{
    const QString cols = QStringLiteral("SELECT U_ID, UserID, UName, RType, PosRight FROM B_User ");
    const Rows rows = R_ID ? db.query(cols + QStringLiteral("WHERE RType = :rid ORDER BY U_ID"),
                                      {{QStringLiteral(":rid"), *R_ID}})
                           : db.query(cols + QStringLiteral("ORDER BY U_ID"));
    QList<UserEntry> out;
    for (const Row& r : rows)
        out.append(userOf(r));
    return out;
}

std::optional<UserEntry> findUser(Db& db, qint64 U_ID)
{
    const Rows rows = db.query(QStringLiteral("SELECT U_ID, UserID, UName, RType, PosRight FROM B_User WHERE U_ID = :uid"),
                               {{QStringLiteral(":uid"), U_ID}});
    if (rows.size() != 1)
        return std::nullopt;
    return userOf(rows.first());
}

qint64 AddUserGroup(Db& db, const QString& name)
{
    if (name.trimmed().isEmpty())
        throw UserError(QStringLiteral("请输入组名称！"));
    Transaction tx(db);
    // The insert returns the new key, and the refill shares its transaction, so the group is not
    // committed without its rights rows.
    const qint64 key = db.insert(QStringLiteral("INSERT INTO B_UGroup (UGroup, isAd) VALUES (:name, 0) RETURNING R_ID"),
                                 {{QStringLiteral(":name"), name.trimmed()}});
    RefillGroupRights(db);
    tx.commit();
    return key;
}

void deleteUserGroup(Db& db, qint64 R_ID)
{
    if (R_ID == kSystemKey)
        throw UserError(kReserved);
    Transaction tx(db);
    const int members = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_User WHERE RType = :rid"),
                                  {{QStringLiteral(":rid"), R_ID}})
                            .toInt();
    if (members > 0)
        throw UserError(QStringLiteral("这个操作用户组还有 %1 个操作用户，请先删除他们或把他们放到其他组！").arg(members));
    db.exec(QStringLiteral("DELETE FROM B_UGroup WHERE R_ID = :rid"), {{QStringLiteral(":rid"), R_ID}});
    db.exec(QStringLiteral("DELETE FROM B_GMRight WHERE R_ID = :rid"), {{QStringLiteral(":rid"), R_ID}});
    tx.commit();
}

// An unchanged group passes for anyone, even the system's own. For someone who is not an
// administrator, 3 to 4 passes, while 3 to 1, 1 to 3 and 0 to 1 are refused.
void checkGroupChange(qint64 fromGroup, qint64 toGroup, bool byAdministrator, ProgramKind program)
{
    if (fromGroup == toGroup || byAdministrator)
        return;
    if (fromGroup == kSystemKey || toGroup == kSystemKey)
        throw UserError::numbered(1113, program);
}

// Only shapes the pick list; AddUser applies checkGroupChange again to whatever group it is given.
QList<UserGroup> groupsOffered(Db& db, bool byAdministrator)
{
    QList<UserGroup> out = userGroups(db);
    if (!byAdministrator)
        out.removeIf([](const UserGroup& g) { return g.R_ID == kSystemKey; });
    return out;
}

qint64 AddUser(Db& db, const NewUser& user, ProgramKind program)
{
    // Id and name are stored trimmed, and the duplicate check uses the trimmed id. The password is
    // taken as typed, spaces included.
    const QString id = user.UserID.trimmed();
    const QString name = user.UName.trimmed();
    if (id.isEmpty() || name.isEmpty())
        throw UserError::numbered(1136, program);
    if (user.password.isEmpty())
        throw UserError::numbered(1137, program);
    if (user.password != user.confirm)
        throw UserError::numbered(1135, program);
    if (user.RType <= 0)
        throw UserError(QStringLiteral("请选择操作用户组！"));
    // RType is above 0 by now, so it can never equal the 0 passed for a new operator and the
    // unchanged-group shortcut cannot apply.
    checkGroupChange(0, user.RType, user.byAdministrator, program);

    const QString usedId = QStringLiteral("操作员编号“%1”已经被使用，请换一个编号！");
    Transaction tx(db);
    // The login finds an operator by this id; two with the same one could not both log in.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_User WHERE UserID = :id"), {{QStringLiteral(":id"), id}}).toInt() > 0)
        throw UserError(usedId.arg(id));
    // The group may have been deleted since the caller read its list, so its existence is checked
    // here.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_UGroup WHERE R_ID = :rid"), {{QStringLiteral(":rid"), user.RType}}).toInt() == 0)
        throw UserError(QStringLiteral("请选择操作用户组！"));
    qint64 key = 0;
    try {
        key = db.insert(
            QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD, isSys, PosRight) "
                           "VALUES (:id, :name, :rtype, :pwd, 0, 0) RETURNING U_ID"),
            {{QStringLiteral(":id"), id},
             {QStringLiteral(":name"), name},
             {QStringLiteral(":rtype"), user.RType},
             {QStringLiteral(":pwd"), hashPassword(user.password)}});
    } catch (const DbError&) {
        // Another station took the id between the check and the insert: the unique index
        // refused it, and the operator hears why.
        throw UserError(usedId.arg(id));
    }
    // The order matters: the refill creates the new operator's rows, and the copy can then update
    // them.
    RefillUserRights(db);
    CopyGroupRightsToUser(db, key, user.RType);
    tx.commit();
    return key;
}

void deleteUser(Db& db, qint64 U_ID)
{
    if (U_ID == kSystemKey)
        throw UserError(kReserved);
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM B_User WHERE U_ID = :uid"), {{QStringLiteral(":uid"), U_ID}});
    db.exec(QStringLiteral("DELETE FROM B_UMRight WHERE U_ID = :uid"), {{QStringLiteral(":uid"), U_ID}});
    tx.commit();
}

// CopyGroupRightsToUser opens no transaction, so that AddUser can run it inside its own; this
// entry point supplies one.
void copyGroupToUser(Db& db, qint64 U_ID, qint64 R_ID)
{
    if (U_ID == kSystemKey)
        throw UserError(kReservedEdit);
    Transaction tx(db);
    CopyGroupRightsToUser(db, U_ID, R_ID);
    tx.commit();
}

void savePosRight(Db& db, qint64 U_ID, bool useFrontDesk, bool takePayment)
{
    // Both flags are packed into one number: front desk alone gives 1, payment alone 2, both 3.
    // The stored value is replaced whole, so a caller must pass the current state of the flag it
    // does not mean to change.
    const int value = (takePayment ? 2 : 0) + (useFrontDesk ? 1 : 0);
    // Anything but exactly one updated row means the operator was not found.
    if (db.exec(QStringLiteral("UPDATE B_User SET PosRight = :v WHERE U_ID = :uid"),
                {{QStringLiteral(":v"), value}, {QStringLiteral(":uid"), U_ID}})
        != 1)
        throw UserError(QStringLiteral("操作员没找到，请重新操作"));
}

// For a protected owner isAdmin is required in either case, joined by isInit or unlocked; an
// administrator with neither is refused. Other owners are editable whatever the context says.
bool rightsEditable(const RightsOwner& owner, const GrantContext& ctx)
{
    if (!owner.isProtected())
        return true;
    return ctx.isAdmin && (ctx.isInit || ctx.unlocked);
}

void checkRightsEditable(const RightsOwner& owner, const GrantContext& ctx)
{
    if (!rightsEditable(owner, ctx))
        throw UserError(kReservedEdit);
}

// Despite its caption this resets nothing: the refills add missing rows and leave rights already
// granted as they are.
void initialRights(Db& db, const GrantContext& ctx)
{
    if (!ctx.isInit || !ctx.isAdmin)
        throw UserError::numbered(1113, ctx.program);
    Transaction tx(db);
    RefillGroupRights(db);
    RefillUserRights(db);
    tx.commit();
}

Rows functionRights(Db& db, const RightsOwner& owner)
{
    // The text before %1 prefixes the first column and the join separator prefixes the others,
    // giving r.bBrower, r.bAdd and so on. The prefix is needed because B_Model has operation
    // columns of the same names. The refill makes rows for functions of every kind, so the iTitle,
    // isRight and iType conditions decide what is shown.
    return db.query(QStringLiteral("SELECT r.Aut_ID, m.BID, m.BMName, r.%1, m.MiRight, m.iTitle, m.ShowOrder, "
                                   "m.iParentNode, m.iNode FROM %2 r JOIN B_Model m ON m.BID = r.BID "
                                   "WHERE r.%3 = :owner AND m.iTitle = 0 AND m.isRight = 1 AND m.iType = 0 "
                                   "ORDER BY m.iNode, m.BID")
                        .arg(rightsColumnNames().join(QStringLiteral(", r.")), rightsTable(owner), ownerColumn(owner)),
                    {{QStringLiteral(":owner"), owner.key}});
}

Rows reportRights(Db& db, const RightsOwner& owner)
{
    return db.query(QStringLiteral("SELECT r.Aut_ID, r.BID, s.RName, r.bBrower FROM %1 r JOIN S_Rep s ON s.Aut_ID = r.BID "
                                   "WHERE r.%2 = :owner ORDER BY s.Aut_ID")
                        .arg(reportTable(owner), ownerColumn(owner)),
                    {{QStringLiteral(":owner"), owner.key}});
}

void setFunctionRights(Db& db, const RightsOwner& owner, const GrantContext& ctx, const QList<qint64>& rowIds,
                       const QStringList& columns, bool on)
{
    checkRightsEditable(owner, ctx);
    Params sets;
    // The names are checked before any write, so one unknown column throws with no row changed.
    for (const QString& c : columns) {
        if (!rightsColumnNames().contains(c))
            throw DbError(QStringLiteral("没有权限字段 %1").arg(c));
        sets.append({c, on ? 1 : 0});
    }
    if (sets.isEmpty() || rowIds.isEmpty())
        return;
    Transaction tx(db);
    // The owner's key is part of each condition besides the row id, so an id belonging to another
    // owner of the same table matches nothing.
    for (qint64 id : rowIds)
        db.updateRow(rightsTable(owner), sets, {{QStringLiteral("Aut_ID"), id}, {ownerColumn(owner), owner.key}});
    tx.commit();
}

void setReportRights(Db& db, const RightsOwner& owner, const GrantContext& ctx, const QList<qint64>& rowIds, bool on)
{
    checkRightsEditable(owner, ctx);
    Transaction tx(db);
    for (qint64 id : rowIds)
        db.updateRow(reportTable(owner), {{QStringLiteral("bBrower"), on ? 1 : 0}},
                     {{QStringLiteral("Aut_ID"), id}, {ownerColumn(owner), owner.key}});
    tx.commit();
}

// Browse (column 0) and positions past the list always count as applying. With MiRight 6, bits 1
// and 2 are set, so bAdd and bSave do not apply, while column 3 does because 6 & 8 is 0.
bool operationApplies(int miRight, int column)
{
    if (column < 1 || column > 10)
        return true;
    return (miRight & (1 << column)) == 0;
}

QHash<qint64, QStringList> operationTitles(Db& db)
{
    QHash<qint64, QStringList> out;
    // Without the browse column, the title at index 0 belongs to bAdd, so operation column n is
    // found at index n - 1. In B_Model these columns hold captions, not flags.
    const QStringList ops = rightsColumnNames().mid(1);
    for (const Row& r : db.query(QStringLiteral("SELECT BID, %1 FROM B_Model").arg(ops.join(QStringLiteral(", "))))) {
        QStringList titles;
        // A null or blank caption is still appended as an empty entry; leaving it out would shift
        // the later titles to the wrong columns.
        for (const QString& c : ops)
            titles << stored(r, c).trimmed();
        out.insert(r.integer(QStringLiteral("BID")), titles);
    }
    return out;
}

// Unlike functionRights this does not filter on iTitle, so heading rows come along as nodes.
// Sorting by parent number does not promise that a parent's own row precedes its children.
Rows functionTreeRows(Db& db)
{
    return db.query(QStringLiteral("SELECT iNode, iParentNode, BMName FROM B_Model "
                                   "WHERE isRight = 1 AND iType = 0 ORDER BY iParentNode, iNode, BID"));
}

void changeUserPassword(Db& db, qint64 U_ID, const QString& oldPassword, const QString& newPassword,
                        const QString& confirm)
{
    const auto row = db.one(QStringLiteral("SELECT U_ID, P_WD FROM B_User WHERE U_ID = :uid"), {{QStringLiteral(":uid"), U_ID}});
    // An unknown operator and a wrong old password give the same message. The old password is
    // tested first, so complaints about the new one appear only once it matches.
    if (!row || !checkStoredPassword(stored(*row, QStringLiteral("P_WD")), oldPassword).matches)
        throw UserError(QStringLiteral("用户旧口令不正确！"));
    if (newPassword.isEmpty())
        throw UserError(QStringLiteral("口令不能为空！"));
    if (newPassword != confirm)
        throw UserError(QStringLiteral("用户新口令不一致！"));
    db.exec(QStringLiteral("UPDATE B_User SET P_WD = :pwd WHERE U_ID = :uid"),
            {{QStringLiteral(":pwd"), hashPassword(newPassword)}, {QStringLiteral(":uid"), U_ID}});
}

bool employeeExists(Db& db, qint64 autId)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Employee WHERE Aut_ID = :id"), {{QStringLiteral(":id"), autId}}).toInt() == 1;
}

// Follows changeUserPassword, except that an employee who is not found gets a message of his own.
void changeEmployeePassword(Db& db, qint64 autId, const QString& oldPassword, const QString& newPassword,
                            const QString& confirm)
{
    const auto row = db.one(QStringLiteral("SELECT Aut_ID, PWD FROM B_Employee WHERE Aut_ID = :id"), {{QStringLiteral(":id"), autId}});
    if (!row)
        throw UserError(QStringLiteral("无法找到对应员工！"));
    if (!checkStoredPassword(stored(*row, QStringLiteral("PWD")), oldPassword).matches)
        throw UserError(QStringLiteral("员工旧口令不正确！"));
    if (newPassword.isEmpty())
        throw UserError(QStringLiteral("口令不能为空！"));
    if (newPassword != confirm)
        throw UserError(QStringLiteral("员工新口令不一致！"));
    db.exec(QStringLiteral("UPDATE B_Employee SET PWD = :pwd WHERE Aut_ID = :id"),
            {{QStringLiteral(":pwd"), hashPassword(newPassword)}, {QStringLiteral(":id"), autId}});
}

} // namespace core
