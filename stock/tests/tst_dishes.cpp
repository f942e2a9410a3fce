/*
 * Exercises the dish catalogue rules from the bottom up: pinyin initials, category codes, saving
 * and deleting dishes, discount schemes and daily specials, with the last two followed into the
 * checkout's own calculation. The database tests share one pattern: take an engine from the data
 * row, open a TestCatalog on it, empty the catalogue tables, seed rows by plain inserts, then call
 * the function under test and read the tables back. Edits travel as PendingRow objects, whose
 * state tells a save what to do and whose key and state the save brings up to date. The remaining
 * tests work on values in memory and need no database.
 */
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "platform/logic/Gbk.h"
#include "stock/logic/DailySpecials.h"
#include "stock/logic/DiscountSchemes.h"
#include "stock/logic/Dishes.h"
#include "tableservice/logic/Checkout.h"
#include "tableservice/logic/Ordering.h"
#include "testsupport/TestCatalog.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;

namespace {

// Amounts are given as decimal text, so that a value such as 0.9 never passes through a binary
// floating point number on its way into Money.
Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// Inserts the row directly and returns its key, going round the code and name checks of
// saveDishCategory.
qint64 category(Db& db, const QString& code, const QString& name)
{
    return db.insertRow("B_ChuPinType", {{"ID", code}, {"TName", name}}, "Aut_ID");
}

// Inserts directly, so JianPin stays unfilled and no right is asked for. The dish has two priced
// units, 份 at 20 and 例 at 35, and an empty third; raw marks it as a material for recipes.
qint64 dishRow(Db& db, const QString& code, const QString& name, qint64 type, bool raw = false)
{
    return db.insertRow("B_ChuPin",
                        {{"C_ID", code}, {"C_Name", name}, {"B_ChuPinTypeAut_ID", type}, {"isMertic", int(raw)},
                         {"Unit1", QStringLiteral("份")}, {"UPrice1", m("20").toVariant()},
                         {"Unit2", QStringLiteral("例")}, {"UPrice2", m("35").toVariant()},
                         {"Unit3", QString()}, {"UPrice3", m("0").toVariant()}},
                        "Aut_ID");
}

// A new dish's row as the editor holds it before the first save.
PendingRow newDish(const QString& code, const QString& name, qint64 type)
{
    PendingRow p;
    // The Inserted state makes saveDish add a row instead of updating one. The key is left alone
    // here and is filled in by that save.
    p.state = PendingRow::State::Inserted;
    p.values = {{"C_ID", code}, {"C_Name", name}, {"JianPin", QString()}, {"B_ChuPinTypeAut_ID", type}};
    return p;
}

// Turns a refusal into its text and success into an empty string, so one comparison covers both
// outcomes. Only core::UserError is caught here; an exception of an unrelated type goes on and
// fails the test.
QString userError(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const core::UserError& e) {
        return e.text();
    }
    return {};
}

// Lets later counts speak only of rows the test itself added. disFA is not among these tables, so
// the scheme tests find their schemes by key.
void clearCatalogue(Db& db)
{
    for (const char* t : {"B_ChuPin", "B_ChuPinType", "B_ChuPinBOM", "B_ChuPinJGWay", "disFADetail", "B_MRTJ"})
        db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

} // namespace

// QtTest runs a slot once for each row added by the slot of the same name ending in _data, and
// just once where there is no such slot.
class TstDishes : public QObject
{
    Q_OBJECT
private slots:
    void pinyin_data();
    void pinyin();
    void pinyinOfBytes_data();
    void pinyinOfBytes();
    void fillPinyinWritesEveryDish_data() { testsupport::engineRows(); }
    void fillPinyinWritesEveryDish();
    void categoryChecks_data();
    void categoryChecks();
    void dishFilters();
    void dishSaveNeedsCategoryAndRight_data() { testsupport::engineRows(); }
    void dishSaveNeedsCategoryAndRight();
    void dishWithLinesThenNext_data() { testsupport::engineRows(); }
    void dishWithLinesThenNext();
    void dishEditedOnTwoStations_data() { testsupport::engineRows(); }
    void dishEditedOnTwoStations();
    void dishOnABillIsNotDeleted_data() { testsupport::engineRows(); }
    void dishOnABillIsNotDeleted();
    void pickerModes_data() { testsupport::engineRows(); }
    void pickerModes();

    void factorChecks_data();
    void factorChecks();
    void importTwiceThenSetAll_data() { testsupport::engineRows(); }
    void importTwiceThenSetAll();
    void usedSchemesAreNotDeleted_data() { testsupport::engineRows(); }
    void usedSchemesAreNotDeleted();
    void schemeAppliedByTheCheckout_data() { testsupport::engineRows(); }
    void schemeAppliedByTheCheckout();

