/*
 * Drives the screens for rights, passwords and system options through their widgets and then
 * checks the database and the messages shown. Env supplies the catalog, the shared state behind
 * pub() and a prompter that records messages and hands out queued answers. A modal dialog blocks
 * the press that opens it, so its script is given to whenModal, or its answer to the prompter,
 * before the press. Many widgets are found by object name, so renaming one in a form breaks these
 * tests.
 */
#include "core/logic/LegacyCipher.h"
#include "core/logic/MifareCard.h"
#include "core/logic/PasswordHash.h"
#include "core/logic/Secrets.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/SysOptionStore.h"
#include "core/logic/UserRights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/RegisterScreens.h"
#include "core/screens/UBaseEmpPWD.h"
#include "core/screens/UBaseKeyBoard.h"
#include "core/screens/UBaseSysOption.h"
#include "core/screens/UPwd.h"
#include "core/screens/URight.h"
#include "core/screens/UUser.h"
#include "core/screens/UUser1.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace core;
using testsupport::press;
using testsupport::whenModal;

namespace {

// 4096 - 2, so bits 1 to 11 are set and bit 0 is not.
constexpr int kFullMask = 4094;

// An administrator on a full version (verNo 3), with the messages these screens show.
class Env : public testsupport::ScreenEnvironment
{
public:
    explicit Env(const QString& engine)
        : ScreenEnvironment(engine, {{"1029", "保存成功！"}, {"1064", "你没有操作此功能的权限！"},
                                     {"1122", "请先设置默认的折扣方案和消费类型！"}, {"1145", "请设置默认的折扣方案！"},
                                     {"1136", "请输入用户编号和用户名！"}})
    {
        pub().verNo = 3;
    }
};

// Clicks the middle of the item with the mouse, so the form's click handling runs as it does for a
// user. QVERIFY and QCOMPARE only leave this helper when they fail; the calling test is marked as
// failed but runs on.
void clickItem(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCOMPARE(list->currentRow(), row);
}

// Row in the grid's model for a function tag, or -1. Grid rows are matched by BID and not by Tag,
// so the tag is translated first.
int rowOfTag(Db& db, DataGrid* grid, int tag)
{
    const qint64 bid = db.scalar("SELECT BID FROM B_Model WHERE Tag = :t", {{":t", tag}}).toLongLong();
    for (int r = 0; r < grid->model()->totalRows(); ++r)
        if (grid->model()->value(r, "BID").toLongLong() == bid)
            return r;
    return -1;
}

// The stored value of one right of a group. The column is put into the text because SQL cannot
// bind a column name, so callers must pass fixed names only.
int groupRight(Db& db, qint64 group, int tag, const QString& column)
{
    return db.scalar(QStringLiteral("SELECT g.%1 FROM B_GMRight g JOIN B_Model m ON m.BID = g.BID "
                                    "WHERE g.R_ID = :g AND m.Tag = :t").arg(column),
                     {{":g", group}, {":t", tag}})
        .toInt();
}

// A registration screen of the kind the card screens will be.
class CardProbe : public TFrmBase, public OperatorKeyScreen
{
public:
    // Static, because the form is made by the registered factory and the test never holds a
    // pointer to it.
    static inline QString seen;
    void showEvent(QShowEvent* e) override
    {
        TFrmBase::showEvent(e);
        // Recorded on showing, so the test passes only if the opener sets keyText before it shows
        // the form.
        seen = keyText;
    }
};

} // namespace

class TstUserScreens : public QObject
{
    Q_OBJECT
private slots:
    void rightsScreen_data() { testsupport::engineRows(); }
    void rightsScreen();
    void administratorsGroupNeedsAdministrator_data();
    void administratorsGroupNeedsAdministrator();
    void protectedSelection_data() { testsupport::engineRows(); }
    void protectedSelection();
    void passwordDialogs_data() { testsupport::engineRows(); }
    void passwordDialogs();
    void optionsScreen_data() { testsupport::engineRows(); }
    void optionsScreen();
    void optionsKeepWhatWasNotChanged_data();
    void optionsKeepWhatWasNotChanged();
    void posDefaultsCheck_data() { testsupport::engineRows(); }
    void posDefaultsCheck();
};

