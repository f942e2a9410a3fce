/*
 * Checks what an operator may see and do: which menus open, who may change protected rights, how
 * groups and operators are added and deleted, and how passwords are stored. Rights belong to an
 * owner, a group or an operator, with one row per function. A group's rows are copied to an
 * operator when AddUser or copyGroupToUser runs, and after that GetRight looks at the operator's
 * own copy. Database tests run once per engine row and work on a TestCatalog of their own.
 */
#include "core/logic/Errors.h"
#include "core/logic/FunctionTable.h"
#include "core/logic/Login.h"
#include "core/logic/Menus.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/Rights.h"
#include "core/logic/UserRights.h"

#include "testsupport/TestCatalog.h"

#include <QSet>
#include <QtTest>

using namespace core;

namespace {

// The flags are in the order isInit, isAdmin, unlocked, as protectedRows fills them: an
// administrator outside initialisation mode. That is enough for ordinary owners but not for those
// with kSystemKey.
const GrantContext kAdmin{false, true, false, ProgramKind::Corvane};

// Finds the owner's own rights rows for the given functions. The ids returned are Aut_ID values of
// that owner's rows, so they are no use with another owner; protectedRowsInCatalog relies on this.
QList<qint64> rowsOfTags(Db& db, const RightsOwner& owner, const QList<int>& tags)
{
    QList<qint64> ids;
    for (const Row& r : functionRights(db, owner)) {
        const auto tag = db.scalar("SELECT Tag FROM B_Model WHERE BID = :b", {{":b", r.value("BID")}});
        if (tags.contains(tag.toInt()))
            ids.append(r.integer("Aut_ID"));
    }
    return ids;
}

RightsContext rightsOf(qint64 uid)
{
    RightsContext ctx;
    ctx.U_ID = QString::number(uid);
    ctx.logFailure = [](const QString&) {};
    return ctx;
}

// The tags of the operator's menu entries that his rights let him open.
QSet<int> usableMenuTags(Db& db, qint64 uid)
{
    QSet<int> tags;
    // A std::function because the lambda calls itself by name. Children are walked even when their
    // parent is not usable, so an allowed entry under a closed heading still counts.
    std::function<void(const QList<MenuNode>&)> walk = [&](const QList<MenuNode>& nodes) {
        for (const MenuNode& n : nodes) {
            // An entry counts only when it can be clicked, its tag is a known function and the
            // operator holds at least one right for it.
            if (n.clickable && findFunction(n.tag) && GetRight(db, rightsOf(uid), n.tag) != 0)
                tags.insert(n.tag);
            walk(n.children);
        }
    };
    walk(readMenus(db, QString::number(uid)).menu);
    return tags;
}

} // namespace

class TstUserRights : public QObject
{
    Q_OBJECT
private slots:
    void operatorSeesOnlyAllowedMenus_data() { testsupport::engineRows(); }
    void operatorSeesOnlyAllowedMenus();
    void newOperatorChecks_data() { testsupport::engineRows(); }
    void newOperatorChecks();
    void protectedRows_data();
    void protectedRows();
    void protectedRowsInCatalog_data() { testsupport::engineRows(); }
    void protectedRowsInCatalog();
    void deletingGroupsAndOperators_data() { testsupport::engineRows(); }
    void deletingGroupsAndOperators();
    void refillAddsMissingPairs_data() { testsupport::engineRows(); }
    void refillAddsMissingPairs();
    void blankOperations_data();
    void blankOperations();
    void passwords_data() { testsupport::engineRows(); }
    void passwords();
};