    void newSpecialDefaults();
    void specialDishAndUnits();
    void specialsListed_data() { testsupport::engineRows(); }
    void specialsListed();
    void sundaySpecial();
};

void TstDishes::pinyin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("full");    // PinyinInitials ("生成简拼")
    QTest::addColumn<QString>("basic");   // PinyinInitialsBasic (the editor's save)
    // 参 is read as C by the basic function, while the full one makes an exception and gives S. The
    // same dish can therefore have different initials depending on which function filled them in.
    QTest::newRow("level 1, the shen exception") << QStringLiteral("海参") << "HS" << "HC";
    // The full version copies one-byte characters in upper case, so 500ml becomes 500ML. The basic
    // version drops all five of them and keeps only K and L.
    QTest::newRow("one-byte characters kept") << QStringLiteral("可乐500ml") << "KL500ML" << "KL";
    QTest::newRow("level 2") << QStringLiteral("鳜鱼") << "GY" << "Y";         // 鳜 F6 A5
    QTest::newRow("boundaries") << QStringLiteral("啊薄才") << "ABC" << "ABC"; // B0A1 B1A1 B2C5
    // A two-byte character outside GB2312 yields no letter in either version. What is left is the
    // one-byte a, which becomes A in the full version and disappears in the basic one.
    QTest::newRow("GBK beyond GB2312") << QStringLiteral("丂a") << "A" << "";   // 丂 81 40
    QTest::newRow("empty") << QString() << "" << "";
}

void TstDishes::pinyin()
{
    QFETCH(QString, name);
    QFETCH(QString, full);
    QFETCH(QString, basic);
    QCOMPARE(PinyinInitials(name), full);
    QCOMPARE(PinyinInitialsBasic(name), basic);
}

void TstDishes::pinyinOfBytes_data()
{
    // Raw bytes are fed in here because the rows need broken pairs, such as a lead byte with no
    // trail, that text would not normally supply. The length is passed to QByteArray explicitly.
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QByteArray>("initials");
    // B0 holds the A/B boundary (B0C5): its trail byte must be a GB2312 one.
    QTest::newRow("boundary lead, bad trail") << QByteArray("\xB0\x41x", 3) << QByteArray("X");
    QTest::newRow("boundary lead, good trail") << QByteArray("\xB0\xC5", 2) << QByteArray("B");
    // BA lies wholly inside H: any trail byte gives H.
    QTest::newRow("inner lead, any trail") << QByteArray("\xBA\x41", 2) << QByteArray("H");
    // A lead byte at the very end has no partner to form a pair with. It is copied unchanged, and
    // reading must stop there instead of going past the end.
    QTest::newRow("single final byte") << QByteArray("a\xB0", 2) << QByteArray("A\xB0", 2);
    // With a trail byte of 0x41 the level 2 pair is skipped as a whole: it gives no letter, and
    // the 0x41 does not come out as an A of its own.
    QTest::newRow("level 2, bad trail") << QByteArray("\xF6\x41", 2) << QByteArray();
    QTest::newRow("last level-2 character") << QByteArray("\xF7\xFE", 2) << QByteArray("Z");   // 齄
}

void TstDishes::pinyinOfBytes()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QByteArray, initials);
    QCOMPARE(pinyinInitialsOfGbk(gbk), initials);
}

void TstDishes::fillPinyinWritesEveryDish()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    const qint64 t = category(db, "01", QStringLiteral("热菜"));
    dishRow(db, "1", QStringLiteral("海参"), t);
    dishRow(db, "2", QStringLiteral("可乐500ml"), t);
    int steps = 0;
    // The return value is the number of dishes written, and the callback runs once for each of
    // them, so a caller can move a progress bar. The stored initials are those of the full
    // version, with digits and letters kept.
    QCOMPARE(fillDishPinyin(db, [&] { ++steps; }), 2);
    QCOMPARE(steps, 2);
    QCOMPARE(db.scalar("SELECT JianPin FROM B_ChuPin WHERE C_ID = '1'").toString(), QStringLiteral("HS"));
    QCOMPARE(db.scalar("SELECT JianPin FROM B_ChuPin WHERE C_ID = '2'").toString(), QStringLiteral("KL500ML"));
}

