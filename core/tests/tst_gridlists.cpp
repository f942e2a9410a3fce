/*
 * Checks the helpers around the grid lists: the category tree, the conditions made from tree nodes
 * and query panels, deletion, pick lists and pictures. Two kinds of input are kept apart
 * throughout. Names and hints from stored definitions end up in the SQL text, so they are checked
 * and refused with an exception when malformed, while typed text travels as a bound parameter.
 * Several tests therefore pass SQL fragments as input and then count rows or look for the table,
 * to show that nothing was executed. Most tests run once per engine; the hint parser and the
 * picture test need no such table.
 */
#include "core/logic/CategoryTree.h"
#include "core/logic/ListServices.h"
#include "core/logic/QueryPanel.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "testsupport/ScreenEnvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace core;

namespace {

// Only code and name are set. Aut_ID is left to the database, so tests read the keys back with
// typeKey.
void addTypes(Db& db, const QList<std::pair<QString, QString>>& types)
{
    for (const auto& [id, name] : types)
        db.exec("INSERT INTO B_ChuPinType (ID, TName) VALUES (:id, :n)", {{":id", id}, {":n", name}});
}

qint64 typeKey(Db& db, const QString& id)
{
    return db.scalar("SELECT Aut_ID FROM B_ChuPinType WHERE ID = :id", {{":id", id}}).toLongLong();
}

// Flattens a tree into lines, a parent before its children, with two spaces for each level. One
// list comparison then checks text, order and nesting together.
QStringList treeLines(QTreeWidgetItem* item, int depth = 0)
{
    QStringList out{QString(depth * 2, ' ') + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        out += treeLines(item->child(i), depth + 1);
    return out;
}

// The names are picked for the search tests: one holds a percent sign, one an underscore, one an
// apostrophe. A11 is the counterpart to A_1, as it would match too if the underscore worked as a
// wildcard.
void addDishes(Db& db)
{
    const QList<std::pair<QString, QString>> dishes{
        {"C01", QStringLiteral("宫保鸡丁")}, {"C02", QStringLiteral("100%果汁")}, {"C03", QStringLiteral("A_1套餐")},
        {"C04", QStringLiteral("A11套餐")},  {"C05", QStringLiteral("O'Brien 牛排")}};
    for (const auto& [id, name] : dishes)
        db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, UPrice1) VALUES (:id, :n, 10)", {{":id", id}, {":n", name}});
}

// Stores one field of a query panel. The ID is fixed to the name the test hands to
// BuildQueryPanel. Only the drop-down field passes the lookup table, key and list; the others
// leave them empty.
void addPanelField(Db& db, const QString& label, int control, const QString& hint, int order,
                   const QString& lookupTable = {}, const QString& key = {}, const QString& list = {})
{
    db.exec("INSERT INTO RepQuery (ID, SOrder, LName, ControlType, iWidth, Hint, fTableName, fKeyField, "
            "fListField, isShow) VALUES ('FrmBaseListChuPin', :o, :l, :c, 80, :h, :ft, :fk, :fl, 1)",
            {{":o", order}, {":l", label}, {":c", control}, {":h", hint}, {":ft", lookupTable}, {":fk", key},
             {":fl", list}});
}

} // namespace

// The slots ending in _data supply the rows for the test of the same name: the engines, or the
// hints to parse. The picture test has none and runs once.
class TstGridLists : public QObject
{
    Q_OBJECT
private slots:
    void typeTree_data() { testsupport::engineRows(); }
    void typeTree();
    void treeNodeConditions_data() { testsupport::engineRows(); }
    void treeNodeConditions();
    void conditionHints_data();
    void conditionHints();
    void queryPanelWithHostileText_data() { testsupport::engineRows(); }
    void queryPanelWithHostileText();
    void queryPanelWidgets_data() { testsupport::engineRows(); }
    void queryPanelWidgets();
    void deleteAndExists_data() { testsupport::engineRows(); }
    void deleteAndExists();
    void pickListsAndPictures();
};