void TstUserRights::operatorSeesOnlyAllowedMenus()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();

    const qint64 group = AddUserGroup(db, QStringLiteral("收银组"));
    const RightsOwner g{true, group};
    setFunctionRights(db, g, kAdmin, rowsOfTags(db, g, {1007, 3102}), {"bBrower"}, true);
    // Sets bSave alone; the browse right given just before stays, as the combined mask below
    // shows.
    setFunctionRights(db, g, kAdmin, rowsOfTags(db, g, {3102}), {"bSave"}, true);

    const qint64 uid = AddUser(db, {QStringLiteral("c01"), QStringLiteral("收银员"), group, "pw1", "pw1"});
    const LoginOutcome login = loginByPassword(db, {}, QStringLiteral("c01"), "pw1");
    QVERIFY(login.ok());
    QCOMPARE(login.op.U_ID.toLongLong(), uid);
    QVERIFY(isPasswordHash(db.scalar("SELECT P_WD FROM B_User WHERE U_ID = :u", {{":u", uid}}).toString()));

    QCOMPARE(usableMenuTags(db, uid), (QSet<int>{1007, 3102}));
    QCOMPARE(GetRight(db, rightsOf(uid), 3102), kRightBrowse | kRightSave);
    QCOMPARE(GetRight(db, rightsOf(uid), 1004), 0);

    // The group is a template: a later grant reaches him only when he is copied again.
    setFunctionRights(db, g, kAdmin, rowsOfTags(db, g, {1004}), {"bBrower"}, true);
    QCOMPARE(GetRight(db, rightsOf(uid), 1004), 0);
    copyGroupToUser(db, uid, group);
    QCOMPARE(usableMenuTags(db, uid), (QSet<int>{1004, 1007, 3102}));
    QCOMPARE(db.scalar("SELECT RType FROM B_User WHERE U_ID = :u", {{":u", uid}}).toLongLong(), group);

    savePosRight(db, uid, true, false);
    QCOMPARE(findUser(db, uid)->PosRight, 1);
    QCOMPARE(operatorsOf(db, group).size(), 1);
    QCOMPARE(operatorsOf(db, std::nullopt).size(), 2);
}

void TstUserRights::newOperatorChecks()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();

    struct Case
    {
        NewUser user;
        QString number;
    };
    // A missing id or a blank name gives 1136, an empty password 1137, two different passwords
    // 1135. The cases also name group 1 without the administrator flag, so these checks have to
    // come before the rule that keeps that group to administrators.
    const QList<Case> refused{{{"", "名", 1, "a", "a"}, "1136"},
                              {{"x1", " ", 1, "a", "a"}, "1136"},
                              {{"x1", "名", 1, "", ""}, "1137"},
                              {{"x1", "名", 1, "a", "b"}, "1135"}};
    for (const Case& c : refused) {
        try {
            AddUser(db, c.user);
            QFAIL("accepted");
        } catch (const UserError& e) {
            QCOMPARE(e.messageNumber(), c.number);
        }
    }

    // The last field says that an administrator is adding; group 1 is the administrators' group
    // and is refused without it.
    AddUser(db, {"007", QStringLiteral("甲"), 1, "a", "a", true});
    try {
        AddUser(db, {"007", QStringLiteral("乙"), 1, "b", "b", true});
        QFAIL("a login id in use was accepted");
    } catch (const UserError& e) {
        QVERIFY2(e.text().contains("007") && e.text().contains(QStringLiteral("已经被使用")), qPrintable(e.text()));
    }
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_User WHERE UserID = '007'").toInt(), 1);
    // Nothing of the refused operator is left behind.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_User").toInt(), 2);
    // AddUser also creates rights rows. Two distinct owners, the first operator and 甲, show that
    // the refused 乙 has left none of those either.
    QCOMPARE(db.scalar("SELECT COUNT(DISTINCT U_ID) FROM B_UMRight").toInt(), 2);
}

// Rights of the system owner are editable only for an administrator who also has isInit or
// unlocked set; none of the three flags is enough alone.
void TstUserRights::protectedRows_data()
{
    QTest::addColumn<bool>("isInit");
    QTest::addColumn<bool>("isAdmin");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<bool>("editable");
    QTest::newRow("plain admin") << false << true << false << false;
    QTest::newRow("init, not admin") << true << false << false << false;
    QTest::newRow("unlocked, not admin") << false << false << true << false;
    QTest::newRow("init admin") << true << true << false << true;
    QTest::newRow("unlocked admin") << false << true << true << true;
}

void TstUserRights::protectedRows()
{
    QFETCH(bool, isInit);
    QFETCH(bool, isAdmin);
    QFETCH(bool, unlocked);
    QFETCH(bool, editable);
    const GrantContext ctx{isInit, isAdmin, unlocked, ProgramKind::Corvane};
    QCOMPARE(rightsEditable({true, kSystemKey}, ctx), editable);
    QCOMPARE(rightsEditable({false, kSystemKey}, ctx), editable);
    QVERIFY(rightsEditable({true, 2}, ctx));
    QVERIFY(rightsEditable({false, 5}, ctx));
}