void TstDishes::categoryChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("editCode");   // the category opened ("" adds one)
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");    // "" saved
    // Each case is repeated for the engines; the row helper supplies the engine column, so the
    // values streamed here start at editCode.
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("empty code") << "" << "" << QStringLiteral("汤") << QStringLiteral("编号内容不能为空!");
        row("three characters") << "" << "011" << QStringLiteral("汤") << QStringLiteral("编号长度应该是偶数位！");
        // Both the code and the name are wrong here. The message expected is the one on length,
        // which fixes the order of the checks: code first, then name.
        row("odd before empty name") << "" << "0" << "" << QStringLiteral("编号长度应该是偶数位！");
        row("empty name") << "" << "03" << "" << QStringLiteral("出品类别内容不能为空!");
        row("existing code") << "" << "01" << QStringLiteral("汤") << QStringLiteral("编号已经存在!");
        row("new code") << "" << "0101" << QStringLiteral("川菜") << "";
        // The duplicate check must leave out the category being edited, otherwise no category
        // could be renamed without changing its code as well.
        row("edit keeps its code") << "01" << "01" << QStringLiteral("热菜类") << "";
        row("edit to another's code") << "01" << "02" << QStringLiteral("热菜") << QStringLiteral("编号已经存在!");
    });
}

void TstDishes::categoryChecks()
{
    QFETCH(QString, engine);
    QFETCH(QString, editCode);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    category(db, "01", QStringLiteral("热菜"));
    category(db, "02", QStringLiteral("凉菜"));
    // An empty code gives a blank category with no key, and an existing code gives the stored one
    // with its key. The next check ties the two together, because the key decides later between
    // adding and updating.
    DishCategory c = readDishCategory(db, editCode);
    QCOMPARE(c.key > 0, !editCode.isEmpty());
    c.ID = code;
    c.TName = name;
    // A case that should save has an empty refusal, and userError returns an empty string when
    // nothing is thrown, so this line serves accepted and refused rows alike.
    QCOMPARE(userError([&] { saveDishCategory(db, c); }), refusal);
    const int rows = db.scalar("SELECT COUNT(*) FROM B_ChuPinType").toInt();
    if (!refusal.isEmpty()) {
        QCOMPARE(rows, 2);
        return;
    }
    // The two seeded categories become three when one is added and stay two when one is edited.
    QCOMPARE(rows, editCode.isEmpty() ? 3 : 2);
    // Reads back by c.key, which the save must also have set for a newly added category; otherwise
    // this finds no row to compare.
    const core::Row saved = *db.one("SELECT ID, TName, CBOrder, isMertic FROM B_ChuPinType WHERE Aut_ID = :k", {{":k", c.key}});
    QCOMPARE(saved.text("ID"), code);
    QCOMPARE(saved.text("TName"), name);
    QCOMPARE(saved.value("CBOrder").toInt(), 0);
    QCOMPARE(saved.flag("isMertic"), false);
}

void TstDishes::dishFilters()
{
    // 全部 maps to an empty column name, meaning that the list is not filtered at all. The other
    // captions each name the flag column to filter on.
    QCOMPARE(dishFilterColumn(QStringLiteral("全部")), QString());
    QCOMPARE(dishFilterColumn(QStringLiteral("不参与最低消费")), QStringLiteral("isCYZDJ"));
    QCOMPARE(dishFilterColumn(QStringLiteral("推介")), QStringLiteral("isTJ"));
    QCOMPARE(dishFilterColumn(QStringLiteral("库存")), QStringLiteral("isStore"));
    QCOMPARE(dishFilterColumn(QStringLiteral("原料")), QStringLiteral("isMertic"));
}

void TstDishes::dishSaveNeedsCategoryAndRight()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    const qint64 t = category(db, "01", QStringLiteral("饮料"));
    const qint64 sugar = dishRow(db, "Y1", QStringLiteral("白糖"), t, true);
    // The reference is copied out at once, since the list it is found in is a temporary that ends
    // with this statement.
    const DishRef material = *findDishByCode(loadDishRefs(db), "Y1");
    QCOMPARE(material.Aut_ID, sugar);

    // The first recipe line of a new dish writes the dish first: without the save right nothing.
    PendingRow dish = newDish("C1", QStringLiteral("可乐500ml"), t);
    // The recipe line is made with dish key 0, because the dish has no key until it is saved.
    // saveDish has to put the real key into CAut_ID, as the check on the stored line further down
    // shows.
    QList<PendingRow> recipe{recipeLine(0, material)}, notes;
    QVERIFY(!userError([&] { saveDish(db, 0, dish, recipe, notes); }).isEmpty());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPin WHERE C_ID = 'C1'").toInt(), 0);
    // A refused save must leave the row marked as new. The same object is saved again below with
    // the rights granted, and would not be inserted if its state had changed here.
    QCOMPARE(dish.state, PendingRow::State::Inserted);
    // Nor without a category.
    PendingRow lost = newDish("C2", QStringLiteral("无类"), 0);
    QVERIFY(!userError([&] { saveDish(db, 0xFFFF, lost, recipe, notes); }).isEmpty());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPin WHERE C_ID = 'C2'").toInt(), 0);

    // Dish and recipe are the very objects refused above, so this also shows that a failed attempt
    // can simply be repeated.
    saveDish(db, 0xFFFF, dish, recipe, notes);
    QVERIFY(dish.key > 0);
    QCOMPARE(dish.state, PendingRow::State::Unchanged);
    // Saving a dish uses the basic initials, hence KL, where fillDishPinyin would store KL500ML
    // for the same name.
    QCOMPARE(db.scalar("SELECT JianPin FROM B_ChuPin WHERE Aut_ID = :k", {{":k", dish.key}}).toString(), QStringLiteral("KL"));
    const core::Row line = *db.one("SELECT CAut_ID, B_ChuPinAut_ID, G_ID, G_Name, G_Unit, Amount FROM B_ChuPinBOM");
    QCOMPARE(line.integer("CAut_ID"), dish.key);
    QCOMPARE(line.integer("B_ChuPinAut_ID"), sugar);
    // The line takes its unit from the material's first unit, 份, and starts with an amount of 1.
    QCOMPARE(line.text("G_Unit"), QStringLiteral("份"));
    QCOMPARE(line.money("Amount"), m("1"));
}