void TstGridLists::typeTree()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    // 0201 is missing: 020101 belongs under 02, not under 0102.
    addTypes(env.db(), {{"01", QStringLiteral("热菜")}, {"0101", QStringLiteral("川菜")}, {"0102", QStringLiteral("粤菜")},
                        {"02", QStringLiteral("凉菜")}, {"020101", QStringLiteral("拌菜")}, {"0302", QStringLiteral("孤儿")}});
    QTreeWidget tree;
    FillTypeTree(&tree, "B_ChuPinType", "ID", "TName", true);
    QCOMPARE(tree.toolTip(), "B_ChuPinType");
    QCOMPARE(tree.topLevelItemCount(), 1);
    // 0302 has no ancestor in the table, as neither 03 nor anything shorter that it starts with
    // exists, so it hangs directly under the root.
    QCOMPARE(treeLines(tree.topLevelItem(0)),
             QStringList({"全部", "  [01]热菜", "    [0101]川菜", "    [0102]粤菜", "  [02]凉菜", "    [020101]拌菜",
                          "  [0302]孤儿"}));

    // The same tree is filled again, and the old nodes must be gone. With the flag off the nodes
    // are one flat level without codes. The filter's value is bound, and 01% takes 01, 0101 and
    // 0102.
    FillTypeTree(&tree, "B_ChuPinType", "ID", "TName", false, "ID LIKE :p", {{":p", "01%"}});
    QCOMPARE(treeLines(tree.topLevelItem(0)), QStringList({"全部", "  热菜", "  川菜", "  粤菜"}));

    // Names from stored definitions are checked before they reach the statement.
    QVERIFY_THROWS_EXCEPTION(DbError, FillTypeTree(&tree, "B_ChuPinType; DROP TABLE B_ChuPin", "ID", "TName", true));
    QVERIFY_THROWS_EXCEPTION(DbError, FillTypeTree(&tree, "B_ChuPinType", "ID", "TName, (SELECT 1)", true));
    // The refused table name carried a DROP for this table, so it still being there shows that no
    // part of the text ran.
    QVERIFY(env.db().hasTable("B_ChuPin"));
}