void TstUserRights::protectedRowsInCatalog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const RightsOwner admins{true, kSystemKey};
    const QList<qint64> rows = rowsOfTags(db, admins, {1001});
    QCOMPARE(rows.size(), 1);

    const GrantContext initOnly{true, false, false, ProgramKind::Corvane};
    QVERIFY_THROWS_EXCEPTION(UserError, setFunctionRights(db, admins, initOnly, rows, {"bBrower"}, false));
    // The system operator is guarded like the system group, with rows of his own, hence the second
    // lookup.
    QVERIFY_THROWS_EXCEPTION(UserError, setFunctionRights(db, {false, kSystemKey}, initOnly,
                                                          rowsOfTags(db, {false, kSystemKey}, {1001}), {"bBrower"}, false));
    try {
        initialRights(db, initOnly);
        QFAIL("initial rights without the administrator flag");
    } catch (const UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1113"));
    }
    QVERIFY_THROWS_EXCEPTION(UserError, initialRights(db, kAdmin));   // not in initialisation mode
    QCOMPARE(db.scalar("SELECT bBrower FROM B_GMRight WHERE Aut_ID = :a", {{":a", rows.first()}}).toInt(), 1);

    const GrantContext initAdmin{true, true, false, ProgramKind::Corvane};
    initialRights(db, initAdmin);
    setFunctionRights(db, admins, initAdmin, rows, {"bBrower"}, false);
    QCOMPARE(db.scalar("SELECT bBrower FROM B_GMRight WHERE Aut_ID = :a", {{":a", rows.first()}}).toInt(), 0);

    // A row of another owner is never written through this owner.
    const qint64 group = AddUserGroup(db, "g");
    // The ids belong to the administrators, the owner given is the new group. The call raises
    // nothing and writes nothing, so the 0 from the step before stays.
    setFunctionRights(db, {true, group}, kAdmin, rows, {"bBrower"}, true);
    QCOMPARE(db.scalar("SELECT bBrower FROM B_GMRight WHERE Aut_ID = :a", {{":a", rows.first()}}).toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(UserError, copyGroupToUser(db, kSystemKey, group));
}

// A group can be deleted only once its operators are gone, so the order here matters: first the
// refused attempt, then the operator, then the group.
void TstUserRights::deletingGroupsAndOperators()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 group = AddUserGroup(db, QStringLiteral("厨房"));
    const qint64 uid = AddUser(db, {"k1", QStringLiteral("厨师"), group, "p", "p"});

    try {
        deleteUserGroup(db, group);
        QFAIL("a group with operators was deleted");
    } catch (const UserError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("操作用户")), qPrintable(e.text()));
    }
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UGroup WHERE R_ID = :g", {{":g", group}}).toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(UserError, deleteUserGroup(db, kSystemKey));
    QVERIFY_THROWS_EXCEPTION(UserError, deleteUser(db, kSystemKey));

    deleteUser(db, uid);
    // The operator's rights rows go with him, and those of the group in B_GMRight go with the
    // group.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UMRight WHERE U_ID = :u", {{":u", uid}}).toInt(), 0);
    deleteUserGroup(db, group);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UGroup WHERE R_ID = :g", {{":g", group}}).toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_GMRight WHERE R_ID = :g", {{":g", group}}).toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(UserError, AddUserGroup(db, "  "));
}

