/*
 * Drives the discount scheme screen and the specials screen with simulated keys and clicks, then
 * checks what the forms show against what the database holds. Env comes first in both tests,
 * because it clears and seeds the tables that the form then works on. The steps of a test build on
 * one another: the scheme stored by the import is the one later repriced, made the default and
 * kept from deletion. Dialog answers are armed before the press that opens the dialog, since
 * nothing after that press runs while the dialog is up.
 */
#include "core/logic/Money.h"
#include "core/screens/DataGrid.h"
#include "core/screens/RegisterScreens.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBOMSelChuPin.h"
#include "stock/screens/UBaseDisFA.h"
#include "stock/screens/UBaseMRTJ.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace stock;
using testsupport::press;

namespace {

const testsupport::MessageTexts kMessages = {{"1064", "你没有操作此功能的权限！"}, {"1042", "保存成功！"},
                                             {"1037", "保存失败！"},           {"1038", "是否删除？"},
                                             {"1032", "删除失败！"},           {"1029", "保存完成！"},
                                             {"1030", "保存出错！"}};

// Sets up one test run: the screens are registered, four tables are emptied and a small menu is
// inserted, all before the test builds its form.
struct Env
{
    explicit Env(const QString& engine) : env(engine, kMessages)
    {
        core::registerScreens();
        env.registerGridScreens();
        stock::registerScreens();
        core::Db& db = env.db();
        // Emptied so that exact counts hold later, such as no specials at the start and two factor
        // rows after an import.
        for (const char* t : {"B_ChuPin", "B_ChuPinType", "disFADetail", "B_MRTJ"})
            db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // The returned key links the beer row below to this type. The two types seeded here match
        // the two factor rows expected after an import.
        const qint64 hot = db.insertRow("B_ChuPinType", {{"ID", "01"}, {"TName", QStringLiteral("热菜")}}, "Aut_ID");
        db.insertRow("B_ChuPinType", {{"ID", "02"}, {"TName", QStringLiteral("酒水")}}, "Aut_ID");
        // Two units with clearly different prices, 8 and 90, let the specials test see from the
        // price alone that the unit has changed.
        db.insertRow("B_ChuPin", {{"C_ID", "B1"}, {"C_Name", QStringLiteral("啤酒")}, {"B_ChuPinTypeAut_ID", hot},
                                  {"Unit1", QStringLiteral("瓶")}, {"UPrice1", 8}, {"Unit2", QStringLiteral("打")},
                                  {"UPrice2", 90}});
    }
    testsupport::ScreenEnvironment env;
};

// A visible column whose header equals its field name, ignoring case, has no caption of its own
// and fails with that name. A failed check returns from this helper only; the calling test is
// marked failed but runs on.
void checkCaptions(core::DataGrid* g)
{
    int shown = 0;
    for (const core::GridColumnState& s : g->columnStates()) {
        if (!s.visible)
            continue;
        ++shown;
        const QString header = g->model()->headerData(g->logicalColumn(s.field), Qt::Horizontal).toString();
        QVERIFY2(header.compare(s.field, Qt::CaseInsensitive) != 0, qPrintable(s.field));
    }
    // Without this a grid with no visible columns would pass, as the loop would have compared
    // nothing.
    QVERIFY(shown > 0);
}

// Call it before the press that opens the input dialog. The text is captured by value because the
// lambda runs after this function has returned.
void answerInput(const QString& text)
{
    testsupport::whenModal([text](QDialog* d) {
        auto* box = d->findChild<QLineEdit*>();
        QVERIFY(box);
        // Typed keys are added to whatever the box already holds, so a preset value has to go
        // first.
        box->clear();
        testsupport::typeKeys(box, text);
        QTest::keyClick(d, Qt::Key_Return);
    });
}

} // namespace

class TstPricingScreens : public QObject
{
    Q_OBJECT
private slots:
    void schemeImportedSetAndSaved_data() { testsupport::engineRows(); }
    void schemeImportedSetAndSaved();
    void specialPickedAndSaved_data() { testsupport::engineRows(); }
    void specialPickedAndSaved();
};