// One long session on the rights screen: make a group, grant and take back rights, add operators,
// open a card screen, copy rights by dropping, and delete again. Each step builds on the selection
// and rows left by earlier ones, so steps cannot be moved freely.
void TstUserScreens::rightsScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    // Puts the probe behind the card button. No screen is registered for the hand button, which is
    // what the later press relies on.
    registerFunction(kScreenOperatorCard, [] { return new CardProbe; });

    TFrmRight form;
    form.setRightsMask(kFullMask);
    form.show();
    QCOMPARE(form.lbGroup->count(), 2);                       // "全部" and the administrators
    QCOMPARE(form.lbGroup->item(0)->text(), QStringLiteral("全部"));
    QVERIFY(!form.sbtInitRight->isVisible());

    // A new group through its dialog.
    whenModal([](QDialog* d) {
        d->findChild<QLineEdit*>("edtUGroup")->setText(QStringLiteral("收银组"));
        press(d, "btnOK");
    });
    press(&form, "sbtAddGroup");
    QCOMPARE(form.lbGroup->count(), 3);
    // Row 2 follows 全部 and the administrators. The key travels in Qt::UserRole, separate from the
    // text shown.
    const qint64 group = form.lbGroup->item(2)->data(Qt::UserRole).toLongLong();

    clickItem(form.lbGroup, 2);
    QCOMPARE(form.gbRight->title(), QStringLiteral("操作权限-->[操作用户组]->[收银组]"));
    // The POS box belongs to a single operator, so it is hidden while a group is selected.
    QVERIFY(!form.gbPos->isVisible());
    QVERIFY(!form.editing());
    QVERIFY(!form.gridFunction->model()->isEditable());

    // Granting: the browse box for every shown row, then one cell taken back.
    press(&form, "sbtGrant");
    QVERIFY(form.editing());
    QVERIFY(form.sbtGrantMenu->isVisible());
    // Clicking a column box writes the right for the rows shown at once, with no save step, as the
    // next lines read it from the table.
    form.columnBoxes.at(0)->click();
    QCOMPARE(groupRight(db, group, 1001, "bBrower"), 1);
    QCOMPARE(groupRight(db, group, 3102, "bBrower"), 1);
    DataGrid* grid = form.gridFunction;
    const int row1001 = rowOfTag(db, grid, 1001);
    QVERIFY(row1001 >= 0);
    QVERIFY(grid->model()->setData(grid->model()->index(row1001, grid->logicalColumn("bBrower")), Qt::Unchecked,
                                   Qt::CheckStateRole));
    QCOMPARE(groupRight(db, group, 1001, "bBrower"), 0);

    // The function tree filters the grid to one heading's functions.
    QTreeWidgetItem* heading = form.tvFunction->topLevelItem(0);
    QVERIFY(heading);
    form.tvFunctionClick(heading);
    // The filter hides rows in the view and leaves them in the model, so hidden rows have to be
    // skipped when counting.
    int shown = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        shown += grid->view()->isRowHidden(r) ? 0 : 1;
    QCOMPARE(shown, heading->childCount());
    form.pmGrantAllClick();                       // "全部授权" of the rows shown
    // 1004 is under the first heading and gets bExec; 3102 is filtered out and must stay at 0.
    QCOMPARE(groupRight(db, group, 1004, "bExec"), 1);
    QCOMPARE(groupRight(db, group, 3102, "bExec"), 0);

    // A new operator of the group takes the group's rights.
    whenModal([](QDialog* d) {
        d->findChild<QLineEdit*>("edtUserID")->setText("c01");
        d->findChild<QLineEdit*>("edtUName")->setText(QStringLiteral("收银员"));
        d->findChild<QLineEdit*>("edtPwd")->setText("pw");
        d->findChild<QLineEdit*>("edtPwd1")->setText("pw");
        press(d, "btnOK");
    });
    press(&form, "sbtAddUser");
    QCOMPARE(form.lbUser->count(), 1);
    QCOMPARE(form.lbUser->item(0)->text(), QStringLiteral("[c01]收银员"));
    const qint64 uid = form.lbUser->item(0)->data(Qt::UserRole).toLongLong();
    // The group was not picked in the dialog: it comes from the selected group.
    QCOMPARE(db.scalar("SELECT RType FROM B_User WHERE U_ID = :u", {{":u", uid}}).toLongLong(), group);

    // A second one with the same login id is refused and the dialog says why.
    whenModal([](QDialog* d) {
        d->findChild<QLineEdit*>("edtUserID")->setText("c01");
        d->findChild<QLineEdit*>("edtUName")->setText(QStringLiteral("别人"));
        d->findChild<QLineEdit*>("edtPwd")->setText("x");
        d->findChild<QLineEdit*>("edtPwd1")->setText("x");
        press(d, "btnOK");
        QVERIFY(d->isVisible());
    });
    press(&form, "sbtAddUser");
    QVERIFY(env.prompter().texts().last().contains(QStringLiteral("已经被使用")));
    QCOMPARE(form.lbUser->count(), 1);

    clickItem(form.lbUser, 0);
    QCOMPARE(form.gbRight->title(), QStringLiteral("操作权限-->[用户]->[收银员]"));
    QVERIFY(form.gbPos->isVisible());
    QVERIFY(!form.chkPosUse->isChecked());
    form.chkPosUse->setChecked(true);
    press(&form, "sbtSavePos");
    QCOMPARE(db.scalar("SELECT PosRight FROM B_User WHERE U_ID = :u", {{":u", uid}}).toInt(), 1);
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("保存成功！"));
    RightsContext ctx;
    ctx.U_ID = QString::number(uid);
    QVERIFY(GetRight(db, ctx, 1004) & kRightExec);      // copied from the group when he was made

    // The registration screens get the operator's key.
    CardProbe::seen.clear();
    whenModal([](QDialog*) {});
    press(&form, "sbtCard");
    QCOMPARE(CardProbe::seen, QString::number(uid));
    press(&form, "sbtHand");                     // not linked: nothing opens

    // Dropping him on the group copies its rights again.
    db.exec("UPDATE B_GMRight SET bPrint = 1 WHERE R_ID = :g", {{":g", group}});
    form.dropUserOnGroup(uid, 0);                 // on "全部": nothing
    // The group now has bPrint everywhere, but the operator's copy is older. Rows without it must
    // remain until he is dropped on the group itself in row 2.
    QVERIFY(db.scalar("SELECT COUNT(*) FROM B_UMRight WHERE U_ID = :u AND bPrint = 0", {{":u", uid}}).toInt() > 0);
    form.dropUserOnGroup(uid, 2);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UMRight WHERE U_ID = :u AND bPrint = 0", {{":u", uid}}).toInt(), 0);

    // The group still has an operator: refused with the reason.
    clickItem(form.lbGroup, 2);
    env.prompter().queueConfirm(true);
    press(&form, "sbtDeleteGroup");
    QVERIFY(env.prompter().texts().last().contains(QStringLiteral("操作用户")));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_UGroup WHERE R_ID = :g", {{":g", group}}).toInt(), 1);

    // The operator has to go first, as the attempt above showed; then the group is selected again
    // and can be deleted.
    clickItem(form.lbUser, 0);
    env.prompter().queueConfirm(true);
    press(&form, "sbtDeleteUser");
    QCOMPARE(form.lbUser->count(), 0);
    clickItem(form.lbGroup, 2);
    env.prompter().queueConfirm(true);
    press(&form, "sbtDeleteGroup");
    QCOMPARE(form.lbGroup->count(), 2);

    // Without the add right nothing opens.
    form.setRightsMask(2);
    // The mask is looked at when the button is pressed, so changing it on an open form takes
    // effect.
    press(&form, "sbtAddGroup");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
}