void TstGridLists::treeNodeConditions()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    addTypes(env.db(), {{"01", QStringLiteral("热菜")}, {"0101", QStringLiteral("川菜")}, {"0102", QStringLiteral("粤菜")},
                        {"02", QStringLiteral("凉菜")}, {"0_", QStringLiteral("怪码")}});
    const QString k01 = QString::number(typeKey(env.db(), "01"));
    const QString k0101 = QString::number(typeKey(env.db(), "0101"));
    const QString k0102 = QString::number(typeKey(env.db(), "0102"));
    // Turns a flat result into a text no condition can equal. Otherwise a flat node and an empty
    // condition would look the same in the checks below.
    auto keys = [](const CategoryCondition& c) {
        return c.isFlat() ? QStringLiteral("flat!") : c.keys;
    };
    // A node stands for its category and all those whose code starts with its own. 01 thus takes
    // in 0101 and 0102, and each adds one comparison of the table's key column.
    QCOMPARE(keys(TreeNodeToWhere(QStringLiteral("[01]热菜"), "B_ChuPinType")),
             QString("B_ChuPinTypeAut_ID=%1 or B_ChuPinTypeAut_ID=%2 or B_ChuPinTypeAut_ID=%3").arg(k01, k0101, k0102));
    QCOMPARE(keys(TreeNodeToWhere(QStringLiteral("[0102]粤菜"), "B_ChuPinType")), "B_ChuPinTypeAut_ID=" + k0102);
    // "_" in a code is a character, not a wildcard: [0_] does not take 01 or 02.
    QCOMPARE(keys(TreeNodeToWhere(QStringLiteral("[0_]怪码"), "B_ChuPinType")),
             "B_ChuPinTypeAut_ID=" + QString::number(typeKey(env.db(), "0_")));
    // An unknown code gives no keys, just like the root node below, and neither of them counts as
    // flat.
    QCOMPARE(keys(TreeNodeToWhere(QStringLiteral("[09]无"), "B_ChuPinType")), "");
    QCOMPARE(keys(TreeNodeToWhere(QStringLiteral("全部"), "B_ChuPinType")), "");
    // A flat node's text never reaches the keys' condition: it comes back only as a value,
    // however it is written.
    for (const QString& typed : {QStringLiteral("热菜"), QStringLiteral("1=1 or 1"), QStringLiteral("x'); DROP TABLE B_ChuPin; --")}) {
        const CategoryCondition c = TreeNodeToWhere(typed, "B_ChuPinType");
        QVERIFY(c.isFlat());
        QVERIFY(c.keys.isEmpty());
        QCOMPARE(c.flatText.toString(), typed);
    }
    // Adds a category whose name really is this text. Read as SQL it would be true for each row;
    // bound as a value it finds exactly one.
    env.db().exec("INSERT INTO B_ChuPinType (ID, TName) VALUES (NULL, :n)", {{":n", QStringLiteral("1=1 or 1")}});
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM B_ChuPinType WHERE TName = :t",
                             {{":t", TreeNodeToWhere(QStringLiteral("1=1 or 1"), "B_ChuPinType").flatText}}).toInt(), 1);

    // The root comes back as its own text, not as a key. A node with a code is looked up by that
    // code, a flat one by its name; an empty field name or a code that is not found gives an empty
    // text.
    QCOMPARE(TreeNodeToAutID(QStringLiteral("全部"), "B_ChuPinType", "ID"), QStringLiteral("全部"));
    QCOMPARE(TreeNodeToAutID(QStringLiteral("[0101]川菜"), "B_ChuPinType", "ID"), k0101);
    QCOMPARE(TreeNodeToAutID(QStringLiteral("粤菜"), "B_ChuPinType", "TName"), k0102);
    QCOMPARE(TreeNodeToAutID(QStringLiteral("[0101]川菜"), "B_ChuPinType", ""), "");
    QCOMPARE(TreeNodeToAutID(QStringLiteral("[0909]无"), "B_ChuPinType", "ID"), "");

    // The condition selects the dishes of the category and its sub-categories.
    env.db().exec("INSERT INTO B_ChuPin (C_ID, B_ChuPinTypeAut_ID) VALUES ('a', :k1), ('b', :k2), ('c', :k3)",
                  {{":k1", k0101.toLongLong()}, {":k2", typeKey(env.db(), "02")}, {":k3", k0102.toLongLong()}});
    // The condition is a bare chain joined by "or". It stands alone after WHERE here; next to an
    // AND it would need brackets, since AND binds more tightly.
    const QString where = TreeNodeToWhere(QStringLiteral("[01]热菜"), "B_ChuPinType").keys;
    // Dishes a and c lie under 0101 and 0102, and b under 02. No dish hangs on 01 itself, so both
    // hits come from the sub-categories.
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM B_ChuPin WHERE " + where).toInt(), 2);
}

// A hint is one column, one operator, an optional opening quote with a percent sign, and then the
// label after 【. Only what stands before the label can reach the SQL, so anything beyond that form
// is refused.
void TstGridLists::conditionHints_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("opening");
    // The operator is returned in capitals whatever its spelling, and the percent sign is kept
    // apart, to be put before the typed text later.
    QTest::newRow("like with opening") << "C_Name like '%【名称" << true << "C_Name" << "LIKE" << "%";
    QTest::newRow("like from the start") << "a.C_ID LIKE '【编号" << true << "a.C_ID" << "LIKE" << "";
    QTest::newRow("date from") << "X_Date>='【开始日期" << true << "X_Date" << ">=" << "";
    QTest::newRow("number equal") << "UPrice1 = 【价格" << true << "UPrice1" << "=" << "";
    QTest::newRow("not equal") << "isStop<>【停用" << true << "isStop" << "<>" << "";
    // Refused although its last part alone would be a valid hint: the whole text has to fit, not
    // just its end.
    QTest::newRow("a second condition") << "C_Name='x' or 1=1 or C_Name=【名称" << false << "" << "" << "";
    QTest::newRow("a sub-select") << "C_ID in (select C_ID from B_User) and C_ID=【编号" << false << "" << "" << "";
    QTest::newRow("a comment") << "C_Name=--【名称" << false << "" << "" << "";
    QTest::newRow("a statement end") << "C_Name like '%'; DELETE FROM B_ChuPin; --【名称" << false << "" << "" << "";
    QTest::newRow("a function") << "lower(C_Name)=【名称" << false << "" << "" << "";
    QTest::newRow("no column") << "【名称" << false << "" << "" << "";
}