void TstDishes::dishWithLinesThenNext()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    const qint64 t = category(db, "01", QStringLiteral("热菜"));
    dishRow(db, "Y1", QStringLiteral("猪肉"), t, true);
    dishRow(db, "Y2", QStringLiteral("辣椒"), t, true);
    // Loaded after both materials are inserted, because the list is a snapshot and would otherwise
    // lack them.
    const QList<DishRef> refs = loadDishRefs(db);
    const qint64 note = db.insertRow("B_JGWay", {{"J_ID", "01"}, {"JGWay", QStringLiteral("少辣")}, {"JPrice", m("2").toVariant()},
                                                 {"B_JGAut_ID", 5}}, "Aut_ID");
    const core::Row noteRow = *db.one("SELECT J_ID, JGWay, JPrice, B_JGAut_ID FROM B_JGWay WHERE Aut_ID = :k", {{":k", note}});

    PendingRow dish = newDish("C1", QStringLiteral("回锅肉"), t);
    // One raw material may stand twice in a recipe.
    QList<PendingRow> recipe{recipeLine(0, *findDishByCode(refs, "Y1")), recipeLine(0, *findDishByCode(refs, "Y2")),
                             recipeLine(0, *findDishByCode(refs, "Y1"))};
    QList<PendingRow> notes{noteLine(0, noteRow)};
    saveDish(db, 0xFFFF, dish, recipe, notes);
    // Three lines with only two different materials: the repeated Y1 is stored as a line of its
    // own, neither merged nor refused.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinBOM WHERE CAut_ID = :k", {{":k", dish.key}}).toInt(), 3);
    QCOMPARE(db.scalar("SELECT JGWay FROM B_ChuPinJGWay WHERE B_ChuPinAut_ID = :k", {{":k", dish.key}}).toString(),
             QStringLiteral("少辣"));
    QCOMPARE(readRecipeLines(db, dish.key).size(), 3);
    QCOMPARE(readNoteLines(db, dish.key).size(), 1);

    // The next dish starts empty: its save leaves the first dish's lines with it.
    PendingRow next = newDish("C2", QStringLiteral("鱼香肉丝"), t);
    QList<PendingRow> none, noNotes;
    saveDish(db, 0xFFFF, next, none, noNotes);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinBOM WHERE CAut_ID = :k", {{":k", dish.key}}).toInt(), 3);
    QCOMPARE(readRecipeLines(db, next.key).size(), 0);

    // A line deleted and the amount of another changed, saved with the dish.
    recipe = readRecipeLines(db, dish.key);
    // A deleted line stays in the list, only marked, until saveDish has removed it from the table.
    // The save then drops it from the list too, which is why two remain afterwards.
    recipe[0].state = PendingRow::State::Deleted;
    recipe[1].values.insert("Amount", m("0.25").toVariant());
    recipe[1].state = PendingRow::State::Updated;
    saveDish(db, 0xFFFF, dish, recipe, notes);
    QCOMPARE(recipe.size(), 2);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPinBOM WHERE CAut_ID = :k", {{":k", dish.key}}).toInt(), 2);
}

