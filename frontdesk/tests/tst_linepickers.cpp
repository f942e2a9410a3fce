/*
 * Runs the pickers behind a bill line (salesperson, cooking ways, bill remark, set-meal
 * components, banquet tables) through Qt Test, first as plain logic and then as live dialogs. The
 * tests that need a database take an engine name from their data rows, build a fresh catalog or
 * screen environment on it and seed rows with the small helpers. A dialog is then opened and
 * driven by key object names or captions, and its fields and results are compared. Seeding and the
 * colour file come before the dialog's constructor, and answers to modal questions are arranged
 * before the press that raises them.
 */
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "frontdesk/logic/LinePickers.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBasePosBillKW.h"
#include "frontdesk/screens/UBasePosBillRemark.h"
#include "frontdesk/screens/UBasePosBillYWY.h"
#include "frontdesk/screens/UBaseSelYXSet.h"
#include "frontdesk/screens/UBaseTaoCanBOM.h"
#include "tableservice/logic/Ordering.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

using namespace frontdesk;
using core::Db;
using core::Money;
using testsupport::press;
using testsupport::pressAll;
using testsupport::ScreenEnvironment;
using testsupport::whenModal;

// QTest::addColumn and QFETCH carry the program kind through the meta-type system, which needs
// this declaration. It has to stand at global scope, before the first use as a column type.
Q_DECLARE_METATYPE(core::ProgramKind)

namespace {

// Keeps the panel's own key order, so comparing the result with a list checks the sequence of the
// keys as well as their captions.
QStringList captions(TButtonPanel* panel)
{
    QStringList out;
    for (TSkinButton* b : panel->buttons())
        out << b->text();
    return out;
}

// Clicks the first key whose caption matches exactly, brackets included. When there is none, QFAIL
// marks the test as failed but returns from this helper only, so the calling test carries on with
// its next line.
void clickKey(TButtonPanel* panel, const QString& caption)
{
    for (TSkinButton* b : panel->buttons())
        if (b->text() == caption) {
            QTest::mouseClick(b, Qt::LeftButton);
            // Leaves the loop at once, because a click may refill a panel or close the dialog.
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no key ") + caption));
}

// Panel colours of the program's station section: a red back and a white font on keys
// built from rows.
void writeStationColours(const QString& dir, core::ProgramKind program)
{
    // The file is flushed and closed when f goes out of scope, so it is complete on return. Call
    // this after the environment exists, since its folder is needed, and before the dialog that is
    // to show the colours.
    QFile f(dir + QStringLiteral("/PosSet.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The programs differ in the section they read, Quillet in KCset and Mesaro in set; the two
    // values are the same, so a test can expect one colour for both.
    const QByteArray section = program == core::ProgramKind::Quillet ? "KCset" : "set";
    f.write("[" + section + "]\r\nPanel11=255\r\nPanel12=16777215\r\n");
}

// Returns the generated Aut_ID, which is what the picker reports as employeeKey(), not the code in
// E_ID. A stopped value of 1 makes an employee the search must leave out.
qint64 addEmployee(Db& db, const QString& code, const QString& name, int stopped = 0)
{
    return db.insert(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, isStop) VALUES (:c, :n, :s) RETURNING Aut_ID"),
                     {{":c", code}, {":n", name}, {":s", stopped}});
}

// The returned key is what addWay needs to attach ways to this group.
qint64 addGroup(Db& db, const QString& code, const QString& caption)
{
    return db.insert(QStringLiteral("INSERT INTO B_JG (J_ID, JGTYPE) VALUES (:c, :t) RETURNING Aut_ID"),
                     {{":c", code}, {":t", caption}});
}

// A null price stands for a free way. The way is tied to its group through the generated key; the
// code is stored beside it and need not equal the group's code.
void addWay(Db& db, qint64 group, const QString& code, const QString& way, const QVariant& price)
{
    db.exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay, JPrice, B_JGAut_ID) VALUES (:c, :w, :p, :g)"),
            {{":c", code}, {":w", way}, {":p", price}, {":g", group}});
}

// The portions are passed as text so that a fraction such as 2.5 reaches the database as written.
// They are the total the chosen components must add up to before the dialog confirms.
qint64 addSetMeal(Db& db, const QString& code, const QString& portions)
{
    return db.insert(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount, isStop) "
                                    "VALUES (:c, :n, 88, :a, 0) RETURNING Aut_ID"),
                     {{":c", code}, {":n", QStringLiteral("商务套餐")}, {":a", portions}});
}

// A fixed component is stored with isSel 1 and is put among the chosen ones by the dialog itself.
// The group becomes a tab caption; without one the component is listed only under "全部".
void addComponent(Db& db, qint64 meal, qint64 dish, const QString& name, const QString& portions, bool fixed,
                  const QString& group = {})
{
    db.exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel, TName) "
                           "VALUES (:m, :d, :c, :n, '份', :a, :s, :g)"),
            {{":m", meal}, {":d", dish}, {":c", QString::number(dish)}, {":n", name}, {":a", portions},
             {":s", fixed ? 1 : 0}, {":g", group}});
}

// Joins name and amount, for example "青菜=1.5", in the order of choosing. One comparison thus
// covers which components were taken, their sequence and their portions.
QStringList chosenNames(const TFrmBaseTaoCanBOM& d)
{
    QStringList out;
    for (const core::Row& r : d.chosen())
        out << r.text(QStringLiteral("C_Name")) + QLatin1Char('=') + r.money(QStringLiteral("Amount")).toString();
    return out;
}

