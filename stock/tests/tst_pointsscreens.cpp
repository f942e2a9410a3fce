/*
 * Operates the points rule screen and the screen for changing a customer's points by hand as a
 * user would, through keys and clicks. Env supplies the database and the message texts, so a test
 * can tell from the last prompt how an action ended. Each action is then checked against the
 * screen and the database, and for the rules also against settlePoints, since a rule matters only
 * if checkouts earn by it. The order of steps inside a test is essential, because later ones build
 * on the rows, focus and totals left by earlier ones.
 */
#include "core/logic/Money.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "stock/logic/MemberPoints.h"
#include "stock/logic/PointsRules.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseClientRecordRule.h"
#include "stock/screens/UBaseVIPRecordUse.h"
#include "tableservice/logic/Settle.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;
using testsupport::typeKeys;

namespace {

// Bits 1 to 11 set, bit 0 clear. Tests take a single right away with kFullMask & ~bit.
constexpr int kFullMask = 4094;

// Holds the texts behind the message numbers, so that prompts can be compared as the user reads
// them. Its constructor also registers the screens, which therefore happens again for each Env in
// the same process.
class Env : public testsupport::ScreenEnvironment
{
public:
    explicit Env(const QString& engine)
        : ScreenEnvironment(engine, {{"1029", "保存成功！"}, {"1030", "保存失败！"}, {"1064", "你没有操作此功能的权限！"},
                                     {"1092", "请输入正确的数值！"}, {"1102", "请输入积分达到的数值！"},
                                     {"1103", "请选择折扣方案！"}, {"1188", "请输入卡号！"},
                                     {"1189", "积分数量不可以为0！"}, {"1190", "请输入积分处理的原因！"}})
    {
        registerScreens();
        registerGridScreens();
    }
    // With no prompt yet the index is -1, for which value() returns an empty string, so the
    // comparison fails instead of reading out of bounds.
    QString last() { return prompter().texts().value(prompter().texts().size() - 1); }
};

// The rights are set before the form is shown. A window that never appears fails the test, but
// QVERIFY returns only from this helper, not from its caller.
void open(core::TFrmBase& form, int mask = kFullMask)
{
    form.setRightsMask(mask);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// Clears the box first, so an empty text leaves it empty; the missing reason below is entered this
// way.
void typeOver(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeKeys(box, text);
}

// Sends the key where a keyboard would, to the widget with the focus, and to the form only if
// there is none. An open cell editor therefore gets F4 itself.
void key(QWidget* form, Qt::Key k)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, k);
}

} // namespace

class TstPointsScreens : public QObject
{
    Q_OBJECT
private slots:
    void rulesByTheirKeys_data() { testsupport::engineRows(); }
    void rulesByTheirKeys();
    void rulesKeysNeedTheirRights();
    void pointsChangedByHand_data() { testsupport::engineRows(); }
    void pointsChangedByHand();
    void registeredForTheirTags();
};