// Each case runs on each engine. The four cases separate the right to add operators from
// membership of the administrators' group: the mask decides whether the dialog opens, the group
// decides whether it offers the administrators' group.
void TstUserScreens::administratorsGroupNeedsAdministrator_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("rType");      // the group of the operator who adds
    QTest::addColumn<int>("mask");       // his rights on the rights screen
    QTest::addColumn<bool>("opens");     // the new operator dialog opens
    QTest::addColumn<bool>("offered");   // its pick list offers the administrators' group
    testsupport::forEachEngine([&](const testsupport::EngineRow& engineRow) {
        auto row = [&](const char* name, int rType, int mask, bool opens, bool offered) {
            engineRow(name) << rType << mask << opens << offered;
        };
        row("clerk without the add right", 2, kRightBrowse, false, false);
        row("clerk with the add right only", 2, kRightBrowse | kRightAdd, true, false);
        row("clerk with every right", 2, kFullMask, true, false);
        row("administrator with the add right", 1, kRightBrowse | kRightAdd, true, true);
    });
}

// Only an administrator may create another one. This is checked twice, in the dialog's pick list
// and in AddUser, since hiding a choice on the screen does not guard the save.
void TstUserScreens::administratorsGroupNeedsAdministrator()
{
    QFETCH(QString, engine);
    QFETCH(int, rType);
    QFETCH(int, mask);
    QFETCH(bool, opens);
    QFETCH(bool, offered);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    const qint64 cashiers = AddUserGroup(db, QStringLiteral("收银组"));
    env.pub().currentOperator.RType = rType;
    auto admins = [&] { return db.scalar("SELECT COUNT(*) FROM B_User WHERE RType = 1").toInt(); };
    const int adminsBefore = admins();

    TFrmRight form;
    form.setRightsMask(mask);
    form.show();
    clickItem(form.lbGroup, 1);               // the administrators' group is selected
    struct Seen
    {
        bool opened = false;
        bool offered = false;
    };
    // Shared between the test and the script, which holds its own reference and so stays valid
    // however long the script is kept.
    auto state = std::make_shared<Seen>();
    // A script left waiting would drive the next case's dialog.
    if (opens)
        whenModal([state, cashiers](QDialog* d) {
            state->opened = true;
            auto* groups = d->findChild<QComboBox*>("cbRType");
            state->offered = groups->findData(kSystemKey) >= 0;
            QVERIFY(groups->findData(cashiers) >= 0);
            // Takes the administrators' group whenever it is offered and the cashiers otherwise,
            // so the number of administrators grows by one exactly in the offered case.
            groups->setCurrentIndex(groups->findData(state->offered ? kSystemKey : cashiers));
            d->findChild<QLineEdit*>("edtUserID")->setText("n1");
            d->findChild<QLineEdit*>("edtUName")->setText(QStringLiteral("新人"));
            d->findChild<QLineEdit*>("edtPwd")->setText("pw");
            d->findChild<QLineEdit*>("edtPwd1")->setText("pw");
            press(d, "btnOK");
        });
    press(&form, "sbtAddUser");
    QCOMPARE(state->opened, opens);
    QCOMPARE(state->offered, offered);
    QCOMPARE(admins(), adminsBefore + (offered ? 1 : 0));

    // Past the dialog, the rule holds in the save itself: nothing is written.
    const bool isAdmin = rType == 1;
    try {
        AddUser(db, {"n2", QStringLiteral("绕过"), kSystemKey, "pw", "pw", isAdmin});
        // Reached only if AddUser did not throw, so for a clerk this line is the failure.
        QVERIFY(isAdmin);
    } catch (const UserError& e) {
        QVERIFY(!isAdmin);
        QCOMPARE(e.messageNumber(), QStringLiteral("1113"));
    }
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_User WHERE UserID = 'n2'").toInt(), isAdmin ? 1 : 0);
}