// Counts the rows of the view's model, so the figure follows the group tab in front and drops when
// a component is chosen.
int rows(core::DataGrid* grid)
{
    return grid->view()->model()->rowCount();
}

} // namespace

// Qt Test finds the tests through the private slots and runs a slot named with _data before its
// test to fill the rows. Slots fed by programRows() run once per engine and program; those fed by
// engineRows() get the engine only and name Mesaro themselves where they open a screen.
class TstLinePickers : public QObject
{
    Q_OBJECT

private slots:
    // logic
    void wayNote_data();
    void wayNote();
    void banquetSplit_data();
    void banquetSplit();
    void salespeopleBindTheirSearch_data();
    void salespeopleBindTheirSearch();

    // screens
    void salespersonPicker_data();
    void salespersonPicker();
    void scrollKeysMoveTheirPanel_data() { testsupport::engineRows(); }
    void scrollKeysMoveTheirPanel();
    void salespersonPickerEmpty_data() { programRows(); }
    void salespersonPickerEmpty();
    void wayPicker_data() { programRows(); }
    void wayPicker();
    void wayPickerDishOwnWays_data() { programRows(); }
    void wayPickerDishOwnWays();
    void remarkDialog_data() { testsupport::engineRows(); }
    void remarkDialog();
    void setMealConfirmsItself_data() { programRows(); }
    void setMealConfirmsItself();
    void setMealWithFixedComponent_data() { programRows(); }
    void setMealWithFixedComponent();
    void setMealTabsAndKeys_data() { testsupport::engineRows(); }
    void setMealTabsAndKeys();
    void setMealUnknownCode_data() { testsupport::engineRows(); }
    void setMealUnknownCode();
    void banquetSplitDialog_data() { testsupport::engineRows(); }
    void banquetSplitDialog();

private:
    // Stays outside the slots section, since Qt Test would otherwise run it as a test of its own.
    static void programRows()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<core::ProgramKind>("program");
        // The row object has already filled the engine column, so only the program is streamed
        // here. The order of the two columns above must therefore stay as it is.
        testsupport::forEachEngine([](const testsupport::EngineRow& row) {
            row("Mesaro") << core::ProgramKind::Mesaro;
            row("Quillet") << core::ProgramKind::Quillet;
        });
    }
};

// ---------------------------------------------------------------- logic

void TstLinePickers::wayNote_data()
{
    QTest::addColumn<QString>("prefilled");
    QTest::addColumn<QStringList>("steps");   // "+way=price", "erase@cursor", "last"
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("charge");
    QTest::addColumn<QString>("confirmed");

    // The note already holds 少辣, so pressing it changes neither text nor charge, although the way
    // costs 2. The confirmed text is the note without its closing semicolon.
    QTest::newRow("a prefilled way is neither added nor charged")
        << "少辣;" << QStringList{"+少辣=2"} << "少辣;" << "0" << "少辣";
    QTest::newRow("a charged way and a free one")
        << "" << QStringList{"+加蛋=2", "+少盐=0"} << "加蛋;少盐;" << "2" << "加蛋;少盐";
    // The second press finds the way in the note, so the charge stays 2 instead of becoming 4.
    QTest::newRow("a way pressed twice is charged once")
        << "" << QStringList{"+加蛋=2", "+加蛋=2"} << "加蛋;" << "2" << "加蛋";
    // A charge other than zero turns erase into a full clear: the cursor position 3 plays no part,
    // and the prefilled 少辣 goes too. Note and charge therefore cannot drift apart.
    QTest::newRow("erase after a charge clears note and charge")
        << "少辣;" << QStringList{"+加蛋=2", "erase@3"} << "" << "0" << "";
    // Cursor 2 stands behind 辣, so the character at index 1 goes and the rest closes up to 少;不要葱.
    QTest::newRow("erase takes the character before the cursor")
        << "少辣;不要葱" << QStringList{"erase@2"} << "少;不要葱" << "0" << "少;不要葱";
    QTest::newRow("erase at the start removes nothing")
        << "少辣" << QStringList{"erase@0"} << "少辣" << "0" << "少辣";
    // Takes 葱 from the end and nothing more; with no charge on the note the text before it stays.
    QTest::newRow("the counter's erase takes the last character")
        << "少辣;不要葱" << QStringList{"last"} << "少辣;不要" << "0" << "少辣;不要";
    // The note is 葱 plus its semicolon, two characters, and a free way does not trigger the full
    // clear. It therefore takes two erases to empty it.
    QTest::newRow("a free way and erasing it whole")
        << "" << QStringList{"+葱=0", "last", "last"} << "" << "0" << "";
}

