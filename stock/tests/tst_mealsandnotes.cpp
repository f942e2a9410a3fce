/*
 * Tests the stock logic without screens: set meals and their lines, dishes moved between kitchen
 * departments, and cooking notes with their categories. Records are edited as PendingRow values
 * and written by save functions, which fill in a new row's key or throw; refusal() turns the throw
 * into a string to compare. Results are read back with SQL, by the read functions, or through the
 * ordering code that consumes set meals. A second connection plays another station: it changes
 * rows after this side has read them, and the stale save must then end in a conflict with nothing
 * written.
 */
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "stock/logic/CookingNotes.h"
#include "stock/logic/KitchenDepartments.h"
#include "stock/logic/SetMeals.h"
#include "tableservice/logic/Ordering.h"
#include "tableservice/logic/SetMealChoice.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace stock;
using core::Db;
using core::Money;

namespace {

// The save bit of the rights mask; 2 | 4 in the tests is a mask without it, which gives refusal
// 1064.
constexpr int kSave = 8;
const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0));

// What a refusal says: its message number, else its text.
QString refusal(const std::function<void()>& fn)
{
    // ConflictError is caught first, so that it reads as conflict even if it also counts as a
    // UserError. Other exceptions pass through and fail the test; an empty result means fn
    // finished.
    try {
        fn();
    } catch (const core::ConflictError&) {
        return QStringLiteral("conflict");
    } catch (const core::UserError& e) {
        return e.messageNumber().isEmpty() ? e.text() : e.messageNumber();
    }
    return {};
}

int count(Db& db, const QString& sql, const core::Params& p = {})
{
    return db.scalar(sql, p).toInt();
}

// Dereferences the search result, so the code has to exist; Catalogue provides M1, M2 and M3.
DishRef dish(Db& db, const QString& code)
{
    return *findDishByCode(loadDishRefs(db), code);
}

struct Catalogue
{
    // Empties the seven tables the tests count in or look up, then adds one category and three
    // dishes whose code is also their name. Unit1 is the unit a new set meal line takes over.
    explicit Catalogue(Db& db)
    {
        for (const char* t : {"B_ChuPin", "B_TaoCan", "B_TaoCanBOM", "B_TaoCanType", "B_DepartMentChuPin", "B_JG", "B_JGWay"})
            db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        type = db.insertRow("B_TaoCanType", {{"ID", "01"}, {"TName", QStringLiteral("午市")}}, "Aut_ID");
        for (const char* code : {"M1", "M2", "M3"})
            db.insertRow("B_ChuPin", {{"C_ID", code}, {"C_Name", code}, {"Unit1", QStringLiteral("份")}, {"Unit2", QStringLiteral("例")}});
    }
    qint64 type = 0;
};

// A new set meal of `portions` dishes saved as the editor saves it.
PendingRow newMeal(Db& db, qint64 type, const QString& portions)
{
    // saveSetMeal fills meal.key, which callers need for the lines, so the row is returned after
    // the save. The code comes from nextMasterCode at each call, so a second meal in the same test
    // asks for its own.
    PendingRow meal;
    meal.state = PendingRow::State::Inserted;
    meal.values = {{"T_ID", nextMasterCode(db, "B_TaoCan", "T_ID")}, {"TName", QStringLiteral("午餐")},
                   {"B_TaoCanTypeAut_ID", type}, {"TPrice", "38"}, {"CPAmount", portions}, {"isStop", 0}};
    saveSetMeal(db, kSave, meal);
    return meal;
}

// The line is tied to its meal first, then given its dish, then amount and isSel. An amount of 0
// makes the dish optional; mandatory sets isSel.
void addLine(Db& db, qint64 meal, const QString& code, const QString& amount, bool mandatory = false)
{
    PendingRow line = newSetMealLine(meal);
    setSetMealDish(line, dish(db, code));
    setPendingValue(line, "Amount", Money::parse(amount).toVariant());
    setPendingValue(line, "isSel", int(mandatory));
    saveSetMealLine(db, kSave, meal, line);
}

} // namespace

class TstMealsAndNotes : public QObject
{
    Q_OBJECT
private slots:
    void setMealTakenByOrdering_data() { testsupport::engineRows(); }
    void setMealTakenByOrdering();
    void setMealWritesRefused_data() { testsupport::engineRows(); }
    void setMealWritesRefused();
    void setMealOnBillKept_data() { testsupport::engineRows(); }
    void setMealOnBillKept();
    void dishesMovedBetweenKitchens_data() { testsupport::engineRows(); }
    void dishesMovedBetweenKitchens();
    void noteCategoriesAndNotes_data() { testsupport::engineRows(); }
    void noteCategoriesAndNotes();
};