// Covers what cannot be changed on the rights screen: cells of operations a function does not
// have, the administrators' rights, and the system's operator.
void TstUserScreens::protectedSelection()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    // Blanks columns 1 to 9 of this function (2 + 4 + ... + 512 = 1022) and leaves column 10. Done
    // before the form loads its grid.
    db.exec("UPDATE B_Model SET MiRight = 1022 WHERE Tag = 1001");

    TFrmRight form;
    form.setRightsMask(kFullMask);
    form.show();
    clickItem(form.lbGroup, 1);                   // the administrators
    const int row = rowOfTag(db, form.gridFunction, 1001);
    for (int c = 1; c <= 10; ++c)
        QCOMPARE(form.cellBlank(row, c), c != 10);
    QVERIFY(!form.cellBlank(rowOfTag(db, form.gridFunction, 1004), 1));

    press(&form, "sbtGrant");
    QVERIFY(!form.editing());
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("系统保留不可以修改！"));

    // Initialisation mode alone does not open them to someone outside the administrators.
    env.pub().isInit = true;
    env.pub().currentOperator.RType = 2;
    // Whether the initial rights button is visible is settled when the form is shown, so it has to
    // be shown again after isInit changes.
    form.hide();
    form.show();
    QVERIFY(form.sbtInitRight->isVisible());
    press(&form, "sbtInitRight");
    press(&form, "sbtGrant");
    QVERIFY(!form.editing());

    env.pub().currentOperator.RType = 1;
    press(&form, "sbtInitRight");
    press(&form, "sbtGrant");
    QVERIFY(form.editing());
    clickItem(form.lbGroup, 1);                   // a new selection ends editing
    QVERIFY(!form.editing());

    // The system's operator is not deleted.
    clickItem(form.lbGroup, 0);
    // With 全部 selected the list holds the operators of all groups, and the system's own comes
    // first.
    clickItem(form.lbUser, 0);
    press(&form, "sbtDeleteUser");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("系统保留不可以删除！"));
}