void TstDishes::dishEditedOnTwoStations()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // A second connection to the same database plays the other station.
    std::unique_ptr<Db> other = cat.openAnother();
    clearCatalogue(db);
    const qint64 t = category(db, "01", QStringLiteral("热菜"));
    const qint64 key = dishRow(db, "C1", QStringLiteral("回锅肉"), t);
    // Both stations read before either one writes, so both hold the old price of 20. The second
    // save must notice that the row no longer matches what was read.
    QList<PendingRow> here = readMasterRows(db, "B_ChuPin", QString::number(key));
    QList<PendingRow> there = readMasterRows(*other, "B_ChuPin", QString::number(key));
    QList<PendingRow> none, noNotes;
    // The price is changed in place after a search that ignores case, since the spelling of a
    // column name read from the database may differ. A plain insert under another spelling would
    // add a second entry and leave the old value standing.
    for (auto it = there[0].values.begin(); it != there[0].values.end(); ++it)
        if (it.key().compare("UPrice1", Qt::CaseInsensitive) == 0)
            it.value() = m("22").toVariant();
    there[0].state = PendingRow::State::Updated;
    saveDish(*other, 0xFFFF, there[0], none, noNotes);
    for (auto it = here[0].values.begin(); it != here[0].values.end(); ++it)
        if (it.key().compare("UPrice1", Qt::CaseInsensitive) == 0)
            it.value() = m("25").toVariant();
    here[0].state = PendingRow::State::Updated;
    // ConflictError is caught by its own type, so a refusal for some other reason would not pass
    // for the expected conflict.
    try {
        saveDish(db, 0xFFFF, here[0], none, noNotes);
        QFAIL("a dish changed meanwhile was overwritten");
    } catch (const core::ConflictError&) {
    }
    // The first save wins: 22 from the other station stays, and the 25 is not written.
    QCOMPARE(Money::fromVariant(db.scalar("SELECT UPrice1 FROM B_ChuPin WHERE Aut_ID = :k", {{":k", key}})), m("22"));
}

void TstDishes::dishOnABillIsNotDeleted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    const qint64 key = dishRow(db, "C1", QStringLiteral("回锅肉"), category(db, "01", QStringLiteral("热菜")));
    db.insertRow("XFDetail", {{"XFMasterAut_ID", 1}, {"B_ChuPinAut_ID", key}});
    // The refusal has to name what still uses the dish, here the bill line inserted above, and the
    // dish row must survive it.
    QVERIFY(userError([&] { deleteMasterRow(db, "B_ChuPin", key); }).contains(QStringLiteral("消费单")));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_ChuPin WHERE Aut_ID = :k", {{":k", key}}).toInt(), 1);
}

void TstDishes::pickerModes()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    const qint64 t = category(db, "01", QStringLiteral("热菜"));
    dishRow(db, "C1", QStringLiteral("回锅肉"), t);
    dishRow(db, "Y1", QStringLiteral("猪肉"), t, true);
    // A dish whose flag was never given must still be offered as a dish. It is therefore expected
    // in the second list and not among the raw materials.
    db.insertRow("B_ChuPin", {{"C_ID", "C2"}, {"C_Name", QStringLiteral("未标")}});   // isMertic not set
    QStringList raw, dishes;
    for (const core::Row& r : pickerRows(db, true))
        raw << r.text("C_ID");
    for (const core::Row& r : pickerRows(db, false))
        dishes << r.text("C_ID");
    QCOMPARE(raw, QStringList{"Y1"});
    // The comparison depends on order, so pickerRows must return the dishes by code although C2
    // was inserted last.
    QCOMPARE(dishes, (QStringList{"C1", "C2"}));
}

void TstDishes::factorChecks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0.9") << "0.9" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0.0001") << "0.0001" << true;
    QTest::newRow("8") << "8" << false;
    QTest::newRow("1.01") << "1.01" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("negative") << "-0.5" << false;
    QTest::newRow("text") << "八折" << false;
    QTest::newRow("empty") << "" << false;
}

void TstDishes::factorChecks()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(userError([&] { checkDiscountFactor(text); }).isEmpty(), accepted);
}