// F2 adds a level, choosing its scheme shows the rate, F4 saves (the checkouts earn by the
// typed rule), an empty level is refused, F5 drops what was not saved, F8 deletes.
void TstPointsScreens::rulesByTheirKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    const qint64 scheme = db.insert("INSERT INTO disFA (disName, discount) VALUES ('金卡八折', 0.8) RETURNING Aut_ID");
    TFrmBaseClientRecordRule form;
    open(form);
    typeOver(form.edtTotal, "100");
    typeOver(form.edtRecord, "5");
    key(&form, Qt::Key_F2);
    QCOMPARE(form.grdLevels->rowCount(), 1);
    QComboBox* box = form.schemeBox(0);
    box->setFocus();
    const int at = box->findText(QStringLiteral("金卡八折"));
    // findText gives -1 for a missing entry, and 0 would mean the scheme is already at the top,
    // where no Down key would be pressed and no choice made.
    QVERIFY(at > 0);
    for (int i = 0; i < at; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(form.grdLevels->item(0, TFrmBaseClientRecordRule::colDiscount)->text(), QStringLiteral("0.8"));
    // F4 while the cell's editor is still open saves what it holds.
    form.grdLevels->setCurrentCell(0, TFrmBaseClientRecordRule::colRecord);
    form.grdLevels->setFocus();
    typeKeys(form.grdLevels, "3");   // opens the cell's editor, which takes the rest
    // The first digit must have moved the focus from the grid to the editor. Had it stayed, the
    // two zeros would not complete the 300 that is checked after the save.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != form.grdLevels);
    typeKeys(editor, "00");
    key(&form, Qt::Key_F4);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    // 250 / 100 * 5 = 12.5, from the amounts typed at the start.
    QCOMPARE(tableservice::settlePoints(db, Money::fromInt(250)), Money::parse("12.5"));
    const core::Row saved = *db.one("SELECT Record, disFAAut_ID, disName, discount FROM B_ClientRecordRuleDetail");
    QCOMPARE(saved.money("Record"), Money::fromInt(300));
    QCOMPARE(saved.integer("disFAAut_ID"), scheme);
    QCOMPARE(saved.text("disName"), QStringLiteral("金卡八折"));
    QCOMPARE(saved.money("discount"), Money::parse("0.8"));

    // The new empty level is not the only one checked: the save says which field is missing.
    key(&form, Qt::Key_F2);
    // Puts the cursor on the complete first level, so the refusal has to come from the empty
    // second one.
    form.grdLevels->setCurrentCell(0, 0);
    key(&form, Qt::Key_F4);
    QCOMPARE(env.last(), QStringLiteral("请输入积分达到的数值！"));
    key(&form, Qt::Key_F5);
    // Back from two rows to the one that was saved.
    QCOMPARE(form.grdLevels->rowCount(), 1);

    form.grdLevels->setFocus();
    form.grdLevels->setCurrentCell(0, 0);
    key(&form, Qt::Key_F8);
    QCOMPARE(form.grdLevels->rowCount(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ClientRecordRuleDetail").toInt(), 1);   // until saved
    key(&form, Qt::Key_F4);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ClientRecordRuleDetail").toInt(), 0);

    key(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

// Takes away one right at a time and presses its key. It runs on SQLite alone, as it checks the
// form's reaction and not the stored data.
void TstPointsScreens::rulesKeysNeedTheirRights()
{
    Env env(QStringLiteral("sqlite"));
    for (const auto& [bit, k] : {std::pair{core::kRightAdd, Qt::Key_F2}, std::pair{core::kRightSave, Qt::Key_F4},
                                 std::pair{core::kRightDelete, Qt::Key_F8}}) {
        TFrmBaseClientRecordRule form;
        open(form, kFullMask & ~bit);
        if (k == Qt::Key_F8) {   // a row to delete, added while the right to add stands
            form.setRightsMask(kFullMask);
            key(&form, Qt::Key_F2);
            form.setRightsMask(kFullMask & ~bit);
        }
        // The count shows more than the message does: an F2 let through would add a row, and an F8
        // would remove the one prepared above.
        const int rows = form.grdLevels->rowCount();
        key(&form, k);
        QCOMPARE(env.last(), QStringLiteral("你没有操作此功能的权限！"));
        QCOMPARE(form.grdLevels->rowCount(), rows);
    }
}

// Enter finds the customer; 0 points and a missing reason are refused; -15 of 10 leaves
// -5, shown again with its history row.
void TstPointsScreens::pointsChangedByHand()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine);
    Db& db = env.db();
    db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, UseState, RecordTotal) VALUES ('V1', '张三', 3, '使用', 10)");
    // The name is expected in the Operator column of the history row at the end.
    env.pub().currentOperator.UName = QStringLiteral("经理");
    TFrmBaseVIPRecordUse form;
    open(form);
    form.edtFindCard->setFocus();
    // The box is still empty here, so Enter must ask for the card number instead of searching.
    QTest::keyClick(form.edtFindCard, Qt::Key_Return);
    QCOMPARE(env.last(), QStringLiteral("请输入卡号！"));
    typeKeys(form.edtFindCard, "V1");
    QTest::keyClick(form.edtFindCard, Qt::Key_Return);
    QCOMPARE(form.customers().size(), 1);
    // The total is shown with two decimals, while the box for the change starts as a plain 0.
    QCOMPARE(form.findChild<QLineEdit*>("edtRecordTotal")->text(), QStringLiteral("10.00"));
    QCOMPARE(form.edtPoints->text(), QStringLiteral("0"));

    // Each row breaks one rule only: zero and the fraction come with a valid reason, and the row
    // without a reason has a valid number. Negative numbers as such are allowed.
    const struct { const char* points; const char* reason; const char* said; } refused[] = {
        {"0", "兑换礼品", "积分数量不可以为0！"},
        {"1.5", "兑换礼品", "请输入正确的数值！"},
        {"-15", "", "请输入积分处理的原因！"},
    };
    for (const auto& r : refused) {
        typeOver(form.edtPoints, r.points);
        typeOver(form.edtReason, QString::fromUtf8(r.reason));
        click(form.btnSave);
        QCOMPARE(env.last(), QString::fromUtf8(r.said));
    }
    // None of the three refusals may have left a history row.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ClientRecordUse").toInt(), 0);

    typeOver(form.edtPoints, "-15");
    typeOver(form.edtReason, QStringLiteral("兑换礼品"));
    click(form.btnSave);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    // 10 - 15 = -5: a total may go below zero.
    QCOMPARE(Money::fromVariant(db.scalar("SELECT RecordTotal FROM B_Client")), Money::fromInt(-5));
    QCOMPARE(form.findChild<QLineEdit*>("edtRecordTotal")->text(), QStringLiteral("-5.00"));
    // After a successful save the box returns to 0, which a second click on save would refuse.
    QCOMPARE(form.edtPoints->text(), QStringLiteral("0"));
    core::GridModel* history = form.grdHistory->model();
    QCOMPARE(history->rowCount(), 1);
    QVERIFY(history->value(0, "XYNo").toString().startsWith('R'));
    // The letter R and twelve more characters.
    QCOMPARE(history->value(0, "XYNo").toString().size(), 13);
    QCOMPARE(history->value(0, "UseRecord").toInt(), -15);
    QCOMPARE(history->value(0, "XYContent").toString(), QStringLiteral("兑换礼品"));
    QCOMPARE(history->value(0, "Operator").toString(), QStringLiteral("经理"));

    // Without the right to save nothing changes.
    form.setRightsMask(kFullMask & ~core::kRightSave);
    typeOver(form.edtPoints, "5");
    typeOver(form.edtReason, QStringLiteral("活动"));
    click(form.btnSave);
    QCOMPARE(env.last(), QStringLiteral("你没有操作此功能的权限！"));
    QCOMPARE(Money::fromVariant(db.scalar("SELECT RecordTotal FROM B_Client")), Money::fromInt(-5));
}

void TstPointsScreens::registeredForTheirTags()
{
    // No Env is created in this test, so it registers the screens itself.
    registerScreens();
    // The registry hands out a plain pointer, which the test owns and deletes. The cast gives null
    // both for a missing screen and for one of another class.
    std::unique_ptr<core::TFrmBase> rules(core::createFunctionScreen(kTagPointsRules));
    QVERIFY(qobject_cast<TFrmBaseClientRecordRule*>(rules.get()));
    std::unique_ptr<core::TFrmBase> use(core::createFunctionScreen(kTagPointsHandling));
    QVERIFY(qobject_cast<TFrmBaseVIPRecordUse*>(use.get()));
}

QTEST_MAIN(TstPointsScreens)
#include "tst_pointsscreens.moc"