// The dialogs live in four blocks and are gone when their block ends. The first block changes the
// password of m1 from 1234 to 5678, and the next two depend on that new password.
void TstUserScreens::passwordDialogs()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    const qint64 uid = AddUser(db, {"m1", QStringLiteral("经理"), 1, "1234", "1234", true});
    // TFrmPwd is not told whose password to change, so it must take the current operator.
    env.pub().currentOperator.U_ID = QString::number(uid);

    {
        TFrmPwd pwd;
        pwd.show();
        pwd.edtOldPwd->setText("9999");
        pwd.edtNewPwd->setText("5678");
        pwd.edtNewPwd1->setText("5678");
        press(&pwd, "btnOK");
        QCOMPARE(env.prompter().texts().last(), QStringLiteral("用户旧口令不正确！"));
        QVERIFY(pwd.isVisible());
        // Only the old password is corrected; the new ones are still in their boxes after the
        // refusal.
        pwd.edtOldPwd->setText("1234");
        press(&pwd, "btnOK");
        QCOMPARE(env.prompter().texts().last(), QStringLiteral("口令修改成功！"));
        QVERIFY(!pwd.isVisible());
        QCOMPARE(pwd.edtOldPwd->maxLength(), 10);
        QVERIFY(verifyPassword(db.scalar("SELECT P_WD FROM B_User WHERE U_ID = :u", {{":u", uid}}).toString(), "5678"));
    }
    {
        // The administrator confirmation, the password typed on the touch keyboard.
        TFrmUser1 confirm;
        confirm.show();
        press(&confirm, "btnLogin");
        QCOMPARE(env.prompter().texts().last(), QStringLiteral("请输入操作员编号"));
        confirm.edtUserID->setText("m1");
        whenModal([](QDialog* kb) {
            for (const char* k : {"key_5", "key_6", "key_7", "key_8"})
                press(kb, k);
            press(kb, "btnOK");
        });
        QTest::mouseDClick(confirm.edtPwd, Qt::LeftButton);
        QCOMPARE(confirm.edtPwd->text(), QStringLiteral("5678"));
        press(&confirm, "btnLogin");
        QVERIFY(confirm.result());
    }
    {
        db.exec("UPDATE B_User SET RType = 2 WHERE U_ID = :u", {{":u", uid}});
        TFrmUser1 confirm;
        confirm.show();
        confirm.edtUserID->setText("m1");
        confirm.edtPwd->setText("5678");
        press(&confirm, "btnLogin");
        // The password is right, but m1 has just been moved out of the administrators. The message
        // does not say which of the two checks failed.
        QVERIFY(!confirm.result());
        QCOMPARE(env.prompter().texts().last(), QStringLiteral("操作员编号\\口令出错，或你不是管理员组！"));
    }
    {
        const qint64 emp = db.insert("INSERT INTO B_Employee (E_ID, E_Name, PWD) VALUES ('E1', 'e', :p) RETURNING Aut_ID",
                                     {{":p", testsupport::fixtureHash("11")}});
        TFrmBaseEmpPWD missing;
        // The key has to be set before show, where the form looks the employee up and disables OK
        // when there is none.
        missing.Aut_ID = emp + 50;
        missing.show();
        QVERIFY(!missing.btnOK->isEnabled());
        QCOMPARE(env.prompter().texts().last(), QStringLiteral("无法找到对应员工！"));

        TFrmBaseEmpPWD form;
        form.Aut_ID = emp;
        form.show();
        QVERIFY(form.btnOK->isEnabled());
        form.edtOldPwd->setText("11");
        form.edtNewPwd->setText("22");
        form.edtNewPwd1->setText("23");
        press(&form, "btnOK");
        QCOMPARE(env.prompter().texts().last(), QStringLiteral("员工新口令不一致！"));
        form.edtNewPwd1->setText("22");
        press(&form, "btnOK");
        QVERIFY(verifyPassword(db.scalar("SELECT PWD FROM B_Employee WHERE Aut_ID = :a", {{":a", emp}}).toString(), "22"));
    }
}