// Follows one new scheme through import, a factor for all rows, saving, a refused factor, a
// refused deletion and a refused add.
void TstPricingScreens::schemeImportedSetAndSaved()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    TFrmBaseDisFA form;
    form.setRightsMask(2 | 4 | 8 | 16);
    form.show();
    // Env does not empty the scheme table, so the test compares with the count found here instead
    // of a fixed number.
    const int schemes = form.schemes().size();
    press(&form, "btnSchemeAdd");
    QCOMPARE(form.schemes().size(), schemes + 1);
    QCOMPARE(form.factorGrid()->model()->totalRows(), 0);
    // Importing into the new scheme saves it first.
    press(&form, "btnImport");
    // The added scheme is expected at the end of the list, and a key above zero shows that it has
    // been stored.
    const qint64 scheme = form.schemes().last().key;
    QVERIFY(scheme > 0);
    QCOMPARE(form.factorGrid()->model()->totalRows(), 2);
    // A second import must not double the rows: the count stays at 2.
    press(&form, "btnImport");
    QCOMPARE(form.factorGrid()->model()->totalRows(), 2);
    checkCaptions(form.schemeGrid());
    checkCaptions(form.factorGrid());

    answerInput("0.9");
    press(&form, "btnSetAll");
    // Both stored rows still hold the imported factor 1 here: setting all changes the form, and
    // the table follows with the save below.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM disFADetail WHERE disFAAut_ID = :f AND Discount = 1", {{":f", scheme}}).toInt(), 2);
    // Earlier messages are dropped so that the next check sees just what this save reports.
    e.env.prompter().clear();
    press(&form, "btnFactorSave");
    QCOMPARE(e.env.shown(), QStringLiteral("保存成功！"));
    for (const core::Row& r : db.query("SELECT Discount FROM disFADetail WHERE disFAAut_ID = :f", {{":f", scheme}}))
        QCOMPARE(r.money("Discount"), core::Money::parse("0.9"));

    // A factor of 8 is refused and nothing changes.
    e.env.prompter().clear();
    answerInput("8");
    press(&form, "btnSetAll");
    QVERIFY(!e.env.shown().isEmpty());
    // Read from the form's own list, since a refused value could linger there even if the table
    // never got it.
    QCOMPARE(core::Money::fromVariant(form.factors().first().values.value("Discount")), core::Money::parse("0.9"));

    // The options' default scheme is not deleted.
    db.exec("UPDATE S_Option SET disFAAut_ID = :f", {{":f", scheme}});
    // The last row is the scheme added above, which the options now name as their default.
    form.schemeGrid()->setCurrentRow(form.schemeGrid()->model()->totalRows() - 1);
    e.env.prompter().clear();
    // A yes is queued so that the scheme's survival cannot be put down to a declined question.
    e.env.prompter().queueConfirm(true);
    press(&form, "btnSchemeDelete");
    QVERIFY(e.env.shown().contains(QStringLiteral("系统参数")));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM disFA WHERE Aut_ID = :f", {{":f", scheme}}).toInt(), 1);

    // Without the add right nothing is added.
    form.setRightsMask(2);
    e.env.prompter().clear();
    press(&form, "btnSchemeAdd");
    QCOMPARE(e.env.shown(), QStringLiteral("你没有操作此功能的权限！"));
}

// Picks one item through the dialog, changes its unit and special price, saves it, filters the
// list and deletes it again.
void TstPricingScreens::specialPickedAndSaved()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env e(engine);
    core::Db& db = e.env.db();
    TFrmBaseMRTJ form;
    form.setRightsMask(2 | 4 | 8 | 16);
    form.show();
    QCOMPARE(form.specials().size(), 0);
    // "..." on an empty list appends the special it fills.
    testsupport::whenModal([](QDialog* d) {
        // The cast fails for a dialog of another class, so the test also proves that the right
        // picker opened.
        auto* picker = qobject_cast<TFrmBOMSelChuPin*>(d);
        QVERIFY(picker);
        auto* find = d->findChild<QLineEdit*>("edtFind");
        testsupport::typeKeys(find, "B1");
        // The first Enter searches for the typed code; the second goes to the grid's view and
        // takes the row found.
        QTest::keyClick(find, Qt::Key_Return);
        QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
    });
    press(&form, "btnPick");
    QCOMPARE(form.specials().size(), 1);
    auto* unit = form.findChild<QComboBox*>("cbUnit");
    QCOMPARE(unit->count(), 2);
    // Compared as numbers so that the way the box formats its decimals does not matter.
    QCOMPARE(form.findChild<QLineEdit*>("edtSPrice")->text().toDouble(), 8.0);
    unit->setFocus();
    QTest::keyClick(unit, Qt::Key_Down);   // the middle unit
    QCOMPARE(unit->currentText(), QStringLiteral("打"));
    // The standard price follows the unit, from 8 for the first to 90 for the second.
    QCOMPARE(form.findChild<QLineEdit*>("edtSPrice")->text().toDouble(), 90.0);
    auto* price = form.findChild<QLineEdit*>("edtTPrice");
    price->setFocus();
    testsupport::typeKeys(price, "66");
    QTest::keyClick(price, Qt::Key_Return);
    checkCaptions(form.grid());

    e.env.prompter().clear();
    press(&form, "btnSave");
    QCOMPARE(e.env.shown(), QStringLiteral("保存完成！"));
    const core::Row s = *db.one("SELECT * FROM B_MRTJ");
    QCOMPARE(s.text("Unit"), QStringLiteral("打"));
    QCOMPARE(s.money("SPrice"), core::Money::parse("90"));
    QCOMPARE(s.money("TPrice"), core::Money::parse("66"));
    // The test never enters dates or weekdays, so these checks pin the defaults of a new special:
    // from today to seven days later, with both flags set.
    QCOMPARE(s.dateTime("BeginDate").date(), QDate::currentDate());
    QCOMPARE(s.dateTime("EndDate").date(), QDate::currentDate().addDays(7));
    QVERIFY(s.flag("isForever") && s.flag("Week7"));

    // "无效" against today lists nothing; "有效" the new special.
    QTest::mouseClick(form.findChild<QRadioButton*>("rbInvalid"), Qt::LeftButton);
    QCOMPARE(form.grid()->model()->totalRows(), 0);
    QTest::mouseClick(form.findChild<QRadioButton*>("rbValid"), Qt::LeftButton);
    QCOMPARE(form.grid()->model()->totalRows(), 1);

    // Deleting writes at once.
    press(&form, "btnDelete");
    // The table is read without another press on save in between.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_MRTJ").toInt(), 0);
}

QTEST_MAIN(TstPricingScreens)
#include "tst_pricingscreens.moc"