// What the editor stores is what the ordering reads: lines making the set meal's number of
// dishes are taken whole, an optional line (Amount 0) waits for a choice.
void TstMealsAndNotes::setMealTakenByOrdering()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    Catalogue c(db);

    // Three dishes wanted, and the lines give 1 + 2 = 3, so nothing is left to choose.
    const PendingRow whole = newMeal(db, c.type, "3");
    QVERIFY(whole.key > 0);
    QVERIFY(!pendingValue(whole, "T_ID").toString().isEmpty());
    addLine(db, whole.key, "M1", "1");
    addLine(db, whole.key, "M2", "2");
    const core::Row wholeRow = *tableservice::findSetMeal(db, whole.key);
    const core::Rows lines = tableservice::loadSetMealComposition(db, whole.key);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].text("Unit"), QStringLiteral("份"));
    QVERIFY(!lines[0].flag("isSel"));
    QVERIFY(tableservice::SetMealChoice::ofKey(db, whole.key).servesEverything());
    tableservice::DishOrder order(tableservice::OrderBill{}, tableservice::OrderOptions{});
    order.addSetMeal(wholeRow, lines, kNow);
    // Two composition lines give three order lines: one more comes with the set meal, and M2 with
    // its amount 2 sits at index 2.
    QCOMPARE(order.lines().size(), 3);
    QCOMPARE(order.lines()[2].Amount, Money::fromInt(2));
    // One line short of the number of dishes: the ordering refuses it.
    QCOMPARE(refusal([&] { order.addSetMeal(wholeRow, {lines[1]}, kNow); }), QStringLiteral("1073"));

    // Two dishes wanted, but M1 fixes just 1. placeFixed() therefore leaves the sum at 1 of 2, and
    // choosing one optional dish brings it to 2.
    const PendingRow choice = newMeal(db, c.type, "2");
    addLine(db, choice.key, "M1", "1", true);
    addLine(db, choice.key, "M2", "0");
    addLine(db, choice.key, "M3", "0");
    tableservice::SetMealChoice pick = tableservice::SetMealChoice::ofKey(db, choice.key);
    QVERIFY(!pick.servesEverything());
    pick.placeFixed();
    QVERIFY(!pick.addsUp());
    pick.choose(1);                 // M3 of the optional M2, M3
    QVERIFY(pick.addsUp());
    order.addSetMeal(*tableservice::findSetMeal(db, choice.key), pick.chosen(), kNow);
    QCOMPARE(order.lines().last().C_ID, QStringLiteral("M3"));
}

// The set meal's save and each line's write: category and right first, and a line of a set
// meal deleted or changed meanwhile on another station refused.
void TstMealsAndNotes::setMealWritesRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    Catalogue c(db);

    // Each attempt below puts right what the one before was refused for: no category gives 1133,
    // then no save right gives 1064, and both leave the table empty.
    PendingRow meal;
    meal.state = PendingRow::State::Inserted;
    meal.values = {{"T_ID", "T9"}, {"TName", QStringLiteral("无类")}};
    QCOMPARE(refusal([&] { saveSetMeal(db, kSave, meal); }), QStringLiteral("1133"));
    meal.values.insert("B_TaoCanTypeAut_ID", c.type);
    QCOMPARE(refusal([&] { saveSetMeal(db, 2 | 4, meal); }), QStringLiteral("1064"));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM B_TaoCan"), 0);
    // Amounts as the editor holds them; saved again, the row is what was shown.
    meal.values.insert("CPAmount", QVariant::fromValue(Money::fromInt(2)));
    saveSetMeal(db, kSave, meal);
    meal.values.insert("TName", QStringLiteral("有类"));
    QCOMPARE(refusal([&] { saveSetMeal(db, kSave, meal); }), QString());

    PendingRow line = newSetMealLine(meal.key);
    QCOMPARE(refusal([&] { saveSetMealLine(db, kSave, meal.key, line); }), QStringLiteral("请为套餐内容选择出品"));
    setSetMealDish(line, dish(db, "M1"));
    QCOMPARE(refusal([&] { saveSetMealLine(db, 2 | 4, meal.key, line); }), QStringLiteral("1064"));
    setPendingValue(line, "Amount", Money::fromInt(-1).toVariant());
    QCOMPARE(refusal([&] { saveSetMealLine(db, kSave, meal.key, line); }), QStringLiteral("数量不可以小于 0"));
    setPendingValue(line, "Amount", Money::fromInt(1).toVariant());
    saveSetMealLine(db, kSave, meal.key, line);
    // A saved line carries its key and is Unchanged, so a later edit has to mark it Updated before
    // it is saved again.
    QVERIFY(line.key > 0);
    QCOMPARE(line.state, PendingRow::State::Unchanged);

    // Another station changes the line: this station's edit of it is refused.
    std::unique_ptr<Db> other = cat.openAnother();
    // This side still holds amount 1 while the table now has 2. The mismatch alone is enough to
    // refuse the edit, though it touches isSel and not the amount.
    other->exec("UPDATE B_TaoCanBOM SET Amount = 2 WHERE Aut_ID = :k", {{":k", line.key}});
    setPendingValue(line, "isSel", 1);
    line.state = PendingRow::State::Updated;
    QCOMPARE(refusal([&] { saveSetMealLine(db, kSave, meal.key, line); }), QStringLiteral("conflict"));
    QCOMPARE(count(db, "SELECT isSel FROM B_TaoCanBOM WHERE Aut_ID = :k", {{":k", line.key}}), 0);
    // The set meal deleted there: no line is added to it here.
    other->exec("DELETE FROM B_TaoCan WHERE Aut_ID = :k", {{":k", meal.key}});
    PendingRow late = newSetMealLine(meal.key);
    setSetMealDish(late, dish(db, "M2"));
    QCOMPARE(refusal([&] { saveSetMealLine(db, kSave, meal.key, late); }), QStringLiteral("conflict"));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM B_TaoCanBOM WHERE C_ID = 'M2'"), 0);
}