// Edits options on several kinds of controls, fails a save on purpose, saves, and opens a second
// form on the stored values. Options and numbering rules are checked after the save, while meal
// periods are stored as they are edited.
void TstUserScreens::optionsScreen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    // Starts with no drawer program, so the path box is hidden at first and its appearance can be
    // tested. LoadSysOption then brings pub() in line with the changed row.
    db.exec("UPDATE S_Option SET OpenBox = :b", {{":b", QStringLiteral("无")}});
    env.pub().LoadSysOption();

    TFrmBaseSysOption form;
    form.setRightsMask(kFullMask);
    // Answers for the file and colour choosers, taken when their buttons are clicked further down.
    env.prompter().queueFile(QStringLiteral("/usr/local/bin/drawer"));
    env.prompter().queueColor(0x010203);
    form.show();
    QCOMPARE(form.pcOption->currentIndex(), 0);
    QCOMPARE(form.pcOption->count(), 5);
    auto* boxFile = form.findChild<QLineEdit*>("edtBoxFile");
    // isHidden and not isVisible: a widget on a tab page that is not in front is never visible,
    // even if nobody hid it.
    QVERIFY(boxFile->isHidden());
    QVERIFY(!form.findChild<QGroupBox*>("gbRoomFee")->isHidden());

    form.findChild<QLineEdit*>("edtCompanyName")->setText(QStringLiteral("二号店"));
    form.findChild<QComboBox*>("cbmoLin")->setCurrentText(QStringLiteral("四舍五入到元"));
    form.findChild<QCheckBox*>("chkisCFPrint")->setChecked(true);
    form.findChild<QComboBox*>("cbOpenBox")->setCurrentText(QStringLiteral("外部程序"));
    QVERIFY(!boxFile->isHidden());
    QTest::mouseClick(form.findChild<QToolButton*>("btnBoxFile"), Qt::LeftButton);
    QCOMPARE(boxFile->text(), QStringLiteral("/usr/local/bin/drawer"));
    QTest::mouseClick(form.findChild<QToolButton*>("btnDoubleColor"), Qt::LeftButton);
    QCOMPARE(form.swatchColor("DoubleColor"), QColor(1, 2, 3));
    form.findChild<QLineEdit*>("edtempCardPWD")->setText("K1");

    // The numbering grid: design mode shows the kind and opens the caption.
    DataGrid* numbering = form.gridNumbering;
    QVERIFY(!numbering->isColumnVisible("BillType"));
    QTest::mouseDClick(form.lblNumberHelp, Qt::LeftButton);
    QVERIFY(form.numberingDesign());
    QVERIFY(numbering->isColumnVisible("BillType"));
    int xf = -1;
    for (int r = 0; r < numbering->model()->totalRows(); ++r)
        if (numbering->model()->value(r, "BillType").toString() == "XFMaster")
            xf = r;
    QVERIFY(xf >= 0);
    QVERIFY(numbering->model()->setData(numbering->model()->index(xf, numbering->logicalColumn("Prex")), "ZZ"));
    QVERIFY(numbering->model()->setData(numbering->model()->index(xf, numbering->logicalColumn("BillCaption")),
                                        QStringLiteral("堂食单")));

    // Meal periods are written as they are edited.
    press(&form, "btnShiftAdd");
    DataGrid* shifts = form.gridShift;
    QCOMPARE(shifts->model()->totalRows(), 1);
    shifts->model()->setData(shifts->model()->index(0, shifts->logicalColumn("BeginDate")), "7:05");
    // The typed 7:05 is brought to two digits for display, and the table already holds it without
    // a save.
    QCOMPARE(shifts->model()->value(0, "BeginDate").toString(), QStringLiteral("07:05"));
    QCOMPARE(parseDbDateTime(db.scalar("SELECT BeginDate FROM B_BC")).time(), QTime(7, 5));

    // No default scheme: refused, page "营业设置", nothing written.
    auto* scheme = form.findChild<QComboBox*>("cbdisFAAut_ID");
    const int chosen = scheme->currentIndex();
    QVERIFY(chosen >= 0);
    scheme->setCurrentIndex(-1);
    // Back to the first page, so that landing on page 3 shows the refusal moved there.
    form.pcOption->setCurrentIndex(0);
    press(&form, "sbtSave");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("请设置默认的折扣方案！"));
    QCOMPARE(form.pcOption->currentIndex(), 3);
    QVERIFY(form.isVisible());
    press(&form, "sbtClose");                  // closing is refused the same way
    QVERIFY(form.isVisible());
    QVERIFY(db.scalar("SELECT CompanyName FROM S_Option").toString() != QStringLiteral("二号店"));

    scheme->setCurrentIndex(chosen);
    press(&form, "sbtSave");
    QVERIFY(form.saved());
    QVERIFY(!form.isVisible());
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("保存成功！"));
    QCOMPARE(env.pub().option.CompanyName, QStringLiteral("二号店"));   // loaded again
    // The list text is turned into a number on loading; rounding to whole yuan is mode 3.
    QCOMPARE(env.pub().option.moLinMode, 3);
    QVERIFY(env.pub().option.isCFPrint);
    QCOMPARE(env.pub().option.BoxFile, QStringLiteral("/usr/local/bin/drawer"));
    // Stored with red in the low byte: 1 + 512 + 196608 = 197121, the reverse of the 0x010203
    // given to the chooser.
    QCOMPARE(env.pub().option.DoubleColor, 1 | (2 << 8) | (3 << 16));
    QCOMPARE(env.pub().option.empCardPWD, QStringLiteral("K1"));
    QCOMPARE(db.scalar("SELECT Prex FROM D_BID WHERE BillType = 'XFMaster'").toString(), QStringLiteral("ZZ"));
    QCOMPARE(db.scalar("SELECT BillCaption FROM D_BID WHERE BillType = 'XFMaster'").toString(), QStringLiteral("堂食单"));

    // The editions without rooms or reservations hide their settings.
    env.pub().verNo = 2;
    TFrmBaseSysOption second;
    second.show();
    QVERIFY(!!second.findChild<QGroupBox*>("gbOrderSet")->isHidden());
    QVERIFY(!second.findChild<QGroupBox*>("gbRoomFee")->isHidden());
    // The path box shows without a click this time, because OpenBox was saved as 外部程序.
    QVERIFY(!second.findChild<QLineEdit*>("edtBoxFile")->isHidden());
    QCOMPARE(second.findChild<QLineEdit*>("edtempCardPWD")->text(), QStringLiteral("K1"));

    // A relative drawer program is refused.
    second.setRightsMask(kFullMask);
    second.findChild<QLineEdit*>("edtBoxFile")->setText("drawer.sh");
    press(&second, "sbtSave");
    QVERIFY(second.isVisible());
    QVERIFY(env.prompter().texts().last().contains(QStringLiteral("完整的文件路径")));
    QCOMPARE(db.scalar("SELECT BoxFile FROM S_Option").toString(), QStringLiteral("/usr/local/bin/drawer"));
    second.setRightsMask(2);
    press(&second, "sbtSave");
    QCOMPARE(env.prompter().texts().last(), QStringLiteral("你没有操作此功能的权限！"));
}