void TstGridLists::conditionHints()
{
    QFETCH(QString, hint);
    QFETCH(bool, accepted);
    // Rows that are refused leave the other columns empty, so the test returns before they are
    // read.
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(UserError, parseConditionHint(hint));
        return;
    }
    QFETCH(QString, column);
    QFETCH(QString, op);
    QFETCH(QString, opening);
    const ConditionPrefix p = parseConditionHint(hint);
    QCOMPARE(p.column, column);
    QCOMPARE(p.op, op);
    QCOMPARE(p.patternOpening, opening);
}

void TstGridLists::queryPanelWithHostileText()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    addDishes(env.db());
    // Builds the condition and runs it on the engine, so the checks speak about rows found and not
    // only about the wording of the SQL.
    auto count = [&](const QList<QueryInput>& in) {
        const SqlCondition c = QueryPanelToWhere(in);
        const QString sql = "SELECT COUNT(*) FROM B_ChuPin" + (c.isEmpty() ? QString() : " WHERE " + c.sql);
        return env.db().scalar(sql, c.params).toInt();
    };
    const QString like = QStringLiteral("C_Name like '%【名称");
    QCOMPARE(QueryPanelToWhere({}).sql, "");
    QCOMPARE(count({{QueryInput::Text, like, QString(), {}}}), 5);             // empty adds nothing
    QCOMPARE(count({{QueryInput::Text, like, QStringLiteral("鸡"), {}}}), 1);
    // Only 100%果汁 contains a percent sign. As a wildcard it would have matched all five dishes.
    QCOMPARE(count({{QueryInput::Text, like, "%", {}}}), 1);                   // a literal percent
    // A wildcard would match A11套餐 as well and give 2.
    QCOMPARE(count({{QueryInput::Text, like, "A_1", {}}}), 1);                 // "_" is no wildcard
    QCOMPARE(count({{QueryInput::Text, like, "O'Brien", {}}}), 1);
    QCOMPARE(count({{QueryInput::Text, like, "x' OR '1'='1", {}}}), 0);
    QCOMPARE(count({{QueryInput::Text, like, "'; DELETE FROM B_ChuPin; --", {}}}), 0);
    // The text searched for just before contained a DELETE; all five dishes must still be there.
    QCOMPARE(env.db().scalar("SELECT COUNT(*) FROM B_ChuPin").toInt(), 5);
    // This hint has no opening percent sign, so C0 must match from the start of the code, which it
    // does for C01 to C05.
    QCOMPARE(count({{QueryInput::Text, "C_ID like '【编号", "C0", {}},
                    {QueryInput::Number, "UPrice1=【价格", "10", {}},
                    {QueryInput::Number, "UPrice1>【价格", "0", {}}}),             // 0 adds nothing
             5);
    const SqlCondition c = QueryPanelToWhere({{QueryInput::Text, like, "鸡", {}},
                                              {QueryInput::Date, "X_Date>='【开始日期", QDate(2024, 1, 2), "2024-01-02"}});
    // The parameters are numbered in the order of the inputs. Only the LIKE term needs the ESCAPE
    // clause, which makes % and _ in typed text plain characters.
    QCOMPARE(c.sql, "C_Name LIKE :qp0 ESCAPE '!' and X_Date >= :qp1");
    // The caption is for people: it takes the label from the hint, and for the date the display
    // text given as the last member.
    QCOMPARE(c.caption, "【名称:鸡】【开始日期:2024-01-02】");
    // The typed text is harmless here; the hint alone is enough to refuse the input.
    QVERIFY_THROWS_EXCEPTION(UserError, QueryPanelToWhere({{QueryInput::Text, "1=1 or C_Name like '%【名称", "x", {}}}));
}

