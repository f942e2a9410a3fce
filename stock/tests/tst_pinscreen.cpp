/*
 * Drives the PIN change dialog with real key and mouse events and judges it by what it leaves in
 * the database. Each test stores one customer with a hashed PIN and hands the typing steps to
 * whenModal before changeMemberPinWithDialog opens the dialog, because that call returns only when
 * the dialog is finished. The outcome is then read three ways: the call's return value, the
 * prompts shown and the stored hash.
 */
#include "core/logic/PasswordHash.h"
#include "stock/screens/UBaseVIPEditPWD.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace stock;
using core::Db;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

void enter(QLineEdit* box, const QString& text)
{
    typeKeys(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TstPinScreen : public QObject
{
    Q_OBJECT
private slots:
    void changeByKeys_data() { testsupport::engineRows(); }
    void changeByKeys();
    void exitChangesNothing_data() { testsupport::engineRows(); }
    void exitChangesNothing();
};

// Enter moves down the boxes; a wrong old PIN empties all three, differing new ones the two;
// Esc empties a box; the right entry stores the new PIN.
void TstPinScreen::changeByKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine, {{"1186", "密码修改成功！"}, {"1187", "密码修改失败！"}});
    Db& db = env.db();
    // CardPWD holds a hash, not the PIN itself, so the customer's old PIN is what the dialog is
    // later given as typed text, V1.
    const qint64 key = db.insert("INSERT INTO B_Client (C_ID, C_Name, iType, CardPWD) VALUES ('V1', 'V1', 3, :p) RETURNING Aut_ID",
                                 {{":p", core::hashPassword(QStringLiteral("V1"))}});
    QStringList headings;
    // A failed QVERIFY or QCOMPARE in here leaves only the lambda, not the test, so the headings
    // are collected by reference and compared after the dialog has closed.
    whenModal([&](QDialog* d) {
        auto* f = qobject_cast<TFrmBaseVIPEditPWD*>(d);
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QCOMPARE(f->lblHeading->text(), QStringLiteral("修改储值卡密码"));
        // A wrong old PIN still lets Enter go on to the next box; the refusal is expected only
        // after Enter in the third.
        enter(f->edtOld, "X9");
        QCOMPARE(f->focusWidget(), f->edtNew);
        enter(f->edtNew, "8888");
        enter(f->edtAgain, "8888");
        headings << f->lblHeading->text();
        QVERIFY(f->edtOld->text().isEmpty() && f->edtNew->text().isEmpty() && f->edtAgain->text().isEmpty());

        enter(f->edtOld, "V1");
        enter(f->edtNew, "8888");
        enter(f->edtAgain, "8889");
        headings << f->lblHeading->text();
        // Only the two new boxes are emptied this time. The old PIN stays, which is why the last
        // attempt below types just the new one twice.
        QCOMPARE(f->edtOld->text(), QStringLiteral("V1"));
        QVERIFY(f->edtNew->text().isEmpty());
        QCOMPARE(f->focusWidget(), f->edtNew);

        typeKeys(f->edtNew, "77");
        QTest::keyClick(f->edtNew, Qt::Key_Escape);
        QVERIFY(f->edtNew->text().isEmpty());
        // A QDialog closes on Escape by default, so the test also checks that clearing the box did
        // not end the dialog.
        QVERIFY(f->isVisible());
        enter(f->edtNew, "8888");
        enter(f->edtAgain, "8888");
    });
    QVERIFY(changeMemberPinWithDialog(db, key));
    QCOMPARE(headings, (QStringList{QStringLiteral("旧密码错误，请重新输入！"), QStringLiteral("新密码输入不一致，请重新输入！")}));
    QCOMPARE(env.prompter().texts().value(env.prompter().texts().size() - 1), QStringLiteral("密码修改成功！"));
    // The query names no customer and relies on the row inserted above being the only one.
    QVERIFY(core::verifyPassword(db.scalar("SELECT CardPWD FROM B_Client").toString(), QStringLiteral("8888")));
}

void TstPinScreen::exitChangesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine, {});
    Db& db = env.db();
    // Kept in a variable so that the end of the test can compare the stored string itself, not
    // just whether the PIN still matches.
    const QString pin = core::hashPassword(QStringLiteral("V1"));
    const qint64 key = db.insert("INSERT INTO B_Client (C_ID, C_Name, iType, CardPWD) VALUES ('V1', 'V1', 3, :p) RETURNING Aut_ID",
                                 {{":p", pin}});
    whenModal([&](QDialog* d) {
        auto* f = qobject_cast<TFrmBaseVIPEditPWD*>(d);
        QVERIFY(f);
        enter(f->edtOld, "V1");
        enter(f->edtNew, "8888");
        // Leaves with a correct old PIN and a new one typed but not repeated, which must count as
        // no change: the call returns false.
        QTest::mouseClick(f->btnExit, Qt::LeftButton);
    });
    QVERIFY(!changeMemberPinWithDialog(db, key));
    QCOMPARE(db.scalar("SELECT CardPWD FROM B_Client").toString(), pin);
}

QTEST_MAIN(TstPinScreen)
#include "tst_pinscreen.moc"
