/*
 * Checks the picker dialogs for customers, serving staff, banquet tables, bill remarks, dish notes
 * and units, each against a few rows inserted by the test itself. The customer picker is run
 * through SelectClient as a modal dialog; the others are constructed directly, operated without
 * being shown, and asked for their result. begin sets up global services and a global
 * TZuzOvoPublic pointer that refer to objects owned by the test class, so cleanup has to undo them
 * before those objects are destroyed.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseMMemo.h"
#include "tableservice/screens/UBaseSelClient.h"
#include "tableservice/screens/UBaseSelServerMan.h"
#include "tableservice/screens/UBaseSelYX.h"
#include "tableservice/screens/USelBillRemark.h"
#include "tableservice/screens/USelUnit.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace tableservice;
using core::Db;
using testsupport::TestCatalog;

// The catalogue is declared first, so even without cleanup it would be destroyed last, after the
// members built on it.
class TstPickers : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    std::unique_ptr<core::TZuzOvoPublic> m_pub;

    Db& db() { return m_cat->db(); }
    // The catalogue comes first because the folder fixture, the services and m_pub all take
    // something from it. Services are reset before installation, so nothing is left from an
    // earlier run.
    void begin(const QString& engine)
    {
        m_cat = std::make_unique<TestCatalog>(engine);
        m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
        core::resetServices();
        core::installQtServices(core::ProgramKind::Corvane, std::make_shared<core::ScriptedPrompter>());
        // The lambda captures this and reads m_cat when called, so it must not outlive the
        // catalogue.
        core::services().grids.localDictionary = [this] { return &db(); };
        m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Corvane);
        m_pub->setDb(&db());
        // Only a raw pointer is handed over; m_pub keeps the ownership.
        core::setGolPub(m_pub.get());
    }
    // Sets the current row through the view, without a mouse click, so it also works on a dialog
    // that is not shown.
    void select(core::DataGrid* grid, int row) { grid->view()->setCurrentIndex(grid->model()->index(row, 0)); }

private slots:
    // Runs in the reverse order of begin: the global pointer is cleared before m_pub is freed, and
    // the services go before the database their lambda returns.
    void cleanup()
    {
        core::setGolPub(nullptr);
        m_pub.reset();
        core::resetServices();
        m_folder.reset();
        m_cat.reset();
    }
    void clientPicker_data() { testsupport::engineRows(); }
    void clientPicker();
    void serverMan_data() { testsupport::engineRows(); }
    void serverMan();
    void banquetTables_data() { testsupport::engineRows(); }
    void banquetTables();
    void billRemark_data() { testsupport::engineRows(); }
    void billRemark();
    void notes_data() { testsupport::engineRows(); }
    void notes();
    void units_data() { testsupport::engineRows(); }
    void units();
};

// SelectClient's first argument is a page and not an iType: 0, 1 and 2 open regular customers,
// members and groups, whose rows carry iType 1, 3 and 2.
void TstPickers::clientPicker()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec("INSERT INTO B_Client (C_ID, C_Name, iType, Tel) VALUES ('C01', '王先生', 1, '13800001111'), "
              "('C02', '李女士', 1, '13900002222'), ('M01', '会员甲', 3, ''), ('G01', '东方集团', 2, '')");
    const qint64 group = db().scalar("SELECT Aut_ID FROM B_Client WHERE C_ID = 'G01'").toLongLong();
    // This key must differ from the group's, or the later check could not tell which of the two
    // was returned.
    const qint64 contact = db().insert("INSERT INTO B_ClientList (B_ClientAut_ID, MName) VALUES (:g, '赵经理') "
                                       "RETURNING Aut_ID",
                                       {{":g", group}});

    // A regular customer found by telephone.
    testsupport::whenModal([&](QDialog* d) {
        auto* p = qobject_cast<TFrmBaseSelClient*>(d);
        QCOMPARE(p->grid(ClientPage::Regular)->model()->rowCount(), 2);
        // Part of a number is enough: 2222 occurs only in the second telephone number, and setting
        // the text filters the list at once.
        p->searchBox(ClientPage::Regular, "tel")->setText("2222");
        QCOMPARE(p->grid(ClientPage::Regular)->model()->rowCount(), 1);
        testsupport::press(p, "btnOK");
    });
    QString code, name;
    const qint64 key = SelectClient(0, code, name);
    QCOMPARE(code, QStringLiteral("C02"));
    QCOMPARE(name, QStringLiteral("李女士"));
    QVERIFY(key > 0);

    // A group's contact person stands for the group (whose key the bill and its discount are
    // read by), with the contact's name; the list key of the contact is no customer's key.
    QVERIFY(contact != group);
    testsupport::whenModal([&](QDialog* d) {
        auto* p = qobject_cast<TFrmBaseSelClient*>(d);
        QCOMPARE(p->page(), ClientPage::Groups);
        QCOMPARE(p->contactGrid()->model()->rowCount(), 1);
        select(p->contactGrid(), 0);
        QTest::keyClick(p->contactGrid()->view(), Qt::Key_Return);
    });
    QCOMPARE(SelectClient(2, code, name), group);
    QCOMPARE(code, QStringLiteral("G01"));
    QCOMPARE(name, QStringLiteral("赵经理"));

    // An empty list gives nothing and keeps the picker open; closing chooses nothing.
    testsupport::whenModal([&](QDialog* d) {
        auto* p = qobject_cast<TFrmBaseSelClient*>(d);
        p->searchBox(ClientPage::Members, "name")->setText("没有这个人");
        testsupport::press(p, "btnOK");
        QVERIFY(p->isVisible());
        // Without this the dialog would stay open and SelectClient would not return.
        testsupport::press(p, "btnClose");
    });
    code = QStringLiteral("unchanged");
    // A closed picker gives -1 and leaves the caller's code untouched.
    QCOMPARE(SelectClient(1, code, name), -1);
    QCOMPARE(code, QStringLiteral("unchanged"));
}

void TstPickers::serverMan()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const qint64 hall = db().insert("INSERT INTO B_DepartMent (DepID, DepName) VALUES ('01', '楼面') RETURNING Aut_ID");
    const qint64 bar = db().insert("INSERT INTO B_DepartMent (DepID, DepName) VALUES ('02', '吧台') RETURNING Aut_ID");
    // Five employees, three shown: E4 is stopped, and E5 names department 999, which does not
    // exist.
    db().exec("INSERT INTO B_Employee (E_ID, E_Name, isStop, isManger, isServer, B_DepartMentChuPinAut_ID) VALUES "
              "('E1', '张经理', 0, 1, 0, :h), ('E2', '小李', 0, 0, 1, :h), ('E3', '小王', 0, 0, 1, :b), "
              "('E4', '离职', 1, 0, 1, :h), ('E5', '无部门', 0, 0, 1, 999)",
              {{":h", hall}, {":b", bar}});
    TFrmBaseSelServerMan p(db());
    QCOMPARE(p.shownCount(), 3);
    p.applyFilter({ServerManFilter::Kind::Managers, {}});
    QCOMPARE(p.shownCount(), 1);
    // Filters replace one another: after managers only, the department shows both E1 and E2, and
    // the code filter then finds E3 in another department.
    p.applyFilter({ServerManFilter::Kind::Department, QStringLiteral("楼面")});
    QCOMPARE(p.shownCount(), 2);
    p.applyFilter({ServerManFilter::Kind::Code, QStringLiteral("E3")});
    QCOMPARE(p.shownCount(), 1);
    // No row was selected by the test; OK takes the one employee left in the list.
    p.btnOKClick();
    QVERIFY(p.confirmed());
    QCOMPARE(p.employee()->text("E_Name"), QStringLiteral("小王"));
}

void TstPickers::banquetTables()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Table 201 belongs to bill B2 and must stay out of the list for B1.
    db().exec("INSERT INTO XFRoom (BNo, R_ID, R_Name) VALUES ('B1', '101', 'a'), ('B1', '102', 'b'), "
              "('B1', '103', 'c'), ('B2', '201', 'd')");
    TFrmBaseSelYX p(db(), "B1");
    QCOMPARE(p.list()->count(), 3);
    p.list()->item(0)->setCheckState(Qt::Checked);
    p.list()->item(2)->setCheckState(Qt::Checked);
    testsupport::press(&p, "btnOK");
    QVERIFY(p.confirmed());
    // Checked tables are joined in list order, each code in its own brackets.
    QCOMPARE(p.result(), QStringLiteral("[101][103]"));
}

void TstPickers::billRemark()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    db().exec("INSERT INTO B_BillRemrak (BR_ID, BRWay) VALUES ('1', '靠窗'), ('2', '安静')");
    TFrmSelBillRemark p(db());
    select(p.grid(), 0);
    p.appendCurrent();
    select(p.grid(), 1);
    p.appendCurrent();
    QCOMPARE(p.remark(), QStringLiteral("靠窗;安静"));
    // Cancel empties the remark here. The current row stays on the second phrase, which is why OK
    // then takes that one.
    testsupport::press(&p, "btnCancel");
    QCOMPARE(p.remark(), QString());
    testsupport::press(&p, "btnOK");   // an empty box takes the current phrase
    QVERIFY(p.confirmed());
    QCOMPARE(p.remark(), QStringLiteral("安静"));
}

void TstPickers::notes()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const qint64 spicy = db().insert("INSERT INTO B_JG (J_ID, JGTYPE) VALUES ('1', '口味') RETURNING Aut_ID");
    // The third note has group key 0, so it appears in the full list but not under the group's
    // tab.
    db().exec("INSERT INTO B_JGWay (J_ID, JGWay, JPrice, B_JGAut_ID) VALUES ('01', 'A', 0, :g), ('02', 'B', 2, :g), "
              "('03', '打包', 1, 0)",
              {{":g", spicy}});
    // A dish without notes of its own lists every note, filtered by the group tabs.
    TFrmBaseMMemo p(db(), 0, QStringLiteral("点单"));
    // The dialog is never shown, so isVisible would be false for every child; isVisibleTo tells
    // whether the box itself is hidden.
    QVERIFY(!p.defaultBox()->isVisibleTo(&p));
    QCOMPARE(p.grid()->model()->rowCount(), 3);
    // Tab 0 lists all three notes, tab 1 the two of the first group.
    p.groupTabs()->setCurrentIndex(1);
    QCOMPARE(p.grid()->model()->rowCount(), 2);
    select(p.grid(), 0);
    p.pickCurrent();
    select(p.grid(), 1);
    p.pickCurrent();
    QCOMPARE(p.notes(), QStringLiteral("A;B"));
    // Cancel clears the picked notes but not the current row, so the next pick adds B alone, and
    // the surcharge is B's 2.
    testsupport::press(&p, "btnCancel");
    p.pickCurrent();
    // Turns the line type from the 点单 given to the constructor into 赠单.
    testsupport::press(&p, "btnGift");
    testsupport::press(&p, "btnOK");
    QVERIFY(p.confirmed());
    QCOMPARE(p.notes(), QStringLiteral("B"));
    QCOMPARE(p.surcharge(), core::Money::fromInt(2));
    QCOMPARE(p.lineType(), QStringLiteral("赠单"));

    // A dish with notes of its own starts on them.
    const qint64 dish = db().insert("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('D1', '鱼') RETURNING Aut_ID");
    db().exec("INSERT INTO B_ChuPinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice) VALUES (:d, '9', '少刺', 0)", {{":d", dish}});
    TFrmBaseMMemo own(db(), dish, QStringLiteral("赠单"));
    QVERIFY(own.defaultBox()->isChecked());
    QCOMPARE(own.grid()->model()->rowCount(), 1);
    // In single-note mode, activating a row confirms the dialog without OK. The signal is emitted
    // directly, in place of a key or double click.
    own.setSingleNote(true);
    emit own.grid()->rowActivated(0);
    QVERIFY(own.confirmed());
    QCOMPARE(own.currentNote()->text("JGWay"), QStringLiteral("少刺"));
}

void TstPickers::units()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Unit3 is empty, so the third choice must be unavailable; the other two have different
    // prices, which shows that unit and price are taken as a pair.
    const qint64 dish = db().insert("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Unit2, Unit3, UPrice1, UPrice2) "
                                    "VALUES ('D1', '鱼', '条', '斤', '', 38, 58) RETURNING Aut_ID");
    TFrmSelUnit p(loadDishUnits(db(), dish));
    QVERIFY(!p.button(3)->isEnabled());
    // The call goes past the disabled button, so choose has to refuse an empty unit itself.
    p.choose(3);
    QVERIFY(!p.confirmed());
    // F2 stands for the second unit, hence 斤 at 58.
    QTest::keyClick(&p, Qt::Key_F2);
    QVERIFY(p.confirmed());
    QCOMPARE(p.unit(), QStringLiteral("斤"));
    QCOMPARE(p.price(), core::Money::fromInt(58));
}

QTEST_MAIN(TstPickers)
#include "tst_pickers.moc"