void TstLinePickers::wayNote()
{
    QFETCH(QString, prefilled);
    QFETCH(QStringList, steps);
    // The charge starts at zero whatever the prefilled note names; only ways added from here on
    // are charged.
    WayNote n{prefilled, Money()};
    for (const QString& s : steps) {
        if (s.startsWith(QLatin1Char('+'))) {
            // "+加蛋=2" loses its plus sign and splits into the way 加蛋 and the price 2.
            const QStringList p = s.mid(1).split(QLatin1Char('='));
            n.add(p[0], Money::parse(p[1]));
        } else if (s.startsWith(QStringLiteral("erase@"))) {
            n.erase(NoteErase::BeforeCursor, s.mid(6).toInt());
        } else {
            // The position is ignored in this mode: 0 is passed, yet the last character is the one
            // removed.
            n.erase(NoteErase::Last, 0);
        }
    }
    QTEST(n.text, "note");
    QFETCH(QString, charge);
    // Compared as amounts and not as text, which is why the column is fetched by hand while the
    // others go through QTEST.
    QCOMPARE(n.charge, Money::parse(charge));
    QTEST(n.confirmed(), "confirmed");
}

void TstLinePickers::banquetSplit_data()
{
    QTest::addColumn<QString>("lineNote");
    QTest::addColumn<QStringList>("steps");   // a table code, or "-" for the erase key
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("count");

    // fromNote moves the bracketed part into the picked tables and leaves 少辣; with its semicolon
    // as the line's note.
    QTest::newRow("brackets kept apart from the note") << "少辣;[101]" << QStringList{} << "[101]" << "少辣;" << 1;
    // A repeated table is kept as a mark of its own, so three picks of two tables count 3.
    QTest::newRow("a table picked twice stands twice") << "" << QStringList{"101", "102", "101"} << "[101][102][101]" << ""
                                                       << 3;
    // Erase works on whole marks: [102] disappears in one step, brackets included, and the count
    // falls from 2 to 1.
    QTest::newRow("erase takes the last part") << "[101][102]" << QStringList{"-"} << "[101]" << "" << 1;
    // With nothing picked, erase has no effect, and it must not start eating into the note 加辣.
    QTest::newRow("erase on an empty field") << "加辣" << QStringList{"-"} << "" << "加辣" << 0;
    // Only a closed pair of brackets counts as a table. A lone opening bracket is ordinary note
    // text, so nothing of what was typed is lost.
    QTest::newRow("an open mark without its close stays in the note") << "少[辣" << QStringList{} << "" << "少[辣" << 0;
}

void TstLinePickers::banquetSplit()
{
    QFETCH(QString, lineNote);
    QFETCH(QStringList, steps);
    BanquetSplit s = BanquetSplit::fromNote(lineNote);
    // The conditional is used for its effect only: one step either drops the last mark or adds a
    // table by its code.
    for (const QString& st : steps)
        st == QStringLiteral("-") ? s.eraseLast() : s.add(st);
    QTEST(s.picked, "picked");
    QTEST(s.note, "note");
    QTEST(s.count(), "count");
}

void TstLinePickers::salespeopleBindTheirSearch_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("nothing typed: every working employee") << "" << QStringList{"012", "1%2", "120", "A_1", "a1"};
        // The stopped employee 912 also contains 12, so this row checks the filter on working
        // employees together with the search inside the code.
        row("12 inside a code") << "12" << QStringList{"012", "120"};
        // Used as a bare wildcard, the percent sign would match all five codes; taken literally it
        // finds only 1%2.
        row("percent taken literally") << "%" << QStringList{"1%2"};
        // As a wildcard the underscore would match any single character, and so all five codes
        // again.
        row("underscore taken literally") << "_" << QStringList{"A_1"};
        // The outcome has to be the same on each engine, whatever its own rule for comparing upper
        // and lower case.
        row("letters in either case") << "A" << QStringList{"A_1", "a1"};
    });
}

void TstLinePickers::salespeopleBindTheirSearch()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(QString, typed);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // Clears whatever employees the catalog starts with, so the exact lists in the rows hold.
    db.exec(QStringLiteral("DELETE FROM B_Employee"));
    for (const char* c : {"012", "120", "1%2", "A_1", "a1"})
        addEmployee(db, QString::fromLatin1(c), QStringLiteral("员工") + QString::fromLatin1(c));
    addEmployee(db, QStringLiteral("912"), QStringLiteral("离职"), 1);
    QStringList codes;
    for (const core::Row& r : loadSalespeople(db, typed))
        codes << r.text(QStringLiteral("E_ID"));
    // Sorting here makes the check independent of the order the query returns. The expected lists
    // follow character codes, which puts 1%2 before 120.
    codes.sort();
    QTEST(codes, "codes");
}

// ---------------------------------------------------------------- screens

void TstLinePickers::salespersonPicker_data()
{
    programRows();
}