// Three ways the card key can already be stored. For each the box shows what can be read, and
// nothing at all for a value sealed elsewhere, which cannot be opened here.
void TstUserScreens::optionsKeepWhatWasNotChanged_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stored");   // empCardPWD as an older program or another site left it
    QTest::addColumn<QString>("shown");    // what the key box shows and the card routines read
    testsupport::forEachEngine([&](const testsupport::EngineRow& engineRow) {
        auto row = [&](const char* name, const QString& stored, const QString& shown) {
            engineRow(name) << stored << shown;
        };
        row("older enciphered form", EncryptText("KEY1", true), "KEY1");
        row("plain text", "KEY2", "KEY2");
        row("sealed by another site", "sealed1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "");
    });
}

// Saving must write back only what the user changed. The form may not be able to show a stored
// value in full, and writing its own picture of it would destroy the original.
void TstUserScreens::optionsKeepWhatWasNotChanged()
{
    QFETCH(QString, engine);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    // A system colour (top bit set) cannot be shown as a swatch; saving must not turn it into one.
    const int systemColour = int(0x80000005);
    db.exec("UPDATE S_Option SET empCardPWD = :k, FixColor = :c", {{":k", stored}, {":c", systemColour}});
    env.pub().LoadSysOption();

    TFrmBaseSysOption form;
    form.setRightsMask(kFullMask);
    form.show();
    auto* key = form.findChild<QLineEdit*>("edtempCardPWD");
    QCOMPARE(key->text(), shown);
    auto* company = form.findChild<QLineEdit*>("edtCompanyName");
    company->clear();
    // Typed key by key, because setText does not send textEdited while real typing does.
    QTest::keyClicks(company, "Shop 3");
    press(&form, "sbtSave");
    QVERIFY(form.saved());
    QCOMPARE(db.scalar("SELECT CompanyName FROM S_Option").toString(), QStringLiteral("Shop 3"));
    // Same text as before, in its old form: an untouched key is neither sealed anew nor replaced
    // by the empty text shown for the third case.
    QCOMPARE(db.scalar("SELECT empCardPWD FROM S_Option").toString(), stored);
    QCOMPARE(db.scalar("SELECT FixColor FROM S_Option").toInt(), systemColour);
    if (!shown.isEmpty())
        QCOMPARE(env.pub().option.empCardPWD, shown);   // staff cards still open

    // A key typed anew is stored sealed and reads back as typed.
    TFrmBaseSysOption again;
    again.setRightsMask(kFullMask);
    again.show();
    auto* key2 = again.findChild<QLineEdit*>("edtempCardPWD");
    key2->clear();
    QTest::keyClicks(key2, "NEWKEY");
    press(&again, "sbtSave");
    const QString sealed = db.scalar("SELECT empCardPWD FROM S_Option").toString();
    QVERIFY(isSealedSecret(sealed));
    QCOMPARE(openStoredKey(sealed), QStringLiteral("NEWKEY"));
}

