/*
 * Works the table-service bill screens through their own widgets, keys and buttons, then reads the
 * database back to see what was stored. Each test begins with begin(), which builds a new
 * environment and seeds one bill on table A01, and cleanup() drops that environment afterwards.
 * Dialogs are handled by whenModal(), which has to be armed before the click or trigger that opens
 * the dialog, because that call returns after the dialog has closed. Handlers carry what they saw
 * out through captured locals, and the test compares these once the call is back.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/QtServices.h"
#include "tableservice/logic/LineChanges.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseGHChuBu.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "tableservice/screens/UBaseXFPos.h"
#include "tableservice/screens/UBaseXFPosChuPin.h"
#include "tableservice/screens/UBaseXFPosDiscount.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;
using testsupport::whenModal;

namespace {

// Expected amounts go through Money, so they can be compared with stored values directly and with
// field texts through toString().
Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }

// Gives the lowest key of a table, used as the seeded bill's payment way and discount scheme. The
// table name is put into the SQL text because an identifier cannot be bound as a parameter, so
// pass literals. An empty table yields NULL, which becomes 0.
qint64 defaultOf(Db& db, const char* table)
{
    return db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM %1").arg(QLatin1String(table))).toLongLong();
}

// Table A01 with bill B1 for 2 guests (service 10 %, tea 3 a head): a fish of 88 sent to the
// kitchen and two bowls of rice of 2 not yet sent. The fish prints in a department.
struct Seeded
{
    // Aut_ID keys: bill is the XFMaster row, fish and rice are its XFDetail rows. Tests find lines
    // by these keys and not by grid position.
    qint64 bill = 0;
    qint64 fish = 0;
    qint64 rice = 0;
};

// Inserts in dependency order, as each RETURNING key is needed by a later row. The paid flag
// changes just two values, the table's iType and the bill's isFinish; the two lines are the same
// either way.
Seeded seedBill(Db& db, bool paid)
{
    Seeded s;
    // Leaves A01 as the sole table, so that cell 0, which board() selects, is the one with the
    // bill.
    db.exec(QStringLiteral("DELETE FROM B_CRoom"));
    const qint64 type = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
    // iType is 6 for a paid bill's table and 4 for one still open; clearing the table later brings
    // it to 1.
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) VALUES ('A01', 'A01', :t, :s, 'B1', 2)"),
            {{":t", type}, {":s", paid ? 6 : 4}});
    const qint64 dept = db.insert(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo)"
                                                 " VALUES ('热菜', '热菜打印机', '', 0) RETURNING Aut_ID"));
    const qint64 dish = db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1) VALUES ('1001', '清蒸鲈鱼', '条', 88) "
                                                 "RETURNING Aut_ID"));
    // Links the fish to the department. The rice gets no such row and is stored with dish key 0.
    db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, MB_Aut_ID) VALUES (:d, '1001', :m)"),
            {{":d", dish}, {":m", dept}});
    // Sets the rates but no ServerMoney, TeaMoney or Total, so the figures the tests expect for
    // these have to come from the code under test. The bill was opened 1800 seconds, half an hour,
    // ago.
    s.bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, "
                                      "Pay, serverRate, TeaRate, ZDXFMoney, Log) "
                                      "VALUES ('B1', 'A01', 'A01', :x, 2, :f, :way, :fa, 0, 10, 3, 0, '') RETURNING Aut_ID"),
                       {{":x", QDateTime::currentDateTime().addSecs(-1800)}, {":f", paid ? 1 : 0},
                        {":way", defaultOf(db, "B_XF")}, {":fa", defaultOf(db, "disFA")}});
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, isMaster) VALUES (:id, 'B1', 'A01', 1)"), {{":id", s.bill}});
    // Puts one price in all four price columns and stores Total as amount times price, so the rice
    // gets 2 × 2 = 4. The gift, return and void quantities start at 0. Names are read as UTF-8
    // since they hold Chinese text; codes are plain Latin-1.
    const auto line = [&](qint64 d, const char* code, const char* name, const char* amount, const char* price, bool sent) {
        return db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, DYPrice, YPrice, "
                                        "SPrice, Price, disCount, Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice, Total, "
                                        "TypeName, isPrint) VALUES (:id, :d, 1, :c, :n, '份', :p, :p, :p, :p, 1, :a, 0, 0, 0, 0, 0, :t, "
                                        "'点单', :sent) RETURNING Aut_ID"),
                         {{":id", s.bill}, {":d", d}, {":c", QString::fromLatin1(code)}, {":n", QString::fromUtf8(name)},
                          {":p", QVariant::fromValue(m(price))}, {":a", QVariant::fromValue(m(amount))},
                          {":t", QVariant::fromValue(m(amount) * m(price))}, {":sent", sent ? 1 : 0}});
    };
    s.fish = line(dish, "1001", "清蒸鲈鱼", "1", "88", true);
    s.rice = line(0, "2001", "米饭", "2", "2", false);
    return s;
}

// A missing field gives a marker text instead of a null dereference, so the comparison fails with
// the field's name in its message.
QString fieldText(QWidget* form, const char* name)
{
    auto* e = form->findChild<QLineEdit*>(QLatin1String(name));
    return e ? e->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Finds the row by key, so the grid's sort order does not matter, and makes its C_Name cell
// current for the line commands that follow.
void selectLine(core::DataGrid* grid, qint64 lineId)
{
    core::GridModel* model = grid->model();
    const int key = grid->logicalColumn(QStringLiteral("Aut_ID"));
    const int shown = grid->logicalColumn(QStringLiteral("C_Name"));
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, key).data(Qt::EditRole).toLongLong() == lineId) {
            grid->view()->setCurrentIndex(model->index(row, shown));
            return;
        }
    // QFAIL marks the test as failed and returns from this helper; the caller carries on.
    QFAIL("line not in the grid");
}

// Types over the whole text of a field from the keyboard.
void typeOver(QLineEdit* edit, const QString& text)
{
    // A modal dialog shown offscreen is not made active by itself; the keys go to the active window.
    QApplication::setActiveWindow(edit->window());
    // The click gives the field the focus and Ctrl+A selects its text, so the keys replace the old
    // value. Without the selection they would be added to it.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    testsupport::typeKeys(edit, text);
}

// Chooses an item of a list box by typing its first letter, as the keyboard does (the items
// used here differ in it).
void chooseByKeys(QComboBox* box, const QString& text)
{
    // One letter has to settle the choice, so the comparison below catches a list in which another
    // item answers to it first.
    testsupport::typeKeys(box, text.left(1));
    QCOMPARE(box->currentText(), text);
}

// Approves with the first reason and types the quantity into the input box that follows.
void approveAndType(const QString& quantity)
{
    // Only arms the handlers and returns at once; the caller then does what opens the approval.
    // The quantity is captured by value because this function's argument may be gone by the time a
    // handler runs.
    whenModal([quantity](QDialog* approval) {
        auto* reasons = approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"));
        QVERIFY(reasons && reasons->rowCount() > 0);
        reasons->setCurrentCell(0, 0);
        // Armed before OK is pressed, since that press is what leads on to the quantity box.
        whenModal([quantity](QDialog* box) {
            auto* edit = box->findChild<QLineEdit*>(QStringLiteral("edtInput"));
            QVERIFY(edit);
            // Replaces whatever quantity the box already holds.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            testsupport::typeKeys(edit, quantity);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        testsupport::press(approval, QStringLiteral("btnOK"));
    });
}

// In the line editor: the type chosen through its list, approved, the quantity typed, saved.
void grantInEditor(const QString& type, const QString& quantity)
{
    // Arms the handler; the caller must trigger actEdit afterwards to open the editor. Type and
    // quantity are captured by value, as this function has returned by then.
    whenModal([type, quantity](QDialog* d) {
        auto* editor = qobject_cast<TFrmBaseXFPosChuPin*>(d);
        QVERIFY(editor);
        auto* types = editor->findChild<QComboBox*>(QStringLiteral("cbxTypeName"));
        QVERIFY(types);
        // Has to come before the type is chosen, because choosing it brings up the approval.
        approveAndType(quantity);
        chooseByKeys(types, type);
        // Checked before saving, so a refused approval or quantity fails here and not later as a
        // puzzling database value.
        QVERIFY(editor->pendingGrant().has_value());
        testsupport::press(editor, QStringLiteral("btnSave"));
    });
}

} // namespace

// Qt Test runs a test slot once for each row added by the slot of the same name ending in _data,
// and calls cleanup() after each run. A run therefore starts with its own m_env and m_seed, while
// the settings folder is shared by all runs.
class TstTableBillScreen : public QObject
{
    Q_OBJECT
    QTemporaryDir m_settings;
    // Null outside the span from begin() to cleanup().
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Refilled by begin(), since keys belong to the database of the current run.
    Seeded m_seed;

    // Dereferences m_env, so call it after begin().
    Db& db() { return m_env->db(); }
    void begin(const QString& engine, bool paid = false);
    // The caller owns the board. Tests keep it in a local, so it is destroyed before cleanup()
    // takes the environment away.
    std::unique_ptr<TFrmBaseRoomPos> board();

private slots:
    void editorOverAChangeMeanwhile_data() { testsupport::engineRows(); }
    void editorOverAChangeMeanwhile();
    void initTestCase();
    void cleanup();
    void editedAndSavedFromBoard_data() { testsupport::engineRows(); }
    void editedAndSavedFromBoard();
    void giftAndReturnThroughEditor_data() { testsupport::engineRows(); }
    void giftAndReturnThroughEditor();
    void paidBillReadOnlyAndCleared_data() { testsupport::engineRows(); }
    void paidBillReadOnlyAndCleared();
    void noticeFromBoard_data() { testsupport::engineRows(); }
    void noticeFromBoard();
    void unitAndDiscountEditors_data() { testsupport::engineRows(); }
    void unitAndDiscountEditors();
};

void TstTableBillScreen::initTestCase()
{
    // A folder given from outside wins; otherwise the settings go to the temporary folder, which
    // is removed with the test object. This has to be set before the first environment is built.
    if (qEnvironmentVariableIsEmpty("KALO_SETTINGS_DIR"))
        qputenv("KALO_SETTINGS_DIR", QFile::encodeName(m_settings.path()));
}

void TstTableBillScreen::begin(const QString& engine, bool paid)
{
    // Maps message codes to the texts the prompter records. The tests look for the texts of 1036
    // and 1066, so a wording changed here must be changed there too.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1036", "单据资料保存成功！"},
        {"1037", "保存失败，操作已取消！"},
        {"1064", "你没有操作此功能的权限！"},
        {"1066", "请输入折扣说明！"},
        {"1088", "此单还没有结帐，不可以清台！"},
    });
    tableservice::registerScreens();
    // Both options are switched on before any screen is created, so a screen that reads them while
    // being built sees them set.
    m_env->pub().option.ZFZHCB = true;
    m_env->pub().option.BFTDL = true;
    m_seed = seedBill(db(), paid);
}

void TstTableBillScreen::cleanup()
{
    // Runs after failed tests too, so the next row does not inherit the bill or the recorded
    // messages.
    m_env.reset();
}

std::unique_ptr<TFrmBaseRoomPos> TstTableBillScreen::board()
{
    auto b = std::make_unique<TFrmBaseRoomPos>();
    // 4095 is 0xFFF, the twelve lowest bits set. A control found disabled is then due to the
    // bill's state and not to one of these rights missing.
    b->setRightsMask(4095);
    b->resize(1000, 700);
    b->show();
    // Lets the pending show and layout events run before a cell is selected.
    QApplication::processEvents();
    b->selectCell(0);
    return b;
}

// The board's popup "开单" on a table in use opens its bill: the totals panel over the lines, the
// guests and remark edited and saved with F4's button, a line released to the kitchen and
// an unsent line taken off through the line menu.
void TstTableBillScreen::editedAndSavedFromBoard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto b = board();
    QStringList before, after;
    // Both start at the opposite of what is expected, so the test fails if the handler never runs
    // or returns early.
    bool badgeShown = true, saveEnabled = false;
    // Capturing by reference works because the trigger() below does not return until the dialog is
    // closed, and the locals outlive it.
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseXFPos*>(d);
        QVERIFY(form);
        // isVisibleTo() asks whether the badge would show with the form, whatever the form's own
        // visibility is at the moment.
        badgeShown = form->findChild<QLabel*>(QStringLiteral("lblFinished"))->isVisibleTo(form);
        saveEnabled = form->findChild<QPushButton*>(QStringLiteral("btnSave"))->isEnabled();
        // 88 + 4 = 92; service 9.2, tea 2 × 3.
        before << fieldText(form, "edtServerMoney") << fieldText(form, "edtTeaMoney") << fieldText(form, "edtTotal");
        auto* guests = form->findChild<QLineEdit*>(QStringLiteral("edtMNum"));
        // Makes the typed 4 replace the seeded 2 instead of joining it.
        guests->selectAll();
        QTest::keyClicks(guests, QStringLiteral("4"));
        typeOver(form->findChild<QLineEdit*>(QStringLiteral("edtRemark")), QStringLiteral("靠窗"));
        // Read before saving, so this covers the recalculation while typing: tea 4 × 3 = 12, total
        // 92 + 9.2 + 12 = 113.2.
        after << fieldText(form, "edtTeaMoney") << fieldText(form, "edtTotal");
        testsupport::press(form, QStringLiteral("btnSave"));

        auto* lines = form->findChild<core::DataGrid*>(QStringLiteral("grdDetail"));
        selectLine(lines, m_seed.rice);
        form->actPrint->trigger();
        // Released just now, "取消删除" would void it, which asks a manager: left unapproved,
        // nothing happens.
        selectLine(lines, m_seed.rice);
        // Has to be armed before the delete is triggered, or the approval would wait with nobody
        // to answer it.
        whenModal([](QDialog* approval) { approval->reject(); });
        form->actDelete->trigger();
        form->close();
    });
    b->pmBill->trigger();
    QVERIFY(!badgeShown);
    QVERIFY(saveEnabled);
    QCOMPARE(before, (QStringList{m("9.2").toString(), m("6").toString(), m("107.2").toString()}));
    QCOMPARE(after, (QStringList{m("12").toString(), m("113.2").toString()}));
    QVERIFY2(m_env->prompter().texts().contains(QStringLiteral("单据资料保存成功！")), qPrintable(m_env->prompter().texts().join('|')));
    const auto h = db().one(QStringLiteral("SELECT MNum, Remark, TeaMoney, ServerMoney, Total FROM XFMaster WHERE BNo = 'B1'")).value();
    QCOMPARE(h.integer(QStringLiteral("MNum")), 4);
    QCOMPARE(h.text(QStringLiteral("Remark")), QStringLiteral("靠窗"));
    QCOMPARE(h.money(QStringLiteral("TeaMoney")), m("12"));
    QCOMPARE(h.money(QStringLiteral("ServerMoney")), m("9.2"));
    QCOMPARE(h.money(QStringLiteral("Total")), m("113.2"));
    // isPrint 1 proves the release to the kitchen, and FeiAmount 0 proves that the rejected
    // approval voided nothing.
    const auto rice = db().one(QStringLiteral("SELECT isPrint, FeiAmount FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.rice}});
    QVERIFY(rice);
    QCOMPARE(rice->integer(QStringLiteral("isPrint")), 1);
    QCOMPARE(rice->money(QStringLiteral("FeiAmount")), m("0"));

    // Once more: the unsent line of a fresh order goes at once.
    const qint64 tea = db().insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, SPrice, Total, isPrint) "
                                                  "VALUES (:b, '3001', '茶', 1, 5, 5, 0) RETURNING Aut_ID"),
                                   {{":b", m_seed.bill}});
    // No approval handler is armed this time, as an unsent line is expected to go without a
    // question.
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseXFPos*>(d);
        QVERIFY(form);
        selectLine(form->findChild<core::DataGrid*>(QStringLiteral("grdDetail")), tea);
        form->actDelete->trigger();
        form->close();
    });
    b->pmBill->trigger();
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE Aut_ID = :id"), {{":id", tea}}).toInt(), 0);
    // Neither the rejected void nor the removal of an unsent line leaves a log entry.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Log")).toInt(), 0);
}

// "修改" on the fish: "退单" approved with a quantity records a return (the bill log, the
// kitchen slips), then "赠单" gives the rest; the line is never charged below nothing.
void TstTableBillScreen::giftAndReturnThroughEditor()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Three fish at 88 make 264, enough to return one and give away two. Changed before the form
    // exists, so that it loads these values.
    db().exec(QStringLiteral("UPDATE XFDetail SET Amount = 3, Total = 264 WHERE Aut_ID = :id"), {{":id", m_seed.fish}});
    auto form = std::make_unique<TFrmBaseXFPos>();
    form->setRightsMask(4095);
    TableVisit v;
    v.R_ID = QStringLiteral("A01");
    form->setVisit(v);
    form->show();
    QApplication::processEvents();
    auto* lines = form->findChild<core::DataGrid*>(QStringLiteral("grdDetail"));
    QVERIFY(form->actShareOpen->isVisible());
    {
        // A shared party's own bill offers no further sharing.
        TFrmBaseXFPos party;
        v.subBill = true;
        party.setVisit(v);
        // This is the action's own visible flag, so the party form need not be shown to check it.
        QVERIFY(!party.actShareOpen->isVisible());
    }

    selectLine(lines, m_seed.fish);
    // Arms the editor's handler, and the trigger on the next line opens the editor.
    grantInEditor(QStringLiteral("退单"), QStringLiteral("1"));
    form->actEdit->trigger();
    auto fish = db().one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.fish}}).value();
    // The ordered quantity stays 3 and the return is counted beside it in TuiAmount, so the charge
    // is (3 − 1) × 88 = 176.
    QCOMPARE(fish.money(QStringLiteral("Amount")), m("3"));
    QCOMPARE(fish.money(QStringLiteral("TuiAmount")), m("1"));
    QCOMPARE(fish.money(QStringLiteral("Total")), m("176"));
    QVERIFY(!fish.text(QStringLiteral("Remark1")).isEmpty());
    QCOMPARE(db().scalar(QStringLiteral("SELECT sType FROM S_Log")).toString(), QStringLiteral("退菜"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(), 2);
    QCOMPARE(form->totals().Total, m("176") + m("4") + m("18") + m("6"));   // lines, service 10 %, tea 2 × 3

    // A gift beyond what the return left is refused by the quantity box: no gift is chosen
    // and the type goes back.
    selectLine(lines, m_seed.fish);
    // After the return 3 − 1 = 2 remain, so a gift of 3 is one too many.
    whenModal([](QDialog* d) {
        auto* editor = qobject_cast<TFrmBaseXFPosChuPin*>(d);
        QVERIFY(editor);
        approveAndType(QStringLiteral("3"));
        auto* types = editor->findChild<QComboBox*>(QStringLiteral("cbxTypeName"));
        // Types the letter directly because chooseByKeys() would insist that the new type stays
        // chosen, and here it has to fall back.
        testsupport::typeKeys(types, QStringLiteral("赠"));
        QVERIFY(!editor->pendingGrant().has_value());
        QCOMPARE(types->currentText(), QStringLiteral("点单"));
        editor->reject();
    });
    form->actEdit->trigger();
    // Going through text to a double makes 0 and 0.00 compare alike, whichever form the engine
    // returns.
    QCOMPARE(db().scalar(QStringLiteral("SELECT SongAmount FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.fish}})
                 .toString()
                 .toDouble(),
             0.0);

    selectLine(lines, m_seed.fish);
    grantInEditor(QStringLiteral("赠单"), QStringLiteral("2"));
    form->actEdit->trigger();
    fish = db().one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.fish}}).value();
    QCOMPARE(fish.money(QStringLiteral("SongAmount")), m("2"));
    // 3 ordered − 1 returned − 2 given leaves nothing to charge.
    QCOMPARE(fish.money(QStringLiteral("Total")), m("0"));
    QCOMPARE(fish.text(QStringLiteral("TypeName")), QStringLiteral("赠单"));
    // One entry for the return and one for the gift; the refused gift added none. The kitchen
    // queue below still holds the two rows of the return, so a gift prints no slip.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Log")).toInt(), 2);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(), 2);
    // Holds the rule for every line: gifts, returns and voids together never exceed the amount.
    // The fish sits right on the limit with 3 − 2 − 1 − 0 = 0.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE Amount < 0 OR "
                                        "Amount - SongAmount - TuiAmount - FeiAmount < 0")).toInt(),
             0);
}

// A paid bill shows "已结账" and offers nothing that changes it, the line menu included;
// "清台" frees its table.
void TstTableBillScreen::paidBillReadOnlyAndCleared()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine, true);
    auto b = board();
    // Each flag starts at the wrong answer, and the empty menu list cannot match the four entries
    // expected, so a handler that did not run is noticed.
    bool badge = false, header = true, save = true, order = true, open = true, clear = false;
    QList<bool> menu;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseXFPos*>(d);
        QVERIFY(form);
        badge = form->findChild<QLabel*>(QStringLiteral("lblFinished"))->isVisibleTo(form);
        header = form->findChild<QGroupBox*>(QStringLiteral("gbMaster"))->isEnabled();
        save = form->findChild<QPushButton*>(QStringLiteral("btnSave"))->isEnabled();
        order = form->findChild<QPushButton*>(QStringLiteral("btnOrder"))->isEnabled();
        open = form->findChild<QPushButton*>(QStringLiteral("btnOpen"))->isEnabled();
        clear = form->findChild<QPushButton*>(QStringLiteral("btnClear"))->isEnabled();
        for (QAction* a : form->lineMenu()->actions())
            menu << a->isEnabled();
        // Even when reached, a line command changes nothing on a paid bill.
        selectLine(form->findChild<core::DataGrid*>(QStringLiteral("grdDetail")), m_seed.rice);
        form->actDelete->trigger();
        form->actPrint->trigger();
        // Comes after the line commands, so these are tried while the table still holds its paid
        // bill.
        testsupport::press(form, QStringLiteral("btnClear"));
        form->close();
    });
    testsupport::press(b.get(), QStringLiteral("sbtOpen"));
    QVERIFY(badge);
    QVERIFY(!header);
    QVERIFY(!save);
    QVERIFY(!order);
    QVERIFY(!open);
    QVERIFY(clear);
    QCOMPARE(menu, (QList<bool>{false, false, false, false}));
    // Both lines are still there and the rice is still unsent, so neither triggered command got
    // through.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail")).toInt(), 2);
    QCOMPARE(db().scalar(QStringLiteral("SELECT isPrint FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.rice}}).toInt(), 0);
    // Clearing takes the table from iType 6 to 1 and unties it from bill B1.
    const auto t = db().one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = 'A01'")).value();
    QCOMPARE(t.integer(QStringLiteral("iType")), 1);
    QVERIFY(t.text(QStringLiteral("BNo")).isEmpty());
    // No message at all may appear, which also rules out the 1088 refusal for an unpaid bill.
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join('|')));
}

// The board's popup "知会厨房": closing after a new note writes nothing; a listed line with its note
// and the bill note go out together without a queue row.
void TstTableBillScreen::noticeFromBoard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto b = board();
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseGHChuBu*>(d);
        QVERIFY(form);
        typeOver(form->findChild<QLineEdit*>(QStringLiteral("edtMRemark")), QStringLiteral("不发"));
        testsupport::press(form, QStringLiteral("btnClose"));
    });
    b->pmNotify->trigger();
    // A NULL note and an empty one both read as empty text here, so either counts as nothing
    // written.
    QVERIFY(db().scalar(QStringLiteral("SELECT MRemark FROM XFMaster WHERE BNo = 'B1'")).toString().isEmpty());

    // −1 is no possible row count, so a handler that stopped early shows up in the comparisons.
    int listed = -1, left = -1;
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmBaseGHChuBu*>(d);
        QVERIFY(form);
        auto* detail = form->findChild<core::DataGrid*>(QStringLiteral("grdDetail"));
        selectLine(detail, m_seed.rice);
        testsupport::press(form, QStringLiteral("btnAdd"));
        // Counted before sending. Adding moves the line from one grid to the other, so the two
        // seeded lines become one listed and one left.
        listed = form->findChild<core::DataGrid*>(QStringLiteral("grdNotice"))->model()->rowCount();
        left = detail->model()->rowCount();
        typeOver(form->findChild<QLineEdit*>(QStringLiteral("edtMRemark")), QStringLiteral("先上饭"));
        testsupport::press(form, QStringLiteral("btnSend"));
    });
    b->pmNotify->trigger();
    QCOMPARE(listed, 1);
    QCOMPARE(left, 1);
    QCOMPARE(db().scalar(QStringLiteral("SELECT MRemark FROM XFMaster WHERE BNo = 'B1'")).toString(), QStringLiteral("先上饭"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.rice}}).toInt(), 1);
    // The seed leaves PrintType unset, so COALESCE turns a NULL into 0 for the line that was not
    // listed.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COALESCE(PrintType, 0) FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.fish}}).toInt(),
             0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(), 0);
}

// A unit chosen in the line editor brings its price, except on a set meal's line; a line
// discount without its note is refused with 1066 and the editor stays open.
void TstTableBillScreen::unitAndDiscountEditors()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec(QStringLiteral("UPDATE B_ChuPin SET Unit2 = '斤', UPrice2 = 60 WHERE C_ID = '1001'"));
    // Builds a new editor on each call and drops it unsaved, so the stored line keeps its price of
    // 88 for the second call.
    const auto chooseUnit = [&](const QString& unit) {
        TFrmBaseXFPosChuPin editor(m_seed.fish);
        auto* units = editor.findChild<QComboBox*>(QStringLiteral("cbxUnit"));
        chooseByKeys(units, unit);
        return editor.findChild<QLineEdit*>(QStringLiteral("edtSPrice"))->text();
    };
    QCOMPARE(chooseUnit(QStringLiteral("斤")), m("60").toString());
    // Turns the same line into part of a set meal. Choosing the unit must now leave the price at
    // 88 instead of bringing 60.
    db().exec(QStringLiteral("UPDATE XFDetail SET B_TaoCanAut_ID = 5, TNO = 1 WHERE Aut_ID = :id"), {{":id", m_seed.fish}});
    QCOMPARE(chooseUnit(QStringLiteral("斤")), m("88").toString());

    TFrmBaseXFPosDiscount discount(m_seed.rice);
    discount.show();
    typeOver(discount.findChild<QLineEdit*>(QStringLiteral("edtdisCount")), QStringLiteral("0.5"));
    // The total follows the typing before any save: 2 × 2 × 0.5 = 2.
    QCOMPARE(discount.findChild<QLineEdit*>(QStringLiteral("edtTotal"))->text(), m("2").toString());
    testsupport::press(&discount, QStringLiteral("btnSave"));
    QVERIFY(discount.isVisible());
    QVERIFY(!discount.saved());
    QVERIFY2(m_env->prompter().texts().contains(QStringLiteral("请输入折扣说明！")), qPrintable(m_env->prompter().texts().join('|')));
    // The same dialog goes on with the 0.5 still in its field, so adding the note is enough for
    // the second save.
    typeOver(discount.findChild<QLineEdit*>(QStringLiteral("edtdisMemo")), QStringLiteral("熟客"));
    testsupport::press(&discount, QStringLiteral("btnSave"));
    QVERIFY(discount.saved());
    const auto rice = db().one(QStringLiteral("SELECT disCount, disMemo, Total FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.rice}});
    QCOMPARE(rice->money(QStringLiteral("disCount")), m("0.5"));
    QCOMPARE(rice->text(QStringLiteral("disMemo")), QStringLiteral("熟客"));
    QCOMPARE(rice->money(QStringLiteral("Total")), m("2"));
}

// The line editor writes what its operator changed: a quantity another station changed while
// it was open stands when only the note was edited, and refuses the save when the quantity
// was typed over too; the editor then stays open.
void TstTableBillScreen::editorOverAChangeMeanwhile()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // A second database handle that plays the other station, while the editors work through the
    // environment's own.
    auto other = m_env->catalog().openAnother();
    // Queries anew on each call, so it gives the stored quantity and not one an editor holds.
    const auto amount = [&] {
        return Money::fromVariant(db().scalar(QStringLiteral("SELECT Amount FROM XFDetail WHERE Aut_ID = :id"),
                                              {{":id", m_seed.fish}}));
    };
    {
        TFrmBaseXFPosChuPin editor(m_seed.fish);
        editor.show();
        // Runs after the editor has loaded quantity 1. The line is read through the second handle
        // just before, so this change rests on current values and must succeed.
        QVERIFY(changeQuantity(*other, QStringLiteral("跟单"), readOpenLine(*other, m_seed.fish), QStringLiteral("5")));
        typeOver(editor.findChild<QLineEdit*>(QStringLiteral("edtRemark")), QStringLiteral("少盐"));
        testsupport::press(&editor, QStringLiteral("btnSave"));
        QVERIFY(editor.saved());
    }
    // The save wrote the note without putting the old quantity 1 back over the 5.
    QCOMPARE(amount(), m("5"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT Remark FROM XFDetail WHERE Aut_ID = :id"), {{":id", m_seed.fish}}).toString(),
             QStringLiteral("少盐"));

    TFrmBaseXFPosChuPin editor(m_seed.fish);
    editor.show();
    // This editor loaded 5, the other station makes it 6 and the operator types 4, so both sides
    // changed the same value.
    QVERIFY(changeQuantity(*other, QStringLiteral("跟单"), readOpenLine(*other, m_seed.fish), QStringLiteral("6")));
    typeOver(editor.findChild<QLineEdit*>(QStringLiteral("edtAmount")), QStringLiteral("4"));
    testsupport::press(&editor, QStringLiteral("btnSave"));
    QVERIFY(!editor.saved());
    QVERIFY(editor.isVisible());
    QVERIFY2(m_env->prompter().texts().contains(kChangedMeanwhile), qPrintable(m_env->prompter().texts().join('|')));
    // The refused save left the other station's 6 in place.
    QCOMPARE(amount(), m("6"));
}

// Supplies main() with a QApplication, which widgets need. The include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstTableBillScreen)
#include "tst_tablebill_screen.moc"