void TstLinePickers::salespersonPicker()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(core::ProgramKind, program);
    ScreenEnvironment env(engine, {}, program);
    // The colour file and the button colour below are in place before the first dialog is built,
    // so it opens with them.
    writeStationColours(env.dir(), program);
    env.pub().buttonColor = 0x00FF00;   // green function keys
    Db& db = env.db();
    db.exec(QStringLiteral("DELETE FROM B_Employee"));
    addEmployee(db, QStringLiteral("012"), QStringLiteral("张三"));
    // This key is kept for the comparison after 李四 has been picked further down.
    const qint64 li = addEmployee(db, QStringLiteral("120"), QStringLiteral("李四"));
    addEmployee(db, QStringLiteral("300"), QStringLiteral("王五"));

    {
        TFrmBasePosBillYWY d(db, program);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("责任人"));
        QCOMPARE(captions(d.panel()), (QStringList{"[012]张三", "[120]李四", "[300]王五"}));
        QCOMPARE(d.findChild<TSkinButton*>(QStringLiteral("sbtOK"))->backColour(), colorFromWin(0x00FF00));
        // Mesaro's employee keys take the station's panel colours; Quillet's keep the skin's.
        const QColor back = d.panel()->buttons().first()->backColour();
        // Compares two conditions, so one line demands the red back in Mesaro and rules it out in
        // Quillet.
        QCOMPARE(back == colorFromWin(255), program == core::ProgramKind::Mesaro);

        // The digit keys append to the search text and the list narrows at once: 12 occurs in 012
        // and in 120, but not in 300.
        pressAll(&d, {"btnKey1", "btnKey2"});
        QCOMPARE(d.searchField()->text(), QStringLiteral("12"));
        QCOMPARE(captions(d.panel()), (QStringList{"[012]张三", "[120]李四"}));
        // Two erases take both digits away, and an empty search brings back the three employees.
        pressAll(&d, {"sbtErase", "sbtErase"});
        QCOMPARE(captions(d.panel()).size(), 3);
        // The keyboard's digits act as the keys.
        QTest::keyClicks(&d, QStringLiteral("30"));
        QCOMPARE(captions(d.panel()), QStringList{"[300]王五"});
        // Backspace acts like the erase key. Both digits of 30 have to go first, or the key for 李四
        // would not be on the panel.
        QTest::keyClick(&d, Qt::Key_Backspace);
        QTest::keyClick(&d, Qt::Key_Backspace);

        // Choosing an employee needs no OK: the click itself confirms and closes the dialog.
        clickKey(d.panel(), QStringLiteral("[120]李四"));
        QVERIFY(!d.isVisible());
        QVERIFY(d.confirmed());
        QCOMPARE(d.employeeKey(), li);
        QCOMPARE(d.employeeName(), QStringLiteral("李四"));
        QCOMPARE(d.employeeCaption(), QStringLiteral("[120]李四"));
    }
    {
        TFrmBasePosBillYWY d(db, program);
        d.show();
        // OK without a chosen employee is an answer in its own right. It is confirmed with the
        // clearing key, so a caller can tell it from leaving by the exit key, where confirmed()
        // stays false.
        press(&d, QStringLiteral("sbtOK"));
        QVERIFY(d.confirmed());
        QCOMPARE(d.employeeKey(), kClearSalesperson);
    }
    {
        TFrmBasePosBillYWY d(db, program);
        d.show();
        press(&d, QStringLiteral("sbtExit"));
        QVERIFY(!d.confirmed());
    }
}

void TstLinePickers::salespersonPickerEmpty()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(core::ProgramKind, program);
    ScreenEnvironment env(engine, {}, program);
    env.db().exec(QStringLiteral("DELETE FROM B_Employee"));
    TFrmBasePosBillYWY d(env.db(), program);
    d.show();
    QVERIFY(d.panel()->buttons().isEmpty());
    // Searching an empty list must leave the panel empty and the dialog usable, and OK afterwards
    // still clears the salesperson.
    press(&d, QStringLiteral("btnKey7"));
    QVERIFY(d.panel()->buttons().isEmpty());
    press(&d, QStringLiteral("sbtOK"));
    QVERIFY(d.confirmed());
    QCOMPARE(d.employeeKey(), kClearSalesperson);
}

void TstLinePickers::scrollKeysMoveTheirPanel()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, {}, core::ProgramKind::Mesaro);
    Db& db = env.db();
    // Eighty rows make both lists taller than their panels; the codes are padded to three digits,
    // from E000 to E079.
    for (int i = 0; i < 80; ++i) {
        addEmployee(db, QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("员工"));
        db.exec(QStringLiteral("INSERT INTO B_BillRemrak (BR_ID, BRWay) VALUES (:c, '加急')"), {{":c", i}});
    }
    TFrmBasePosBillYWY who(db);
    who.show();
    QScrollBar* bar = who.panel()->area()->verticalScrollBar();
    // Without a scroll range the bar would stay at 0 and the values below would prove nothing
    // about the keys.
    QVERIFY(bar->maximum() > 0);
    press(&who, QStringLiteral("sbtDown"));
    press(&who, QStringLiteral("sbtDown"));
    QCOMPARE(bar->value(), 120);   // 60 pixels a step
    press(&who, QStringLiteral("sbtUp"));
    QCOMPARE(bar->value(), 60);

    TFrmBasePosBillRemark note(db, QString());
    note.show();
    press(&note, QStringLiteral("sbtDown"));
    // The remark dialog moves in steps of its own, so a single press from the top gives 50 here
    // against 60 in the salesperson picker.
    QCOMPARE(note.panel()->area()->verticalScrollBar()->value(), 50);
}