// CheckPosDefaults shows a message and opens the options screen when a default is missing. It
// answers for the state it found, so it returns false even though the dialog repaired the setting,
// and the caller has to ask again.
void TstUserScreens::posDefaultsCheck()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    registerScreens();
    QVERIFY(services().posDefaultsCheck);
    QVERIFY(CheckPosDefaults());

    const qint64 way = db.scalar("SELECT XFAut_ID FROM S_Option").toLongLong();
    db.exec("UPDATE S_Option SET XFAut_ID = 0");
    // Stays at -1 if the script never runs, so the comparison with 3 also proves that the dialog
    // opened.
    int page = -1;
    // Capturing by reference is fine here, because CheckPosDefaults does not return before the
    // dialog is closed.
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseSysOption*>(d);
        QVERIFY(form);
        page = form->pcOption->currentIndex();
        auto* type = form->findChild<QComboBox*>("cbXFAut_ID");
        type->setCurrentIndex(type->findData(way));
        press(form, "sbtSave");
    });
    QVERIFY(!CheckPosDefaults());
    QCOMPARE(page, 3);
    QVERIFY(env.prompter().texts().contains(QStringLiteral("请先设置默认的折扣方案和消费类型！")));
    QCOMPARE(db.scalar("SELECT XFAut_ID FROM S_Option").toLongLong(), way);
    QVERIFY(CheckPosDefaults());
}

// These tests show real widgets, so they need the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TstUserScreens)
#include "tst_userscreens.moc"