void TstGridLists::queryPanelWidgets()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    addDishes(env.db());
    addTypes(env.db(), {{"01", QStringLiteral("热菜")}, {"02", QStringLiteral("凉菜")}});
    // Puts one dish into a category, so that the name and the category chosen below have a row in
    // common.
    env.db().exec("UPDATE B_ChuPin SET B_ChuPinTypeAut_ID = :k WHERE C_ID = 'C01'", {{":k", typeKey(env.db(), "02")}});
    addPanelField(env.db(), QStringLiteral("名称"), 1, QStringLiteral("C_Name like '%【名称"), 0);
    addPanelField(env.db(), QStringLiteral("价格"), 2, QStringLiteral("UPrice1>=【价格"), 1);
    addPanelField(env.db(), QStringLiteral("日期"), 3, QStringLiteral("GQTime>='【日期"), 2);
    addPanelField(env.db(), QStringLiteral("类别"), 4, QStringLiteral("B_ChuPinTypeAut_ID=【类别"), 3, "B_ChuPinType",
                  "Aut_ID", "TName");
    // This control number gets a label but no editor, so the panel ends up with five labels and
    // four editors.
    addPanelField(env.db(), QStringLiteral("只标签"), 9, QString(), 4);

    QWidget panel;
    auto* button = new QPushButton(QStringLiteral("查询"), &panel);
    button->setObjectName("sbtQuery");
    // An editor left from an earlier panel. Its tooltip holds a valid hint and its text is filled,
    // so if it survived it would add a condition of its own.
    auto* stale = new QLineEdit(&panel);
    stale->setToolTip("C_ID=【旧");
    stale->setText("stale");
    BuildQueryPanel(&panel, "FrmBaseListChuPin");
    // Widgets released with deleteLater go only when the event loop runs, and the test has none.
    // This call carries out the pending deletions before the children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(panel.findChild<QPushButton*>("sbtQuery"));              // the buttons stay
    QCOMPARE(panel.findChildren<QLabel*>().size(), 5);
    // The editors are found by object name, edtQuery and a number counted from 0. A change to that
    // pattern breaks these lookups.
    auto* name = panel.findChild<QLineEdit*>("edtQuery0");
    auto* price = panel.findChild<QLineEdit*>("edtQuery1");
    auto* date = panel.findChild<QLineEdit*>("edtQuery2");
    auto* type = panel.findChild<QComboBox*>("edtQuery3");
    QVERIFY(name && price && date && type);
    QCOMPARE(name->width(), 80);
    QVERIFY(price->x() > name->x() + name->width());
    // Two categories give three entries, and as long as none is picked the field adds no
    // condition.
    QCOMPARE(type->count(), 3);
    QCOMPARE(QueryPanelToWhere(&panel).sql, "");                      // nothing filled; the date mask is empty

    name->insert(QStringLiteral("鸡"));
    type->setCurrentIndex(type->findText(QStringLiteral("凉菜")));
    const SqlCondition c = QueryPanelToWhere(&panel);
    QCOMPARE(c.sql, "C_Name LIKE :qp0 ESCAPE '!' and B_ChuPinTypeAut_ID = :qp1");
    // The drop-down shows the category's name, but its key is what gets compared. C01 is the only
    // dish that has both 鸡 in its name and this category.
    QCOMPARE(env.db().scalar("SELECT C_ID FROM B_ChuPin WHERE " + c.sql, c.params).toString(), "C01");
    QTest::keyClicks(price, "abc12.5");                                  // letters do not go in
    QCOMPARE(price->text(), "12.5");
    // Only digits are typed, since the input mask supplies the separators.
    QTest::keyClicks(date, "20240102");
    const SqlCondition all = QueryPanelToWhere(&panel);
    // The name and category set earlier still count, so all four editors now add one value each.
    // They follow the order of the fields, which puts the date at index 2.
    QCOMPARE(all.params.size(), 4);
    QCOMPARE(all.params[2].second.toDate(), QDate(2024, 1, 2));
    // The result does not matter here: a statement the engine cannot run would throw and fail the
    // test.
    env.db().scalar("SELECT COUNT(*) FROM B_ChuPin WHERE " + all.sql, all.params);   // runs on the engine
}