void TstDishes::importTwiceThenSetAll()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    category(db, "01", QStringLiteral("热菜"));
    category(db, "0101", QStringLiteral("川菜"));
    QList<PendingRow> schemes{newScheme()};
    schemes[0].values.insert("disName", QStringLiteral("会员"));
    saveSchemes(db, schemes);
    const qint64 scheme = schemes[0].key;
    QVERIFY(scheme > 0);
    // The import returns how many categories it added, and it adds only those the scheme does not
    // have yet. The first call adds 2, a repeat adds 0, and after one new category the next call
    // adds 1.
    QCOMPARE(importCategories(db, scheme), 2);
    QCOMPARE(importCategories(db, scheme), 0);
    category(db, "02", QStringLiteral("凉菜"));
    QCOMPARE(importCategories(db, scheme), 1);
    QList<PendingRow> factors = loadFactors(db, scheme);
    QCOMPARE(factors.size(), 3);
    // Factors come back in order of category code: 01, 0101, 02. Index 2 is therefore the category
    // imported last, and it starts at 1, meaning no discount.
    QCOMPARE(factors[0].values.value("ID").toString(), QStringLiteral("01"));
    QCOMPARE(Money::fromVariant(factors[2].values.value("Discount")), m("1"));

    // Changes the rows in memory only. The table still holds three factors of 1 until saveFactors
    // is called.
    setAllFactors(factors, checkDiscountFactor("0.9"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM disFADetail WHERE disFAAut_ID = :f AND Discount = 1", {{":f", scheme}}).toInt(), 3);
    // A factor typed as 8 is refused with the whole save.
    factors[1].values.insert("Discount", 8);
    // The row before the bad one is valid at 0.9, yet it must not be written either; the count of
    // three unchanged factors shows that the save is all or nothing.
    QVERIFY(!userError([&] { saveFactors(db, factors); }).isEmpty());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM disFADetail WHERE disFAAut_ID = :f AND Discount = 1", {{":f", scheme}}).toInt(), 3);
    factors[1].values.insert("Discount", m("0.9").toVariant());
    saveFactors(db, factors);
    for (const PendingRow& p : loadFactors(db, scheme))
        QCOMPARE(Money::fromVariant(p.values.value("Discount")), m("0.9"));

    // A scheme's amount factor of 8 is refused too.
    QList<PendingRow> again = loadSchemes(db);
    // Picks the scheme out by key, because loadSchemes may also return schemes that the catalogue
    // came with.
    for (PendingRow& p : again)
        if (p.key == scheme) {
            p.values.insert("discount", 8);
            p.state = PendingRow::State::Updated;
        }
    QVERIFY(!userError([&] { saveSchemes(db, again); }).isEmpty());

    // Deleting the scheme takes its factors with it.
    deleteScheme(db, scheme);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM disFADetail WHERE disFAAut_ID = :f", {{":f", scheme}}).toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM disFA WHERE Aut_ID = :f", {{":f", scheme}}).toInt(), 0);
}

void TstDishes::usedSchemesAreNotDeleted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    // The names are Chinese text in narrow literals, hence fromUtf8. The row is inserted directly,
    // without going through saveSchemes.
    const auto scheme = [&](const char* name) {
        return db.insertRow("disFA", {{"disName", QString::fromUtf8(name)}, {"discount", 1}}, "Aut_ID");
    };
    // Three schemes, each held in a different place: the system options, a customer and a points
    // level. A check that missed one of those places would let its scheme be deleted.
    const qint64 byDefault = scheme("默认"), byCustomer = scheme("客户"), byLevel = scheme("等级");
    db.exec("UPDATE S_Option SET disFAAut_ID = :f", {{":f", byDefault}});
    db.insertRow("B_Client", {{"C_ID", "K1"}, {"C_Name", QStringLiteral("张三")}, {"disFAAut_ID", byCustomer}});
    db.insertRow("B_ClientRecordRuleDetail", {{"disFAAut_ID", byLevel}, {"disName", QStringLiteral("等级")}});
    // Each refusal must name the place that holds the scheme, so that the user knows where to
    // release it.
    QVERIFY(userError([&] { deleteScheme(db, byDefault); }).contains(QStringLiteral("系统参数")));
    QVERIFY(userError([&] { deleteScheme(db, byCustomer); }).contains(QStringLiteral("客户")));
    QVERIFY(userError([&] { deleteScheme(db, byLevel); }).contains(QStringLiteral("积分等级")));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM disFA WHERE Aut_ID IN (:a, :b, :c)",
                       {{":a", byDefault}, {":b", byCustomer}, {":c", byLevel}})
                 .toInt(),
             3);
}