// Rights tables hold one row per pair of owner and function or report. The test adds a function
// and a report by plain SQL, which creates no pairs, and expects the refill to supply them.
void TstUserRights::refillAddsMissingPairs()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 group = AddUserGroup(db, "g");
    const qint64 uid = AddUser(db, {"u9", "u", group, "p", "p"});
    const int bid = db.scalar("SELECT MAX(BID) FROM B_Model").toInt() + 1;
    db.exec("INSERT INTO B_Model (BID, iNode, Tag, BMName, isRight, iType) VALUES (:b, 99001, 99001, 'x', 0, 1)",
            {{":b", bid}});
    const qint64 report = db.insert("INSERT INTO S_Rep (RName, iTag) VALUES ('r', 'R1') RETURNING Aut_ID");

    RefillGroupRights(db);
    RefillUserRights(db);
    RefillUserRights(db);   // twice adds nothing
    const int groups = db.scalar("SELECT COUNT(*) FROM B_UGroup").toInt();
    const int users = db.scalar("SELECT COUNT(*) FROM B_User").toInt();
    // A count equal to the number of groups shows both that none was missed and that none was
    // doubled. New pairs start without the browse right, hence bBrower = 0.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_GMRight WHERE BID = :b AND bBrower = 0", {{":b", bid}}).toInt(), groups);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UMRight WHERE BID = :b AND bBrower = 0", {{":b", bid}}).toInt(), users);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UGRRight WHERE BID = :b", {{":b", report}}).toInt(), groups);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UMRRight WHERE BID = :b", {{":b", report}}).toInt(), users);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UMRight WHERE U_ID = :u", {{":u", uid}}).toInt(),
             db.scalar("SELECT COUNT(*) FROM B_Model").toInt());

    // A new operator in the administrators' group has every right at once.
    const qint64 admin = AddUser(db, {"a2", "a", kSystemKey, "p", "p", true});
    // One less than all functions: the administrators' row for the function added above came from
    // the refill without rights, and the new operator copies it as it is.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UMRight WHERE U_ID = :u AND bExec = 1", {{":u", admin}}).toInt(),
             db.scalar("SELECT COUNT(*) FROM B_Model").toInt() - 1);
}

// A set bit blanks a column: bit c of miRight belongs to column c, counted from 1. 1022 is bits 1
// to 9, which leaves only column 10. 8 + 256 is bits 3 and 8, which blanks the third and eighth
// mark.
void TstUserRights::blankOperations_data()
{
    QTest::addColumn<int>("miRight");
    QTest::addColumn<QString>("shown");   // one mark per column bAdd .. bExec
    QTest::newRow("all apply") << 0 << "1111111111";
    QTest::newRow("only execute") << 1022 << "0000000001";
    QTest::newRow("no delete, no red") << (8 + 256) << "1101111011";
}

void TstUserRights::blankOperations()
{
    QFETCH(int, miRight);
    QFETCH(QString, shown);
    for (int c = 1; c <= 10; ++c)
        QCOMPARE(operationApplies(miRight, c), shown.at(c - 1) == QLatin1Char('1'));
}

// Operators and employees change passwords by the same rule: the old one must match, and the new
// one must be typed twice alike. For operators the test also has an empty new one refused.
void TstUserRights::passwords()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 uid = AddUser(db, {"p1", "p", 1, "old", "old", true});
    QVERIFY_THROWS_EXCEPTION(UserError, changeUserPassword(db, uid, "wrong", "n", "n"));
    QVERIFY_THROWS_EXCEPTION(UserError, changeUserPassword(db, uid, "old", "", ""));
    QVERIFY_THROWS_EXCEPTION(UserError, changeUserPassword(db, uid, "old", "n", "m"));
    changeUserPassword(db, uid, "old", "new", "new");
    QVERIFY(loginByPassword(db, {}, "p1", "new").ok());
    QVERIFY(!loginByPassword(db, {}, "p1", "old").ok());

    // An employee's older plain password still opens the change once; the new one is a hash.
    const qint64 emp = db.insert("INSERT INTO B_Employee (E_ID, E_Name, PWD) VALUES ('E9', 'e', '1234') RETURNING Aut_ID");
    QVERIFY(employeeExists(db, emp));
    QVERIFY(!employeeExists(db, emp + 100));
    // The stored value is still plain text, yet a wrong old password is refused just the same.
    QVERIFY_THROWS_EXCEPTION(UserError, changeEmployeePassword(db, emp, "9999", "5678", "5678"));
    changeEmployeePassword(db, emp, "1234", "5678", "5678");
    const QString stored = db.scalar("SELECT PWD FROM B_Employee WHERE Aut_ID = :a", {{":a", emp}}).toString();
    // The change replaced the plain text by a hash, which is why the check goes through
    // verifyPassword and not a comparison of text.
    QVERIFY(isPasswordHash(stored));
    QVERIFY(verifyPassword(stored, "5678"));
}

QTEST_GUILESS_MAIN(TstUserRights)
#include "tst_userrights.moc"