void TstLinePickers::wayPicker()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(core::ProgramKind, program);
    ScreenEnvironment env(engine, {}, program);
    writeStationColours(env.dir(), program);
    Db& db = env.db();
    const qint64 taste = addGroup(db, QStringLiteral("01"), QStringLiteral("口味"));
    const qint64 cook = addGroup(db, QStringLiteral("02"), QStringLiteral("做法"));
    addWay(db, taste, QStringLiteral("01"), QStringLiteral("少辣"), QVariant());
    addWay(db, cook, QStringLiteral("02"), QStringLiteral("加蛋"), 2);
    // The code 03 differs from the group's 02, yet the way is expected under 做法 below: the group's
    // key decides where it belongs.
    addWay(db, cook, QStringLiteral("03"), QStringLiteral("清蒸"), QVariant());

    {
        // A dish without ways of its own: "出品默认" cleared, every way offered.
        TFrmBasePosBillKW d(db, 4242, QString(), program);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("品注内容"));
        QVERIFY(!d.defaultBox()->isChecked());
        QCOMPARE(captions(d.groupPanel()), (QStringList{"口味", "做法"}));
        QCOMPARE(captions(d.wayPanel()), (QStringList{"少辣", "加蛋", "清蒸"}));
        // Unlike the employee keys, the way and group keys take the station's colours in both
        // programs.
        QCOMPARE(d.wayPanel()->buttons().first()->backColour(), colorFromWin(255));
        QCOMPARE(d.groupPanel()->buttons().first()->backColour(), colorFromWin(255));

        // A group key narrows the ways to its own two; 少辣 belongs to 口味 and drops out.
        clickKey(d.groupPanel(), QStringLiteral("做法"));
        QCOMPARE(captions(d.wayPanel()), (QStringList{"加蛋", "清蒸"}));
        clickKey(d.wayPanel(), QStringLiteral("加蛋"));
        clickKey(d.wayPanel(), QStringLiteral("清蒸"));
        // The second press of 加蛋 adds nothing. The note keeps two entries and the charge stays at
        // 2, 清蒸 being free.
        clickKey(d.wayPanel(), QStringLiteral("加蛋"));
        QCOMPARE(d.noteField()->text(), QStringLiteral("加蛋;清蒸;"));
        QCOMPARE(d.charge(), Money::fromInt(2));
        press(&d, QStringLiteral("sbtOK"));
        QVERIFY(d.confirmed());
        // The field still ends in a semicolon, but the confirmed note comes without it.
        QCOMPARE(d.note(), QStringLiteral("加蛋;清蒸"));
        QCOMPARE(d.charge(), Money::fromInt(2));
    }
    {
        // After a charged way the erase key clears note and charge.
        TFrmBasePosBillKW d(db, 0, QStringLiteral("少辣;"), program);
        // Dish key 0 means that no dish is given, and the dialog opens on a note that already
        // holds 少辣.
        d.show();
        clickKey(d.wayPanel(), QStringLiteral("少辣"));
        QCOMPARE(d.noteField()->text(), QStringLiteral("少辣;"));
        clickKey(d.wayPanel(), QStringLiteral("加蛋"));
        // 加蛋 brought a charge of 2, so this single press empties the field, prefilled text
        // included, whatever the program's erase rule.
        press(&d, QStringLiteral("sbtErase"));
        QCOMPARE(d.noteField()->text(), QString());
        QCOMPARE(d.charge(), Money());
        // Typed text is the note too; the erase key follows the program's rule.
        d.noteField()->setFocus();
        QTest::keyClicks(d.noteField(), QStringLiteral("ab"));
        // Puts the cursor between a and b, the one spot where the two erase rules give different
        // results.
        QTest::keyClick(d.noteField(), Qt::Key_Left);
        press(&d, QStringLiteral("sbtErase"));
        // Quillet drops the last character and keeps a; Mesaro drops the one before the cursor and
        // keeps b. In both cases the cursor is expected at 1, the end of the remaining text.
        QCOMPARE(d.noteField()->text(), program == core::ProgramKind::Quillet ? QStringLiteral("a") : QStringLiteral("b"));
        QCOMPARE(d.noteField()->cursorPosition(), 1);
        // Ticking "出品默认" with no dish keeps the groups.
        QTest::mouseClick(d.defaultBox(), Qt::LeftButton);
        QVERIFY(d.defaultBox()->isChecked());
        QVERIFY(d.groupPanel()->isVisible());
        QCOMPARE(captions(d.wayPanel()).size(), 3);
        press(&d, QStringLiteral("sbtExit"));
        QVERIFY(!d.confirmed());
    }
}

void TstLinePickers::wayPickerDishOwnWays()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(core::ProgramKind, program);
    ScreenEnvironment env(engine, {}, program);
    Db& db = env.db();
    const qint64 g = addGroup(db, QStringLiteral("01"), QStringLiteral("口味"));
    addWay(db, g, QStringLiteral("01"), QStringLiteral("少辣"), QVariant());
    // The dish's own way has a separate table and price. The general ways seeded above must not
    // mix with it while the default box is ticked.
    db.exec(QStringLiteral("INSERT INTO B_ChuPinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice) VALUES (77, '01', '走油', 3)"));

    TFrmBasePosBillKW d(db, 77, QString(), program);
    d.show();
    // A dish with ways of its own opens with the box ticked and the group keys hidden. Unticking
    // it below brings back the groups and swaps 走油 for the general way 少辣.
    QVERIFY(d.defaultBox()->isChecked());
    QVERIFY(!d.groupPanel()->isVisible());
    QCOMPARE(captions(d.wayPanel()), QStringList{"走油"});
    clickKey(d.wayPanel(), QStringLiteral("走油"));
    QCOMPARE(d.charge(), Money::fromInt(3));
    QTest::mouseClick(d.defaultBox(), Qt::LeftButton);
    QVERIFY(d.groupPanel()->isVisible());
    QCOMPARE(captions(d.wayPanel()), QStringList{"少辣"});
}