// Follows a factor from the scheme editor's functions to the bill: saved here, loaded with the
// bill by its number, and applied line by line by CalcBill.
void TstDishes::schemeAppliedByTheCheckout()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    const qint64 hot = category(db, "01", QStringLiteral("热菜"));
    const qint64 cold = category(db, "02", QStringLiteral("凉菜"));
    const qint64 a = dishRow(db, "C1", QStringLiteral("回锅肉"), hot);
    const qint64 b = dishRow(db, "C2", QStringLiteral("拍黄瓜"), cold);
    QList<PendingRow> schemes{newScheme()};
    schemes[0].values.insert("disName", QStringLiteral("热菜八折"));
    saveSchemes(db, schemes);
    const qint64 scheme = schemes[0].key;
    importCategories(db, scheme);
    QList<PendingRow> factors = loadFactors(db, scheme);
    // Index 0 is 热菜, since factors are ordered by category code. 凉菜 keeps the imported factor of 1
    // and serves as the control.
    factors[0].values.insert("Discount", m("0.8").toVariant());
    // The row was loaded from the table, so the change has to be marked for saveFactors to treat
    // it as an edit.
    factors[0].state = PendingRow::State::Updated;
    saveFactors(db, factors);

    const qint64 bill = db.insertRow("XFMaster", {{"BNo", "XF0001"}, {"X_Date", QDateTime(QDate(2026, 1, 5), QTime(12, 0))},
                                                  {"MNum", 2}, {"disFAAut_ID", scheme}, {"isFinish", 0}, {"Total", 0}},
                                     "Aut_ID");
    // Both lines are stored with a disCount of 1, so a rate of 0.8 in the result can only have
    // come from the scheme.
    for (qint64 d : {a, b})
        db.insertRow("XFDetail", {{"XFMasterAut_ID", bill}, {"B_ChuPinAut_ID", d}, {"disCount", 1},
                                  {"SPrice", m("10").toVariant()}, {"YPrice", m("10").toVariant()},
                                  {"DYPrice", m("10").toVariant()}, {"Amount", 1}, {"SongAmount", 0}, {"TuiAmount", 0},
                                  {"FeiAmount", 0}, {"AddPrice", 0}, {"JPrice", 0}, {"YTotal", 0}, {"Total", 0}});
    const std::optional<tableservice::CheckoutBill> loaded = tableservice::loadCheckoutBill(db, "XF0001");
    QVERIFY(loaded);
    const tableservice::CheckoutBill calc =
        tableservice::CalcBill(*loaded, tableservice::CheckoutOptions{}, QDateTime(QDate(2026, 1, 5), QTime(13, 0)));
    // Keyed by dish, so the check does not depend on the order in which the bill's lines are
    // loaded.
    QHash<qint64, Money> rates;
    for (const tableservice::CheckoutLine& l : calc.lines)
        rates.insert(l.B_ChuPinAut_ID, l.disCount);
    QCOMPARE(rates.value(a), m("0.8"));
    QCOMPARE(rates.value(b), m("1"));
}

void TstDishes::newSpecialDefaults()
{
    const QDate today(2026, 3, 2);
    // The day is passed in instead of being read from the clock, which keeps the result fixed: a
    // special begun on 2 March runs to 9 March.
    const PendingRow s = newSpecial(today);
    QCOMPARE(s.state, PendingRow::State::Inserted);
    QCOMPARE(s.values.value("BeginDate").toDate(), today);
    QCOMPARE(s.values.value("EndDate").toDate(), today.addDays(7));
    QCOMPARE(s.values.value("BeginTime").toDateTime().time(), QTime(6, 0));
    QCOMPARE(s.values.value("EndTime").toDateTime().time(), QTime(23, 59));
    QCOMPARE(s.values.value("isForever").toInt(), 1);
    // All seven weekdays start switched on, so a new special applies daily until some are cleared.
    for (int d = 1; d <= 7; ++d)
        QCOMPARE(s.values.value(QStringLiteral("Week%1").arg(d)).toInt(), 1);
    QCOMPARE(s.values.value("isDiscount").toInt(), 0);
    // The special price has no default. Null keeps "not entered yet" apart from a price of 0.
    QVERIFY(s.values.value("TPrice").isNull());
}

void TstDishes::specialDishAndUnits()
{
    DishRef d;
    d.Aut_ID = 9;
    d.C_ID = "C1";
    d.C_Name = QStringLiteral("啤酒");
    d.Unit1 = QStringLiteral("瓶");
    d.UPrice1 = m("8");
    d.Unit2 = QStringLiteral("打");
    d.UPrice2 = m("90");
    DishRef twin = d;
    twin.Aut_ID = 10;
    twin.C_ID = "C2";
    // The twin stands in the list twice, which makes the code C2 ambiguous while C1 stays unique.
    const QList<DishRef> dishes{d, twin, twin};
    PendingRow s = newSpecial(QDate(2026, 3, 2));
    QVERIFY(!TakeSpecialDish(s, dishes, "C2"));   // two dishes of that code
    QVERIFY(!TakeSpecialDish(s, dishes, "C9"));
    // Neither failed call may leave traces: the special still has no dish code.
    QVERIFY(s.values.value("C_ID").isNull());
    // A unique match fills in the dish key together with its first unit and that unit's price,
    // here 瓶 at 8.
    QVERIFY(TakeSpecialDish(s, dishes, "C1"));
    QCOMPARE(s.values.value("B_ChuPinAut_ID").toLongLong(), 9);
    QCOMPARE(s.values.value("Unit").toString(), QStringLiteral("瓶"));
    QCOMPARE(Money::fromVariant(s.values.value("SPrice")), m("8"));
    // Only units with a name are offered; the third is empty and is left out.
    QCOMPARE(FillSpecialUnits(s, dishes), (QStringList{QStringLiteral("瓶"), QStringLiteral("打")}));
    setSpecialUnit(s, dishes, QStringLiteral("打"));
    QCOMPARE(Money::fromVariant(s.values.value("SPrice")), m("90"));
    // The dish has no unit 箱, so the price falls to 0 instead of keeping the 90 of the unit chosen
    // before.
    setSpecialUnit(s, dishes, QStringLiteral("箱"));
    QCOMPARE(Money::fromVariant(s.values.value("SPrice")), m("0"));
}