void TstMealsAndNotes::setMealOnBillKept()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    Catalogue c(db);
    // Two equal meals, so that the bill line alone decides: the sold one stays with its lines, the
    // other goes together with its lines.
    const PendingRow sold = newMeal(db, c.type, "1");
    addLine(db, sold.key, "M1", "1");
    const PendingRow unsold = newMeal(db, c.type, "1");
    addLine(db, unsold.key, "M1", "1");
    db.exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, Amount, B_TaoCanAut_ID) VALUES (1, 1, 'M1', 1, :k)",
            {{":k", sold.key}});

    QCOMPARE(refusal([&] { deleteMasterRow(db, "B_TaoCan", sold.key); }), QStringLiteral("套餐“午餐”已用于消费单，不可以删除"));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = :k", {{":k", sold.key}}), 1);
    deleteMasterRow(db, "B_TaoCan", unsold.key);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM B_TaoCan WHERE Aut_ID = :k", {{":k", unsold.key}}), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = :k", {{":k", unsold.key}}), 0);
}

void TstMealsAndNotes::dishesMovedBetweenKitchens()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    Catalogue c(db);
    const qint64 hot = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "01"}, {"DepCName", QStringLiteral("热菜间")}}, "Aut_ID");
    const qint64 bar = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "02"}, {"DepCName", QStringLiteral("水吧")}}, "Aut_ID");
    const qint64 cold = db.insertRow("B_DepartMentChuPin", {{"DepC_ID", "03"}, {"DepCName", QStringLiteral("凉菜间")}}, "Aut_ID");
    db.exec("UPDATE B_ChuPin SET B_DepartMentChuPinAut_ID = :k", {{":k", hot}});
    const qint64 m1 = dish(db, "M1").Aut_ID, m2 = dish(db, "M2").Aut_ID;
    // Asks the table each time and not the pending list, so a move shows up here after it is
    // saved.
    auto departmentOf = [&](qint64 d) {
        return db.scalar("SELECT B_DepartMentChuPinAut_ID FROM B_ChuPin WHERE Aut_ID = :k", {{":k", d}}).toLongLong();
    };

    const core::Rows departments = readKitchenDepartments(db);
    // The result is positions in departments, not keys: 0, 1, 2 for 全部 and 1 for 水吧, the second
    // row.
    QCOMPARE(kitchenDepartmentsOfNode(departments, QStringLiteral("全部")), (QList<int>{0, 1, 2}));
    QCOMPARE(kitchenDepartmentsOfNode(departments, QStringLiteral("水吧")), QList<int>{1});

    QList<PendingRow> dishes = readDishKitchens(db);
    QVERIFY(assignDishToKitchen(dishes, m1, bar));
    QVERIFY(!assignDishToKitchen(dishes, 999999, bar));
    QCOMPARE(refusal([&] { saveDishKitchens(db, 2 | 4, dishes); }), QStringLiteral("1064"));
    QCOMPARE(departmentOf(m1), hot);
    // The same list is saved again: the refused attempt lost none of its pending moves.
    saveDishKitchens(db, kSave, dishes);
    QCOMPARE(departmentOf(m1), bar);

    // Moved elsewhere on another station since this set was read: refused, nothing written.
    std::unique_ptr<Db> other = cat.openAnother();
    other->exec("UPDATE B_ChuPin SET B_DepartMentChuPinAut_ID = :d WHERE Aut_ID = :k", {{":d", cold}, {":k", m2}});
    // The set is saved as a whole. The move of m1 from bar to hot would be fine by itself, but m2
    // was moved to cold elsewhere, so both are refused and m1 stays in bar.
    QVERIFY(assignDishToKitchen(dishes, m1, hot));
    QVERIFY(assignDishToKitchen(dishes, m2, bar));
    QCOMPARE(refusal([&] { saveDishKitchens(db, kSave, dishes); }), QStringLiteral("conflict"));
    QCOMPARE(departmentOf(m1), bar);
    QCOMPARE(departmentOf(m2), cold);
    // A department deleted there takes no dish here.
    dishes = readDishKitchens(db);
    // The list was read just before, so the dish itself is current; what has vanished is the
    // target department.
    other->exec("DELETE FROM B_DepartMentChuPin WHERE Aut_ID = :k", {{":k", hot}});
    QVERIFY(assignDishToKitchen(dishes, m1, hot));
    QCOMPARE(refusal([&] { saveDishKitchens(db, kSave, dishes); }), QStringLiteral("conflict"));
    QCOMPARE(departmentOf(m1), bar);
}