void TstLinePickers::remarkDialog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, {}, core::ProgramKind::Mesaro);
    Db& db = env.db();
    db.exec(QStringLiteral("INSERT INTO B_BillRemrak (BR_ID, BRWay) VALUES ('01', '加急'), ('02', '生日')"));

    {
        TFrmBasePosBillRemark d(db, QString());
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("单注内容"));
        QCOMPARE(captions(d.panel()), (QStringList{"加急", "生日"}));
        clickKey(d.panel(), QStringLiteral("加急"));
        clickKey(d.panel(), QStringLiteral("生日"));
        // A bill remark may be repeated, unlike a cooking way: the third press appends 加急 once
        // more.
        clickKey(d.panel(), QStringLiteral("加急"));
        QCOMPARE(d.noteField()->text(), QStringLiteral("加急;生日;加急"));
        // Each press removes one character, so two of them take the last 加急 but leave the
        // semicolon in front of it.
        press(&d, QStringLiteral("sbtErase"));
        press(&d, QStringLiteral("sbtErase"));
        QCOMPARE(d.noteField()->text(), QStringLiteral("加急;生日;"));
        press(&d, QStringLiteral("sbtOK"));
        QVERIFY(d.confirmed());
        // The remark is handed back exactly as it stands in the field, with no trimming of the
        // last semicolon.
        QCOMPARE(d.remark(), QStringLiteral("加急;生日;"));
    }
    {
        TFrmBasePosBillRemark d(db, QStringLiteral("靠窗"));
        d.show();
        // The separator goes in front of a new entry when the field already has text, so 靠窗 and 生日
        // are joined without a trailing mark.
        clickKey(d.panel(), QStringLiteral("生日"));
        QCOMPARE(d.noteField()->text(), QStringLiteral("靠窗;生日"));
        press(&d, QStringLiteral("sbtExit"));
        QVERIFY(!d.confirmed());
    }
}

void TstLinePickers::setMealConfirmsItself()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(core::ProgramKind, program);
    ScreenEnvironment env(engine, {}, program);
    Db& db = env.db();
    // The meal asks for 3 portions and its three components give 1 each, so taking everything is
    // the only full choice. The dialog is expected to make it without a key being pressed.
    const qint64 meal = addSetMeal(db, QStringLiteral("T01"), QStringLiteral("3"));
    addComponent(db, meal, 11, QStringLiteral("汤"), QStringLiteral("1"), false);
    addComponent(db, meal, 12, QStringLiteral("饭"), QStringLiteral("1"), false, QStringLiteral("主食"));
    addComponent(db, meal, 13, QStringLiteral("菜"), QStringLiteral("1"), false);

    TFrmBaseTaoCanBOM d(db, QStringLiteral("T01"));
    QCOMPARE(d.windowTitle(), QStringLiteral("套餐出品选择"));
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("edtTName"))->text(), QStringLiteral("商务套餐"));
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("edtCPAmount"))->text(), QStringLiteral("3"));
    // Before show() the components are still on offer; the automatic choice comes only once the
    // dialog is open.
    QCOMPARE(rows(d.availableGrid()), 3);
    d.show();
    // Polls while events are processed, since the dialog chooses and closes by itself some time
    // after show().
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 2000);
    QVERIFY(d.confirmed());
    QCOMPARE(chosenNames(d), (QStringList{"汤=1", "饭=1", "菜=1"}));
    QCOMPARE(d.setMeal().text(QStringLiteral("T_ID")), QStringLiteral("T01"));

    // What it hands back is what the ordering takes.
    tableservice::OrderOptions opts;
    tableservice::DishOrder order(tableservice::OrderBill{}, opts);
    order.addSetMeal(d.setMeal(), d.chosen(), QDateTime::currentDateTime());
    // Three chosen components give four order lines, so the meal adds one beyond its parts.
    QCOMPARE(order.lines().size(), 4);
}