void TstGridLists::deleteAndExists()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::ScreenEnvironment env(engine);
    env.registerGridScreens();
    addTypes(env.db(), {{"01", QStringLiteral("热菜")}, {"02", QStringLiteral("凉菜")}});
    QVERIFY(ValueExists("B_ChuPinType", "TName", QStringLiteral("热菜")));
    // As part of the SQL this text would be true for any row; bound as a value it matches no name.
    QVERIFY(!ValueExists("B_ChuPinType", "TName", QStringLiteral("' OR 1=1 --")));
    QVERIFY_THROWS_EXCEPTION(DbError, ValueExists("B_ChuPinType", "1=1 OR TName", "x"));

    // The prompter hands out queued answers in turn, so each answer has to be queued before the
    // call that asks.
    env.prompter().queueConfirm(false);
    // Declining returns false and leaves the row in place, which the check below confirms.
    QVERIFY(!DeleteRecord("B_ChuPinType", "01"));
    QCOMPARE(env.prompter().questions, QStringList{QStringLiteral("是否要删除所选择的数据，请确认！")});
    QVERIFY(ValueExists("B_ChuPinType", "ID", "01"));
    env.prompter().queueConfirm(true);
    QVERIFY(DeleteRecord("B_ChuPinType", "01"));
    QVERIFY(!ValueExists("B_ChuPinType", "ID", "01"));
    QVERIFY(ValueExists("B_ChuPinType", "ID", "02"));
    // The yes is queued so that a refusal can only come from the table name and not from a
    // declined question.
    env.prompter().queueConfirm(true);
    QVERIFY_THROWS_EXCEPTION(DbError, DeleteRecord("B_ChuPinType WHERE 1=1 --", "02"));
    QVERIFY(ValueExists("B_ChuPinType", "ID", "02"));
}

void TstGridLists::pickListsAndPictures()
{
    testsupport::ScreenEnvironment env("sqlite");
    env.registerGridScreens();
    addDishes(env.db());
    // Has the same name as C01, so six dishes hold five different names.
    env.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('C06', :n)", {{":n", QStringLiteral("宫保鸡丁")}});
    QComboBox box;
    box.addItem("old");
    DataGrid grid;
    grid.setRows({"C_Name"}, {{QStringLiteral("x")}});
    // The combo box loses its old entry, and the grid column of the same name gets the same list.
    FillPickList("B_ChuPin", "C_Name", &box, &grid);
    QCOMPARE(box.count(), 5);                                         // distinct values only
    QVERIFY(box.findText("old") < 0);
    QCOMPARE(grid.pickList(0).size(), 5);

    // Pictures: picked into the folder under the record's key, replacing the one there.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // QImage shares its pixels until one copy is changed. The fill below gives blue its own, and
    // red stays red.
    QImage blue = red;
    blue.fill(Qt::blue);
    // The slash at the end is needed, because the checks put the file name straight after it.
    const QString folder = env.dir() + "/img/chupin/";
    red.save(env.dir() + "/red.bmp");
    blue.save(env.dir() + "/blue.bmp");
    QLabel picture;
    env.prompter().queueFile(env.dir() + "/red.bmp");
    PickPicture(folder, &picture, "17");
    QCOMPARE(env.filesAsked().last(), QStringLiteral("bmp图片 (*.bmp)"));
    // BMP stores the pixels without loss, so the colour can be compared exactly to tell which
    // picture lies in the folder.
    QCOMPARE(QImage(folder + "17.bmp").pixelColor(0, 0), QColor(Qt::red));
    env.prompter().queueFile(env.dir() + "/blue.bmp");
    PickPicture(folder, &picture, "17");
    QCOMPARE(QImage(folder + "17.bmp").pixelColor(0, 0), QColor(Qt::blue));
    PickPicture(folder, &picture, "17");                              // cancelled: nothing changes
    QCOMPARE(QImage(folder + "17.bmp").pixelColor(0, 0), QColor(Qt::blue));
    QLabel shown;
    LoadPicture(folder, &shown, "17");
    QCOMPARE(shown.pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
    LoadPicture(folder, &shown, "18");                               // missing: nothing
    // The key becomes part of a file name, so one with path parts must be refused instead of
    // leading out of the folder.
    QVERIFY_THROWS_EXCEPTION(UserError, LoadPicture(folder, &shown, "../../etc/passwd"));
}

// Builds the application object that the tree, panel and label widgets need.
QTEST_MAIN(TstGridLists)
#include "tst_gridlists.moc"