void TstMealsAndNotes::noteCategoriesAndNotes()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    Catalogue c(db);

    QList<PendingRow> categories{newNoteCategory(), newNoteCategory()};
    setPendingValue(categories[0], "J_ID", "01");
    QCOMPARE(refusal([&] { saveNoteCategories(db, categories); }), QStringLiteral("备注类别不能为空"));
    setPendingValue(categories[0], "JGTYPE", QStringLiteral("口味"));
    setPendingValue(categories[1], "J_ID", "02");
    setPendingValue(categories[1], "JGTYPE", QStringLiteral("做法"));
    saveNoteCategories(db, categories);
    // The save writes the new keys into the list, and the notes need them as their category.
    const qint64 taste = categories[0].key, way = categories[1].key;

    QList<PendingRow> notes{newCookingNote(taste)};
    QCOMPARE(Money::fromVariant(pendingValue(notes[0], "JPrice")), Money());
    setPendingValue(notes[0], "JGWay", QStringLiteral("少辣"));
    saveCookingNotes(db, taste, notes);
    QCOMPARE(readCookingNotes(db, taste).size(), 1);
    QVERIFY(readCookingNotes(db, way).isEmpty());
    // Key 0 matches no category and gives an empty list, not an error.
    QVERIFY(readCookingNotes(db, 0).isEmpty());

    // A category with notes stays; one without goes at once.
    QCOMPARE(refusal([&] { deleteNoteCategory(db, taste); }), QStringLiteral("1072"));
    deleteNoteCategory(db, way);
    QCOMPARE(readNoteCategories(db).size(), 1);

    // The same note edited on two stations: the second is refused, the first stays.
    std::unique_ptr<Db> otherDb = cat.openAnother();
    // Both sides read before either writes, so they start from the same row. They then change
    // different fields, and the second save is still refused: a change to another field of the row
    // is enough.
    QList<PendingRow> here = readCookingNotes(db, taste);
    QList<PendingRow> there = readCookingNotes(*otherDb, taste);
    setPendingValue(there[0], "JPrice", Money::fromInt(2).toVariant());
    there[0].state = PendingRow::State::Updated;
    saveCookingNotes(*otherDb, taste, there);
    setPendingValue(here[0], "JGWay", QStringLiteral("微辣"));
    here[0].state = PendingRow::State::Updated;
    QCOMPARE(refusal([&] { saveCookingNotes(db, taste, here); }), QStringLiteral("conflict"));
    QCOMPARE(db.scalar("SELECT JGWay FROM B_JGWay").toString(), QStringLiteral("少辣"));
    QCOMPARE(Money::fromVariant(db.scalar("SELECT JPrice FROM B_JGWay")), Money::fromInt(2));
}

// No widgets are used, so the application is made without a GUI.
QTEST_GUILESS_MAIN(TstMealsAndNotes)
#include "tst_mealsandnotes.moc"