void TstLinePickers::setMealWithFixedComponent()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    QFETCH(core::ProgramKind, program);
    ScreenEnvironment env(engine, {}, program);
    Db& db = env.db();
    // Two portions are wanted, but the components add up to more, so the dialog cannot decide
    // alone and has to stay open after placing the fixed one.
    const qint64 meal = addSetMeal(db, QStringLiteral("T02"), QStringLiteral("2"));
    addComponent(db, meal, 21, QStringLiteral("例汤"), QStringLiteral("1"), true);
    addComponent(db, meal, 22, QStringLiteral("牛肉"), QStringLiteral("1"), false);
    addComponent(db, meal, 23, QStringLiteral("鸡肉"), QStringLiteral("1"), false);
    addComponent(db, meal, 24, QStringLiteral("甜品"), QStringLiteral("0"), false);

    TFrmBaseTaoCanBOM d(db, QStringLiteral("T02"));
    d.show();
    QTRY_COMPARE_WITH_TIMEOUT(chosenNames(d), QStringList{"例汤=1"}, 2000);
    QVERIFY(d.isVisible());
    QCOMPARE(rows(d.availableGrid()), 3);

    // The fixed component can neither go nor change.
    d.chosenGrid()->setCurrentRow(0);
    press(&d, QStringLiteral("sbtDelete"));
    press(&d, QStringLiteral("sbtAmount"));   // no keypad opens for it
    QCOMPARE(chosenNames(d), QStringList{"例汤=1"});

    // Two more give three portions: refused, the dialog stays.
    d.availableGrid()->setCurrentRow(0);
    press(&d, QStringLiteral("sbtChoose"));
    // The beef has left the list, so the last row is found from the new count: index 1 of 2, the
    // dessert.
    d.availableGrid()->setCurrentRow(rows(d.availableGrid()) - 1);
    press(&d, QStringLiteral("sbtChoose"));
    QCOMPARE(chosenNames(d), (QStringList{"例汤=1", "牛肉=1", "甜品=1"}));   // stored 0, served as 1
    // 1 + 1 + 1 makes 3 against the 2 the meal asks for, so ordering is refused with a message and
    // the choice is kept for correction.
    press(&d, QStringLiteral("sbtOrder"));
    QVERIFY(d.isVisible());
    QVERIFY(!d.confirmed());
    QCOMPARE(env.prompter().texts(), QStringList{"套餐配套出品选择不对，出品数量必须一样!"});

    // "数量" 0 is refused and the row kept; an empty answer changes nothing.
    d.chosenGrid()->setCurrentRow(2);
    // The keypad is modal and holds the press below until it closes, so the code that answers it
    // must be set up beforehand.
    whenModal([](QDialog* k) { testsupport::pressAll(k, {"key_0", "btnOK"}); });
    press(&d, QStringLiteral("sbtAmount"));
    QCOMPARE(chosenNames(d).value(2), QStringLiteral("甜品=1"));
    // The prompter keeps its messages, so the 2 here is the refused order plus the refused amount
    // of 0.
    QCOMPARE(env.prompter().texts().size(), 2);
    whenModal([](QDialog* k) { press(k, "btnExit"); });
    press(&d, QStringLiteral("sbtAmount"));
    QCOMPARE(chosenNames(d).value(2), QStringLiteral("甜品=1"));

    // Removing one makes two portions: "下单" hands the choice back.
    d.chosenGrid()->setCurrentRow(1);
    press(&d, QStringLiteral("sbtDelete"));
    QCOMPARE(chosenNames(d), (QStringList{"例汤=1", "甜品=1"}));
    press(&d, QStringLiteral("sbtOrder"));
    QVERIFY(d.confirmed());
    QVERIFY(!d.isVisible());
}

void TstLinePickers::setMealTabsAndKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, {}, core::ProgramKind::Mesaro);
    Db& db = env.db();
    // The four components give 4 portions against 2.5, so nothing is chosen automatically, and the
    // total can only be met by changing an amount.
    const qint64 meal = addSetMeal(db, QStringLiteral("T03"), QStringLiteral("2.5"));
    addComponent(db, meal, 31, QStringLiteral("米饭"), QStringLiteral("1"), false, QStringLiteral("主食"));
    addComponent(db, meal, 32, QStringLiteral("青菜"), QStringLiteral("1"), false, QStringLiteral("配菜"));
    addComponent(db, meal, 33, QStringLiteral("面条"), QStringLiteral("1"), false, QStringLiteral("主食"));
    addComponent(db, meal, 34, QStringLiteral("豆腐"), QStringLiteral("1"), false);

    TFrmBaseTaoCanBOM d(db, QStringLiteral("T03"));
    d.show();
    // Gives the dialog's delayed opening step time to run. Nothing visible changes for this meal,
    // so there is no condition to poll for.
    QTest::qWait(300);
    QTabBar* tabs = d.groupTabs();
    // Two components share 主食 but make one tab, and 豆腐 has no group and adds none: two groups plus
    // "全部" make 3.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("全部"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("主食"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("配菜"));

    // A component chosen on its group's tab is not offered again on "全部".
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(rows(d.availableGrid()), 2);
    d.availableGrid()->view()->setFocus();
    // Moves from 米饭 to 面条, the second of the two rows on this tab.
    QTest::keyClick(d.availableGrid()->view(), Qt::Key_Down);
    QTest::keyClick(d.availableGrid()->view(), Qt::Key_Return);   // Enter chooses as "选定"
    QCOMPARE(chosenNames(d), QStringList{"面条=1"});
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(rows(d.availableGrid()), 3);

    // The up and down keys move the grid that has the focus.
    d.availableGrid()->setCurrentRow(0);
    press(&d, QStringLiteral("sbtDown"));
    press(&d, QStringLiteral("sbtDown"));
    QCOMPARE(d.availableGrid()->currentRow(), 2);
    press(&d, QStringLiteral("sbtUp"));
    press(&d, QStringLiteral("sbtChoose"));
    QCOMPARE(chosenNames(d), (QStringList{"面条=1", "青菜=1"}));

    // Portions are compared exactly: 1 + 1.5 makes 2.5, 1 + 1.4999 does not.
    d.chosenGrid()->view()->setFocus();
    // Brings the cursor to 青菜, the second chosen row, whose amount the keypad then changes.
    QTest::keyClick(d.chosenGrid()->view(), Qt::Key_Down);
    whenModal([](QDialog* k) { testsupport::pressAll(k, {"key_1", "key_dot", "key_4", "key_9", "key_9", "key_9", "btnOK"}); });
    press(&d, QStringLiteral("sbtAmount"));
    QCOMPARE(chosenNames(d), (QStringList{"面条=1", "青菜=1.4999"}));
    // 1 + 1.4999 gives 2.4999, short of 2.5 by 0.0001; no rounding may close that gap.
    press(&d, QStringLiteral("sbtOrder"));
    QVERIFY(!d.confirmed());
    // The keypad's new entry replaces the old amount instead of extending it, so 1.4999 becomes
    // 1.5 and the total is met.
    whenModal([](QDialog* k) { testsupport::pressAll(k, {"key_1", "key_dot", "key_5", "btnOK"}); });
    press(&d, QStringLiteral("sbtAmount"));
    press(&d, QStringLiteral("sbtOrder"));
    QVERIFY(d.confirmed());
    QCOMPARE(chosenNames(d), (QStringList{"面条=1", "青菜=1.5"}));
}