void TstDishes::specialsListed()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    clearCatalogue(db);
    const QDate ref(2026, 3, 10);
    const qint64 dish = dishRow(db, "C1", QStringLiteral("啤酒"), category(db, "01", QStringLiteral("酒水")));
    const QList<DishRef> dishes = loadDishRefs(db);
    QList<PendingRow> specials;
    // Each special begins twenty days before the reference day, on 18 February, and its default
    // end is then replaced by the one given. It takes a dish because saveSpecials refuses a
    // special without one. The description goes into Memo, by which the lists below are compared.
    const auto add = [&](const char* code, bool active, QDate end) {
        PendingRow s = newSpecial(ref.addDays(-20));
        TakeSpecialDish(s, dishes, "C1");
        s.values.insert("Memo", QString::fromLatin1(code));
        s.values.insert("isForever", int(active));
        s.values.insert("EndDate", end.startOfDay());
        specials.append(s);
    };
    add("active, ends on the day", true, ref);
    add("active, ended the day before", true, ref.addDays(-1));
    add("inactive, ended", false, ref.addDays(-1));
    add("inactive, runs on", false, ref.addDays(3));
    saveSpecials(db, specials);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_MRTJ WHERE B_ChuPinAut_ID = :d", {{":d", dish}}).toInt(), 4);
    const auto memos = [&](SpecialsShown shown) {
        QStringList out;
        for (const PendingRow& p : loadSpecials(db, shown, ref))
            out << p.values.value("Memo").toString();
        // Sorted so that the comparison does not rest on the order loadSpecials returns.
        out.sort();
        return out;
    };
    QCOMPARE(memos(SpecialsShown::All).size(), 4);
    // Valid asks for active and not yet ended, with the last day still counting. Invalid asks for
    // inactive and ended. The two mixed cases, active but ended and inactive but running on,
    // therefore appear only under All.
    QCOMPARE(memos(SpecialsShown::Valid), QStringList{"active, ends on the day"});
    QCOMPARE(memos(SpecialsShown::Invalid), QStringList{"inactive, ended"});

    // A special without a dish is not saved; one deleted goes at once.
    QList<PendingRow> empty{newSpecial(ref)};
    QVERIFY(!userError([&] { saveSpecials(db, empty); }).isEmpty());
    // Uses the key that saveSpecials wrote back into the list. No further save follows, so the
    // next load must already show three.
    deleteSpecial(db, specials.first().key);
    QCOMPARE(loadSpecials(db, SpecialsShown::All, ref).size(), 3);
}

void TstDishes::sundaySpecial()
{
    const QDate sunday(2026, 3, 8);
    // Qt numbers the weekdays from Monday as 1 to Sunday as 7, matching Week1 to Week7. The check
    // guards the date on which the rest of the test relies.
    QCOMPARE(sunday.dayOfWeek(), 7);
    // Begins on Thursday 5 March and by default ends on the 12th, so both the Saturday and the
    // Sunday tried below lie inside the period.
    PendingRow s = newSpecial(sunday.addDays(-3));
    // Packs the special's values into a record, because the checkout reads a special as a database
    // row. The record is built anew on each call and s is captured by reference, so the change to
    // Week7 below takes effect.
    const auto inForce = [&](const QDateTime& at) {
        QSqlRecord rec;
        for (auto it = s.values.constBegin(); it != s.values.constEnd(); ++it) {
            QSqlField f(it.key(), it.value().metaType());
            f.setValue(it.value());
            rec.append(f);
        }
        return tableservice::specialInForce(core::Row(rec), at);
    };
    QVERIFY(inForce(QDateTime(sunday, QTime(12, 0))));
    s.values.insert("Week7", 0);
    // Clearing Week7 must switch off Sunday alone; the Saturday checks that follow show that the
    // other days are untouched.
    QVERIFY(!inForce(QDateTime(sunday, QTime(12, 0))));
    QVERIFY(inForce(QDateTime(sunday.addDays(-1), QTime(12, 0))));   // Saturday: Week6
    // The default hours run from 6:00 to 23:59. One minute before the start is outside, while the
    // closing minute itself still counts.
    QVERIFY(!inForce(QDateTime(sunday.addDays(-1), QTime(5, 59))));
    QVERIFY(inForce(QDateTime(sunday.addDays(-1), QTime(23, 59))));
}

// Runs without a GUI application object, as no widget is created in these tests.
QTEST_GUILESS_MAIN(TstDishes)
#include "tst_dishes.moc"