void TstLinePickers::setMealUnknownCode()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, {}, core::ProgramKind::Mesaro);
    TFrmBaseTaoCanBOM d(env.db(), QStringLiteral("nope"));
    // No key press is arranged: with an unknown code exec() has to return by itself, after one
    // message and with nothing chosen. Otherwise the test would hang here.
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QVERIFY(!d.confirmed());
    QVERIFY(d.chosen().isEmpty());
    QCOMPARE(env.prompter().texts().size(), 1);
}

void TstLinePickers::banquetSplitDialog()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, {}, core::ProgramKind::Mesaro);
    Db& db = env.db();
    // Table 201 belongs to another banquet and must not show up among the keys for B1.
    db.exec(QStringLiteral("INSERT INTO XFRoom (BNo, R_ID) VALUES ('B1', '101'), ('B1', '102'), ('B2', '201')"));

    {
        TFrmBaseSelYXSet d(db, QStringLiteral("B1"), QStringLiteral("少辣;[101]"));
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("宴席"));
        QCOMPARE(d.tablesField()->text(), QStringLiteral("[101]"));
        QCOMPARE(d.remainingNote(), QStringLiteral("少辣;"));
        press(&d, QStringLiteral("sbtSingle"));
        QCOMPARE(d.pages()->currentIndex(), 1);
        QCOMPARE(captions(d.tablePanel()), (QStringList{"101", "102"}));
        // One press removes the whole mark [101]; the next one meets an empty field and changes
        // nothing.
        press(&d, QStringLiteral("sbtErase"));
        QCOMPARE(d.tablesField()->text(), QString());
        press(&d, QStringLiteral("sbtErase"));
        QCOMPARE(d.tablesField()->text(), QString());

        clickKey(d.tablePanel(), QStringLiteral("101"));
        clickKey(d.tablePanel(), QStringLiteral("102"));
        // The question is asked inside the click, so its answer has to be queued first. A refusal
        // leaves the tables as they were; the acceptance further down adds [101] again.
        env.prompter().queueConfirm(false);
        clickKey(d.tablePanel(), QStringLiteral("101"));
        QCOMPARE(d.tablesField()->text(), QStringLiteral("[101][102]"));
        env.prompter().queueConfirm(true);
        clickKey(d.tablePanel(), QStringLiteral("101"));
        // Both clicks on the repeated table asked the same question, while the first picks of 101
        // and 102 raised none.
        QCOMPARE(env.prompter().questions,
                 (QStringList{"[101] 已经选择，是否需要重复选择？", "[101] 已经选择，是否需要重复选择？"}));
        press(&d, QStringLiteral("sbtOK"));
        QVERIFY(!d.isVisible());
        QVERIFY(!d.cancelled());
        QVERIFY(!d.wholeBanquet());
        QCOMPARE(d.pickedTables(), QStringLiteral("[101][102][101]"));
        QCOMPARE(d.pickedCount(), 3);
        // Picking and erasing tables leaves the rest of the line's note untouched.
        QCOMPARE(d.remainingNote(), QStringLiteral("少辣;"));
    }
    {
        TFrmBaseSelYXSet d(db, QStringLiteral("B1"), QString());
        d.show();
        press(&d, QStringLiteral("sbtWhole"));
        QVERIFY(d.wholeBanquet());
        QVERIFY(!d.cancelled());
    }
    // The two pages have an exit key each. The second is reached only through sbtSingle, and
    // leaving there counts as cancelled even after a table has been picked.
    for (const char* exitKey : {"sbtExit", "sbtExitTables"}) {
        TFrmBaseSelYXSet d(db, QStringLiteral("B1"), QStringLiteral("[102]"));
        d.show();
        if (QByteArray(exitKey) == "sbtExitTables") {
            press(&d, QStringLiteral("sbtSingle"));
            clickKey(d.tablePanel(), QStringLiteral("101"));
        }
        press(&d, QString::fromLatin1(exitKey));
        QVERIFY(d.cancelled());
    }
    {
        // "取消" goes back to the first page; Esc leaves the line too (the picker runs modally).
        TFrmBaseSelYXSet d(db, QStringLiteral("B1"), QString());
        d.setModal(true);
        d.show();
        press(&d, QStringLiteral("sbtSingle"));
        press(&d, QStringLiteral("sbtBack"));
        // Going back is not an exit: the dialog stays open on page 0, and only the Esc that
        // follows cancels it.
        QCOMPARE(d.pages()->currentIndex(), 0);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.cancelled());
    }
}

// Supplies main() with a QApplication, which the widget tests need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstLinePickers)
#include "tst_linepickers.moc"
